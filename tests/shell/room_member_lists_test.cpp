// The member-lists page of the room management dialog, as alice (the pack's owner level 6) uses
// it in room 3001: the dialog is opened with a click on the control bar's button, ids are typed
// or pasted into 1136, rows of 1141 are clicked, 1137 and 1139 pressed; what the page asks goes
// over her real session to the fake room server (a separate process), the punishment lists
// through the real frame, and what she is told is read from the box log.
//
// The pack is the generated one with the test's changes: levels 4 and 6 without right 32 (so the
// dialog opens on the member lists), quotas 500 for "房间管理员" (4), 5 for "副房主" (5) and 0
// for "房主" (6). Level 6 holds rights 29 and 31, 34 and the rights over lower levels (36-44).
// The room: owner 2001 (管理员, level 5), 2002 (Mike, level 1), 2003 (访客, level 1 here); the
// blacklist 2001 and 2003, the muted list 2002, the kicked list 2004 and 2005.
#include "room_panes_fixture.h"

#include "chat_host_driver.h"
#include "chat_test_pack.h"

#include "app/frame_messages.h"
#include "platform/base/text.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/list_ctrl.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_manager.h"
#include "room/wnd_tab_user_mrg.h"
#include "session/client_room_manager.h"
#include "session/room_object.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

const char* kPackSql = "DELETE FROM rights WHERE right_no = 32 AND level IN (4, 6);"
                       "UPDATE levels SET quota = 500 WHERE level = 4;"
                       "UPDATE levels SET quota = 5 WHERE level = 5;"
                       "UPDATE levels SET quota = 0 WHERE level = 6;";
// A pack without managed levels: only the three punishment lists remain.
const char* kNoManagedLevelsSql = "DELETE FROM rights WHERE right_no = 32 AND level IN (4, 6);"
                                  "UPDATE levels SET listed = 0;";

const std::string kNoSuchUser = "该用户不存在!";

class MemberListsTest : public RoomPanesTest {
protected:
    void TearDown() override
    {
        RoomPanesTest::TearDown();
        if (m_folder) m_folder->Unload();
    }

    // alice at level 6 in room 3001 over a pack made with `packSql`, the server's configuration
    // changed by `overrides`; the room's lists received and the entry settled.
    void EnterRoom(const std::string& packSql, std::vector<std::string> overrides = {})
    {
        m_folder = std::make_unique<chattest::ProgramFolder>(std::vector<std::string>{packSql});
        ASSERT_TRUE(m_folder->Load());
        // The test's own overrides come last and win.
        overrides.insert(overrides.begin(), {"account alice/level=6", "member 2003/level=1"});
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return Room() && Room()->GetUser(2003) && Room()->KickedList().size() == 2; }))
            << m_server->Log();
        ASSERT_TRUE(WaitBodies(0x102B, 1)) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return MicNews() >= 1; })) << m_server->Log();
        Fence();
    }
    static CClientRoomObject* Room()
    {
        CClientRoomManager* manager = CClientApplication::GetInstance()->RoomManager();
        return manager ? manager->Room() : nullptr;
    }

    CWndRoomControl& Bar() { return Inside(*m_frame).RoomWindow()->RoomControl(); }
    CWndTabUserMrg& Page() { return Bar().RoomManagerDialog()->UserPage(); }
    QWidget* Widget(UINT id) { return plat::ui::WidgetForWindow(::GetDlgItem(Page().GetSafeHwnd(), id)); }

    static void ClickCentre(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        plat::ui::PumpMessages();
    }

    // Opens the dialog with a click on the bar's button, runs `inside` in its modal run, then
    // leaves it with 1129.
    void InDialog(const std::function<void()>& inside)
    {
        bool ran = false;
        const int armed = plat::ui::WhenModal(
            [this](HWND h) {
                CWndRoomManager* dialog = Bar().RoomManagerDialog();
                return dialog && h == dialog->GetSafeHwnd();
            },
            [&](HWND h) {
                ran = true;
                inside();
                ClickCentre(plat::ui::WidgetForWindow(::GetDlgItem(h, CWndRoomManager::kCancelButton)));
            });
        ClickCentre(plat::ui::WidgetForWindow(::GetDlgItem(Bar().GetSafeHwnd(), CWndRoomControl::kManageButton)));
        plat::ui::CancelWhenModal(armed);
        EXPECT_TRUE(ran);
    }

    // The combo's entries as "text=item data".
    std::vector<std::string> Kinds()
    {
        auto* combo = dynamic_cast<CComboBox*>(Page().GetDlgItem(CWndTabUserMrg::kKindCombo));
        std::vector<std::string> out;
        if (!combo) return out;
        for (int i = 0; i < combo->GetCount(); ++i) {
            std::u16string text;
            combo->GetLBText(i, text);
            out.push_back(plat::Utf16ToUtf8(text) + "=" + std::to_string(combo->GetItemData(i)));
        }
        return out;
    }
    // Chooses entry `index` of 1135: a click drops its list, the keys walk to the entry and
    // Enter takes it.
    void ChooseKind(int index)
    {
        QWidget* w = Widget(CWndTabUserMrg::kKindCombo);
        ClickCentre(w);
        QTest::keyClick(w, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(w, Qt::Key_Down);
        QTest::keyClick(w, Qt::Key_Return);
        plat::ui::PumpMessages();
        auto* combo = dynamic_cast<CComboBox*>(Page().GetDlgItem(CWndTabUserMrg::kKindCombo));
        ASSERT_TRUE(combo && combo->GetCurSel() == index);
    }
    CListCtrl* List() { return dynamic_cast<CListCtrl*>(Page().GetDlgItem(CWndTabUserMrg::kMemberList)); }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        CListCtrl* list = List();
        if (!list) return out;
        for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(plat::Utf16ToUtf8(list->GetItemText(i, 0)));
        return out;
    }
    int RowOf(const std::string& id)
    {
        const auto rows = Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == id) return static_cast<int>(i);
        return -1;
    }
    void ClickRow(int row)
    {
        CListCtrl* list = List();
        ASSERT_NE(list, nullptr);
        RECT r{};
        ASSERT_TRUE(list->GetItemRect(row, &r, LVIR_BOUNDS));
        QWidget* w = plat::ui::WidgetForWindow(list->GetSafeHwnd());
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        plat::ui::PumpMessages();
    }
    void ClearIdBox()
    {
        // A click puts the focus into the box (the keys go to the focus).
        QWidget* w = Widget(CWndTabUserMrg::kUserIdBox);
        ClickCentre(w);
        QTest::keyClick(w, Qt::Key_End);
        for (int i = 0; i < 16; ++i) QTest::keyClick(w, Qt::Key_Backspace);
    }
    void TypeId(const std::string& text)
    {
        ClearIdBox();
        QTest::keyClicks(Widget(CWndTabUserMrg::kUserIdBox), QString::fromStdString(text));
        plat::ui::PumpMessages();
    }
    // The number box takes no typed sign or letter: such text arrives by pasting.
    void PasteId(const std::string& text)
    {
        ClearIdBox();
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        QTest::keyClick(Widget(CWndTabUserMrg::kUserIdBox), Qt::Key_V, Qt::ControlModifier);
        plat::ui::PumpMessages();
    }
    std::string IdBox()
    {
        CWnd* box = Page().GetDlgItem(CWndTabUserMrg::kUserIdBox);
        return box ? plat::Utf16ToUtf8(box->GetWindowText()) : "";
    }
    void Add() { ClickCentre(Widget(CWndTabUserMrg::kAddButton)); }
    void Remove() { ClickCentre(Widget(CWndTabUserMrg::kRemoveButton)); }

    // The messages the page showed since `from` (box log lines of the skinned box).
    std::vector<std::string> Told(std::size_t from)
    {
        std::vector<std::string> out;
        const auto lines = BoxLines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            const std::string prefix = "CWndMessageBox\t";
            if (lines[i].rfind(prefix, 0) != 0) continue;
            out.push_back(lines[i].substr(prefix.size(), lines[i].find('\t', prefix.size()) - prefix.size()));
        }
        return out;
    }
    // The user id of the last `message` the frame received (0 none).
    LPARAM LastUserOf(UINT message) const
    {
        LPARAM last = 0;
        for (const auto& r : m_frame->received)
            if (r.message == message) last = r.lParam;
        return last;
    }
    std::size_t FramesOf(UINT message) const
    {
        std::size_t n = 0;
        for (const auto& r : m_frame->received)
            if (r.message == message) ++n;
        return n;
    }
    // The administration requests the server received, counted together.
    std::size_t AdminRequests() const
    {
        std::size_t n = 0;
        for (std::uint16_t t : {0x1015, 0x1028, 0x1039, 0x103C, 0x103F, 0x107A, 0x107D}) n += Bodies(t).size();
        return n;
    }

    std::unique_ptr<chattest::ProgramFolder> m_folder;
};

// The combo: one "%s列表" per managed level of the pack in ascending order, then the three
// punishment lists, each entry's item data its list number; the first list is shown.
TEST_F(MemberListsTest, TheComboHoldsTheManagedLevelsThenThePunishmentLists)
{
    EnterRoom(kPackSql);
    InDialog([&] {
        EXPECT_EQ(Kinds(), (std::vector<std::string>{"房间管理员列表=1", "副房主列表=2", "房主列表=3", "黑名单列表=4",
                                                     "被禁言列表=5", "被踢列表=6"}));
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2001"}));
        CListCtrl* list = List();
        ASSERT_NE(list, nullptr);
        LVCOLUMNW column{};
        char16_t heading[32] = {};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.pszText = heading;
        column.cchTextMax = 32;
        ASSERT_TRUE(list->GetColumn(0, &column));
        EXPECT_EQ(plat::Utf16ToUtf8(heading), "用户号码");
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
        EXPECT_EQ(column.cx, 120);
        // Each list from the room record, by the keys.
        const std::vector<std::vector<std::string>> shown = {{"2001"},         {"2002"}, {},
                                                             {"2001", "2003"}, {"2002"}, {"2004", "2005"}};
        for (std::size_t i = 0; i < shown.size(); ++i) {
            ChooseKind(static_cast<int>(i));
            EXPECT_EQ(Rows(), shown[i]) << i;
        }
    });
}

// A pack without managed levels leaves the three punishment lists numbered 1 to 3, the blacklist
// first. The server's 0x1049 has the page show the room record again, on the list the member
// chose.
TEST_F(MemberListsTest, WithoutManagedLevelsThePunishmentListsAreOneToThreeAndAReloadFollowsTheServer)
{
    EnterRoom(kNoManagedLevelsSql);
    InDialog([&] {
        EXPECT_EQ(Kinds(), (std::vector<std::string>{"黑名单列表=1", "被禁言列表=2", "被踢列表=3"}));
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2001", "2003"}));
        ChooseKind(2);
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2004", "2005"}));
        ASSERT_TRUE(m_server->Control("event room idlist event=-1 index=4 count=2 ids=2002,2005"));
        ASSERT_TRUE(Wait([&] { return Room()->Blacklist() == std::set<std::int32_t>{2002, 2005}; }));
        Fence();
        // The reload keeps the member on the list he chose.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2004", "2005"}));
        ChooseKind(0);
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2002", "2005"}));
        // While he looks at it, the server's next change shows.
        ASSERT_TRUE(m_server->Control("event room idlist event=-1 index=4 count=1 ids=2001"));
        EXPECT_TRUE(Wait([&] { return Rows() == std::vector<std::string>{"2001"}; })) << m_server->Log();
        EXPECT_EQ(Kinds().size(), 3u);
    });
    // Without the dialog the message does nothing.
    EXPECT_EQ(Command(WM_RELOAD_USER_MGR_LISTS, 0, 0), 0);
}

// Adds to the level lists, row by row: refusals with the texts, what the box reads after, and the
// requests the server received (0x1015: action 1, room, own id, member, level).
TEST_F(MemberListsTest, AddsToTheLevelListsAreCheckedThenSent)
{
    EnterRoom(kPackSql, {"room 3001/managers=5000:5"});
    struct Row {
        const char* what;
        int kind;             // combo entry
        bool paste;           // pasted instead of typed
        const char* input;    // into 1136
        std::string told;     // "" none
        const char* box;      // 1136 afterwards
        std::uint32_t level;  // 0: nothing sent
    };
    const Row rows[] = {
        {"zero", 0, false, "0", kNoSuchUser, "0", 0},
        {"a negative id", 0, true, "-5", kNoSuchUser, "-5", 0},
        {"not a number", 0, true, "abc", kNoSuchUser, "abc", 0},
        {"nobody in the room", 0, false, "4242", kNoSuchUser, "0", 0},
        {"the owner as a manager", 0, false, "2001", "管理员是房主, 不能加为管理员!", "0", 0},
        {"oneself, no lower level", 0, false, "1001", "对不起，您不能加对方为管理员!", "0", 0},
        {"a manager", 0, false, "2002", "", "0", 4},
        {"the same again", 0, false, "2002", "该用户已经存在列表中!", "0", 0},
        {"the owner as a deputy", 1, false, "2001", "管理员是房主, 不能加为副房主!", "0", 0},
        {"the second deputy", 1, false, "2003", "", "0", 5},
        {"a third deputy over quota 5", 1, false, "2002", "副房主人数不能超过2个，请先去掉一些人员。", "0", 0},
        {"the owner as a second owner", 2, false, "2001", "管理员是房主, 不能加为房主!", "0", 0},
        {"a second owner over quota 0", 2, false, "2002", "第二房主人数不能超过0个，请先去掉一些人员。", "0", 0},
    };
    InDialog([&] {
        int kind = -1;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            if (row.kind != kind) ChooseKind(kind = row.kind);
            const auto before = Rows();
            const std::size_t told = BoxLines().size();
            const std::size_t sent = Bodies(0x1015).size();
            if (row.paste)
                PasteId(row.input);
            else
                TypeId(row.input);
            ASSERT_EQ(IdBox(), row.input);
            Add();
            Fence();
            EXPECT_EQ(IdBox(), row.box);
            EXPECT_EQ(Told(told), row.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.told});
            if (row.level) {
                ASSERT_EQ(Bodies(0x1015).size(), sent + 1) << m_server->Log();
                EXPECT_EQ(Hex(Bodies(0x1015).back()),
                          Hex(Words({1, kRoom, kOwnId, static_cast<std::uint32_t>(std::stoul(row.input)), row.level})));
                // The room record's list, ascending, once the server's notice came.
                auto after = before;
                after.push_back(row.input);
                std::sort(after.begin(), after.end());
                EXPECT_EQ(Rows(), after);
            } else {
                EXPECT_EQ(Bodies(0x1015).size(), sent);
                EXPECT_EQ(Rows(), before);
            }
        }
    });
}

// The managers' list is capped at 300 under a quota of 500: at 300 rows the next is refused;
// after a removal (0x1015 action 0 for the clicked row) the 300th is taken and the 301st refused.
// The server's 0x1017 reaches the room record, and WM_RELOAD_USER_MGR_LISTS shows the record.
TEST_F(MemberListsTest, ThreeHundredManagersAtMostAndAReloadShowsTheRecord)
{
    std::string managers;
    for (int id = 5000; id < 5300; ++id) managers += (managers.empty() ? "" : ",") + std::to_string(id) + ":4";
    EnterRoom(kPackSql, {"room 3001/managers=" + managers});
    const std::string limit = "房间管理人数不能超过300个，请先去掉一些人员。";
    InDialog([&] {
        ASSERT_EQ(Rows().size(), 300u);
        std::size_t told = BoxLines().size();
        TypeId("2002");
        Add();
        Fence();
        EXPECT_EQ(Told(told), std::vector<std::string>{limit});
        EXPECT_TRUE(Bodies(0x1015).empty());

        // Removing without a clicked row does nothing; a clicked row goes with its request.
        Remove();
        Fence();
        EXPECT_TRUE(Bodies(0x1015).empty());
        ClickRow(RowOf("5007"));
        Remove();
        Fence();
        ASSERT_EQ(Bodies(0x1015).size(), 1u);
        EXPECT_EQ(Hex(Bodies(0x1015)[0]), Hex(Words({0, kRoom, kOwnId, 5007, 4})));
        EXPECT_EQ(Rows().size(), 299u);
        EXPECT_EQ(RowOf("5007"), -1);
        // A second press has no clicked row left.
        Remove();
        Fence();
        EXPECT_EQ(Bodies(0x1015).size(), 1u);

        TypeId("2002");
        Add();
        Fence();
        ASSERT_EQ(Bodies(0x1015).size(), 2u);
        EXPECT_EQ(Hex(Bodies(0x1015)[1]), Hex(Words({1, kRoom, kOwnId, 2002, 4})));
        EXPECT_EQ(Rows().size(), 300u);
        told = BoxLines().size();
        TypeId("2003");
        Add();
        Fence();
        EXPECT_EQ(Told(told), std::vector<std::string>{limit});
        EXPECT_EQ(Bodies(0x1015).size(), 2u);

        // The server's 0x1017 moved the record (5007 out, 2002 in) and a member the page never
        // showed arrives the same way: the page shows the record as the frame hears of it.
        ASSERT_TRUE(m_server->Control("event room listchange op=1 room=3001 by=2001 user=2003 level=4"));
        ASSERT_TRUE(Wait([&] { return Room()->IsInManagerList(4, 2003) && RowOf("2003") >= 0; })) << m_server->Log();
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 301u);
        EXPECT_EQ(rows.front(), "2002");  // ascending ids
        EXPECT_EQ(rows[1], "2003");
        EXPECT_EQ(RowOf("5007"), -1);
    });
}

// The punishment lists: adding goes through the frame (blacklist 0x743E, mute 0x7443, kick
// 0x743C) and the row is appended only when it answers 0; removing sends 0x103F and 0x107A
// (room, own id, member), the kicked list goes through the frame again (0x7465, 0x107D at the
// server). The server's 0x1049 brings the record along.
TEST_F(MemberListsTest, ThePunishmentListsGoThroughTheFrameAndTheirOwnRequests)
{
    EnterRoom(kPackSql);
    InDialog([&] {
        struct Row {
            const char* what;
            int kind;
            const char* input;
            UINT message;        // to the frame
            std::uint16_t type;  // at the server, 0 none
            std::string body;
            bool appended;
        };
        const Row rows[] = {
            {"blacklist a member", 3, "2002", WM_UI_BLACKLIST_USER, 0x103C, Words({kRoom, kOwnId, 2002}), true},
            {"blacklist oneself: refused by the frame", 3, "1001", WM_UI_BLACKLIST_USER, 0, "", false},
            {"mute a member", 4, "2003", WM_UI_MUTE_USER, 0x1039, Words({kRoom, kOwnId, 2003}), true},
            {"mute oneself: refused by the frame", 4, "1001", WM_UI_MUTE_USER, 0, "", false},
            {"kick oneself: refused by the frame", 5, "1001", WM_UI_KICK_USER, 0, "", false},
            {"kick a member", 5, "2003", WM_UI_KICK_USER, 0x1028, Words({kRoom, kOwnId, 2003, 1}), true},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            ChooseKind(row.kind);
            const auto before = Rows();
            const std::size_t asked = FramesOf(row.message);
            const std::size_t sent = AdminRequests();
            TypeId(row.input);
            Add();
            Fence();
            EXPECT_EQ(FramesOf(row.message), asked + 1);
            EXPECT_EQ(LastUserOf(row.message), static_cast<LPARAM>(std::stoul(row.input)));
            // The room record's list, ascending, once the server's id list came.
            auto after = before;
            if (row.appended) after.push_back(row.input);
            std::sort(after.begin(), after.end());
            EXPECT_EQ(Rows(), after);
            if (row.type) {
                ASSERT_EQ(AdminRequests(), sent + 1) << m_server->Log();
                EXPECT_EQ(Hex(Bodies(row.type).back()), Hex(row.body));
            } else {
                EXPECT_EQ(AdminRequests(), sent);
            }
        }
        // The server's lists reached the record.
        EXPECT_EQ(Room()->Blacklist(), (std::set<std::int32_t>{2001, 2002, 2003}));
        EXPECT_EQ(Room()->MutedList(), (std::set<std::int32_t>{2002, 2003}));
        EXPECT_EQ(Room()->KickedList(), (std::set<std::int32_t>{2003, 2004, 2005}));

        // Off the blacklist and the muted list with their own requests.
        ChooseKind(3);
        ClickRow(RowOf("2001"));
        Remove();
        Fence();
        ASSERT_EQ(Bodies(0x103F).size(), 1u);
        EXPECT_EQ(Hex(Bodies(0x103F)[0]), Hex(Words({kRoom, kOwnId, 2001})));
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2002", "2003"}));
        EXPECT_EQ(Room()->Blacklist(), (std::set<std::int32_t>{2002, 2003}));
        ChooseKind(4);
        ClickRow(RowOf("2002"));
        Remove();
        Fence();
        ASSERT_EQ(Bodies(0x107A).size(), 1u);
        EXPECT_EQ(Hex(Bodies(0x107A)[0]), Hex(Words({kRoom, kOwnId, 2002})));
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2003"}));
        EXPECT_EQ(Room()->MutedList(), (std::set<std::int32_t>{2003}));

        // Off the kicked list through the frame: unconfirmed, the row stays and the page says so.
        ChooseKind(5);
        m_frame->results[WM_ROOM_MGR_7465] = 1;
        ClickRow(RowOf("2004"));
        std::size_t told = BoxLines().size();
        Remove();
        Fence();
        EXPECT_EQ(Told(told), std::vector<std::string>{"服务器忙,请稍后再尝试。"});
        EXPECT_EQ(RowOf("2004"), 1);
        EXPECT_TRUE(Bodies(0x107D).empty());
        // Confirmed by the frame: the request reaches the server and the row goes.
        m_frame->results.erase(WM_ROOM_MGR_7465);
        told = BoxLines().size();
        Remove();
        Fence();
        EXPECT_TRUE(Told(told).empty());
        ASSERT_EQ(Bodies(0x107D).size(), 1u);
        EXPECT_EQ(Hex(Bodies(0x107D)[0]), Hex(Words({kRoom, kOwnId, 2004})));
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2003", "2005"}));
        EXPECT_EQ(Room()->KickedList(), (std::set<std::int32_t>{2003, 2005}));
    });
}

// Two managers in one room: alice's page is open while the server answers her and bob, a manager
// in a client of his own, changes a list. Each add the server refuses leaves no row once the
// refusal comes (a member who already left on the server's side as a manager; a mute, a kick and a
// blacklist the server turns down); bob's new manager shows on alice's open page.
TEST_F(MemberListsTest, TheOpenPageFollowsTheServersAnswersAndAnotherManagersChanges)
{
    EnterRoom(kPackSql, {"room/refuse_mute=0x8011", "room/refuse_kick=0x800E", "room/refuse_blacklist=0x8012",
                         "account bob/level=6", "account bob/userlevel=6"});
    // A member alice's room still lists, whom the server no longer counts in the room.
    ASSERT_TRUE(m_server->Control("event @1001 arrive event=3001 user=2077 level=1 nick=Ghost"));
    ASSERT_TRUE(Wait([&] { return static_cast<bool>(Room()->GetUser(2077)); })) << m_server->Log();

    // Bob's client, a manager (the owner level) in the same room; its boxes are its own.
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    chattest::HostProcess bob(exe.substr(0, exe.find_last_of('/')) + "/chat_test_host",
                              {"--account", "bob", "--password", "hunter2", "--login-port",
                               std::to_string(m_server->loginPort()), "--room-port",
                               std::to_string(m_server->roomPort())},
                              {"ORMA_MSGBOX_LOG=" + m_dir + "/bob-boxes.log", "ORMA_MSGBOX_SCRIPT="});
    ASSERT_EQ(bob.Ask("ready"), "ready 1002") << m_server->Log();
    ASSERT_TRUE(Wait([&] { return static_cast<bool>(Room()->GetUser(1002)); })) << m_server->Log();
    ASSERT_TRUE(chattest::Eventually([&] { return bob.Ask("later 1000") == "ok" && bob.Ask("hasrow 2002") == "yes"; }));

    struct Row {
        const char* what;
        int kind;               // the combo entry
        const char* input;      // into 1136
        std::uint16_t request;  // what reaches the server
        std::string told;       // the frame's box on the refusal
    };
    const Row rows[] = {
        {"a manager the server no longer has in the room", 0, "2077", 0x1015, "加管理失败!"},
        {"a blacklisting the server refuses", 3, "2002", 0x103C, "操作黑名单失败!"},
        {"a mute the server refuses", 4, "2003", 0x1039, "禁言失败!"},
        {"a kick the server refuses", 5, "2002", 0x1028, "写数据库失败！"},
    };
    InDialog([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            ChooseKind(row.kind);
            const auto before = Rows();
            const std::size_t sent = Bodies(row.request).size();
            const std::size_t boxes = BoxLines().size();
            TypeId(row.input);
            Add();
            Fence();
            ASSERT_EQ(Bodies(row.request).size(), sent + 1) << m_server->Log();
            // The refusal came: the frame said so, and the page shows the room's list again.
            bool told = false;
            for (std::size_t i = boxes; i < BoxLines().size(); ++i) told |= Contains(BoxLines()[i], row.told);
            EXPECT_TRUE(told);
            EXPECT_EQ(RowOf(row.input), -1) << "a row stays for a refused request";
            EXPECT_EQ(Rows(), before);
        }

        // Bob makes Mike a room manager from his user list's menu, while alice's page shows
        // that list and she has clicked a row.
        ChooseKind(0);
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2001"}));
        ClickRow(0);
        ASSERT_EQ(bob.UserMenu(2002, 10008), "ok");
        EXPECT_TRUE(Wait([&] { return Rows() == std::vector<std::string>{"2001", "2002"}; })) << m_server->Log();
        EXPECT_TRUE(Room()->IsInManagerList(4, 2002));
        // The row she clicked before the list changed is still the one 删除 takes off.
        const std::size_t removals = Bodies(0x1015).size();
        Remove();
        Fence();
        ASSERT_EQ(Bodies(0x1015).size(), removals + 1) << m_server->Log();
        EXPECT_EQ(Hex(Bodies(0x1015).back()), Hex(Words({0, kRoom, kOwnId, 2001, 4})));
    });
}

// A lift of a mute or a kick that names no manager (0x107C, 0x107F with manager 0) has no notice of
// its own, yet it takes the member off the room record's list: the open page shows the record
// again, on the list the member looks at.
TEST_F(MemberListsTest, ALiftThatNamesNoManagerReloadsTheOpenPage)
{
    EnterRoom(kPackSql);
    struct Row {
        const char* what;
        int kind;  // the combo entry
        const char* event;
        std::size_t (*listed)();  // the room record's list, counted
        std::vector<std::string> before, after;
    };
    const Row rows[] = {
        {"a mute lifted",
         4,
         "event room unmuted room=3001 manager=0 user=2002",
         [] { return Room()->MutedList().size(); },
         {"2002"},
         {}},
        {"a kick lifted",
         5,
         "event room unkicked room=3001 manager=0 user=2004",
         [] { return Room()->KickedList().size(); },
         {"2004", "2005"},
         {"2005"}},
    };
    InDialog([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            ChooseKind(row.kind);
            ASSERT_EQ(Rows(), row.before);
            ASSERT_TRUE(m_server->Control(row.event));
            ASSERT_TRUE(Wait([&] { return row.listed() == row.after.size(); })) << m_server->Log();
            Fence();
            EXPECT_EQ(Rows(), row.after);
        }
    });
}

// A level without the removal rights: each list's refusal, nothing sent, the row kept.
TEST_F(MemberListsTest, RemovalsWithoutTheRightsAreRefusedWithTheirTexts)
{
    // Level 4 keeps 29 and 31 and the removals of the blacklist, the muted and the kicked list;
    // the test takes them away together with the level lists' removals it never had.
    EnterRoom(std::string(kPackSql) + "DELETE FROM rights WHERE level = 4 AND right_no IN (34, 36, 44);",
              {"account alice/level=4"});
    InDialog([&] {
        const std::pair<int, std::string> rows[] = {
            {0, "对不起，您没有权限删除房管。"},   {1, "对不起，您没有权限删除副房主。"},
            {3, "对不起，您没有权限删除黑名单。"}, {4, "对不起，您没有权限解禁言。"},
            {5, "对不起，您没有权限解踢。"},
        };
        for (const auto& [kind, text] : rows) {
            SCOPED_TRACE(text);
            ChooseKind(kind);
            const auto before = Rows();
            ASSERT_FALSE(before.empty());
            ClickRow(0);
            const std::size_t told = BoxLines().size();
            const std::size_t sent = AdminRequests();
            const std::size_t asked = FramesOf(WM_ROOM_MGR_7465);
            Remove();
            Fence();
            EXPECT_EQ(Told(told), std::vector<std::string>{text});
            EXPECT_EQ(AdminRequests(), sent);
            EXPECT_EQ(FramesOf(WM_ROOM_MGR_7465), asked);
            EXPECT_EQ(Rows(), before);
        }
    });
}

}  // namespace
