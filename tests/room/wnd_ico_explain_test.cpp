// The icon explanation window with the generated skin and the real browser engine (offscreen):
// it shows the icon page of the community web fixture in its browser 1107 at (7, 30), 286 x 258;
// both close buttons end its modal run with 0; a press in its top 24 pixels drags it. The pane's
// 50 ms timers run on a manual process clock.
#include "room/wnd_ico_explain.h"

#include "web_test_util.h"
#include "../support/modal_runs.h"

#include "community_web_client.h"

#include "app/config_values.h"
#include "platform/base/clock.h"
#include "platform/ui/web/web_browser.h"
#include "skinui/skinkit/skin_loader.h"

#include <QMouseEvent>
#include <QTest>

using namespace webtest;

namespace {

CommunityWeb* g_web = nullptr;

class IcoExplain : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SkinKit::SetSkinPath(), 0);
        g_web = new CommunityWeb();
        ASSERT_TRUE(g_web->Ready());
    }
    static void TearDownTestSuite()
    {
        delete g_web;
        g_web = nullptr;
    }
    void SetUp() override
    {
        const std::u16string page = u"http://127.0.0.1:" + Wide(std::to_string(g_web->Port())) + u"/icons.htm";
        std::fill(std::begin(g_clientSettings.iconExplanationPage), std::end(g_clientSettings.iconExplanationPage),
                  u'\0');
        std::copy(page.begin(), page.end(), g_clientSettings.iconExplanationPage);
        m_page = page;
    }

    // Runs the window modally; `inside` acts once it shows.
    int Run(CWndIcoExplain& wnd, const std::function<void(HWND)>& inside)
    {
        return testsupport::DoModalInto(wnd, inside);
    }
    void Tick(std::uint64_t ms)
    {
        clock.Advance(ms);
        plat::ui::PumpMessages();
    }
    static void Click(HWND wnd, int id)
    {
        QWidget* w = plat::ui::WidgetForWindow(GetDlgItem(wnd, id));
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // A press at (x, y), a move by (dx, dy) with the button held, the release.
    static void Drag(HWND wnd, int x, int y, int dx, int dy)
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

    plat::ManualClock clock;
    plat::ScopedClock scopedClock{clock};
    std::u16string m_page;
};

TEST_F(IcoExplain, ShowsTheIconPageOfTheSettingsInItsBrowser)
{
    CWndIcoExplain wnd;
    std::u16string location, title;
    RECT browserRect{};
    const int result = Run(wnd, [&](HWND hwnd) {
        // The pane keeps 1107 as its control id for its owner; its window is the pane's own.
        HWND pane = wnd.Browser().GetSafeHwnd();
        EXPECT_TRUE(IsWindow(pane));
        EXPECT_EQ(GetParent(pane), hwnd);
        GetWindowRect(pane, &browserRect);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        browserRect = CRect(browserRect.left - origin.x, browserRect.top - origin.y, browserRect.right - origin.x,
                            browserRect.bottom - origin.y);
        EXPECT_EQ(wnd.Browser().GetAddress(), m_page);
        Tick(CWndWebBrowser::kTimerDelayMs);  // the pane's navigation timer
        HWND content = wnd.Browser().GetContentBrowser().GetSafeHwnd();
        ASSERT_TRUE(plat::ui::PumpUntil(
            [&] {
                return plat::ui::web::BrowserLocation(content) == m_page && !plat::ui::web::BrowserIsLoading(content);
            },
            kLoadMs));
        location = plat::ui::web::BrowserLocation(content);
        title = Dom(content, u"document.getElementById('title').textContent");
        Click(hwnd, CWndIcoExplain::kCloseButton);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CRect(browserRect), CRect(7, 30, 7 + 286, 30 + 258));
    EXPECT_EQ(location, m_page);
    EXPECT_EQ(title, u"图标说明");
    bool requested = false;
    for (const auto& r : g_web->Requests())
        if (r.path == QStringLiteral("/icons.htm")) requested = true;
    EXPECT_TRUE(requested);
    if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
}

TEST_F(IcoExplain, BothCloseButtonsEndItsRunWithZero)
{
    for (const int button : {CWndIcoExplain::kCloseButton, CWndIcoExplain::kCloseCross}) {
        CWndIcoExplain wnd;
        const int result = Run(wnd, [&](HWND hwnd) { Click(hwnd, button); });
        EXPECT_EQ(result, 0) << button;
        if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    }
}

TEST_F(IcoExplain, APressInTheTop23PixelsDragsTheWindow)
{
    struct Row {
        int y;
        bool moves;
    };
    for (const Row row : {Row{0, true}, Row{23, true}, Row{24, false}, Row{28, false}}) {
        CWndIcoExplain wnd;
        RECT before{}, after{};
        Run(wnd, [&](HWND hwnd) {
            GetWindowRect(hwnd, &before);
            Drag(hwnd, 60, row.y, 40, 30);
            GetWindowRect(hwnd, &after);
            Click(hwnd, CWndIcoExplain::kCloseButton);
        });
        if (row.moves) {
            EXPECT_EQ(after.left - before.left, 40) << row.y;
            EXPECT_EQ(after.top - before.top, 30) << row.y;
        } else {
            EXPECT_EQ(after.left, before.left) << row.y;
            EXPECT_EQ(after.top, before.top) << row.y;
        }
        if (wnd.GetSafeHwnd()) wnd.DestroyWindow();
    }
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
