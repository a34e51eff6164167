// The received chat lines of the open room as the member sees them: the fake room server (a
// separate process) sends each chat line 0x1030 to alice, her real session turns it into the
// record it posts to the real frame, and the lines are read back from the DOM of the real room
// window's panes. Rights come from the chat test pack (tests/chat/chat_test_pack.h): level 3 has
// rights 5 and 7, level 2 only 7, level 71 only 5, levels 1000 and 2000 both.
#include "room_test_fixture.h"

#include "chat_test_pack.h"
#include "chat_view_probe.h"

#include "app/config_values.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "room/wnd_main_room.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class ReceivedLines : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
        Start();
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        // The room window's opening lines come on its timer: the rows start after them.
        ASSERT_TRUE(Wait([&] { return PaneHolds(1, "进入房间") && PaneHolds(2, "耳边悄悄地说"); }, 30000))
            << m_server->Log();
    }
    bool PaneHolds(int pane, const std::string& part)
    {
        for (const auto& d : chattest::PaneDivs(Pane(pane)))
            if (Contains(d.text, part)) return true;
        return false;
    }
    void TearDown() override
    {
        g_clientSettings.blockPublicChat = 0;
        g_clientSettings.blockPrivateChat = 0;
        g_clientSettings.blockOwnerPosts = 0;
        g_clientSettings.blockMoodBars = 0;
        RoomEntryTest::TearDown();
        m_folder.Unload();
    }
    CWndChatWindow* Chat() { return Inside(*m_frame).RoomWindow()->ChatWindow(); }
    CChatOutputPane& Pane(int pane)
    {
        return pane == 1 ? static_cast<CChatOutputPane&>(*Chat()->GetPublicPane())
                         : static_cast<CChatOutputPane&>(*Chat()->GetPrivatePane());
    }
    // The room server sends alice a chat line: the fields as the server writes them.
    void Send(std::uint32_t room, std::uint32_t kind, std::uint32_t sender, std::int32_t level, std::uint32_t receiver,
              const std::string& text, std::uint32_t number = 7)
    {
        ASSERT_TRUE(m_server->Control("event @1001 chat event=" + std::to_string(room) +
                                      " kind=" + std::to_string(kind) + " sender=" + std::to_string(sender) +
                                      " w44=" + std::to_string(level) + " w48=" + std::to_string(receiver) +
                                      " text=hex:" + Hex(text) + " w1452=" + std::to_string(number)));
    }
    // Both panes emptied, the row's line sent, then a marker line (public, or private while public
    // lines are blocked): once the marker is in the page, everything sent before it has been
    // handled. The panes' lines other than the marker come back.
    struct Shown {
        std::vector<chattest::PageDiv> pub, priv;
    };
    Shown Row(const std::function<void()>& send)
    {
        Shown shown;
        EXPECT_TRUE(chattest::ResetPane(Pane(1)));
        EXPECT_TRUE(chattest::ResetPane(Pane(2)));
        send();
        const std::string marker = "marker-" + std::to_string(++m_markers);
        const bool privateMarker = g_clientSettings.blockPublicChat != 0;
        Send(kRoom, privateMarker ? 2 : 1, 2001, 3, privateMarker ? kOwnId : 0, marker);
        EXPECT_TRUE(Wait([&] { return PaneHolds(privateMarker ? 2 : 1, marker); })) << m_server->Log();
        for (const auto& d : chattest::PaneDivs(Pane(1)))
            if (!Contains(d.text, marker)) shown.pub.push_back(d);
        for (const auto& d : chattest::PaneDivs(Pane(2)))
            if (!Contains(d.text, marker)) shown.priv.push_back(d);
        return shown;
    }

    chattest::ProgramFolder m_folder;
    int m_markers = 0;
};

const std::string kFive = "{!2-1-7!}{!2-2-7!}{!2-3-7!}{!2-4-7!}{!2-5-7!}";

// The member's blocking preferences a row sets.
enum class Block { None, Public, Private, OwnerPosts, MoodBars };

void SetBlock(Block block, int on)
{
    switch (block) {
    case Block::None: break;
    case Block::Public: g_clientSettings.blockPublicChat = static_cast<BYTE>(on); break;
    case Block::Private: g_clientSettings.blockPrivateChat = static_cast<BYTE>(on); break;
    case Block::OwnerPosts: g_clientSettings.blockOwnerPosts = static_cast<BYTE>(on); break;
    case Block::MoodBars: g_clientSettings.blockMoodBars = static_cast<DWORD>(on); break;
    }
}

TEST_F(ReceivedLines, EachKindRightAndBlockShowsOrDropsTheLine)
{
    struct Case {
        const char* what;
        std::uint32_t room, kind;
        std::int32_t level;
        std::uint32_t receiver;
        std::string text;
        Block block;
        int pane;            // 0: nothing shown
        std::string html;    // what the line's markup holds
        std::string tail;    // what its text ends with
        std::string absent;  // what its markup does not hold
        int pictures;        // emoticon pictures in it (-1: not counted)
    };
    const Case cases[] = {
        {"font header with right 5", kRoom, 1, 3, 0, "{宋体,200,255,1,1}hello", Block::None, 1,
         "<font face=\"宋体\" style=\"font-size:15px\" color=\"#FF0000\"><b>hello</b></font>", "说:hello", "{", -1},
        {"font header without right 5", kRoom, 1, 2, 0, "{宋体,200,255,1,1}hello", Block::None, 0, "", "", "", -1},
        {"mask without the bold bit", kRoom, 1, 3, 0, "{宋体,240,65280,0,1}plain", Block::None, 1,
         "<font face=\"宋体\" style=\"font-size:17px\" color=\"#00FF00\">plain</font>", "说:plain", "<b>", -1},
        {"three commas", kRoom, 1, 2, 0, "{1,2,3,4}x", Block::None, 1, "说:{1,2,3,4}x", "说:{1,2,3,4}x", "<font face",
         -1},
        {"five codes with right 7", kRoom, 1, 3, 0, kFive, Block::None, 1, "<img", "说:", "{!", 5},
        {"six codes with right 7", kRoom, 1, 3, 0, kFive + "{!2-6-7!}", Block::None, 0, "", "", "", -1},
        {"five codes without right 7", kRoom, 1, 71, 0, kFive, Block::None, 0, "", "", "", -1},
        {"a mood bar", kRoom, 1, 71, 0, "{!10-3-7!}", Block::None, 1, "赞", "", "{!10", -1},
        {"a mood bar while mood bars are blocked", kRoom, 1, 71, 0, "{!10-3-7!}", Block::MoodBars, 0, "", "", "", -1},
        {"an owner post", kRoom, 3, 2, 0, "{2001,管理员}今晚八点开会", Block::None, 2,
         "<font color=\"red\">今晚八点开会-------<a href=\"ormaid://2001\" oncontextmenu=\"getMousePoint('2001')\">",
         "【房间广播】今晚八点开会-------管理员  发布", "//owner", -1},
        {"an owner post while owner posts are blocked", kRoom, 3, 2, 0, "{2001,管理员}今晚八点开会", Block::OwnerPosts,
         0, "", "", "", -1},
        {"a public line of another room", 3002, 1, 3, 0, "别的房间", Block::None, 0, "", "", "", -1},
        {"a private line", kRoom, 2, 3, kOwnId, "悄悄话", Block::None, 2, "悄悄的说:悄悄话", "悄悄的说:悄悄话", "", -1},
        {"a private line while private chat is blocked", kRoom, 2, 3, kOwnId, "悄悄话", Block::Private, 0, "", "", "",
         -1},
        {"a public line while public chat is blocked", kRoom, 1, 3, 0, "大家好", Block::Public, 0, "", "", "", -1},
        // What an honest input bar sent: shown as typed.
        {"escaped characters", kRoom, 1, 2, 0, "&lt;3 &amp; &quot;x&quot; ' &amp;lt;", Block::None, 1,
         "说:&lt;3 &amp; \"x\" ' &amp;lt;", "说:<3 & \"x\" ' &lt;", "&amp;amp;", -1},
        // What a modified client sent: inert text.
        {"raw markup", kRoom, 1, 2, 0, "<b>粗</b><img src=x onerror=alert(1)>", Block::None, 1,
         "说:&lt;b&gt;粗&lt;/b&gt;&lt;img src=x onerror=alert(1)&gt;", "说:<b>粗</b><img src=x onerror=alert(1)>",
         "<b>", 0},
        // The short levels: the typed characters are cut, never the markup around them.
        {"level 1000", kRoom, 1, 1000, 0, "一二三四五六七八九十abcdefghij", Block::None, 1,
         "说:一二三四五六七八九十abcde", "说:一二三四五六七八九十abcde", "", -1},
        {"level 1000 font line", kRoom, 1, 1000, 0, "{宋体,200,255,1,1}a&amp;b&lt;c&gt;d&quot;efghijklmnop",
         Block::None, 1, "<b>a&amp;b&lt;c&gt;d\"efghijk</b></font>", "说:a&b<c>d\"efghijk", "", -1},
        {"level 2000", kRoom, 2, 2000, kOwnId, "一二三四五六七八九十abcdefghij0123456789", Block::None, 2,
         "悄悄的说:一二三四五六七八九十abcdefghij01234", "悄悄的说:一二三四五六七八九十abcdefghij01234", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBlock(c.block, 1);
        const Shown shown = Row([&] { Send(c.room, c.kind, 2001, c.level, c.receiver, c.text); });
        SetBlock(c.block, 0);
        const auto& other = c.pane == 1 ? shown.priv : shown.pub;
        EXPECT_TRUE(other.empty()) << (other.empty() ? "" : other[0].html);
        if (c.pane == 0) {
            EXPECT_TRUE(shown.priv.empty()) << (shown.priv.empty() ? "" : shown.priv[0].html);
            continue;
        }
        const auto& lines = c.pane == 1 ? shown.pub : shown.priv;
        ASSERT_EQ(lines.size(), 1u);
        const chattest::PageDiv& line = lines[0];
        EXPECT_TRUE(Contains(line.html, c.html)) << line.html;
        EXPECT_TRUE(line.text.size() >= c.tail.size() &&
                    line.text.compare(line.text.size() - c.tail.size(), c.tail.size(), c.tail) == 0)
            << line.text;
        if (!c.absent.empty()) { EXPECT_FALSE(Contains(line.html, c.absent)) << line.html; }
        if (c.pictures >= 0) { EXPECT_EQ(Count(line.html, "emotion/"), c.pictures) << line.html; }
    }
}

}  // namespace
