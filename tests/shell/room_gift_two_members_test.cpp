// A gift between two members, each with a client of their own, against the fake room server (a
// separate process): alice's real frame enters room 3001 in the test process; Bob's client
// (chat_test_host) runs in its own process and is driven over its command channel. alice makes
// Bob her target with a click on his row of her user list, types the quantity into the gift
// panel's box and clicks the gift in the real gift page; what the server read, both control bars,
// both chat panes and both broadcast views are read back. The cheque goes through its dialog,
// filled in with real keys and clicks.
#include "room_pack_fixture.h"

#include "cheque_probe.h"

#include "chat_host_driver.h"
#include "chat_test_pack.h"
#include "chat_view_probe.h"
#include "web_test_util.h"

#include "chat/chat_panes.h"
#include "chat/chat_window.h"
#include "chat/wnd_user_list.h"
#include "platform/base/clock.h"
#include "platform/ui/framework_controls.h"
#include "platform/ui/ui_loop.h"
#include "room/wnd_check.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_present.h"
#include "session/room_object.h"
#include "skinui/web/wnd_web_browser.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr std::uint32_t kBob = 1002;
// The generated pack's gifts: the rose (kind 1, 100 coins), the sports car (kind 2, 1000 coins)
// and the cheque (kind 5, its amount).
constexpr std::uint32_t kRose = 101, kCar = 201, kCheque = 801;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// The announcement lines ("…，共 N …") among a pane's lines, in order.
template <typename Divs>
std::vector<std::string> Announcements(const Divs& divs)
{
    std::vector<std::string> out;
    for (const auto& d : divs)
        if (Contains(d.text, "，共")) out.push_back(d.text);
    return out;
}

// The lines the announcement of `count` roses from alice to Bob counts up, one a step, as a member
// reads them who sees the giver as `giver` and the receiver as `receiver` (each reads himself as
// "您").
std::vector<std::string> RoseSteps(int count, const std::string& giver, const std::string& receiver)
{
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n)
        out.push_back(" " + giver + " 送给 " + receiver + " " + std::to_string(count) + " 朵玫瑰，共 " +
                      std::to_string(n) + " 玫瑰 ");
    return out;
}

using chequetest::ChequeShown;
using chequetest::TextOf;
using chequetest::TypeInto;

void ClickWindow(HWND window)
{
    QWidget* w = plat::ui::WidgetForWindow(window);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    plat::ui::PumpMessages();
}

class GiftTwoMembersTest : public RoomWithPackTest {
protected:
    void TearDown() override
    {
        m_bob.reset();
        RoomWithPackTest::TearDown();
    }

    // alice in the room with her gift page ready, Bob's client beside her, and Bob chosen in
    // her user list.
    void EnterWithBob(const std::vector<std::string>& overrides = {})
    {
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return chattest::PaneReady(Pane(1)) && chattest::PaneReady(Pane(2)); }, 30000));
        ASSERT_TRUE(PageReady());
        const std::vector<std::string> args{"--account",    "bob",
                                            "--password",   "hunter2",
                                            "--login-port", std::to_string(m_server->loginPort()),
                                            "--room-port",  std::to_string(m_server->roomPort())};
        m_bob = std::make_unique<chattest::HostProcess>(chattest::kRunDir + "/chat_test_host", args);
        ASSERT_EQ(m_bob->Ask("ready"), "ready 1002") << m_server->Log();
        ASSERT_TRUE(
            Wait([&] { return Room()->RoomObject()->GetUser(kBob).Get() != nullptr && RowOf(kBob) >= 0; }, 30000))
            << m_server->Log();
        ASSERT_TRUE(WaitLong([&] { return m_bob->Ask("knows 1001") == "yes"; }));
        ASSERT_NO_FATAL_FAILURE(ChooseBob());
    }

    // Bob's client answers in its own time; alice's loop runs meanwhile.
    bool WaitLong(const std::function<bool()>& done) { return Wait(done, 30000); }
    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }
    CWndRoomPresent& Panel() { return *Room()->GiftWindow(); }
    HWND Page() { return Panel().Browser()->GetContentBrowser().GetSafeHwnd(); }
    CChatOutputPane& Pane(int pane)
    {
        CWndChatWindow* chat = Room()->ChatWindow();
        return pane == 1 ? static_cast<CChatOutputPane&>(*chat->GetPublicPane())
                         : static_cast<CChatOutputPane&>(*chat->GetPrivatePane());
    }
    std::u16string Field(UINT id) { return Room()->RoomControl().GetDlgItem(id)->GetWindowText(); }
    std::u16string Coins() { return Field(CWndRoomControl::kMoneyField); }
    int RowOf(std::uint32_t id) { return Room()->UserList()->AllList().FindUserItem(id); }

    bool PageReady()
    {
        const bool shown = Wait(
            [&] {
                const std::u16string at = plat::ui::web::BrowserLocation(Page());
                return at.size() > 9 && at.substr(at.size() - 9) == u"gift.html" &&
                       !plat::ui::web::BrowserIsLoading(Page());
            },
            webtest::kLoadMs);
        return shown && webtest::ReadyForInput(Page());
    }

    // A click on Bob's row of the user list: the list tells the frame, which makes him the chat
    // target and the gift panel's receiver.
    void ChooseBob()
    {
        m_frame->MoveWindow(0, 0, 1000, 800, TRUE);  // a list tall enough to show every row
        plat::ui::PumpMessages();
        CSkinUserListCtrl& rows = Room()->UserList()->AllList().List();
        const int row = RowOf(kBob);
        ASSERT_GE(row, 0);
        rows.EnsureVisible(row, FALSE);
        RECT cell{};
        ASSERT_TRUE(rows.GetSubItemRect(row, 2, LVIR_BOUNDS, cell));
        QWidget* list = plat::ui::WidgetForWindow(rows.GetSafeHwnd());
        ASSERT_NE(list, nullptr);
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        plat::ui::PumpMessages();
        auto* receivers = dynamic_cast<CComboBox*>(Panel().GetDlgItem(CWndRoomPresent::kReceiverCombo));
        ASSERT_NE(receivers, nullptr);
        ASSERT_GE(receivers->GetCurSel(), 0);
        std::u16string chosen;
        receivers->GetLBText(receivers->GetCurSel(), chosen);
        EXPECT_EQ(chosen, u"Bob");
    }

    void TypeQuantity(const std::string& text)
    {
        CWnd* combo = Panel().GetDlgItem(CWndRoomPresent::kQuantityCombo);
        ASSERT_NE(combo, nullptr);
        TypeInto(::GetWindow(combo->GetSafeHwnd(), GW_CHILD), text);
    }
    void ClickGift(std::uint32_t gift)
    {
        const QPoint p = webtest::PointOf(Page(), "gift" + std::to_string(gift));
        ASSERT_GE(p.x(), 0) << gift;
        webtest::Click(Page(), p);
    }

    // The text of alice's broadcast view.
    std::string BroadcastText() { return chattest::PaneBody(*Room()->BroadcastView()).text; }
    // Bob's balances as his control bar shows them, as numbers.
    std::pair<long, long> BobsBalances()
    {
        const auto shown = m_bob->Balances();
        try {
            return {std::stol(shown.first), std::stol(shown.second)};
        } catch (...) {
            return {-1, -1};
        }
    }

    std::unique_ptr<chattest::HostProcess> m_bob;
};

TEST_F(GiftTwoMembersTest, ElevenRosesAndACarReachBobAndBothRoomsSeeThem)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithBob());
    ASSERT_EQ(Coins(), u"5000");
    const std::pair<long, long> bobBefore = BobsBalances();
    ASSERT_GE(bobBefore.first, 0) << m_bob->Balances().first;

    ASSERT_NO_FATAL_FAILURE(TypeQuantity("11"));
    ClickGift(kRose);
    ASSERT_TRUE(WaitBodies(0x1032, 1)) << m_server->Log();
    // count, giver, receiver, kind, gift, the room.
    EXPECT_EQ(Bodies(0x1032).front().substr(0, 24), Words({11, kOwnId, kBob, 1, kRose, kRoom}));
    EXPECT_TRUE(WaitLog("gift from=1001 to=1002 gift=101 count=11 kind=1 price=1100 result=0")) << m_server->Log();
    // alice paid for eleven roses; Bob's gift coins took them.
    EXPECT_TRUE(Wait([&] { return Coins() == u"3900"; })) << plat::Utf16ToUtf8(Coins());
    EXPECT_TRUE(WaitLong([&] { return BobsBalances() == std::make_pair(bobBefore.first, bobBefore.second + 1100); }))
        << m_bob->Balances().first << " " << m_bob->Balances().second;
    // The event line of a gift to Bob, with the good mark, in his private pane.
    EXPECT_TRUE(WaitLong([&] {
        for (const chattest::Div& d : m_bob->Divs(2))
            if (Contains(d.html, "good.gif") && Contains(d.text, "爱丽丝 送给 您 11 朵玫瑰") &&
                !Contains(d.text, "，共"))
                return true;
        return false;
    })) << chattest::Dump(*m_bob, 2);
    // The item announcement counts the eleven roses up, one line a step, in both public panes.
    const std::vector<std::string> alicesSteps = RoseSteps(11, "您", "Bob"), bobsSteps = RoseSteps(11, "爱丽丝", "您");
    EXPECT_TRUE(WaitLong([&] { return Announcements(chattest::PaneDivs(Pane(1))).size() >= alicesSteps.size(); }));
    EXPECT_EQ(Announcements(chattest::PaneDivs(Pane(1))), alicesSteps);
    EXPECT_TRUE(WaitLong([&] { return Announcements(m_bob->Divs(1)).size() >= bobsSteps.size(); }));
    EXPECT_EQ(Announcements(m_bob->Divs(1)), bobsSteps) << chattest::Dump(*m_bob, 1);

    // One sports car (kind 2): the big-present line in both broadcast views.
    ASSERT_NO_FATAL_FAILURE(TypeQuantity("1"));
    ClickGift(kCar);
    ASSERT_TRUE(WaitBodies(0x1032, 2)) << m_server->Log();
    EXPECT_EQ(Bodies(0x1032).back().substr(0, 24), Words({1, kOwnId, kBob, 2, kCar, kRoom}));
    EXPECT_TRUE(Wait([&] { return Coins() == u"2900"; })) << plat::Utf16ToUtf8(Coins());
    // The big-present line names both members and the room by name and id.
    const auto bigPresent = [](const std::string& text) {
        return Contains(text, "系统提示") && Contains(text, "爱丽丝(1001) 在 ") &&
               Contains(text, "(3001) 送给 Bob(1002) 1 辆跑车");
    };
    EXPECT_TRUE(Wait([&] { return bigPresent(BroadcastText()); }, 30000)) << BroadcastText();
    EXPECT_TRUE(WaitLong([&] { return bigPresent(m_bob->Body(3).text); })) << m_bob->Body(3).text;
}

TEST_F(GiftTwoMembersTest, TheChequeRefusesLessThanItsMinimumAndSendsFiftyThousand)
{
    ASSERT_NO_FATAL_FAILURE(EnterWithBob({"account alice/money=60000"}));
    ASSERT_TRUE(Wait([&] { return Coins() == u"60000"; })) << plat::Utf16ToUtf8(Coins());
    const std::pair<long, long> bobBefore = BobsBalances();
    ASSERT_GE(bobBefore.first, 0) << m_bob->Balances().first;

    bool ran = false, stayedOpen = false;
    std::string date, shownDate, receiver;
    std::vector<std::string> boxesWhileOpen;
    std::size_t giftsWhileOpen = 0;
    // The dialog runs its own loop: a timer of that loop acts on it once it shows.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND dialog = ChequeShown();
        if (!dialog || ran) return;
        ran = true;
        poll.stop();
        // Today on the process clock.
        const std::time_t now = static_cast<std::time_t>(plat_time(nullptr));
        std::tm local{};
        ::localtime_r(&now, &local);
        char today[32];
        std::snprintf(today, sizeof today, "%d|%02d|%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        date = today;
        shownDate =
            plat::Utf16ToUtf8(TextOf(dialog, CWndCheck::kYearEdit) + u"|" + TextOf(dialog, CWndCheck::kMonthEdit) +
                              u"|" + TextOf(dialog, CWndCheck::kDayEdit));
        receiver = plat::Utf16ToUtf8(TextOf(dialog, CWndCheck::kReceiverText));
        TypeInto(GetDlgItem(dialog, CWndCheck::kAmountEdit), "49999");
        ClickWindow(GetDlgItem(dialog, CWndCheck::kSendButton));
        boxesWhileOpen = BoxLines();
        stayedOpen = ChequeShown() == dialog;
        giftsWhileOpen = Bodies(0x1032).size();
        TypeInto(GetDlgItem(dialog, CWndCheck::kAmountEdit), "50000");
        ClickWindow(GetDlgItem(dialog, CWndCheck::kSendButton));
    });
    poll.start();
    ClickGift(kCheque);
    ASSERT_TRUE(Wait([&] { return ran && !ChequeShown(); }, 30000));
    EXPECT_EQ(shownDate, date);
    EXPECT_EQ(receiver, "Bob(1002)");
    EXPECT_EQ(boxesWhileOpen, std::vector<std::string>{"CWndMessageBox\t支票最小金额不能少于5万!\t\t\t0"})
        << Joined(boxesWhileOpen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(giftsWhileOpen, 0u);

    ASSERT_TRUE(WaitBodies(0x1032, 1)) << m_server->Log();
    EXPECT_EQ(Bodies(0x1032).size(), 1u);
    EXPECT_EQ(Bodies(0x1032).front().substr(0, 24), Words({50000, kOwnId, kBob, 5, kCheque, kRoom}));
    EXPECT_TRUE(Wait([&] { return Coins() == u"10000"; })) << plat::Utf16ToUtf8(Coins());
    EXPECT_TRUE(WaitLong([&] { return BobsBalances() == std::make_pair(bobBefore.first, bobBefore.second + 50000); }))
        << m_bob->Balances().first << " " << m_bob->Balances().second;
}

}  // namespace
