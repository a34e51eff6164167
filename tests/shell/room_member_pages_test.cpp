// The member's own pages and the spending dialog as alice uses them in room 3001, against the fake
// servers (a separate process) and the community web fixture: a member's information from the
// user list's menu, the rights page and the spending dialog from the room window's buttons, all
// with real clicks and keys. What the embedded pages asked is read from the web fixture's request
// log, what the default browser was asked to open from a recording opener first on PATH, the
// boxes from the box log and the exchange from the room server's log. The password digest is
// checked against OpenSSL's MD5.
#include "room_pack_fixture.h"
#include "room_dialog_input.h"

#include "chat_view_probe.h"
#include "community_web_client.h"
#include "modal_runs.h"
#include "web_test_util.h"

#include "app/config_values.h"
#include "chat/chat_window.h"
#include "chat/wnd_tab_user_list.h"
#include "chat/wnd_user_list.h"
#include "platform/base/clock.h"
#include "platform/respack/client_settings.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "room/wnd_main_room.h"
#include "room/wnd_my_cost.h"
#include "room/wnd_my_right.h"
#include "room/wnd_room_control.h"
#include "room/wnd_user_information.h"
#include "session/user_object.h"

#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr char kAlicePassword[] = "secret";
const std::string kNotAPositiveNumber = "请输入大于零 的数";
const std::string kNotEnoughGiftCoins = "礼物币不够";

CommunityWeb* g_web = nullptr;

template <std::size_t N>
void SetPage(char16_t (&field)[N], const std::u16string& address)
{
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy(address.begin(), address.end(), field);
}

// The queries the web fixture logged for `path`.
std::vector<std::string> Queries(const QString& path)
{
    std::vector<std::string> out;
    for (const auto& r : g_web->Requests())
        if (r.path == path) out.push_back(r.query.toStdString());
    return out;
}

// With ORMA_SCREENSHOT_DIR set, the window as the screen shows it, saved there as <name>.png.
void Screenshot(HWND window, const char* name)
{
    const char* dir = std::getenv("ORMA_SCREENSHOT_DIR");
    QWidget* w = plat::ui::WidgetForWindow(window);
    if (!dir || !w) return;
    plat::ui::PumpUntil([] { return false; }, 2000);  // the page and the controls painted
    QPixmap picture = w->screen() ? w->screen()->grabWindow(w->winId()) : QPixmap();
    if (picture.isNull()) picture = w->grab();
    picture.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// The browser pane of a window with a web page: its one child without a control id (the pane
// keeps 1107 for its owner's notices only).
HWND BrowserPane(HWND window)
{
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetDlgCtrlID(child) == 0) return child;
    return nullptr;
}

// The "time=" value of a query, -1 without one.
long long TimeOf(const std::string& query)
{
    const auto at = query.find("&time=");
    return at == std::string::npos ? -1 : std::atoll(query.c_str() + at + 6);
}

class RoomMemberPagesTest : public RoomWithPackTest {
protected:
    static void SetUpTestSuite()
    {
        RoomWithPackTest::SetUpTestSuite();
        webtest::InstallDesktopStub();
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
        RoomWithPackTest::TearDownTestSuite();
    }

    // alice in room 3001 with the servers' `overrides`; the member's pages point at the fixture.
    void EnterRoom(std::vector<std::string> overrides = {})
    {
        Start(overrides);
        SetPage(g_clientSettings.userInfoPage, g_web->Url("/user/info.php?"));
        SetPage(g_clientSettings.secondUserPage, g_web->Url("/user/page2.php?"));
        SetPage(g_clientSettings.rightsPage, g_web->Url("/help/rights.php?"));
        SetPage(g_clientSettings.rechargePage1, g_web->Url("/pay/recharge1.php?"));
        SetPage(g_clientSettings.rechargePage2, g_web->Url("/pay/recharge2.php?"));
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        Answer("ok");
    }
    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }

    void Answer(const std::string& answer)
    {
        std::string script;
        for (int i = 0; i < 200; ++i) script += answer + ",";
        script += std::string(static_cast<std::size_t>(++m_scripts), ',');
        ::setenv("ORMA_MSGBOX_SCRIPT", script.c_str(), 1);
    }
    std::vector<std::string> BoxTexts(std::size_t from) const
    {
        std::vector<std::string> out;
        const auto lines = BoxLines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            const auto tab = lines[i].find('\t');
            const auto tab2 = lines[i].find('\t', tab + 1);
            out.push_back(lines[i].substr(tab + 1, tab2 - tab - 1));
        }
        return out;
    }
    // The recording opener's lines holding `part`.
    static std::vector<std::string> Opened(const std::string& part)
    {
        std::vector<std::string> out;
        std::string calls = webtest::DesktopCalls();
        for (std::size_t at = 0; at < calls.size();) {
            std::size_t end = calls.find('\n', at);
            if (end == std::string::npos) end = calls.size();
            const std::string line = calls.substr(at, end - at);
            if (line.find(part) != std::string::npos) out.push_back(line);
            at = end + 1;
        }
        return out;
    }

    // Runs `body` inside the modal run of the window whose control `marker` exists, started by
    // `open`; true when it ran.
    bool InModal(UINT marker, const std::function<void()>& open, const std::function<void(HWND)>& body)
    {
        bool ran = false;
        const int watch = plat::ui::WhenModal([marker](HWND w) { return ::GetDlgItem(w, marker) != nullptr; },
                                              [&](HWND dialog) {
                                                  ran = true;
                                                  body(dialog);
                                                  // A failed step must not leave the run waiting.
                                                  if (Modal(dialog)) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
                                              });
        open();
        plat::ui::CancelWhenModal(watch);
        return ran;
    }
    static bool Modal(HWND w)
    {
        const auto modal = plat::ui::ModalWindows();
        return std::find(modal.begin(), modal.end(), w) != modal.end();
    }

    // Replaces the amount's text as a member does: a click, all selected, the keys typed.
    static void TypeAmount(HWND edit, const std::string& keys)
    {
        QWidget* w = plat::ui::WidgetForWindow(edit);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        if (keys.empty()) QTest::keyClick(w, Qt::Key_Delete);
        for (char c : keys) QTest::keyClick(w, c);
        plat::ui::PumpMessages();
    }
    // Replaces the amount's text with a pasted one (the box takes only digits from the keys).
    static void PasteAmount(HWND edit, const std::string& text)
    {
        QWidget* w = plat::ui::WidgetForWindow(edit);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(OpenClipboard(edit));
        EmptyClipboard();
        const std::u16string wide = plat::Utf8ToUtf16(text);
        SetClipboardData(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        CloseClipboard();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        plat::ui::PumpMessages();
    }

    int m_scripts = 0;
};

// Bob's row of the user list, its menu's first item: the information window shows the fixture's
// page addressed with alice's id, her password's digest and Bob's id; 1061 hands the second page
// to the default browser; both end buttons close the window.
TEST_F(RoomMemberPagesTest, TheUserMenuShowsAMembersPageAndTheSecondPageOpensOutside)
{
    EnterRoom({"member 1002/room=3001", "member 1002/nickname=Bob", "member 1002/level=2"});
    CWndUserList* users = Room()->UserList();
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(Wait([&] { return users->AllList().FindUserItem(1002) >= 0; })) << m_server->Log();
    m_frame->MoveWindow(0, 0, 1000, 800, TRUE);
    plat::ui::PumpMessages();
    const std::string digest = Md5Hex(kAlicePassword);

    for (const UINT endButton : {CWndUserInformation::kOkButton, CWndUserInformation::kCloseCross}) {
        SCOPED_TRACE(endButton);
        const std::size_t asked = Queries("/user/info.php").size();
        const long long before = plat_time(nullptr);
        HWND shown = nullptr;
        RECT pane{};
        const bool ran = InModal(
            CWndUserInformation::kOpenInBrowserButton,
            [&] {
                CSkinUserListCtrl& rows = users->AllList().List();
                RECT cell{};
                ASSERT_TRUE(rows.GetSubItemRect(users->AllList().FindUserItem(1002), 2, LVIR_BOUNDS, cell));
                const auto chooseFirst = [](HWND popup) {
                    const HMENU menu = plat::ui::OpenMenus().front();
                    ASSERT_NE(GetMenuState(menu, CWndTabUserList::kItemUserDialog, MF_BYCOMMAND),
                              static_cast<UINT>(-1));
                    RECT item{}, frame{};
                    ASSERT_TRUE(GetMenuItemRect(nullptr, menu, 0, &item));  // the first item
                    GetWindowRect(popup, &frame);
                    QTest::mouseClick(
                        plat::ui::WidgetForWindow(popup), Qt::LeftButton, {},
                        QPoint((item.left + item.right) / 2 - frame.left, (item.top + item.bottom) / 2 - frame.top));
                };
                const auto rightClick = [&] {
                    QTest::mouseClick(plat::ui::WidgetForWindow(rows.GetSafeHwnd()), Qt::RightButton, {},
                                      QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
                };
                ASSERT_TRUE(testsupport::PressIntoMenu(rightClick, chooseFirst))
                    << "the right click on the member's row opened no menu";
            },
            [&](HWND window) {
                shown = window;
                // The pane's navigation timer, then the page's request at the fixture.
                ASSERT_TRUE(Wait([&] { return Queries("/user/info.php").size() > asked; })) << "no page asked";
                const HWND browser = BrowserPane(window);
                ASSERT_NE(browser, nullptr);
                GetWindowRect(browser, &pane);
                POINT origin{0, 0};
                ClientToScreen(window, &origin);
                pane = RECT{pane.left - origin.x, pane.top - origin.y, pane.right - origin.x, pane.bottom - origin.y};
                if (endButton == CWndUserInformation::kOkButton) {
                    Screenshot(window, "user_information");
                    const std::size_t opened = Opened("/user/page2.php").size();
                    ClickWindow(::GetDlgItem(window, CWndUserInformation::kOpenInBrowserButton));
                    ASSERT_TRUE(Wait([&] { return Opened("/user/page2.php").size() > opened; }));
                    EXPECT_TRUE(Modal(window)) << "the second page leaves the window open";
                }
                ClickWindow(::GetDlgItem(window, endButton));
            });
        ASSERT_TRUE(ran);
        EXPECT_FALSE(IsWindow(shown));
        EXPECT_EQ(Room()->TargetUserId(), 1002);
        EXPECT_EQ(CRect(pane), CRect(7, 30, 7 + 286, 30 + 258));
        const std::string query = Queries("/user/info.php").back();
        const long long t = TimeOf(query);
        EXPECT_GE(t, before);
        EXPECT_LE(t, plat_time(nullptr));
        EXPECT_EQ(query, "&time=" + std::to_string(t) + "&userid=1001&password=" + digest + "&showid=1002");
    }
    const std::vector<std::string> opened = Opened("/user/page2.php");
    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix = "xdg-open " + plat::Utf16ToUtf8(g_web->Url("/user/page2.php?"));
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
    const std::string query = opened[0].substr(prefix.size());
    const long long t = TimeOf(query);
    EXPECT_GT(t, 0);
    EXPECT_EQ(query, "&time=" + std::to_string(t) + "&nuserid=1001&cpassword=" + digest);
}

// The amount check as the member types: each row replaces the amount's text and gives its boxes
// (one for every change to a refused text) and the coins shown in 1106. alice holds 10 gift coins.
TEST_F(RoomMemberPagesTest, TheAmountIsCheckedAtEveryChangeAndTheExchangeSendsItOnce)
{
    EnterRoom({"account alice/giftmoney=10"});
    struct Row {
        const char* what;
        std::string text;
        bool paste;
        std::vector<std::string> boxes;
        std::string shown;
    };
    const std::string n = kNotAPositiveNumber, g = kNotEnoughGiftCoins;
    const Row rows[] = {
        {"leading zeros", "007", false, {n, n, n}, "0"},
        {"zero", "0", false, {n}, "0"},
        {"a letter", "12a", true, {n}, "0"},
        {"twelve digits", "123456789012", true, {n}, "0"},
        {"above the balance", "11", false, {g}, "0"},
        {"emptied", "", false, {n}, "0"},
        {"one", "1", false, {}, "0"},
        {"the whole balance", "10", false, {}, "9"},
    };
    const std::size_t opening = BoxLines().size();
    HWND shownDialog = nullptr;
    const bool ran = InModal(
        CWndMyCost::kAmountEdit, [&] { ClickWindow(::GetDlgItem(Room()->GetSafeHwnd(), 1016)); },
        [&](HWND dialog) {
            shownDialog = dialog;
            EXPECT_EQ(BoxTexts(opening), std::vector<std::string>{}) << "opening shows no box";
            EXPECT_EQ(WindowText(::GetDlgItem(dialog, CWndMyCost::kBalanceText)), "10");
            const HWND edit = ::GetDlgItem(dialog, CWndMyCost::kAmountEdit);
            const HWND result = ::GetDlgItem(dialog, CWndMyCost::kResultText);
            for (const Row& row : rows) {
                SCOPED_TRACE(row.what);
                const std::size_t from = BoxLines().size();
                if (row.paste)
                    PasteAmount(edit, row.text);
                else
                    TypeAmount(edit, row.text);
                EXPECT_EQ(WindowText(edit), row.text);
                EXPECT_EQ(BoxTexts(from), row.boxes);
                EXPECT_EQ(WindowText(result), row.shown);
            }
            Screenshot(dialog, "spending");
            // A refused amount is not exchanged: the box, "0", and the dialog stays.
            TypeAmount(edit, "11");
            std::size_t from = BoxLines().size();
            ClickWindow(::GetDlgItem(dialog, CWndMyCost::kExchangeButton));
            EXPECT_EQ(BoxTexts(from), std::vector<std::string>{g});
            EXPECT_EQ(WindowText(result), "0");
            EXPECT_TRUE(Modal(dialog));
            // "10" of 10 goes.
            TypeAmount(edit, "10");
            from = BoxLines().size();
            ClickWindow(::GetDlgItem(dialog, CWndMyCost::kExchangeButton));
            EXPECT_EQ(BoxTexts(from), std::vector<std::string>{});
        });
    ASSERT_TRUE(ran);
    EXPECT_FALSE(IsWindow(shownDialog));
    ASSERT_TRUE(WaitBodies(0x105A, 1)) << m_server->Log();
    EXPECT_EQ(Bodies(0x105A), std::vector<std::string>{Words({kRoom, kOwnId, 10, 1})});
    // The server's answer moves the balances the control bar shows.
    ASSERT_TRUE(WaitLog("exchange user=1001 room=3001 amount=10 rate=90 code=0 coins=5009 giftcoins=0"))
        << m_server->Log();
    const HWND bar = Room()->RoomControl().GetSafeHwnd();
    ASSERT_TRUE(Wait([&] { return WindowText(::GetDlgItem(bar, CWndRoomControl::kGiftMoneyField)) == "0"; }))
        << WindowText(::GetDlgItem(bar, CWndRoomControl::kGiftMoneyField));
    EXPECT_EQ(WindowText(::GetDlgItem(bar, CWndRoomControl::kMoneyField)), "5009");

    // Opened again, the dialog's balance is the record's as the server's answer left it.
    const bool again = InModal(
        CWndMyCost::kAmountEdit, [&] { ClickWindow(::GetDlgItem(Room()->GetSafeHwnd(), 1016)); },
        [&](HWND dialog) {
            const std::size_t from = BoxLines().size();
            EXPECT_EQ(WindowText(::GetDlgItem(dialog, CWndMyCost::kBalanceText)), "0");
            TypeAmount(::GetDlgItem(dialog, CWndMyCost::kAmountEdit), "1");
            EXPECT_EQ(BoxTexts(from), std::vector<std::string>{g});
            ClickWindow(::GetDlgItem(dialog, CWndMyCost::kCloseButton));
        });
    EXPECT_TRUE(again);
    EXPECT_EQ(Bodies(0x105A).size(), 1u);
}

// The recharge buttons and the rights page by the own level: the buttons open their pages in the
// default browser only for a level with one of the bits 0x10, 0x20 or 0x80; the rights page names
// the level. alice's one gift coin gives no coin and is exchanged all the same.
struct LevelRow {
    int level;
    bool recharge;
};

class RoomMemberLevelsTest : public RoomMemberPagesTest, public ::testing::WithParamInterface<LevelRow> { };

TEST_P(RoomMemberLevelsTest, RechargeButtonsFollowTheLevelAndTheRightsPageNamesIt)
{
    const LevelRow row = GetParam();
    EnterRoom({"account alice/level=" + std::to_string(row.level), "account alice/giftmoney=1"});
    const std::string digest = Md5Hex(kAlicePassword);
    const std::string level = std::to_string(row.level);

    bool ran = InModal(
        CWndMyCost::kAmountEdit, [&] { ClickWindow(::GetDlgItem(Room()->GetSafeHwnd(), 1016)); },
        [&](HWND dialog) {
            for (const UINT id : {CWndMyCost::kRechargeButton1, CWndMyCost::kRechargeButton2})
                EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(dialog, id)) != 0, row.recharge) << id;
            if (row.recharge) {
                for (const UINT id : {CWndMyCost::kRechargeButton1, CWndMyCost::kRechargeButton2}) {
                    const std::string page =
                        id == CWndMyCost::kRechargeButton1 ? "/pay/recharge1.php?" : "/pay/recharge2.php?";
                    const std::string expected =
                        "xdg-open " + plat::Utf16ToUtf8(g_web->Url(page)) + "&nuserid=1001&cpassword=" + digest;
                    const std::size_t before = Opened(expected).size();
                    ClickWindow(::GetDlgItem(dialog, id));
                    EXPECT_TRUE(Wait([&] { return Opened(expected).size() == before + 1; })) << webtest::DesktopCalls();
                }
            }
            const std::size_t from = BoxLines().size();
            TypeAmount(::GetDlgItem(dialog, CWndMyCost::kAmountEdit), "1");
            EXPECT_EQ(WindowText(::GetDlgItem(dialog, CWndMyCost::kResultText)), "0");
            ClickWindow(::GetDlgItem(dialog, CWndMyCost::kExchangeButton));
            EXPECT_EQ(BoxTexts(from), std::vector<std::string>{});
        });
    EXPECT_TRUE(ran);
    ASSERT_TRUE(WaitBodies(0x105A, 1)) << m_server->Log();
    EXPECT_EQ(Bodies(0x105A), std::vector<std::string>{Words({kRoom, kOwnId, 1, 1})});

    const std::size_t asked = Queries("/help/rights.php").size();
    RECT pane{};
    ran = InModal(
        CWndMyRight::kCloseCross, [&] { ClickWindow(::GetDlgItem(Room()->GetSafeHwnd(), 1017)); },
        [&](HWND dialog) {
            EXPECT_TRUE(Wait([&] { return Queries("/help/rights.php").size() > asked; }));
            if (row.level == 4) Screenshot(dialog, "rights");
            const HWND browser = BrowserPane(dialog);
            ASSERT_NE(browser, nullptr);
            GetWindowRect(browser, &pane);
            POINT origin{0, 0};
            ClientToScreen(dialog, &origin);
            pane = RECT{pane.left - origin.x, pane.top - origin.y, pane.right - origin.x, pane.bottom - origin.y};
            ClickWindow(::GetDlgItem(dialog, CWndMyRight::kCloseCross));
        });
    EXPECT_TRUE(ran);
    EXPECT_EQ(CRect(pane), CRect(7, 30, 7 + 286, 30 + 258));
    ASSERT_FALSE(Queries("/help/rights.php").empty());
    EXPECT_EQ(Queries("/help/rights.php").back(), "&userid=1001&levelid=" + level);
}

INSTANTIATE_TEST_SUITE_P(Levels, RoomMemberLevelsTest,
                         ::testing::Values(LevelRow{4, false}, LevelRow{0x10, true}, LevelRow{0x20, true},
                                           LevelRow{0x80, true}, LevelRow{0x4F, false}));

// A member of room 4001 whose nickname and signature hold markup: his row and his chat line show
// the text as it stands.
TEST_F(RoomMemberPagesTest, MarkupInAMembersNicknameShowsAsItStands)
{
    Start();
    Enter(4001);
    ASSERT_TRUE(Entered()) << m_server->Log();
    CWndUserList* users = Room()->UserList();
    ASSERT_NE(users, nullptr);
    ASSERT_TRUE(Wait([&] { return users->AllList().FindUserItem(10005) >= 0; })) << m_server->Log();
    EXPECT_EQ(users->AllList().List().GetItemText(users->AllList().FindUserItem(10005), 2), u"<b>x</b>&amp;");
    ASSERT_TRUE(m_server->Control("event @1001 chat event=4001 kind=1 sender=10005 name=%3Cb%3Ex%3C/b%3E%26amp; "
                                  "level=2 receiver=0 text=hello%20there"));
    CWndChatWindow* chat = Room()->ChatWindow();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(Wait([&] { return Contains(chattest::PaneBody(*chat->GetPublicPane()).text, "hello there"); }))
        << chattest::PaneBody(*chat->GetPublicPane()).text;
    const chattest::PageDiv pane = chattest::PaneBody(*chat->GetPublicPane());
    EXPECT_TRUE(Contains(pane.text, "<b>x</b>&amp;")) << pane.text;
    EXPECT_FALSE(Contains(pane.html, "<b>x</b>")) << pane.html;
}

}  // namespace
