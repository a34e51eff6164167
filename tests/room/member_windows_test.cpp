// The user information window and the spending and rights dialogs as windows of their own, with
// the generated skin, offscreen, over the own record the fixture fills, on a manual clock: how
// each run ends, the pages' addresses (the time's low 32 bits, the password's digest by OpenSSL's
// MD5), and the presses that drag them. Their use from the room and the frame, against the fake
// servers, is in tests/shell/room_member_pages_test.cpp.
#include "room_window_fixture.h"

#include "room/wnd_my_cost.h"
#include "room/wnd_my_right.h"
#include "room/wnd_user_information.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using namespace roomwindowtest;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

template <std::size_t N>
void SetPage(char16_t (&field)[N], const std::u16string& address)
{
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy(address.begin(), address.end(), field);
}

// Runs the window modally; `inside` acts once it shows (a failed step ends the run: modal_runs.h).
// The run's result.
int RunModal(SkinKit::CSkinBaseWnd& wnd, const std::function<void(HWND)>& inside)
{
    return testsupport::DoModalInto(wnd, inside);
}

// A press at (x, y), a move by (dx, dy) with the button held, the release.
void Drag(HWND wnd, int x, int y, int dx, int dy)
{
    QWidget* w = plat::ui::WidgetForWindow(wnd);
    const QPoint from(x, y);
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(dx, dy);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    plat::ui::PumpMessages();
    QTest::mouseRelease(plat::ui::WidgetForWindow(wnd), Qt::LeftButton, {}, to - QPoint(dx, dy));
}

// How far a drag from (x, y) by (40, 30) moved the window.
POINT Moved(HWND wnd, int x, int y)
{
    RECT before{}, after{};
    GetWindowRect(wnd, &before);
    Drag(wnd, x, y, 40, 30);
    GetWindowRect(wnd, &after);
    return POINT{after.left - before.left, after.top - before.top};
}

class MemberWindowsTest : public RoomWindowTest {
protected:
    void SetUp() override
    {
        RoomWindowTest::SetUp();
        SetPage(g_clientSettings.userInfoPage, u"http://127.0.0.1:9/user/info.php?");
        SetPage(g_clientSettings.secondUserPage, u"http://127.0.0.1:9/user/page2.php?");
        SetPage(g_clientSettings.rightsPage, u"http://127.0.0.1:9/help/rights.php?");
    }
};

// The page's time is the process clock's seconds since 1970, their low 32 bits as a signed
// number; the password goes as the MD5 of the own password.
TEST_F(MemberWindowsTest, TheInformationPageCarriesTheLow32BitsOfTheTimeAndThePasswordDigest)
{
    struct Row {
        std::int64_t wallSeconds;
        const char* shown;
    };
    const Row rows[] = {
        {1700000000, "1700000000"},
        {3000000000, "-1294967296"},  // bit 31 set
        {(1LL << 32) + 5, "5"},       // past 2106: only the low 32 bits
    };
    const std::string digest = Md5Hex("secret");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wallSeconds);
        plat::ManualClock clock(1000000, row.wallSeconds * 1000);
        plat::ScopedClock scoped{clock};
        CWndUserInformation wnd;
        wnd.SetShowUserId(1002);
        std::u16string address;
        const int result = RunModal(wnd, [&](HWND hwnd) {
            address = wnd.Browser().GetAddress();
            Click(hwnd, CWndUserInformation::kOkButton);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(plat::Utf16ToUtf8(address), std::string("http://127.0.0.1:9/user/info.php?&time=") + row.shown +
                                                  "&userid=1001&password=" + digest + "&showid=1002");
    }
}

// Both end buttons give 1; the member to show is forgotten with the window; a press anywhere
// drags it.
TEST_F(MemberWindowsTest, TheInformationWindowEndsWithOneForgetsItsMemberAndDragsFromAnyPoint)
{
    for (const UINT button : {CWndUserInformation::kOkButton, CWndUserInformation::kCloseCross}) {
        SCOPED_TRACE(button);
        CWndUserInformation wnd;
        wnd.SetShowUserId(2002);
        POINT top{}, low{};
        const int result = RunModal(wnd, [&](HWND hwnd) {
            top = Moved(hwnd, 60, 5);
            low = Moved(hwnd, 150, 200);  // over the page's place
            Click(hwnd, button);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(wnd.ShowUserId(), 0);
        EXPECT_EQ(top.x, 40);
        EXPECT_EQ(top.y, 30);
        EXPECT_EQ(low.x, 40);
        EXPECT_EQ(low.y, 30);
    }
}

// The spending dialog: the close buttons end with 0, an exchange with 1 and a window destroyed
// while it runs with 0; only a press in the top 24 pixels drags it.
TEST_F(MemberWindowsTest, TheSpendingDialogEndsByItsButtonsOrItsDestructionAndDragsByItsTop)
{
    Own()->giftmoney = 50;
    struct Row {
        const char* what;
        std::function<void(HWND)> act;
        int result;
    };
    const Row rows[] = {
        {"close", [](HWND h) { Click(h, CWndMyCost::kCloseButton); }, 0},
        {"cross", [](HWND h) { Click(h, CWndMyCost::kCloseCross); }, 0},
        {"destroyed", [](HWND h) { ::DestroyWindow(h); }, 0},
        {"exchange",
         [](HWND h) {
             QWidget* edit = plat::ui::WidgetForWindow(GetDlgItem(h, CWndMyCost::kAmountEdit));
             QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
             QTest::keyClicks(edit, "25");
             plat::ui::PumpMessages();
             Click(h, CWndMyCost::kExchangeButton);
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CWndMyCost wnd;
        std::string shown;
        POINT moves[3]{};
        const int result = RunModal(wnd, [&](HWND hwnd) {
            char16_t text[32] = {};
            GetWindowTextW(GetDlgItem(hwnd, CWndMyCost::kBalanceText), text, 32);
            shown = plat::Utf16ToUtf8(text);
            moves[0] = Moved(hwnd, 60, 0);
            moves[1] = Moved(hwnd, 60, 23);
            moves[2] = Moved(hwnd, 60, 24);
            row.act(hwnd);
        });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(shown, "50");
        EXPECT_EQ(moves[0].x, 40);
        EXPECT_EQ(moves[1].y, 30);
        EXPECT_EQ(moves[2].x, 0);
        EXPECT_EQ(moves[2].y, 0);
        if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    }
}

// The rights page names the own id and level; its browser stands at (7, 30), 286 x 258; both close
// buttons end with 0 and only its top 24 pixels drag it.
TEST_F(MemberWindowsTest, TheRightsPageNamesTheLevelAndItsDialogClosesWithZero)
{
    Own()->level = 37;
    for (const UINT button : {kDialogCloseButton, CWndMyRight::kCloseCross}) {
        SCOPED_TRACE(button);
        CWndMyRight wnd;
        std::u16string address;
        RECT pane{};
        POINT top{}, low{};
        const int result = RunModal(wnd, [&](HWND hwnd) {
            address = wnd.Browser().GetAddress();
            pane = InClient(hwnd, wnd.Browser().GetSafeHwnd());
            top = Moved(hwnd, 60, 10);
            low = Moved(hwnd, 60, 24);
            Click(hwnd, button);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(address, u"http://127.0.0.1:9/help/rights.php?&userid=1001&levelid=37");
        EXPECT_EQ(CRect(pane), CRect(7, 30, 7 + 286, 30 + 258));
        EXPECT_EQ(top.x, 40);
        EXPECT_EQ(low.x, 0);
        if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    }
}

}  // namespace
