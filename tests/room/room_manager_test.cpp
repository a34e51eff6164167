// The room management dialog as the control bar runs it, inside a real main frame offscreen
// (room_window_fixture.h): which page it opens on and which page a radio click leaves shown, by
// the rights of the member's level, read from the pages' windows; the pages' places; Escape on
// each page; and the two buttons that close it.
//
// The pack is a copy of the generated one with four levels of the test's own, each a member
// (level 2, none of rights 29-32) with some of the dialog's rights:
//   901 {29, 32}, 902 {29, 31}, 903 {29}, 904 {29, 30}.
// Message boxes are answered by the script and written to the box log.
#include "room_window_fixture.h"

#include "chat_test_pack.h"

#include "room/wnd_message_box.h"
#include "room/wnd_room_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace roomwindowtest;

// fontconfig keeps one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

constexpr int kChatLevel = 901;      // 29, 32
constexpr int kUsersLevel = 902;     // 29, 31
constexpr int kOpenOnlyLevel = 903;  // 29
constexpr int kDeclareLevel = 904;   // 29, 30

const char kNotAllowed[] = "对不起，您不能使用该功能！";

std::string ManagerLevelsSql()
{
    std::string sql;
    const std::pair<int, std::vector<int>> levels[] = {
        {kChatLevel, {29, 32}}, {kUsersLevel, {29, 31}}, {kOpenOnlyLevel, {29}}, {kDeclareLevel, {29, 30}}};
    for (const auto& [level, rights] : levels) {
        const std::string l = std::to_string(level);
        sql += "INSERT INTO levels SELECT " + l + ", '管理" + l +
               "', title, sort, listed, quota, picture, icon1, icon2 FROM levels WHERE level = 2;";
        sql += "INSERT INTO rights SELECT " + l + ", right_no, value, target FROM rights WHERE level = 2;";
        for (int right : rights)
            sql += "INSERT INTO rights VALUES(" + l + ", " + std::to_string(right) + ", 1, 'any');";
    }
    return sql;
}

class RoomManagerTest : public RoomWindowTest {
protected:
    void SetUp() override
    {
        RoomWindowTest::SetUp();
        ASSERT_TRUE(m_folder.Load());
        m_boxLog = m_dir / "boxes.log";
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", m_boxLog.c_str(), 1);
    }
    void TearDown() override
    {
        RoomWindowTest::TearDown();
        m_folder.Unload();
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
    }

    // How often the refusal has been shown so far.
    int Refusals() const
    {
        const std::vector<std::string> lines = Lines(m_boxLog);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(kNotAllowed) != std::string::npos;
        }));
    }

    // Presses the bar's management button as a member of `level`; `inside` acts on the dialog
    // once its run is up and shown. Returns the dialog's window as it ran.
    HWND RunDialog(CWndMainRoom* room, int level, const std::function<void(CWndRoomManager&)>& inside)
    {
        Own()->level = level;
        CWndRoomControl& bar = room->RoomControl();
        HWND ran = nullptr;
        const int id = plat::ui::WhenModal(
            [&](HWND h) { return bar.RoomManagerDialog() && h == bar.RoomManagerDialog()->GetSafeHwnd(); },
            [&](HWND h) {
                ran = h;
                if (plat::ui::PumpUntil([h] { return ::IsWindowVisible(h) != FALSE; }, 5000))
                    inside(*bar.RoomManagerDialog());
                else
                    ADD_FAILURE() << "the dialog never showed";
                // A check that failed inside leaves the run going: end it so the test goes on.
                if (::IsWindow(h) && bar.RoomManagerDialog() && bar.RoomManagerDialog()->IsModal())
                    Click(h, CWndRoomManager::kCancelButton);
            });
        Click(bar.GetSafeHwnd(), CWndRoomControl::kManageButton);
        plat::ui::CancelWhenModal(id);
        EXPECT_NE(ran, nullptr) << "no modal run";
        return ran;
    }

    // The page ids whose windows show.
    static std::vector<int> ShownPages(CWndRoomManager& dialog)
    {
        std::vector<int> shown;
        CWnd* pages[] = {&dialog.PropertyPage(), &dialog.DeclarePage(), &dialog.UserPage(), &dialog.ChatPage()};
        for (CWnd* page : pages) {
            if (page->GetSafeHwnd() && ::IsWindowVisible(page->GetSafeHwnd())) shown.push_back(page->GetDlgCtrlID());
        }
        return shown;
    }
    static int CheckedRadio(CWndRoomManager& dialog)
    {
        for (int id = CWndRoomManager::kRadioUsers; id <= static_cast<int>(CWndRoomManager::kRadioAutoChat); ++id) {
            if (::SendMessageW(::GetDlgItem(dialog.GetSafeHwnd(), id), BM_GETCHECK, 0, 0) == BST_CHECKED) return id;
        }
        return 0;
    }
    static void Close(CWndRoomManager& dialog) { Click(dialog.GetSafeHwnd(), CWndRoomManager::kCancelButton); }

    chattest::ProgramFolder m_folder{{ManagerLevelsSql()}};
    fs::path m_boxLog;
};

// Each level opens on its page (or on none, told once), and a click on a page it lacks the right
// for lands where the rights say, with or without the refusal.
TEST_F(RoomManagerTest, ThePagesFollowTheRightsOfTheLevel)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    struct Step {
        int radio;               // the radio clicked
        std::vector<int> shown;  // the page shown after it
        int checked;             // the radio checked after it
        int refusals;            // refusals it added
    };
    struct Row {
        const char* what;
        int level;
        std::vector<int> opensOn;  // the page shown once the dialog shows
        int openRadio;             // the radio checked then
        int openRefusals;          // refusals shown while it opened
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"right 32 opens on the automatic chat", kChatLevel, {10010}, 1133, 0, {}},
        {"right 31 opens on the member lists", kUsersLevel, {10009}, 1130, 0, {}},
        {"right 31 clicking the automatic chat stays on the member lists, told once",
         kUsersLevel,
         {10009},
         1130,
         0,
         {{1133, {10009}, 1130, 1}}},
        {"right 31 goes back to the properties from the automatic chat",
         kUsersLevel,
         {10009},
         1130,
         0,
         {{1132, {10007}, 1132, 0}, {1133, {10007}, 1132, 1}, {1130, {10009}, 1130, 0}}},
        {"right 32 clicking the declaration lands on the automatic chat without a word",
         kChatLevel,
         {10010},
         1133,
         0,
         {{1131, {10010}, 1133, 0}, {1130, {10010}, 1133, 0}, {1132, {10010}, 1133, 0}}},
        {"right 29 alone opens on no page, told once",
         kOpenOnlyLevel,
         {},
         1130,
         1,
         {{1133, {}, 1130, 1}, {1131, {}, 1130, 1}}},
        {"right 30 opens on no page, told once, then opens the declaration",
         kDeclareLevel,
         {},
         1130,
         1,
         {{1131, {10008}, 1131, 0}, {1133, {10008}, 1131, 1}, {1130, {10008}, 1131, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = Refusals();
        RunDialog(room, row.level, [&](CWndRoomManager& dialog) {
            EXPECT_EQ(ShownPages(dialog), row.opensOn);
            EXPECT_EQ(CheckedRadio(dialog), row.openRadio);
            EXPECT_EQ(Refusals() - before, row.openRefusals);
            for (const Step& step : row.steps) {
                SCOPED_TRACE(step.radio);
                const int earlier = Refusals();
                Click(dialog.GetSafeHwnd(), static_cast<UINT>(step.radio));
                EXPECT_EQ(ShownPages(dialog), step.shown);
                EXPECT_EQ(CheckedRadio(dialog), step.checked);
                EXPECT_EQ(Refusals() - earlier, step.refusals);
            }
            Close(dialog);
        });
        EXPECT_EQ(room->RoomControl().RoomManagerDialog(), nullptr);
    }
}

// Unscripted, the refusal while the dialog opens is the skinned message box, run over the dialog
// being made; once it is closed the dialog shows with no page.
TEST_F(RoomManagerTest, TheRefusalWhileOpeningIsTheSkinnedBox)
{
    ::unsetenv("ORMA_MSGBOX_SCRIPT");
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    std::vector<std::u16string> told;
    const int box = plat::ui::WhenModal(
        [](HWND h) { return dynamic_cast<CWndMessageBox*>(CWnd::FromHandlePermanent(h)) != nullptr; },
        [&](HWND h) {
            ASSERT_TRUE(plat::ui::PumpUntil([h] { return ::IsWindowVisible(h) != FALSE; }, 5000));
            char16_t text[128] = {};
            ::GetWindowTextW(::GetDlgItem(h, 1167), text, 128);
            told.push_back(text);
            Click(h, 1165);
        });
    RunDialog(room, kOpenOnlyLevel, [&](CWndRoomManager& dialog) {
        EXPECT_EQ(told, std::vector<std::u16string>{u"对不起，您不能使用该功能！"});
        EXPECT_EQ(ShownPages(dialog), std::vector<int>{});
        Close(dialog);
    });
    plat::ui::CancelWhenModal(box);
    EXPECT_EQ(room->RoomControl().RoomManagerDialog(), nullptr);
}

// The pages' places in the dialog's client area, and again after the dialog was sized anew.
TEST_F(RoomManagerTest, ThePagesTakeTheirPlaces)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    RunDialog(room, kChatLevel, [&](CWndRoomManager& dialog) {
        const HWND hwnd = dialog.GetSafeHwnd();
        struct Place {
            int id;
            RECT rect;  // left, top, right, bottom
        };
        const Place places[] = {{10007, {8, 58, 8 + 330, 58 + 251}},
                                {10009, {8, 58, 8 + 330, 58 + 251}},
                                {10008, {7, 57, 7 + 329, 57 + 250}},
                                {10010, {7, 57, 7 + 329, 57 + 250}}};
        RECT window{};
        ::GetWindowRect(hwnd, &window);
        for (int pass = 0; pass < 2; ++pass) {
            for (const Place& p : places) {
                SCOPED_TRACE(testing::Message() << "page " << p.id << " pass " << pass);
                const HWND page = ::GetDlgItem(hwnd, p.id);
                ASSERT_NE(page, nullptr);
                const RECT r = InClient(hwnd, page);
                EXPECT_EQ(r.left, p.rect.left);
                EXPECT_EQ(r.top, p.rect.top);
                EXPECT_EQ(r.right, p.rect.right);
                EXPECT_EQ(r.bottom, p.rect.bottom);
            }
            // The pages are moved back by WM_SIZE, wherever they were.
            for (const Place& p : places) ::MoveWindow(::GetDlgItem(hwnd, p.id), 0, 0, 10, 10, TRUE);
            ::SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + 1, window.bottom - window.top,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            plat::ui::PumpMessages();
        }
        Close(dialog);
    });
}

// Escape pressed on each page (on its first control that takes the focus, else on the page) and
// on the dialog's own radio leaves the dialog running with its page.
TEST_F(RoomManagerTest, EscapeOnAnyPageLeavesTheDialogOpen)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    const std::pair<int, int> pages[] = {{CWndRoomManager::kRadioUsers, 10009},
                                         {CWndRoomManager::kRadioDeclare, 10008},
                                         {CWndRoomManager::kRadioProperty, 10007},
                                         {CWndRoomManager::kRadioAutoChat, 10010}};
    // Level 6 of the pack, the owner, has every right of the dialog.
    RunDialog(room, 6, [&](CWndRoomManager& dialog) {
        const HWND hwnd = dialog.GetSafeHwnd();
        for (const auto& [radio, pageId] : pages) {
            SCOPED_TRACE(pageId);
            Click(hwnd, static_cast<UINT>(radio));
            ASSERT_EQ(ShownPages(dialog), std::vector<int>{pageId});
            const HWND page = ::GetDlgItem(hwnd, pageId);
            // The page's first control that takes the focus on a click, else the page itself.
            HWND target = page;
            for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                if (!::IsWindowVisible(c) || !(::GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP)) continue;
                QWidget* w = plat::ui::WidgetForWindow(c);
                if (!w) continue;
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                plat::ui::PumpMessages();
                const HWND focus = ::GetFocus();
                if (focus && (focus == c || ::IsChild(c, focus))) {
                    target = focus;
                    break;
                }
            }
            QWidget* w = plat::ui::WidgetForWindow(target);
            ASSERT_NE(w, nullptr);
            QTest::keyClick(w, Qt::Key_Escape);
            plat::ui::PumpMessages();
            ASSERT_TRUE(::IsWindow(hwnd));
            EXPECT_TRUE(dialog.IsModal());
            EXPECT_TRUE(::IsWindowVisible(hwnd));
            EXPECT_EQ(ShownPages(dialog), std::vector<int>{pageId});
        }
        // On the dialog's own controls (a radio has the focus after its click).
        QWidget* radio = plat::ui::WidgetForWindow(::GetDlgItem(hwnd, CWndRoomManager::kRadioAutoChat));
        ASSERT_NE(radio, nullptr);
        QTest::keyClick(radio, Qt::Key_Escape);
        plat::ui::PumpMessages();
        ASSERT_TRUE(::IsWindow(hwnd));
        EXPECT_TRUE(::IsWindowVisible(hwnd));
        Close(dialog);
    });
    EXPECT_EQ(room->RoomControl().RoomManagerDialog(), nullptr);
}

// A drop-down list opened on a page closes on Escape, though the page keeps Escape from closing
// the dialog; the dialog stays, and the member's next click reaches the button it is on: one
// click on 取消 ends the run.
TEST_F(RoomManagerTest, EscapeClosesAPagesOpenListAndTheNextClickCounts)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    Own()->level = 6;  // the owner: every page of the dialog
    struct Case {
        int radio;
        int pageId;
        int combo;
    };
    const Case cases[] = {{CWndRoomManager::kRadioUsers, 10009, 1135}, {CWndRoomManager::kRadioAutoChat, 10010, 1175}};
    CWndRoomControl& bar = room->RoomControl();
    // Only for a click that was lost: the run would go on for ever, so a second click ends it.
    QTimer secondClick;
    secondClick.setSingleShot(true);
    HWND ran = nullptr;
    bool clickedTwice = false;
    QObject::connect(&secondClick, &QTimer::timeout, [&] {
        clickedTwice = true;
        if (::IsWindow(ran)) Click(ran, CWndRoomManager::kCancelButton);
    });
    const int id = plat::ui::WhenModal(
        [&](HWND h) { return bar.RoomManagerDialog() && h == bar.RoomManagerDialog()->GetSafeHwnd(); },
        [&](HWND h) {
            ran = h;
            ASSERT_TRUE(plat::ui::PumpUntil([h] { return ::IsWindowVisible(h) != FALSE; }, 5000));
            for (const Case& c : cases) {
                SCOPED_TRACE(c.combo);
                Click(h, static_cast<UINT>(c.radio));
                const HWND page = ::GetDlgItem(h, c.pageId);
                const HWND combo = ::GetDlgItem(page, c.combo);
                ASSERT_NE(combo, nullptr);
                Click(page, c.combo);
                ASSERT_TRUE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
                // The key goes where the keyboard's focus is, as a real key press does.
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(focus, Qt::Key_Escape);
                plat::ui::PumpMessages();
                EXPECT_FALSE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
                EXPECT_TRUE(::IsWindowVisible(h));
            }
            Click(h, CWndRoomManager::kCancelButton);
            secondClick.start(5000);
        });
    Click(bar.GetSafeHwnd(), CWndRoomControl::kManageButton);
    plat::ui::CancelWhenModal(id);
    secondClick.stop();
    EXPECT_NE(ran, nullptr) << "no modal run";
    EXPECT_FALSE(clickedTwice) << "the click on 取消 was taken by the list";
    EXPECT_EQ(bar.RoomManagerDialog(), nullptr);
}

}  // namespace
