// The owner-drawn menu shown with TrackPopupMenu by a window object and driven with real key and
// mouse events (offscreen): the window framework hands the measure and draw messages to the
// menu, the popup shows the menu's colours, arrows skip the separator and the grayed item,
// Enter and a click choose, Esc and a click outside cancel, and a command comes as the low 16
// bits of its id (or whole, with TPM_RETURNCMD).
#include "menu_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using menutest::Pixel;

constexpr COLORREF kBk = RGB(250, 240, 230);
constexpr COLORREF kText = RGB(20, 20, 20);
constexpr COLORREF kSelText = RGB(255, 255, 0);
constexpr COLORREF kFill = RGB(200, 220, 250);
constexpr COLORREF kFrame = RGB(10, 60, 160);
constexpr COLORREF kColumn = RGB(180, 180, 190);
constexpr int kLine = 10;  // the separator's height
// The items' positions: 0 显示窗口, 1 隐藏窗口, 2 the line, 3 不可用 (grayed), 4 退出.
constexpr UINT kShow = 0, kHide = 1, kSeparator = 2, kGrayed = 3, kExit = 4;

class MenuExTrackTest : public ::testing::Test {
public:
    void SetUp() override
    {
        menutest::App();
        ASSERT_TRUE(owner_.Make(100, 100, 400, 300));
        SetActiveWindow(owner_.m_hWnd);
        ASSERT_TRUE(menu_.CreatePopupMenu());
        menu_.SetBkColor(kBk);
        menu_.SetHighlightTextColor(kSelText);
        menu_.SetTextColor(kText);
        menu_.SetHighlightColors(kFill, kFrame);
        menu_.SetIconBarColor(kColumn);
        ASSERT_TRUE(menu_.AppendMenu(MF_STRING, 101116, u"显示窗口"));
        ASSERT_TRUE(menu_.AppendMenu(MF_STRING, 101117, u"隐藏窗口"));
        ASSERT_TRUE(menu_.AppendMenu(MF_SEPARATOR, 0, nullptr));
        ASSERT_TRUE(menu_.AppendMenu(MF_STRING | MF_GRAYED, 101119, u"不可用"));
        ASSERT_TRUE(menu_.AppendMenu(MF_STRING, 101118, u"退出"));
    }
    void TearDown() override
    {
        EXPECT_TRUE(plat::ui::OpenMenuWindows().empty());
        owner_.DestroyWindow();
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    BOOL Track(UINT flags, const std::function<void()>& script, int x = 300, int y = 200)
    {
        owner_.commands.clear();
        bool ran = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                ran = true;
                ASSERT_EQ(plat::ui::OpenMenuWindows().size(), 1u);
                script();
            },
            Qt::QueuedConnection);
        const BOOL r = menu_.TrackPopupMenu(flags, x, y, &owner_);
        EXPECT_TRUE(ran);
        plat::ui::PumpMessages();  // the command is posted
        return r;
    }
    static HWND Popup() { return plat::ui::OpenMenuWindows().front(); }
    static QWidget* PopupWidget() { return plat::ui::WidgetForWindow(Popup()); }
    static void Key(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }
    // Item rows come from the showing menu, not from the font: its line sets their height.
    RECT Item(UINT position) const { return menutest::ClientItem(Popup(), menu_.m_hMenu, position); }
    void Click(UINT position, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(PopupWidget(), button, {}, menutest::WidgetMiddle(Popup(), menu_.m_hMenu, position));
    }
    // The popup's client area as it shows now.
    static QImage Shot() { return plat::ui::GrabClient(Popup()); }

    menutest::OwnerWnd owner_;
    CMenuEx menu_;
};

TEST_F(MenuExTrackTest, KeysAndClicksChooseOrCancel)
{
    struct Case {
        const char* name;
        UINT flags;
        std::function<void()> act;
        BOOL result;
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {"down, enter", 0, [] { Key(Qt::Key_Down), Key(Qt::Key_Return); }, TRUE, {35580}},
        {"down twice", 0, [] { Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Return); }, TRUE, {35581}},
        {"down past the line and the grayed item",
         0,
         [] { Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Return); },
         TRUE,
         {35582}},
        {"up from nothing is the last", 0, [] { Key(Qt::Key_Up), Key(Qt::Key_Return); }, TRUE, {35582}},
        {"up from the last skips back over the grayed item and the line",
         0,
         [] { Key(Qt::Key_Up), Key(Qt::Key_Up), Key(Qt::Key_Return); },
         TRUE,
         {35581}},
        {"escape", 0, [] { Key(Qt::Key_Escape); }, TRUE, {}},
        {"a click chooses", 0, [this] { Click(kHide); }, TRUE, {35581}},
        {"a click on the line or the grayed item does nothing",
         0,
         [this] {
             Click(kSeparator);
             Click(kGrayed);
             Key(Qt::Key_Escape);
         },
         TRUE,
         {}},
        {"a click outside cancels",
         0,
         [this] { QTest::mouseClick(plat::ui::WidgetForWindow(owner_.m_hWnd), Qt::LeftButton, {}, QPoint(10, 10)); },
         TRUE,
         {}},
        {"the whole id comes back instead", TPM_RETURNCMD, [] { Key(Qt::Key_Down), Key(Qt::Key_Return); }, 101116, {}},
        {"a right click chooses with the right button",
         TPM_RIGHTBUTTON | TPM_RIGHTALIGN,
         [this] { Click(kExit, Qt::RightButton); },
         TRUE,
         {35582}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Track(c.flags, c.act), c.result);
        EXPECT_EQ(owner_.commands, c.commands);
    }
}

TEST_F(MenuExTrackTest, ThePopupShowsTheMenusLookAndTheHighlightFollowsTheKeys)
{
    Track(TPM_RIGHTBUTTON | TPM_RIGHTALIGN, [&] {
        RECT r;
        ASSERT_TRUE(GetWindowRect(Popup(), &r));
        EXPECT_EQ(r.right, 300);  // its right edge at the point
        EXPECT_EQ(r.top, 200);
        RECT client;
        GetClientRect(Popup(), &client);
        const int w = client.right;
        // The items fill the popup; the text rows are of one height, the check mark's 19-pixel
        // cell at least, and the line is 10 pixels.
        const RECT show = Item(kShow), hide = Item(kHide), line = Item(kSeparator);
        EXPECT_EQ(show.top, 0);
        EXPECT_EQ(Item(kExit).bottom, client.bottom);
        EXPECT_EQ(show.right, w);
        EXPECT_GE(show.bottom - show.top, 19);
        for (UINT i : {kHide, kGrayed, kExit}) EXPECT_EQ(Item(i).bottom - Item(i).top, show.bottom - show.top) << i;
        EXPECT_EQ(line.bottom - line.top, kLine);
        const int middle = (show.top + show.bottom) / 2;
        QImage shot = Shot();
        // Nothing highlighted yet: background, icon column, the separator's two lines.
        EXPECT_EQ(Pixel(shot, w - 2, middle), kBk);
        EXPECT_EQ(Pixel(shot, 5, middle), kColumn);
        EXPECT_EQ(Pixel(shot, 30, line.top), RGB(64, 0, 128));
        EXPECT_EQ(Pixel(shot, 30, line.top + 1), RGB(255, 255, 255));
        EXPECT_EQ(Pixel(shot, 30, line.top + 2), kBk);
        // The text of the first item is drawn in the text colour.
        int dark = 0;
        for (int y = show.top + 4; y < show.bottom; ++y)
            for (int x = 26; x < w; ++x) dark += GetRValue(Pixel(shot, x, y)) < 120 ? 1 : 0;
        EXPECT_GT(dark, 10);

        Key(Qt::Key_Down);
        shot = Shot();
        EXPECT_EQ(Pixel(shot, 0, show.top), kFrame);
        EXPECT_EQ(Pixel(shot, w - 1, show.bottom - 1), kFrame);
        EXPECT_EQ(Pixel(shot, 5, show.top + 5), kFill);  // over the icon column
        EXPECT_EQ(Pixel(shot, w - 2, show.bottom - 2), kFill);
        EXPECT_EQ(Pixel(shot, w - 2, hide.top + 2), kBk);  // the next item is not highlighted
        int yellow = 0;
        for (int y = show.top + 4; y < show.bottom - 1; ++y)
            for (int x = 26; x < w - 1; ++x) {
                const COLORREF p = Pixel(shot, x, y);
                yellow += (GetRValue(p) > 230 && GetGValue(p) > 230 && GetBValue(p) < 200) ? 1 : 0;
            }
        EXPECT_GT(yellow, 0) << "highlighted text colour";

        Key(Qt::Key_Down);
        shot = Shot();
        EXPECT_EQ(Pixel(shot, w - 2, show.bottom - 2), kBk);
        EXPECT_EQ(Pixel(shot, w - 2, hide.bottom - 2), kFill);
        Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(owner_.commands.empty());
}

}  // namespace
