// Building an emoticon picker and choosing from it.
#include "chat/emotion_picker.h"

#include "chat/chat_edit_ctrl.h"

#include <map>
#include <memory>

namespace {

constexpr int kRows = 6;
constexpr int kColumns = 11;
constexpr int kCellSize = 29;

}  // namespace

EmotionPickerBuild BuildEmotionPicker(CEmotionGatherBox& box, CWnd* owner, CChatEditCtrl* edit)
{
    if (!box.GetSafeHwnd() && !box.Create(owner)) return EmotionPickerBuild::NoWindow;
    box.SetGrid(kRows, kColumns);

    CEmotionLoader loader;
    if (!loader.LoadCategories()) return EmotionPickerBuild::NoCatalogue;

    std::map<std::int32_t, const CEmotionLoader::EMOTION_INFO*> byId;
    for (const auto& emotion : loader.Emotions()) byId.emplace(emotion.id, &emotion);
    std::map<int, const CEmotionLoader::emotion_catagory*> bySlot;
    for (const auto& category : loader.Categories()) {
        if (category.ids.empty()) continue;
        if (!box.AddCategory(category.id, category.name, static_cast<int>(category.ids.size()))) continue;
        bySlot[box.SlotOfCategory(category.id)] = &category;
    }
    box.LayoutTabs();

    // The table follows the box's global order (first slot, last slot, then the others), so the
    // box's first index of a page plus a cell is the cell's table index whatever the ids.
    if (edit) edit->ClearPictureTable();
    const int perPage = box.PerPage();
    for (int slot : box.SlotsInEmotionOrder()) {
        const auto found = bySlot.find(slot);
        if (found == bySlot.end()) continue;
        const CEmotionLoader::emotion_catagory& category = *found->second;
        for (int p = 0; p < box.PageCount(slot); ++p) {
            auto page = std::make_unique<CEmotionViewer>(kCellSize, kCellSize, owner);
            if (page->Create(&box)) box.AddPage(slot, std::move(page));
        }
        int pageNumber = 1;
        int placed = 0;
        for (std::int32_t id : category.ids) {
            CEmotionViewer* page = box.Page(slot, pageNumber);
            const auto emotion = byId.find(id);
            // Only what a cell shows enters the table, so cells and table indices stay in step.
            if (!page || emotion == byId.end() || !page->AddEmotion(*emotion->second)) {
                box.LowerEmotionCount(slot);
                continue;
            }
            AddSortedTextEntry(id, &emotion->second->code, edit, &emotion->second->path);
            if (++placed % perPage == 0) ++pageNumber;
        }
    }
    box.SetReady();
    return EmotionPickerBuild::Built;
}

LRESULT HandleEmotionPicked(CEmotionGatherBox& box, CChatEditCtrl* edit, WPARAM wParam)
{
    std::unique_ptr<EmotionPickedRecord> record(reinterpret_cast<EmotionPickedRecord*>(wParam));
    if (!edit || !record || (record->first == -1 && record->cell == -1)) return 0;
    edit->InsertEmotion(box.FirstIndexOfPage(box.SelectedSlot()) + record->cell);
    edit->SetFocus();
    box.HideBox();
    return 0;
}
