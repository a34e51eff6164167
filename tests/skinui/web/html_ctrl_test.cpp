// The skin's HTML control with the real engine (offscreen): the host flags table (context menu,
// scroll bars, frame) with real input on a page taller than the control, the host information
// record, and no background of its own.
#include "web_test_util.h"

#include "community_web_client.h"

#include "skinui/web/html_ctrl.h"

#include <QWheelEvent>

using namespace webtest;
using SkinKit::CHtmlCtrl;

namespace {

constexpr QRgb kPage = 0xFFFF0000;  // the test page's colour

class HtmlCtrl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        web = new CommunityWeb();
        ASSERT_TRUE(web->Ready());
        ASSERT_TRUE(web->Route("/tall.htm", R"({"body": "<html><body style='margin:0;background:#ff0000'>)"
                                            R"(<div style='height:3000px'></div></body></html>"})"));
    }
    static void TearDownTestSuite()
    {
        delete web;
        web = nullptr;
    }
    void SetUp() override { parent = std::make_unique<Parent>(); }
    void TearDown() override
    {
        control.reset();
        parent.reset();
        EXPECT_EQ(DesktopCalls(), "");
    }
    void Make(DWORD flags)
    {
        control = std::make_unique<CHtmlCtrl>();
        control->SetHostFlags(flags);
        ASSERT_TRUE(control->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(20, 20, 320, 220),
                                    CWnd::FromHandle(parent->hwnd), 1019, nullptr));
    }
    HWND Browser() { return control->GetBrowserWindow(); }
    // Shows `url` and waits until the view's picture is the page's: a blank page first, so that the
    // picture of the page before cannot pass for it.
    void Show(const std::u16string& url)
    {
        for (const std::u16string& address : {std::u16string(u"about:blank"), url}) {
            control->Navigate(address.c_str());
            ASSERT_TRUE(plat::ui::PumpUntil(
                [&] {
                    return plat::ui::web::BrowserLocation(Browser()) == address &&
                           !plat::ui::web::BrowserIsLoading(Browser());
                },
                kLoadMs));
            const QRgb colour = address == url ? kPage : 0xFFFFFFFF;
            ASSERT_TRUE(
                plat::ui::PumpUntil([&] { return Input(Browser()) && Picture().pixel(100, 100) == colour; }, kLoadMs));
        }
        Settle(Browser());
    }
    QImage Picture() { return Input(Browser())->grab().toImage(); }
    // Whether a right click shows a menu. A menu that is expected may take long on a loaded
    // machine; one that is not gets a second and the page's round trips to appear.
    bool MenuShows(bool expected)
    {
        QWidget* input = Input(Browser());
        QTest::mouseMove(input, QPoint(100, 100));
        QTest::mouseClick(input, Qt::RightButton, {}, QPoint(100, 100));
        const bool shown = plat::ui::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; },
                                               expected ? kLoadMs : 1000) ||
                           (Settle(Browser()), QApplication::activePopupWidget() != nullptr);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        plat::ui::PumpUntil([] { return false; }, 100);
        return shown;
    }
    int ScrollAfterWheel(bool expected)
    {
        QWidget* input = Input(Browser());
        const QPointF at(100, 100);
        QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(input, &wheel);
        plat::ui::PumpUntil([&] { return Narrow(Dom(Browser(), u"String(window.scrollY)")) != "0"; },
                            expected ? kLoadMs : 1000);
        Settle(Browser());
        return std::atoi(Narrow(Dom(Browser(), u"String(window.scrollY)")).c_str());
    }

    static CommunityWeb* web;
    std::unique_ptr<Parent> parent;
    std::unique_ptr<CHtmlCtrl> control;
};
CommunityWeb* HtmlCtrl::web = nullptr;

TEST_F(HtmlCtrl, HostFlagsTable)
{
    struct Row {
        DWORD flags;
        bool menu;
        bool scrollBar;
    } rows[] = {
        {0, true, true},
        {SkinKit::HOST_HIDE_CONTEXTMENU, false, true},
        {SkinKit::DOCHOSTUIFLAG_SCROLL_NO, true, false},
        // The engine here draws no frame around a page at all, so the no-border flag has nothing
        // to hide: it only travels in the host information (below), and every row checks that no
        // frame shows.
        {SkinKit::HOST_HIDE_CONTEXTMENU | SkinKit::DOCHOSTUIFLAG_NO3DBORDER | SkinKit::DOCHOSTUIFLAG_SCROLL_NO, false,
         false},
    };
    Make(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        control->SetHostFlags(row.flags);
        Show(web->Url("/tall.htm"));
        const QImage picture = Picture();
        const int w = picture.width(), h = picture.height();
        ASSERT_EQ(QSize(w, h), QSize(300, 200));
        // No frame: the page reaches every edge (the scroll bar takes the right edge when shown).
        for (QPoint p : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(0, h - 1), QPoint(w / 2, h - 1)})
            EXPECT_EQ(picture.pixel(p), kPage) << p.x() << "," << p.y();
        // The scroll bar: something else than the page along the right edge, and the page scrolls.
        EXPECT_EQ(picture.pixel(w - 4, h / 2) != kPage, row.scrollBar);
        EXPECT_EQ(ScrollAfterWheel(row.scrollBar) > 0, row.scrollBar);
        EXPECT_EQ(MenuShows(row.menu), row.menu);
    }
}

TEST_F(HtmlCtrl, HostInformationAndTheThingsThatStayOut)
{
    Make(SkinKit::HOST_HIDE_CONTEXTMENU | SkinKit::DOCHOSTUIFLAG_SCROLL_NO);
    control->SetDoubleClick(SkinKit::DOCHOSTUIDBLCLK_SHOWCODE);
    SkinKit::DOCHOSTUIINFO info{};
    EXPECT_EQ(control->OnGetHostInfo(&info), 0);
    EXPECT_EQ(info.cbSize, sizeof(SkinKit::DOCHOSTUIINFO));
    EXPECT_NE(info.cbSize, 20u);
    EXPECT_EQ(info.dwFlags, 10u);
    EXPECT_EQ(info.dwDoubleClick, SkinKit::DOCHOSTUIDBLCLK_SHOWCODE);
    EXPECT_EQ(control->OnShowContextMenu(0, nullptr, nullptr, nullptr), 0);
    control->SetHostFlags(0);
    EXPECT_EQ(control->OnShowContextMenu(0, nullptr, nullptr, nullptr), 1);
    // The saved procedure of the original's inner window: none.
    EXPECT_EQ(control->SendMessage(SkinKit::WM_HTMLCTRL_BROWSER_PROC), 0);

    // The browser keeps the client area through size changes.
    control->MoveWindow(5, 5, 250, 120, TRUE);
    RECT r;
    GetWindowRect(Browser(), &r);
    MapWindowPoints(nullptr, control->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(CRect(r), CRect(0, 0, 250, 120));

    // Neither the control nor its browser paints a background of its own.
    Canvas canvas(50, 50, RGB(1, 2, 3));
    EXPECT_EQ(SendMessageW(Browser(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc), 0), 1);
    SendMessageW(control->GetSafeHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc), 0);
    EXPECT_EQ(GetPixel(canvas.dc, 25, 25), RGB(1, 2, 3));

    // No parent, no control.
    CHtmlCtrl orphan;
    EXPECT_FALSE(orphan.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), nullptr, 1, nullptr));
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
