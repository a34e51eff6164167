// libFuzzer: arbitrary bytes as "actemotions.ini" in a program folder of the target's own. The
// catalogue's loader reads them behind two action emoticons of a resource manager, the picker's
// page arithmetic lays the loaded entries out, and a member's add and delete run on the file, which
// must then load again with the count they left. Nothing may crash, read past a buffer, or walk
// sections the file does not hold (a damaged count must not make the loader or a delete loop).
#include "chat/act_emotion_catalog.h"
#include "chat/act_emotion_viewer.h"
#include "chat/emotion_loader.h"

#include "platform/base/files.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/msgbox.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A resource manager with two action emoticons, which the loader puts ahead of the file's.
class TwoActions : public IResourceMrg {
public:
    bool Refresh(int) override { return false; }
    bool GetServerLines(ServerLineTable&) override { return false; }
    bool GetClientSettings(ClientSettings&) override { return false; }
    bool GetHintTemplate(ChatLineRecord&, int) override { return false; }
    bool GetChatTemplate(std::u16string&, int, const TokenMap&, int) override { return false; }
    bool GetNumberById(int, int&) override { return false; }
    bool GetTextById(int, std::u16string&) override { return false; }
    bool GetGiftKind(int&, int) override { return false; }
    bool GetEmoticon(EmoticonRecord&, int) override { return false; }
    bool GetCategoryEmoticons(EmoticonCategory&, int) override { return false; }
    bool GetDefaultEmoticons(std::vector<std::int32_t>&) override { return false; }
    bool GetEmoticonCategories(std::vector<std::int32_t>&) override { return false; }
    bool GetActEmoticon(ActEmoticonRecord& out, int id) override
    {
        if (id != 7 && id != 9) return false;
        out.id = id;
        out.text = u"现成";
        out.pictureKey = static_cast<std::uint32_t>(id);
        return true;
    }
    bool GetActEmoticons(std::vector<std::int32_t>& out) override
    {
        out = {9, 7};
        return true;
    }
    bool GetLevelInfo(LevelInfoRecord&, int) override { return false; }
    bool HasRight(int&, int, int, int) override { return false; }
    bool GetEnterTemplate(std::u16string&, int, const TokenMap&, int) override { return false; }
    bool GetLevelIcon(std::u16string&, int) override { return false; }
    bool GetLevelIcon2(std::u16string&, int) override { return false; }
    bool GetLevels(std::vector<std::int32_t>&) override { return false; }
    bool GetLevelName(std::u16string&, int) override { return false; }
    bool GetLevelByTitle(int&, const std::u16string&) override { return false; }
    bool GetLevelFlag(int&, int) override { return false; }
    bool GetLevelLimit(int&, int) override { return false; }
    bool GetRoomLineTemplate(std::u16string&, const TokenMap&, int) override { return false; }
    bool GetImagePath(std::u16string& out, std::uint32_t key) override
    {
        out = u"/nonexistent/" + std::u16string(1, static_cast<char16_t>(u'0' + key)) + u".gif";
        return true;
    }
    bool GetFlashPath(std::u16string&, int) override { return false; }
    bool GetRoomNotice(std::u16string&, int) override { return false; }
    std::u16string GetConfigValue(std::u16string_view) override { return {}; }
    void TakeServerRecord(const ServerRecord&) override { }
    bool GetSoundPath(std::u16string&, int) override { return false; }
};

TwoActions g_manager;
std::string g_iniFile;

// The entries of every page, laid out: each page holds what the arithmetic says, every cell lies
// inside the grid, and the pages hold every entry once.
void CheckPages(int count)
{
    const int pages = actpages::PageCount(count);
    if (pages < 1) std::abort();
    int placed = 0;
    for (int page = 1; page <= pages; ++page) {
        const int shown = actpages::EntriesOnPage(count, page);
        if (shown < (count > 0 ? 1 : 0) || shown > (page == 1 ? 20 : 12)) std::abort();
        if (actpages::FirstIndex(page) != placed) std::abort();
        for (int slot = 0; slot < shown; ++slot) {
            const RECT r = actpages::SlotRect(page, slot);
            if (r.left < 6 || r.top < 30 || r.right > 445 || r.bottom > 209 || r.right <= r.left) std::abort();
        }
        placed += shown;
    }
    if (placed != count) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every input is written to the file and read back many times: the folder lies in memory
    // where the machine has such a file system, not on the disk.
    std::string name = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/orma-act-fuzz-XXXXXX";
    if (!::mkdtemp(name.data())) std::abort();
    const std::string folder = name;
    plat::SetModuleFolder(folder);
    if (!plat::CreateDirectories(std::string(folder) + "/skins/ui/ActEmotions")) std::abort();
    g_iniFile = std::string(folder) + "/skins/ui/ActEmotions/actemotions.ini";
    g_pResourceMrg.store(&g_manager);
    plat::ui::SetMessageBoxHook([](const plat::ui::MessageBoxCall&) { return IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        // Written straight through: a stream would take a buffer of its own for every input.
        const int fd = ::open(g_iniFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    const std::u16string path = actcatalog::CatalogPath();
    CEmotionLoader loader;
    if (!loader.SetIniPath(kActEmotionIniPath)) std::abort();
    const bool loaded = loader.LoadActEmotions();
    const auto& entries = loader.ActEmotions();
    if (entries.size() < 2 || entries[0].id != 7 || entries[1].id != 9 || entries[0].section != 0) std::abort();
    const int count = actcatalog::ReadCount(path);
    if (loaded != (count != -1)) std::abort();
    const int highest = actcatalog::HighestSection(path);
    if (static_cast<int>(entries.size()) - 2 != (count > 0 ? std::min(count, highest) : 0)) std::abort();
    for (std::size_t i = 2; i < entries.size(); ++i) {
        if (entries[i].section != static_cast<int>(i) - 1) std::abort();
        if (entries[i].tooltip1.size() > kMaxActIniValue || entries[i].tooltip2.size() > kMaxActIniValue) std::abort();
    }
    CheckPages(static_cast<int>(entries.size()));

    // A member's delete of the last entry and an add, on a file they accept.
    const bool sound = count >= 0 && count <= highest;
    if (count > 0 && actcatalog::RemoveEntry(path, count) != sound) std::abort();
    if (sound && count > 0 && actcatalog::ReadCount(path) != count - 1) std::abort();
    const int before = actcatalog::ReadCount(path);
    int section = 0;
    const bool added = actcatalog::AppendEntry(path, u"抱", u"一下", &section);
    if (added) {
        if (section != before + 1 || actcatalog::ReadCount(path) != section) std::abort();
        if (actcatalog::ReadValue(path, section, u"tooltip1") != u"抱") std::abort();
    }
    return 0;
}
