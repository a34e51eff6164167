/*
 * Answers the client's queries about settings, texts, gifts, levels and emoticons from a pack
 * snapshot held in memory. Initialise works out the pack's path, has LoadResourcePack read it and
 * puts the resulting manager into g_instance; a query then reads whatever snapshot current_ points
 * at, without locking. Refresh and a repeated initialisation publish new data beside the old,
 * which is kept, so pointers and references handed out earlier hold until Res_UnInitializeResMrg.
 * The entry functions share g_entryLock, while each manager guards its own changes with mutex_.
 */
#include "platform/respack/resource_mrg.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_pack.h"
#include "platform/respack/token_fill.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// The entry functions below only ever clear this pointer. A successful initialisation does not
// fill it: the caller stores what Res_GetResMrgInstance returns.
std::atomic<IResourceMrg*> g_pResourceMrg{nullptr};

namespace {

class ResourceManager : public IResourceMrg {
public:
    // `first` must not be null, because S() dereferences current_ without a test.
    ResourceManager(std::string packPath, std::string programFolder, std::unique_ptr<PackSnapshot> first)
        : packPath_(std::move(packPath)), folder_(std::move(programFolder))
    {
        // The raw pointer is taken before the move empties `first`. It stays good when all_ grows,
        // since the vector moves the unique_ptrs and not the snapshots they own.
        current_.store(first.get());
        all_.push_back(std::move(first));
    }

    // Takes no lock, so it has to run before the manager is visible to other threads; Initialise
    // calls it before filling g_instance.
    void Keep(std::u16string acceptText, int networkLine)
    {
        acceptText_ = std::move(acceptText);
        networkLine_ = networkLine;
    }

    // Loads a complete second snapshot and then switches to it. Every successful call adds one
    // snapshot to all_, and that memory is only given back with the manager.
    bool Refresh(int) override
    {
        std::string error;
        // The file is read before mutex_ is taken, so a slow load holds up nobody. On failure the
        // present snapshot goes on answering, and the error text is dropped: Res_LastError covers
        // initialisation only.
        std::unique_ptr<PackSnapshot> next = LoadResourcePack(packPath_, folder_, error);
        if (!next) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        // Readers may still hold the old snapshot: it stays until the manager goes.
        current_.store(next.get());
        all_.push_back(std::move(next));
        return true;
    }

    bool GetServerLines(ServerLineTable& out) override
    {
        out = S().serverLines;
        return true;
    }

    bool GetClientSettings(ClientSettings& out) override
    {
        // Settings are written by byte offset into the block. Fields without an entry in the
        // snapshot are not touched, so the caller's values in them survive.
        auto* bytes = reinterpret_cast<unsigned char*>(&out.Block());
        for (const PackSetting& v : S().settings) {
            // An entry without a field is the banned word list, which lives outside the block. The
            // loader drops unknown names, so a null field can mean nothing else here.
            if (!v.field) {
                out.bannedWords = v.text;
                continue;
            }
            unsigned char* at = bytes + v.field->offset;
            switch (v.field->kind) {
            // Field sizes count bytes and CopyTextField takes UTF-16 units, hence the division: a
            // field of 64 bytes holds 32 units.
            case SettingKind::Text: CopyTextField(reinterpret_cast<char16_t*>(at), v.field->size / 2, v.text); break;
            case SettingKind::U8: Store<std::uint8_t>(at, v.number); break;
            case SettingKind::U16: Store<std::uint16_t>(at, v.number); break;
            case SettingKind::U32: Store<std::uint32_t>(at, v.number); break;
            case SettingKind::I32: Store<std::int32_t>(at, v.number); break;
            case SettingKind::U64: Store<std::uint64_t>(at, v.number); break;
            // The loader never stores an entry of this kind; the case keeps the switch complete.
            case SettingKind::Bytes: break;
            }
        }
        return true;
    }

    bool GetHintTemplate(ChatLineRecord& out, int id) override
    {
        const auto& gifts = S().gifts;
        auto it = gifts.find(id);
        if (it == gifts.end()) return false;
        out = it->second.record;
        return true;
    }

    bool GetChatTemplate(std::u16string& out, int id, const TokenMap& tokens, int kind) override
    {
        const auto& t = S().chatTemplates;
        // The key is {kind, id}, the reverse of the parameter order, and must match the way
        // Loader::Templates builds it.
        auto it = t.find({kind, id});
        if (it == t.end()) return false;
        out = FillTokens(it->second, tokens);
        return true;
    }

    bool GetNumberById(int id, int& out) override
    {
        const auto& gifts = S().gifts;
        auto it = gifts.find(id);
        if (it == gifts.end()) return false;
        // Comes from the gift's own price, not from the hint record, which carries a second copy
        // in block.values[0].
        out = it->second.price;
        return true;
    }

    bool GetTextById(int id, std::u16string& out) override { return Find(S().texts, id, out); }

    bool GetGiftKind(int& out, int giftId) override
    {
        const auto& gifts = S().gifts;
        auto it = gifts.find(giftId);
        if (it == gifts.end()) return false;
        out = it->second.kind;
        return true;
    }

    bool GetEmoticon(EmoticonRecord& out, int code) override { return Find(S().emoticons, code, out); }

    bool GetCategoryEmoticons(EmoticonCategory& out, int category) override
    {
        for (const auto& c : S().categories) {
            if (c.id == category) {
                out = c;
                return true;
            }
        }
        return false;
    }

    bool GetDefaultEmoticons(std::vector<std::int32_t>& out) override
    {
        out.clear();
        for (const auto& [id, e] : S().emoticons) out.push_back(id);
        return true;
    }

    bool GetEmoticonCategories(std::vector<std::int32_t>& out) override
    {
        out.clear();
        // Keeps the order the loader read the categories in: by seq, then by id.
        for (const auto& c : S().categories) out.push_back(c.id);
        return true;
    }

    bool GetActEmoticon(ActEmoticonRecord& out, int id) override { return Find(S().actEmoticons, id, out); }

    bool GetActEmoticons(std::vector<std::int32_t>& out) override
    {
        out.clear();
        return true;
    }

    bool GetLevelInfo(LevelInfoRecord& out, int level) override
    {
        const PackLevel* l = Level(level);
        if (!l) return false;
        out.picture = l->pictureUrl;
        out.title = l->title;
        out.list.clear();
        out.sortOrder = l->sort;
        return true;
    }

    // Example with a "lower" right of value 1 and an asking level of sort 5: a target of sort 3
    // gives 1, a target of sort 5 gives 0 because the comparison is strict, and a target level
    // missing from the pack gives 0. Target 0 skips the lookup and gives 1.
    bool HasRight(int& out, int level, int targetLevel, int right) override
    {
        // One reference serves the whole call, so levels and rights come from the same pack even
        // if Refresh swaps in another meanwhile.
        const PackSnapshot& s = S();
        auto own = s.levels.find(level);
        if (own == s.levels.end()) return false;
        auto row = s.rights.find(PackSnapshot::RightKey(level, right));
        if (row == s.rights.end()) {
            out = 0;
            return true;
        }
        if (!row->second.lowerOnly || targetLevel == 0) {
            out = row->second.value;
            return true;
        }
        auto target = s.levels.find(targetLevel);
        out = (target != s.levels.end() && target->second.sort < own->second.sort) ? row->second.value : 0;
        return true;
    }

    bool GetEnterTemplate(std::u16string& out, int level, const TokenMap& tokens, int) override
    {
        const PackSnapshot& s = S();
        auto it = s.enterTemplates.find(level);
        if (it == s.enterTemplates.end()) return false;
        // The marker is handed back untouched, before any token work, so that the caller can
        // compare it with "0".
        if (it->second == u"0") {
            out = it->second;
            return true;
        }
        const PackLevel* l = Level(level);
        // The caller's tokens are filled first and the picture goes into what is left. A level
        // without a row, or without a picture, turns the placeholder into nothing.
        out = ReplaceAll(FillTokens(it->second, tokens), u"{<!1!>}", l ? l->pictureUrl : std::u16string());
        return true;
    }

    bool GetLevelIcon(std::u16string& out, int level) override
    {
        const PackLevel* l = Level(level);
        // An empty icon path counts as not found, so a true answer always comes with a path.
        if (!l || l->icon1.empty()) return false;
        out = l->icon1;
        return true;
    }

    bool GetLevelIcon2(std::u16string& out, int level) override
    {
        const PackLevel* l = Level(level);
        if (!l || l->icon2.empty()) return false;
        out = l->icon2;
        return true;
    }

    bool GetLevels(std::vector<std::int32_t>& out) override
    {
        out = S().levelOrder;
        return true;
    }

    bool GetLevelName(std::u16string& out, int level) override
    {
        const PackLevel* l = Level(level);
        if (!l) return false;
        out = l->name;
        return true;
    }

    bool GetLevelByTitle(int& out, const std::u16string& title) override
    {
        const PackSnapshot& s = S();
        // Goes through the levels in ascending order, so when two share a title or a name the
        // lowest number wins. Each number in levelOrder was entered into levels too, so at() finds
        // it.
        for (int level : s.levelOrder) {
            const PackLevel& l = s.levels.at(level);
            if (l.title == title || l.name == title) {
                out = level;
                return true;
            }
        }
        return false;
    }

    bool GetLevelFlag(int& out, int level) override
    {
        const PackLevel* l = Level(level);
        if (!l) return false;
        out = l->listed;
        return true;
    }

    bool GetLevelLimit(int& out, int level) override
    {
        const PackLevel* l = Level(level);
        if (!l) return false;
        out = l->quota;
        return true;
    }

    bool GetRoomLineTemplate(std::u16string& out, const TokenMap& tokens, int which) override
    {
        const auto& t = S().roomLineTemplates;
        auto it = t.find(which);
        if (it == t.end()) return false;
        out = FillTokens(it->second, tokens);
        return true;
    }

    bool GetImagePath(std::u16string& out, std::uint32_t pictureKey) override
    {
        return Find(S().images, pictureKey, out);
    }

    bool GetFlashPath(std::u16string& out, int index) override { return Find(S().flashPaths, index, out); }

    bool GetRoomNotice(std::u16string& out, int which) override
    {
        const PackSnapshot& s = S();
        // There is one notice, number 0. hasRoomNotice tells a notice with empty text, which
        // answers true, from a pack without one.
        if (which != 0 || !s.hasRoomNotice) return false;
        out = s.roomNotice;
        return true;
    }

    std::u16string GetConfigValue(std::u16string_view key) override
    {
        const auto& config = S().config;
        // An absent key and a key with an empty value look the same to the caller.
        auto it = config.find(key);
        return it == config.end() ? std::u16string() : it->second;
    }

    void TakeServerRecord(const ServerRecord& record) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        record_ = record;
        hasRecord_ = true;
    }

    bool GetSoundPath(std::u16string& out, int id) override { return Find(S().sounds, id, out); }

private:
    // The acquire load pairs with the store in Refresh: a thread that sees the new pointer also
    // sees the finished snapshot behind it.
    const PackSnapshot& S() const { return *current_.load(std::memory_order_acquire); }

    // Null for an unknown level. The pointer may be used after the call, as snapshots are not
    // freed while the manager lives.
    const PackLevel* Level(int level) const
    {
        const auto& levels = S().levels;
        auto it = levels.find(level);
        return it == levels.end() ? nullptr : &it->second;
    }

    // Copies the value out on a hit and leaves `out` as it was on a miss.
    template <class Map, class Key, class Value>
    static bool Find(const Map& map, const Key& key, Value& out)
    {
        auto it = map.find(key);
        if (it == map.end()) return false;
        out = it->second;
        return true;
    }

    // memcpy avoids writing through a pointer of the wrong type or alignment. The cast loses
    // nothing, as the loader has already held the number to the field's range.
    template <class T>
    static void Store(unsigned char* at, std::int64_t value)
    {
        const T v = static_cast<T>(value);
        std::memcpy(at, &v, sizeof v);
    }

    const std::string packPath_;
    const std::string folder_;
    std::atomic<const PackSnapshot*> current_{nullptr};
    std::mutex mutex_;
    std::vector<std::unique_ptr<PackSnapshot>> all_;
    std::u16string acceptText_;
    int networkLine_ = 0;
    ServerRecord record_{};
    bool hasRecord_ = false;
};

// Guards g_instance, g_retired and g_lastError. It is not recursive, so Initialise relies on its
// caller's lock instead of taking it.
std::mutex g_entryLock;
std::unique_ptr<ResourceManager> g_instance;
std::vector<std::unique_ptr<ResourceManager>> g_retired;  // replaced managers, alive until un-initialised
std::atomic<HWND> g_notifyWindow{nullptr};
std::string g_lastError;

// "/opt/app/resource" gives "/opt/app", "/resource" gives "/", and a bare "resource" gives ".".
std::string ParentFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Caller holds g_entryLock.
bool Initialise(const char16_t* configFile, const char16_t* resourceFolder, std::u16string acceptText, int line)
{
    if (!configFile || !resourceFolder || !*configFile || !*resourceFolder) {
        g_lastError = "no configuration file or resource folder given";
        return false;
    }
    // Only the last part of configFile counts, with either slash as separator: "conf\config.db"
    // becomes "config.db".
    std::u16string_view name(configFile);
    const std::size_t cut = name.find_last_of(u"\\/");
    if (cut != std::u16string_view::npos) name.remove_prefix(cut + 1);
    // Trailing slashes must go, or ParentFolder would turn "/opt/app/resource/" into the resource
    // folder itself and every path in the pack would start one level too deep. A lone "/" is kept.
    std::string folder = plat::ResolvePath(std::u16string_view(resourceFolder));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (name.empty() || !plat::DirectoryExists(folder)) {
        g_lastError = "no resource folder " + folder;
        return false;
    }
    const std::string pack = folder + "/" + plat::Utf16ToUtf8(name);
    std::string error;
    // The pack is loaded before anything is replaced, so a failed initialisation leaves the
    // previous manager in service.
    std::unique_ptr<PackSnapshot> snapshot = LoadResourcePack(pack, ParentFolder(folder), error);
    if (!snapshot) {
        g_lastError = error;
        return false;
    }
    auto manager = std::make_unique<ResourceManager>(pack, ParentFolder(folder), std::move(snapshot));
    manager->Keep(std::move(acceptText), line);
    // The replaced manager is parked, not destroyed, because callers may still hold the pointer
    // they got from Res_GetResMrgInstance.
    if (g_instance) g_retired.push_back(std::move(g_instance));
    g_instance = std::move(manager);
    g_lastError.clear();
    return true;
}

}  // namespace

bool Res_InitializeConfigfile(const char16_t* configFile, const char16_t* resourceFolder)
{
    std::lock_guard<std::mutex> lock(g_entryLock);
    return Initialise(configFile, resourceFolder, {}, 0);
}

bool Res_InitializeResMrg(const char16_t*, const char16_t* configFile, const char16_t* resourceFolder,
                          const char16_t* acceptText, int networkLine)
{
    std::lock_guard<std::mutex> lock(g_entryLock);
    // A null acceptText becomes an empty string, since a std::u16string must not be built from a
    // null pointer.
    return Initialise(configFile, resourceFolder, acceptText ? acceptText : u"", networkLine);
}

IResourceMrg* Res_GetResMrgInstance()
{
    std::lock_guard<std::mutex> lock(g_entryLock);
    return g_instance.get();
}

// The window is a lone atomic outside g_entryLock, and un-initialising leaves it set.
void Res_SetNotifyWindow(HWND window) { g_notifyWindow.store(window); }
HWND Res_GetNotifyWindow() { return g_notifyWindow.load(); }

void Res_UnInitializeResMrg()
{
    std::lock_guard<std::mutex> lock(g_entryLock);
    // Callers test the pointer before each step: it goes first.
    g_pResourceMrg.store(nullptr);
    // Frees every snapshot as well, so no manager pointer may be in use any more by this time.
    g_instance.reset();
    g_retired.clear();
}

std::string Res_LastError()
{
    std::lock_guard<std::mutex> lock(g_entryLock);
    return g_lastError;
}
