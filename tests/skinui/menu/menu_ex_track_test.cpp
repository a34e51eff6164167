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
constexpr int kLine = 10;
// An item's height follows the default font (see menutest::ItemHeight).
int kItem() { return menutest::ItemHeight(); }
// Where each item's middle is in the popup's widget (its one-pixel frame included).
int kShowY() { return 1 + kItem() / 2; }
int kHideY() { return 1 + kItem() + kItem() / 2; }
int kLineY() { return 1 + 2 * kItem() + kLine / 2; }
int kGrayY() { return 1 + 2 * kItem() + kLine + kItem() / 2; }
int kExitY() { return 1 + 3 * kItem() + kLine + kItem() / 2; }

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
    static void Click(int y) { QTest::mouseClick(PopupWidget(), Qt::LeftButton, {}, QPoint(40, y)); }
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
        {"a click chooses", 0, [] { Click(kHideY()); }, TRUE, {35581}},
        {"a click on the line or the grayed item does nothing",
         0,
         [] {
             Click(kLineY());
             Click(kGrayY());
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
         [] { QTest::mouseClick(PopupWidget(), Qt::RightButton, {}, QPoint(40, kExitY())); },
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
        EXPECT_EQ(r.bottom - r.top, 2 + 4 * kItem() + kLine);
        RECT client;
        GetClientRect(Popup(), &client);
        const int w = client.right;
        QImage shot = Shot();
        // Nothing highlighted yet: background, icon column, the separator's two lines.
        EXPECT_EQ(Pixel(shot, w - 2, kShowY() - 1), kBk);
        EXPECT_EQ(Pixel(shot, 5, kShowY() - 1), kColumn);
        EXPECT_EQ(Pixel(shot, 30, 2 * kItem()), RGB(64, 0, 128));
        EXPECT_EQ(Pixel(shot, 30, 2 * kItem() + 1), RGB(255, 255, 255));
        EXPECT_EQ(Pixel(shot, 30, 2 * kItem() + 2), kBk);
        // The text of the first item is drawn in the text colour.
        int dark = 0;
        for (int y = 4; y < kItem(); ++y)
            for (int x = 26; x < w; ++x) dark += GetRValue(Pixel(shot, x, y)) < 120 ? 1 : 0;
        EXPECT_GT(dark, 10);

        Key(Qt::Key_Down);
        shot = Shot();
        EXPECT_EQ(Pixel(shot, 0, 0), kFrame);
        EXPECT_EQ(Pixel(shot, w - 1, kItem() - 1), kFrame);
        EXPECT_EQ(Pixel(shot, 5, 5), kFill);  // over the icon column
        EXPECT_EQ(Pixel(shot, w - 2, kItem() - 2), kFill);
        EXPECT_EQ(Pixel(shot, w - 2, kItem() + 2), kBk);  // the next item is not highlighted
        int yellow = 0;
        for (int y = 4; y < kItem() - 1; ++y)
            for (int x = 26; x < w - 1; ++x) {
                const COLORREF p = Pixel(shot, x, y);
                yellow += (GetRValue(p) > 230 && GetGValue(p) > 230 && GetBValue(p) < 200) ? 1 : 0;
            }
        EXPECT_GT(yellow, 0) << "highlighted text colour";

        Key(Qt::Key_Down);
        shot = Shot();
        EXPECT_EQ(Pixel(shot, w - 2, kItem() - 2), kBk);
        EXPECT_EQ(Pixel(shot, w - 2, 2 * kItem() - 2), kFill);
        Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(owner_.commands.empty());
}

}  // namespace
