// The emoticon catalogue: the resource manager's categories and emoticons, and the sorted picture
// table of the chat edit.
#include "chat/emotion_loader.h"

#include "chat/chat_edit_ctrl.h"
#include "platform/respack/resource_mrg.h"

#include <algorithm>

bool CEmotionLoader::LoadCategories()
{
    IResourceMrg* manager = g_pResourceMrg.load();
    if (!manager) return false;
    std::vector<std::int32_t> categoryIds;
    if (!manager->GetEmoticonCategories(categoryIds)) return false;
    // Ascending, whatever order the manager keeps them in.
    const std::set<std::int32_t> sortedCategories(categoryIds.begin(), categoryIds.end());
    for (std::int32_t id : sortedCategories) {
        EmoticonCategory category;
        if (!manager->GetCategoryEmoticons(category, id)) continue;
        emotion_catagory entry;
        entry.id = category.id;
        entry.name = std::move(category.name);
        entry.ids.insert(category.ids.begin(), category.ids.end());
        m_categories.push_back(std::move(entry));
    }

    std::vector<std::int32_t> emotionIds;
    if (!manager->GetDefaultEmoticons(emotionIds)) return false;
    const std::set<std::int32_t> sortedEmotions(emotionIds.begin(), emotionIds.end());
    for (std::int32_t id : sortedEmotions) {
        EmoticonRecord record;
        std::u16string path;
        if (!manager->GetEmoticon(record, id) || !manager->GetImagePath(path, record.pictureKey)) continue;
        m_emotions.push_back(EMOTION_INFO{record.id, std::u16string(), std::move(path), std::move(record.tooltip)});
    }
    return true;
}

int AddSortedTextEntry(int emotionId, const std::u16string* sortText, CChatEditCtrl* edit, const std::u16string* path)
{
    if (!edit) return 0;
    std::vector<EmotionPictureEntry>& table = edit->PictureTable();
    const int size = static_cast<int>(table.size());
    // A catalogue emoticon's sort text is its (empty) code text: only a missing text refuses.
    if (!sortText || !path || path->empty() || emotionId < 0) return size;
    EmotionPictureEntry entry{*path, *sortText, size, emotionId};
    // Inserting after the last entry of the same or a smaller text keeps the table sorted by an
    // ordinal comparison, as sorting it again would.
    const auto at =
        std::upper_bound(table.begin(), table.end(), entry.sortText,
                         [](const std::u16string& text, const EmotionPictureEntry& e) { return text < e.sortText; });
    table.insert(at, std::move(entry));
    return size;
}
