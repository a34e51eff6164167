// A manager's actions in the open room and the server's verdicts, as alice sees them: the user
// menus' commands reach the real frame as window messages, its requests go over her real session
// to the fake room server (a separate process, which answers and tells the room), and what she
// sees is read back from the real room window's panes and from the box log.
//
// The pack is the generated one with a few levels of the test's own:
//   4 room manager (quota 1000 here, so only the frame's cap holds the managers' count at 300);
//   5 deputy (adds right 41 over lower levels); 6 owner; 2 member (no administration right);
//   147 and 149 the owner without right 47 (public microphone off) or 49 (other microphones off);
//   158 the manager without right 58 (broadcast where the room forbids it).
// The room's members: 2001 管理员 (level 5, public microphone), 2002 (level 1, microphone
// 0x100), 2003 (level 0, microphone 0x200 here).
#include "room_panes_fixture.h"

#include "chat_test_pack.h"
#include "chat_view_probe.h"

#include "app/config_values.h"
#include "app/skin_colors.h"
#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/ui/msgbox.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_dialogs.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"
#include "session/session_messages.h"

#include <QTest>
#include <QWidget>

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The records' lives, watched through the program's array allocations: the session makes each
// record with new[] and its receiver frees it with delete[]. A watched address counts its frees
// until new[] hands it out again, so a second delete[] of the same record shows as 2.
namespace recordwatch {

struct Watch {
    int frees = 0;
    bool reused = false;
};
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}
std::map<const void*, Watch>& Watched()
{
    static auto* watched = new std::map<const void*, Watch>;
    return *watched;
}
std::atomic<bool> g_on{false};

void Start(const void* p)
{
    std::lock_guard<std::mutex> hold(Lock());
    Watched()[p] = Watch{};
    g_on = true;
}
// How often the record was freed (before its address was handed out again).
int Frees(const void* p)
{
    std::lock_guard<std::mutex> hold(Lock());
    const auto it = Watched().find(p);
    return it == Watched().end() ? -1 : it->second.frees;
}
void Stop()
{
    std::lock_guard<std::mutex> hold(Lock());
    Watched().clear();
    g_on = false;
}
void* Allocated(void* p)
{
    if (p && g_on) {
        std::lock_guard<std::mutex> hold(Lock());
        const auto it = Watched().find(p);
        if (it != Watched().end() && it->second.frees > 0) it->second.reused = true;
    }
    return p;
}
void Freed(void* p)
{
    if (p && g_on) {
        std::lock_guard<std::mutex> hold(Lock());
        const auto it = Watched().find(p);
        if (it != Watched().end() && !it->second.reused) ++it->second.frees;
    }
    std::free(p);
}

}  // namespace recordwatch

void* operator new[](std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return recordwatch::Allocated(p);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return recordwatch::Allocated(std::malloc(n ? n : 1));
}
void operator delete[](void* p) noexcept { recordwatch::Freed(p); }
void operator delete[](void* p, std::size_t) noexcept { recordwatch::Freed(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { recordwatch::Freed(p); }

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

const char* AdminPackSql()
{
    return "UPDATE levels SET quota = 1000 WHERE level = 4;"
           "INSERT INTO levels SELECT 147, '无权47', '无权47', sort, listed, quota, picture, icon1, icon2 "
           "FROM levels WHERE level = 6;"
           "INSERT INTO rights SELECT 147, right_no, value, target FROM rights WHERE level = 6 AND right_no <> 47;"
           "INSERT INTO levels SELECT 149, '无权49', '无权49', sort, listed, quota, picture, icon1, icon2 "
           "FROM levels WHERE level = 6;"
           "INSERT INTO rights SELECT 149, right_no, value, target FROM rights WHERE level = 6 AND right_no <> 49;"
           "INSERT INTO levels SELECT 158, '无权58', '无权58', sort, listed, quota, picture, icon1, icon2 "
           "FROM levels WHERE level = 4;"
           "INSERT INTO rights SELECT 158, right_no, value, target FROM rights WHERE level = 4 AND right_no <> 58;";
}

class RoomAdminTest : public RoomPanesTest {
protected:
    void SetUp() override
    {
        RoomPanesTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
    }
    void TearDown() override
    {
        plat::ui::SetMessageBoxHook(nullptr);
        RoomPanesTest::TearDown();
        m_folder.Unload();
    }

    // alice in room 3001 with the server's configuration changed by `overrides`; both panes ready
    // and empty.
    void EnterRoom(std::vector<std::string> overrides = {})
    {
        overrides.push_back("member 2003/status=0x200");
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return Room() && Room()->GetUser(2003); })) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return chattest::PaneReady(Pane(1)) && chattest::PaneReady(Pane(2)); }, 30000));
        // The room window's opening lines come on its timer; the tests start after them.
        ASSERT_TRUE(Wait([&] { return Contains(Text(1), "进入房间"); }, 30000)) << m_server->Log();
        SettleEntry();
        ClearPanes();
    }
    // The entry's own microphone request (always granted: no public microphone) has had its
    // answer, so from here on every microphone request and answer is a fence's own.
    void SettleEntry()
    {
        ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return MicNews() >= 1; })) << m_server->Log();
        Fence();
    }
    static CClientRoomObject* Room()
    {
        CClientRoomManager* manager = CClientApplication::GetInstance()->RoomManager();
        return manager ? manager->Room() : nullptr;
    }

    // The frames of the administration requests the server received, as "type:hex" in order.
    std::vector<std::string> AdminFrames() const
    {
        std::vector<std::string> out;
        for (const auto& line : m_server->LogLines(" recv type=0x10")) {
            for (const char* type : {"0x1015", "0x1028", "0x1036", "0x1039", "0x103c", "0x107d", "0x1022"})
                if (Contains(line, std::string("type=") + type + " ")) out.push_back(line);
        }
        return out;
    }
    std::size_t AdminRequestCount() const
    {
        std::size_t n = 0;
        for (std::uint16_t t : {0x1015, 0x1028, 0x1036, 0x1039, 0x103C, 0x107D, 0x1022}) n += Bodies(t).size();
        return n;
    }

    // The module folder: the run folder's skins and resources, a copy of the pack with the levels
    // above, and a "usersetting.ini" of the test's own.
    chattest::ProgramFolder m_folder{{AdminPackSql()}};
};

// Every administration command by the own level, the target and its microphone: the request as
// the server received it, byte for byte, or the refusal line in the private pane and nothing
// sent. The rows run in this order because the server's answers move members (a kick takes the
// member out, putting on a microphone sets its status).
TEST_F(RoomAdminTest, EachCommandIsSentOrRefusedByTheOwnRights)
{
    EnterRoom({"room 3001/managers=2001:1,2003:16000"});
    struct Row {
        const char* what;
        int level;
        UINT message;
        WPARAM wParam;
        LPARAM target;
        LRESULT result;
        std::uint16_t type;  // 0: nothing sent
        std::string body;    // the request's body
        std::string line;    // the private pane's one new line ("" none)
    };
    const std::string refused = "对不起,您没有权限!";
    const Row rows[] = {
        // The microphone: right 46 to put on, 47/48/49 by the member's microphone to take off.
        {"put on a deputy as a manager", 4, WM_UI_PUT_ON_MIC, 1, 2001, 0, 0, "", refused},
        {"put on as a member", 2, WM_UI_PUT_ON_MIC, 1, 2002, 0, 0, "", refused},
        {"take the public microphone off without right 47", 147, WM_UI_PUT_ON_MIC, 0, 2001, 0, 0, "", refused},
        {"take microphone 0x200 off without right 49", 149, WM_UI_PUT_ON_MIC, 0, 2003, 0, 0, "", refused},
        {"take oneself off", 4, WM_UI_PUT_ON_MIC, 0, static_cast<LPARAM>(kOwnId), 0, 0, "", ""},
        {"put on a member who is not in the room", 4, WM_UI_PUT_ON_MIC, 1, 9999, 0, 0, "", ""},
        {"put on a member already on the public microphone", 6, WM_UI_PUT_ON_MIC, 1, 2001, 0, 0, "", "对方已经在公麦!"},
        {"take microphone 0x100 off with right 48 but not 47", 147, WM_UI_PUT_ON_MIC, 0, 2002, 0, 0x1036,
         Words({kRoom, kOwnId, 2002, 0}), ""},
        {"take microphone 0x200 off with right 49 but not 47", 147, WM_UI_PUT_ON_MIC, 0, 2003, 0, 0x1036,
         Words({kRoom, kOwnId, 2003, 0}), ""},
        {"put on a guest as a manager", 4, WM_UI_PUT_ON_MIC, 1, 2002, 0, 0x1036, Words({kRoom, kOwnId, 2002, 1}), ""},
        {"take the public microphone off with right 47", 149, WM_UI_PUT_ON_MIC, 0, 2002, 0, 0x1036,
         Words({kRoom, kOwnId, 2002, 0}), ""},
        // Mute: right 35 over the member.
        {"mute as a member", 2, WM_UI_MUTE_USER, 0, 2002, 2, 0, "", refused},
        {"mute a deputy as a manager", 4, WM_UI_MUTE_USER, 0, 2001, 2, 0, "", refused},
        {"mute a guest as a manager", 4, WM_UI_MUTE_USER, 0, 2002, 0, 0x1039, Words({kRoom, kOwnId, 2002}), ""},
        // Managers: right 41 over the member, not twice, the level of the title "房间管理员".
        {"add a manager as a manager", 4, WM_UI_ADD_MANAGER, 0, 2002, 0, 0, "",
         "【系统】对不起，你不能添加对方为房间管理员。"},
        {"add a manager who is one", 5, WM_UI_ADD_MANAGER, 0, 2003, 0, 0, "",
         "【系统】该用户已在管理员列表,请不要重复加入"},
        {"add a manager as a deputy", 5, WM_UI_ADD_MANAGER, 0, 2002, 0, 0x1015, Words({1, kRoom, kOwnId, 2002, 4}), ""},
        // The management tab's un-kick: right 34, answered 0 once sent.
        {"un-kick as a member", 2, WM_ROOM_MGR_7465, 0, 2002, 1, 0, "", ""},
        {"un-kick as a manager", 4, WM_ROOM_MGR_7465, 0, 2002, 0, 0x107D, Words({kRoom, kOwnId, 2002}), ""},
        // Kicks: right 33 (lower levels) and 76 (anyone); the automatic ban has its own test.
        {"kick as a member", 2, WM_UI_KICK_USER, 0, 2002, 2, 0, "", refused},
        {"kick a deputy as a manager", 4, WM_UI_KICK_USER, 0, 2001, 2, 0, "", refused},
        {"second kick as a member", 2, WM_UI_KICK_USER_2, 0, 2001, 2, 0, "", refused},
        {"second kick of a deputy as a manager", 4, WM_UI_KICK_USER_2, 0, 2001, 0, 0x1028,
         Words({kRoom, kOwnId, 2001, 2}), ""},
        {"kick a guest as a manager", 4, WM_UI_KICK_USER, 0, 2002, 0, 0x1028, Words({kRoom, kOwnId, 2002, 1}), ""},
        {"kick a member the server took out", 6, WM_UI_KICK_USER, 0, 2002, 0, 0, "", ""},
        // The blacklist: right 43 over the member (its lines have their own test).
        {"blacklist as a member", 2, WM_UI_BLACKLIST_USER, 0, 2003, 2, 0, "", refused},
        {"blacklist nobody", 4, WM_UI_BLACKLIST_USER, 0, 0, 0, 0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetOwnLevel(row.level);
        ClearPanes();
        const std::size_t before = AdminRequestCount();
        const std::size_t typed = row.type ? Bodies(row.type).size() : 0;
        EXPECT_EQ(Command(row.message, row.wParam, row.target), row.result);
        Fence();
        if (row.type) {
            ASSERT_EQ(Bodies(row.type).size(), typed + 1) << m_server->Log();
            EXPECT_EQ(Hex(Bodies(row.type).back()), Hex(row.body));
            EXPECT_EQ(AdminRequestCount(), before + 1);
        } else {
            EXPECT_EQ(AdminRequestCount(), before);
        }
        const auto lines = Lines(2);
        if (row.line.empty()) {
            EXPECT_TRUE(lines.empty()) << lines[0].text;
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, row.line);
            EXPECT_TRUE(Contains(lines[0].html, "color=\"green\"") || Contains(lines[0].html, "color=green"))
                << lines[0].html;
        }
    }
    // The server's answers reached the room: the kicked members are gone from alice's room.
    EXPECT_FALSE(Room()->GetUser(2001));
    EXPECT_FALSE(Room()->GetUser(2002));
}

// The automatic ban asks first: the box names the member (or only the id of one who is not in
// the room) and only "yes" sends the ban; without right 79 the refusal line, and no box.
TEST_F(RoomAdminTest, TheAutomaticBanAsksAndSendsOnlyOnYes)
{
    EnterRoom();
    std::vector<plat::ui::MessageBoxCall> boxes;
    int answer = IDNO;
    // The hook answers the ban's question; other boxes (the server's verdicts) get their "ok".
    plat::ui::SetMessageBoxHook([&](const plat::ui::MessageBoxCall& call) {
        if (call.caption != u"警告") return IDOK;
        boxes.push_back(call);
        return answer;
    });
    SetOwnLevel(4);
    EXPECT_EQ(Command(WM_UI_AUTO_BAN, 0, 2002), 0);
    Fence();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(plat::Utf16ToUtf8(boxes[0].caption), "警告");
    EXPECT_EQ(plat::Utf16ToUtf8(boxes[0].text), "您确定要对用户：Mike(2002)进行“自动封号”操作！");
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    EXPECT_TRUE(Bodies(0x1028).empty());

    answer = IDYES;
    EXPECT_EQ(Command(WM_UI_AUTO_BAN, 0, 7777), 0);
    Fence();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(plat::Utf16ToUtf8(boxes[1].text), "您确定要对用户：7777进行“自动封号”操作！");
    ASSERT_EQ(Bodies(0x1028).size(), 1u);
    EXPECT_EQ(Hex(Bodies(0x1028)[0]), Hex(Words({kRoom, kOwnId, 7777, 3})));
    // The server does not know 7777: the kick failed, and the box says so while the room is
    // connected.
    ASSERT_TRUE(Wait([&] {
        for (const auto& l : BoxLines())
            if (Contains(l, "踢人失败,对方已不在该房间!")) return true;
        return false;
    })) << m_server->Log();

    SetOwnLevel(2);
    ClearPanes();
    EXPECT_EQ(Command(WM_UI_AUTO_BAN, 0, 2002), 2);
    Fence();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Bodies(0x1028).size(), 1u);
    const auto lines = Lines(2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "对不起,您没有权限!");
}

// Nicknames are page text in every notice line: a member called "<i>Mi&amp;ke</i>" shows as
// typed, and no line gains an element from a name. The lines come from alice's own blacklist
// command and from the server's reports about the room.
TEST_F(RoomAdminTest, NoticeLinesShowNicknamesAsText)
{
    const std::string nick = "<i>Mi&amp;ke</i>";
    EnterRoom({"member 2002/nickname=" + nick});
    SetOwnLevel(4);
    struct Case {
        const char* what;
        std::function<void()> cause;
        std::vector<std::string> texts;  // the public lines naming the member, as the member reads them
    };
    const std::string sys = "【系统】";
    const Case cases[] = {
        // alice's own command: her announcement, then the server's report to the room.
        {"blacklist",
         [&] { Command(WM_UI_BLACKLIST_USER, 0, 2002); },
         {sys + nick + " (2002) 被管理员 爱丽丝 (1001) 关进小黑屋反省，请大家引以为戒，遵守房间纪律。",
          sys + nick + " (2002)被管理员 爱丽丝 (1001) 关进小黑屋反省，请大家引以为戒，遵守房间纪律。"}},
        {"put on the microphone",
         [&] { m_server->Control("event room micaction room=3001 manager=2001 user=2002 status=0x101"); },
         // The member's microphone changed too: the room window says so in its own line.
         {sys + nick + " 上了公麦!", sys + nick + " (2002)被管理员 管理员 (2001) 抱上麦。"}},
        {"taken off the microphone",
         [&] { m_server->Control("event room micaction room=3001 manager=2001 user=2002 status=0"); },
         {sys + nick + " (2002)被管理员 管理员 (2001) 抱下麦。"}},
        {"mute lifted",
         [&] { m_server->Control("event room unmuted room=3001 manager=2002 user=2001"); },
         {sys + nick + " 解除了管理员 的禁言!"}},
        {"kick lifted",
         [&] { m_server->Control("event room unkicked room=3001 manager=2002 user=2003"); },
         {sys + "(2003)\t\t\t\t\t\t\t   被 " + nick + " (2002) \t\t\t\t\t\t\t   解踢。"}},
        {"added to a list",
         [&] { m_server->Control("event room listchange op=1 room=3001 by=1001 user=2002 level=4"); },
         {sys + "您把" + nick + "添加到房间管理员列表中。"}},
        {"taken off a list",
         [&] { m_server->Control("event room listchange op=0 room=3001 by=2002 user=1001 level=4"); },
         {sys + "用户" + nick + "把您从房间管理员列表中删除。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPanes();
        c.cause();
        Fence();
        // The server's news and the view's page each take their own way: read until the lines
        // are all there (or the bound passes).
        std::vector<std::string> found;
        Wait([&] {
            found.clear();
            for (const auto& d : Lines(1))
                if (Contains(d.text, nick)) found.push_back(d.text);
            return found.size() >= c.texts.size();
        });
        for (const auto& d : Lines(1))
            if (Contains(d.text, nick)) { EXPECT_FALSE(Contains(d.html, "<i>")) << d.html; }
        // Lines of two notices of one event may come in either order.
        std::vector<std::string> expected = c.texts;
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << Text(1);
        EXPECT_EQ(("," + chattest::PaneElementNames(Pane(1)) + ",").find(",i,"), std::string::npos);
    }
}

// Room properties changed by a manager: "房间信息已更改!" and one line per changed bit, in the
// room's order of bits (0x1000 before 0x0400), whatever order the bits have in the word.
TEST_F(RoomAdminTest, ChangedRoomBitsGiveTheirLinesInOrder)
{
    EnterRoom();
    // 3001 has 0x2800: guests' chat off (0x1000) and broadcasts off (0x0400) are switched on.
    ASSERT_TRUE(m_server->Control("event room props word1=3001 name=大厅 text2=欢迎来到大厅 notice=请文明聊天 "
                                  "short=短 text4=fourth flags=0x3C00"));
    ASSERT_TRUE(Wait([&] { return Room()->flags == 0x3C00; })) << m_server->Log();
    Fence();
    std::vector<std::string> texts;
    for (const auto& d : Lines(1))
        if (Contains(d.text, "房间") || Contains(d.text, "管理员")) texts.push_back(d.text);
    const std::vector<std::string> expected = {"【系统】房间信息已更改!", "【系统】管理员禁止了本房间的游客公聊!",
                                               "【系统】管理员禁止了本房间的房间广播!"};
    EXPECT_EQ(texts, expected);

    // Back again, and free microphones off: three lines after the first, still in that order.
    ClearPanes();
    ASSERT_TRUE(m_server->Control("event room props word1=3001 name=大厅 text2=欢迎来到大厅 notice=请文明聊天 "
                                  "short=短 text4=fourth flags=0x0800"));
    ASSERT_TRUE(Wait([&] { return Room()->flags == 0x0800; })) << m_server->Log();
    Fence();
    texts.clear();
    for (const auto& d : Lines(1))
        if (Contains(d.text, "房间") || Contains(d.text, "管理员")) texts.push_back(d.text);
    const std::vector<std::string> back = {"【系统】房间信息已更改!", "【系统】管理员允许了本房间的游客公聊!",
                                           "【系统】管理员禁止了本房间的宝贝自由上麦!",
                                           "【系统】管理员允许了本房间的房间广播!"};
    EXPECT_EQ(texts, back);
}

// A failed operation's box by kind and code, from the server's replies: the kind's text or none;
// none at all while the room is not connected.
TEST_F(RoomAdminTest, FailedOperationsShowTheirBoxOnlyWhileConnected)
{
    EnterRoom();
    struct Row {
        const char* event;  // the server's reply
        const char* box;    // "" none
    };
    const Row rows[] = {
        {"roominfo result=1 room=3001", "对不起,该房间不能进入,请换其它房间!"},
        {"notice result=1 id=3001", "获取房间公告失败!"},
        {"kickreply result=0x8009", "踢人失败,对方已不在该房间!"},
        {"kickreply result=0x800E", "写数据库失败！"},
        {"kickreply result=0x8005", ""},
        {"micreply result=0x800F user=1001 status=1", "已经有三人在公麦了!"},
        {"micreply result=0x8028 user=1001 status=1", "对不起，您没有上麦权限!"},
        {"micreply result=0x8009 user=1001 status=1", ""},
        {"putonreply result=0x8009", "抱麦失败,请确保对方在房间!"},
        {"putonreply result=0x800F", "抱麦失败,已经有三人在公麦了!"},
        {"putonreply result=0x8028", ""},
        {"words type=0x1019 size=3372 w0=1", "获取房间用户列表失败!"},
        {"mutereply result=1", "禁言失败!"},
        {"blackreply result=1", "操作黑名单失败!"},
        {"words type=0x1040 size=12 w0=1", "操作黑名单失败!"},
        {"mgrreply result=1", "加管理失败!"},
        {"words type=0x1048 size=4 w0=1", "加管理失败!"},
        {"propsreply result=1", "修改房间属性失败!"},
        {"banner result=1", "获取大礼物消息失败!"},
        {"siege result=1", "获取攻城礼物消息失败!"},
        {"words type=0x1004 size=8 w0=1", ""},
    };
    const std::string appName = plat::Utf16ToUtf8(g_szAppName);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        const std::size_t before = BoxLines().size();
        ASSERT_TRUE(m_server->Control(std::string("event room ") + row.event));
        Fence();
        // The server's news takes its own way: a box it brings may come after the fence.
        if (*row.box) Wait([&] { return BoxLines().size() > before; });
        const auto boxes = BoxLines();
        if (!*row.box) {
            EXPECT_EQ(boxes.size(), before) << boxes.back();
            continue;
        }
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().substr(0, boxes.back().find('\t', appName.size() + 1)), appName + "\t" + row.box);
    }
    // The room connection's flag down: the same failures show nothing.
    g_bRoomConnected = 0;
    const std::size_t before = BoxLines().size();
    for (const Row& row : rows) ASSERT_TRUE(m_server->Control(std::string("event room ") + row.event));
    Fence();
    EXPECT_EQ(BoxLines().size(), before);
}

// The member is muted by a manager: the private line, and the mute kept in "usersetting.ini"
// (UTF-16LE, as the member's file already was) where an independent reader finds the three keys;
// the lift in the same room sets "fbd" back to 0. Another member's mute is a public line, and a
// lift for another room changes nothing.
TEST_F(RoomAdminTest, AMuteIsKeptInTheSettingsFileUntilItIsLifted)
{
    // The member's settings file as an earlier run left it: UTF-16LE with its mark.
    {
        const std::u16string text = u"[ROOMFONT]\r\nNoRemind=1\r\nNAME=宋体\r\n";
        std::ofstream out(m_folder.IniFile(), std::ios::binary);
        out.write("\xFF\xFE", 2);
        out.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
    }
    EnterRoom();
    auto read = [&](const std::string& section) {
        const std::string command =
            std::string(ORMA_PYTHON) + " " + ORMA_INI_READER + " '" + m_folder.IniFile() + "' '" + section + "'";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            ::pclose(p);
        }
        return out;
    };
    const std::int64_t before = plat_time(nullptr);
    ASSERT_TRUE(m_server->Control("event room mute room=3001 manager=2001 user=1001"));
    Fence();
    Wait([&] { return !Lines(2).empty(); });
    const std::int64_t after = plat_time(nullptr);
    auto lines = Lines(2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "【系统】您已被管理员禁言十分钟！");
    const std::string keys = read("30011001");
    const auto at = keys.find("fbtime=");
    ASSERT_NE(at, std::string::npos) << keys;
    const std::int64_t fbtime = std::stoll(keys.substr(at + 7));
    EXPECT_GE(fbtime, before);
    EXPECT_LE(fbtime, after);
    EXPECT_EQ(keys, "fbd=1\nfbtime=" + std::to_string(fbtime) + "\nfbroom=3001\n");
    EXPECT_EQ(read("ROOMFONT").rfind("NoRemind=1\nNAME=宋体\n", 0), 0u) << read("ROOMFONT");

    // Another member muted: the public line with both ids; the member's keys stay.
    ASSERT_TRUE(m_server->Control("event room mute room=3001 manager=2001 user=2002"));
    // A lift for another room: nothing.
    ASSERT_TRUE(m_server->Control("event room unmuted room=3002 manager=2001 user=1001"));
    Fence();
    Wait([&] { return !Lines(1).empty(); });
    lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "【系统】用户(2002)被管理员(2001)设置禁言十分钟!");
    EXPECT_TRUE(Contains(read("30011001"), "fbd=1\n"));

    // The lift in the room: "fbd" 0, the line with both links.
    ClearPanes();
    ASSERT_TRUE(m_server->Control("event room unmuted room=3001 manager=2001 user=1001"));
    Fence();
    Wait([&] { return !Lines(1).empty(); });
    EXPECT_EQ(read("30011001"), "fbd=0\nfbtime=" + std::to_string(fbtime) + "\nfbroom=3001\n");
    lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "【系统】管理员 解除了爱丽丝 的禁言!");
    EXPECT_TRUE(Contains(lines[0].html, "ormaid://2001")) << lines[0].html;
    // A lift by the system (manager -1) shows no line.
    ClearPanes();
    ASSERT_TRUE(m_server->Control("event room unmuted room=3001 manager=-1 user=2002"));
    Fence();
    EXPECT_TRUE(Lines(1).empty());
}

// The managers' count against the pack's limit for the title's level, capped at 300: at 300 the
// limit line names 300; once a manager is taken off the list the request goes out.
TEST_F(RoomAdminTest, TheManagersLimitIsCappedAt300)
{
    std::string managers;
    for (int id = 5000; id < 5300; ++id) managers += (managers.empty() ? "" : ",") + std::to_string(id) + ":16000";
    EnterRoom({"room 3001/managers=" + managers});
    ASSERT_EQ(Room()->ManagerLists().at(16000).size(), 300u);
    SetOwnLevel(5);
    Command(WM_UI_ADD_MANAGER, 0, 2002);
    Fence();
    auto lines = Lines(2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "【系统】房间管理人数不能超过300个，请先去掉一些人员。");
    EXPECT_TRUE(Bodies(0x1015).empty());

    ASSERT_TRUE(m_server->Control("event room listchange op=0 room=3001 by=2001 user=5000 level=16000"));
    ASSERT_TRUE(Wait([&] { return Room()->ManagerLists().at(16000).size() == 299u; }));
    ClearPanes();
    Command(WM_UI_ADD_MANAGER, 0, 2002);
    Fence();
    EXPECT_TRUE(Lines(2).empty());
    ASSERT_EQ(Bodies(0x1015).size(), 1u);
    EXPECT_EQ(Hex(Bodies(0x1015)[0]), Hex(Words({1, kRoom, kOwnId, 2002, 4})));
}

// The room broadcast: without right 24 a line; with it, in a room that forbids broadcasts and
// without right 58, the other line; otherwise the horn composer runs modally with the kind, and
// kind 2 needs no right. Other kinds do nothing.
TEST_F(RoomAdminTest, TheBroadcastRunsTheHornComposerWithItsKind)
{
    EnterRoom({"room 3001/flags=0x2C00"});
    std::vector<int> kinds;
    auto watchHorn = [&] {
        return plat::ui::WhenModal(
            [](HWND h) {
                auto* w = dynamic_cast<SkinKit::CSkinBaseWnd*>(CWnd::FromHandle(h));
                return w && w->GetSkinWindowID() == 1124;
            },
            [&](HWND h) {
                kinds.push_back(dynamic_cast<CWndHorn*>(CWnd::FromHandle(h))->Mode());
                QWidget* close = plat::ui::WidgetForWindow(::GetDlgItem(h, kDialogCloseButton));
                ASSERT_NE(close, nullptr);
                QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
            });
    };
    struct Row {
        const char* what;
        int level;
        LPARAM kind;
        int horn;          // the kind the composer ran with, 0 none
        const char* line;  // the private pane's line, "" none
    };
    const Row rows[] = {
        {"room broadcast as a member", 2, 1, 0, "对不起，您没有权限发送房间广播!"},
        {"room broadcast where forbidden, without right 58", 158, 1, 0, "【系统】对不起，本房间的房间广播已被禁止!"},
        {"room broadcast where forbidden, with right 58", 4, 1, 1, ""},
        {"the other kind as a member", 2, 2, 2, ""},
        {"an unknown kind", 4, 3, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetOwnLevel(row.level);
        ClearPanes();
        kinds.clear();
        const int watch = watchHorn();
        EXPECT_EQ(Command(WM_UI_ROOM_BROADCAST, 0, row.kind), 0);
        Fence();
        plat::ui::CancelWhenModal(watch);
        if (row.horn)
            EXPECT_EQ(kinds, std::vector<int>{row.horn});
        else
            EXPECT_TRUE(kinds.empty());
        EXPECT_TRUE(plat::ui::ModalWindows().empty());
        const auto lines = Lines(2);
        if (!*row.line) {
            EXPECT_TRUE(lines.empty()) << lines[0].text;
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, row.line);
        }
    }
}

// The server's un-kick answers and failed un-mutes in the skinned box; success shows nothing.
TEST_F(RoomAdminTest, UnkickAndUnmuteAnswersShowTheSkinnedBox)
{
    EnterRoom();
    const struct {
        const char* event;
        const char* box;
    } rows[] = {
        {"unkickreply result=0", ""},
        {"unkickreply result=0x8009", " 该用户已被解踢 "},
        {"unkickreply result=0x8010", " 解踢失败,错误ID: 32784 。"},
        {"unmutereply result=0", ""},
        {"unmutereply result=7", " 解禁言失败,错误ID: 7 。"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.event);
        const std::size_t before = BoxLines().size();
        ASSERT_TRUE(m_server->Control(std::string("event room ") + row.event));
        Fence();
        // The server's news takes its own way: a box it brings may come after the fence.
        if (*row.box) Wait([&] { return BoxLines().size() > before; });
        const auto boxes = BoxLines();
        if (!*row.box) {
            EXPECT_EQ(boxes.size(), before);
            continue;
        }
        ASSERT_EQ(boxes.size(), before + 1);
        const std::string logged = "CWndMessageBox\t" + std::string(row.box) + "\t";
        EXPECT_EQ(boxes.back().substr(0, logged.size()), logged) << boxes.back();
    }
}

// The records of the administration messages are freed once whatever becomes of them: posted as
// the session posts them to a frame without a room window, and with the room open, for another
// room and for this one. The server's news for another room changes nothing either.
TEST_F(RoomAdminTest, EveryRecordIsFreedOnceWithOrWithoutTheRoom)
{
    Start({"member 2003/status=0x200"});
    const HWND frame = m_frame->GetSafeHwnd();
    struct Posted {
        UINT message;
        WPARAM wParam;
        std::vector<std::uint32_t> words;
        std::size_t size;
    };
    auto posts = [](std::uint32_t room) {
        return std::vector<Posted>{
            {WM_MUTED, 0, {room, 2001, kOwnId}, 12},
            {WM_MUTED, 0, {room, 2001, 2002}, 12},
            {WM_MUTE_LIFTED, 0, {room, 2001, kOwnId}, 12},
            {WM_KICK_LIFTED, 0, {room, 2001, 2002}, 12},
            {WM_KICK_LIFTED, 0, {room, 7777, 2002}, 12},
            {WM_UNMUTE_FAILED, 0, {7}, 4},
            {WM_UNKICK_RESULT, 0, {0x8009}, 4},
            {WM_UNKICK_RESULT, 0, {0}, 4},
            {WM_USER_ACTION_REPORT, 1, {room, 2001, 2002, 1}, 16},
            {WM_USER_ACTION_REPORT, 0, {room, 2001, 2002, 0}, 16},
            {WM_USER_ADDED_TO_LIST, 0, {1, room, 2001, 2002, 4}, 20},
            {WM_USER_ADDED_TO_LIST, 0, {0, room, 2001, kOwnId, 4}, 20},
        };
    };
    // Posts each record as the session does, waits until the frame has handled all of them, and
    // answers how often each was freed.
    auto postAll = [&](const std::vector<Posted>& list) {
        std::vector<const std::uint8_t*> records;
        const std::size_t heard = m_frame->received.size();
        for (const Posted& p : list) {
            std::string body;
            for (std::uint32_t w : p.words) body += Words({w});
            body.resize(p.size);
            std::uint8_t* record =
                CopyBytes(reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::uint32_t>(p.size));
            recordwatch::Start(record);
            records.push_back(record);
            EXPECT_TRUE(PostByteRecord(frame, p.message, p.wParam, record));
        }
        EXPECT_TRUE(Wait([&] { return m_frame->received.size() >= heard + list.size(); }));
        plat::ui::PumpMessages();
        std::vector<int> frees;
        for (const std::uint8_t* r : records) frees.push_back(recordwatch::Frees(r));
        recordwatch::Stop();
        return frees;
    };
    const std::vector<int> once(posts(kRoom).size(), 1);
    EXPECT_EQ(postAll(posts(kRoom)), once) << "without a room window";
    EXPECT_TRUE(BoxLines().empty());

    Enter();
    ASSERT_TRUE(Entered()) << m_server->Log();
    ASSERT_TRUE(Wait([&] { return chattest::PaneReady(Pane(1)) && chattest::PaneReady(Pane(2)); }, 30000));
    ASSERT_TRUE(Wait([&] { return Contains(Text(1), "进入房间"); }, 30000));
    SettleEntry();
    ClearPanes();
    EXPECT_EQ(postAll(posts(3002)), once) << "another room";
    EXPECT_EQ(postAll(posts(kRoom)), once) << "the open room";

    ClearPanes();
    for (const char* event :
         {"mute room=3002 manager=2001 user=1001", "unmuted room=3002 manager=2001 user=1001",
          "unkicked room=3002 manager=2001 user=2002", "micaction room=3002 manager=2001 user=2003 status=0x201",
          "listchange op=1 room=3002 by=2001 user=9999 level=77"}) {
        ASSERT_TRUE(m_server->Control(std::string("event room ") + event));
    }
    Fence();
    EXPECT_TRUE(Lines(1).empty()) << Text(1);
    EXPECT_TRUE(Lines(2).empty()) << Text(2);
    // Only the open room's own mute reached the member's keys.
    const std::u16string file = plat::Utf8ToUtf16(m_folder.IniFile());
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"30011001", u"fbd", -5, file.c_str())), 0);
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"30021001", u"fbd", -5, file.c_str())), -5);
}

}  // namespace
