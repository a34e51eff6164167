// libFuzzer: arbitrary received chat records through the window-free core of ShowChatMessage,
// over a room of members whose nicknames carry markup and a resource manager that grants every
// right, has a picture and a title for every level and a dice folder. The first bytes choose the
// kind, the sender, the receiver and the blocking bytes; the rest is the text (UTF-8). Checks:
// nothing crashes, no member's nickname reaches the line unescaped, and the line stays within a
// fixed size over the text.
#include "app/config_values.h"
#include "chat/chat_lines.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "session/room_object.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// The program defines the configuration's globals with its application object, which a target
// without windows does not link: the lines read them, so they are defined here, empty.
ServerLineTable g_serverLines;
ClientSettings g_clientSettings;

namespace {

// Answers what the lines ask: every right, a picture and title per level, the dice folder.
class GenerousManager : public IResourceMrg {
public:
    bool Refresh(int) override { return false; }
    bool GetServerLines(ServerLineTable&) override { return false; }
    bool GetClientSettings(ClientSettings&) override { return false; }
    bool GetHintTemplate(ChatLineRecord&, int) override { return false; }
    bool GetChatTemplate(std::u16string&, int, const TokenMap&, int) override { return false; }
    bool GetNumberById(int, int&) override { return false; }
    bool GetTextById(int, std::u16string&) override { return false; }
    bool GetGiftKind(int&, int) override { return false; }
    bool GetEmoticon(EmoticonRecord& out, int code) override
    {
        out.id = code;
        out.pictureKey = static_cast<std::uint32_t>(code);
        return code >= 1 && code <= 185;
    }
    bool GetCategoryEmoticons(EmoticonCategory&, int) override { return false; }
    bool GetDefaultEmoticons(std::vector<std::int32_t>&) override { return false; }
    bool GetEmoticonCategories(std::vector<std::int32_t>&) override { return false; }
    bool GetActEmoticon(ActEmoticonRecord&, int) override { return false; }
    bool GetActEmoticons(std::vector<std::int32_t>&) override { return false; }
    bool GetLevelInfo(LevelInfoRecord& out, int level) override
    {
        if (level == 8) return false;  // a level without a record: the badge falls back
        out.picture = u"file:///p/level/\"" + std::u16string(1, static_cast<char16_t>(u'0' + (level & 7))) + u".gif";
        out.title = level & 1 ? u"<t&\"itle>" : u"";
        return true;
    }
    bool HasRight(int& out, int level, int, int right) override
    {
        out = right == 70 ? 1500 : (level + right) % 3 != 0;
        return true;
    }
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
        out = u"/p/emotion/" + plat::Utf8ToUtf16(std::to_string(key)) + u".gif";
        return true;
    }
    bool GetFlashPath(std::u16string& out, int index) override
    {
        out = u"/p/flash/\"dice/";
        return index == 6;
    }
    bool GetRoomNotice(std::u16string&, int) override { return false; }
    std::u16string GetConfigValue(std::u16string_view) override { return {}; }
    void TakeServerRecord(const ServerRecord&) override { }
    bool GetSoundPath(std::u16string&, int) override { return false; }
};

struct World {
    GenerousManager manager;
    CUserObject own{1001};
    CClientRoomObject room{3001, nullptr};
    World()
    {
        g_pResourceMrg.store(&manager);
        own.level = 4;
        const char16_t* names[] = {u"<own>", u"<b>bob</b>", u"a\"b'c&d", u"<script>x</script>", u"e"};
        for (int i = 0; i < 5; ++i) {
            auto* user = new CUserObject(1001 + i);
            user->nickname = names[i];
            user->level = i == 4 ? 8 : i;
            user->userlevel = 3;
            user->auxlevel1 = 8;
            room.AddUser(0, CRefPtr<CUserObject>(user));
        }
        room.SetUserChatBlocked(1004, 1);
    }
};

std::uint32_t Word(const std::uint8_t* data, std::size_t size, std::size_t at) { return at < size ? data[at] : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    if (size < 4) return 0;
    RoomChatRecord record;
    record.kind = Word(data, size, 0) % 8;
    // Senders and receivers around the room's ids (1001..1005), 0 and a few absent or negative.
    const std::int32_t ids[] = {0, 1001, 1002, 1003, 1004, 1005, 9999, -5};
    record.senderId = static_cast<std::uint32_t>(ids[Word(data, size, 1) % 8]);
    record.word48 = static_cast<std::uint32_t>(ids[Word(data, size, 2) % 8]);
    const std::uint8_t flags = data[3];
    record.text = plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 4), size - 4));
    const chatlines::Scene scene{&world.own, &world.room, (flags & 1) != 0, (flags & 2) != 0};

    const chatlines::ReceivedLine line = chatlines::RenderReceived(record, scene);
    const chatlines::ShownLine shown = chatlines::ComposeReceived(record, scene);
    if (!line.shown && !shown.html.empty()) std::abort();
    // The names the room holds never appear raw (the text itself is the sender's to choose).
    for (const char16_t* raw : {u"<b>bob</b>", u"a\"b'c&d", u"<script>x</script>"}) {
        const std::u16string name(raw);
        if (shown.html.find(name) != std::u16string::npos && record.text.find(name) == std::u16string::npos)
            std::abort();
    }
    // A line is the text with a bounded frame around it (emoticon pictures grow by a bounded
    // amount each: at most one per three characters of the text).
    if (shown.html.size() > 2048 + 40 * record.text.size()) std::abort();
    return 0;
}
