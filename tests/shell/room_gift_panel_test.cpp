// The gift panel of the open room against the fake room server (a separate process): alice's
// real frame enters room 3001, where the manager 2001 is present; a real click on a gift of the
// generated gift page in the panel's real browser pane goes through the frame's gift operation to
// the server, which prices it and answers with the new balance her control bar shows. The cheque
// goes the same way once its dialog has taken the amount.
#include "room_pack_fixture.h"

#include "web_test_util.h"

#include "room/wnd_check.h"
#include "room/wnd_main_room.h"
#include "room/wnd_room_control.h"
#include "room/wnd_room_present.h"
#include "session/room_object.h"
#include "skinui/web/wnd_web_browser.h"

#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

namespace {

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

using namespace roomtest;

constexpr std::uint32_t kManager = 2001;

class RoomGiftPanelTest : public RoomWithPackTest {
protected:
    void EnterTheRoom(const std::vector<std::string>& overrides = {})
    {
        Start(overrides);
        Enter();
        ASSERT_TRUE(Entered()) << m_server->Log();
        ASSERT_TRUE(Wait([&] { return Room()->RoomObject()->GetUser(kManager).Get() != nullptr; })) << m_server->Log();
        ASSERT_TRUE(PageReady());
    }
    CWndMainRoom* Room() { return Inside(*m_frame).RoomWindow(); }
    CWndRoomPresent& Panel() { return *Room()->GiftWindow(); }
    HWND Page() { return Panel().Browser()->GetContentBrowser().GetSafeHwnd(); }
    std::u16string Coins() { return Room()->RoomControl().GetDlgItem(CWndRoomControl::kMoneyField)->GetWindowText(); }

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
    void ClickGift(std::uint32_t gift)
    {
        const QPoint p = webtest::PointOf(Page(), "gift" + std::to_string(gift));
        ASSERT_GE(p.x(), 0) << gift;
        webtest::Click(Page(), p);
    }
};

TEST_F(RoomGiftPanelTest, AClickOnARoseReachesTheServerAndTheBalanceFollows)
{
    EnterTheRoom();
    Panel().AddRecentReceiver(static_cast<std::int32_t>(kManager), u"管理员");
    ClickGift(101);
    ASSERT_TRUE(WaitBodies(0x1032, 1)) << m_server->Log();
    // count, giver, receiver, kind, gift, the room.
    EXPECT_EQ(Bodies(0x1032).front().substr(0, 24), Words({1, kOwnId, kManager, 1, 101, kRoom}));
    EXPECT_TRUE(Wait([&] { return Coins() == u"4900"; })) << plat::Utf16ToUtf8(Coins());
}

TEST_F(RoomGiftPanelTest, TheChequeSendsItsAmountAsGift801OfKind5)
{
    EnterTheRoom({"account alice/money=60000"});
    Panel().AddRecentReceiver(static_cast<std::int32_t>(kManager), u"管理员");
    bool sent = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND dialog = nullptr;
        for (HWND h : plat::ui::detail::TopLevelWindows())
            if (IsWindowVisible(h) && GetDlgItem(h, CWndCheck::kAmountEdit)) dialog = h;
        if (!dialog || sent) return;
        sent = true;
        poll.stop();
        QWidget* amount = plat::ui::WidgetForWindow(GetDlgItem(dialog, CWndCheck::kAmountEdit));
        QTest::mouseClick(amount, Qt::LeftButton, {}, amount->rect().center());
        QTest::keyClicks(amount, "50000");
        QWidget* send = plat::ui::WidgetForWindow(GetDlgItem(dialog, CWndCheck::kSendButton));
        QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    });
    poll.start();
    ClickGift(801);
    ASSERT_TRUE(WaitBodies(0x1032, 1)) << m_server->Log();
    EXPECT_TRUE(sent);
    EXPECT_EQ(Bodies(0x1032).front().substr(0, 24), Words({50000, kOwnId, kManager, 5, 801, kRoom}));
    EXPECT_TRUE(Wait([&] { return Coins() == u"10000"; })) << plat::Utf16ToUtf8(Coins());
}

}  // namespace
