// The lists demo built into a window (offscreen) with the generated skin: 200 rows with icons
// under the skinned header over the demo's picture, the self-drawn bar beside the list scrolling
// it under real presses (and following the list's own scrolling), a resting pointer showing a
// cell's text, and everything gone with the window.
#include "ui_test_util.h"

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/ui/window_internal.h"
#include "skinui/lists_demo.h"
#include "skinui/skinkit/skin_loader.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class ListsDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = BeginWindowTest(20, 20, 640, 420);
        ASSERT_NE(parent_, nullptr);
        ASSERT_EQ(SkinKit::LoadSkinFile(plat::ModuleFolderW() + u"/Skins/Orma/main.skin"), SkinKit::kSkinOk);
    }
    void TearDown() override
    {
        DestroyAndExpectNothingLeft(parent_);
        SkinKit::ReleaseSkin();
        EXPECT_EQ(SkinKit::CSkinListCtrl::LiveItemRecords(), 0);
    }
    static void Mouse(QEvent::Type type, HWND hwnd, POINT client, Qt::MouseButtons buttons)
    {
        QWidget* w = plat::ui::WidgetForWindow(hwnd);
        const QPoint local(client.x, client.y);
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        plat::ui::PumpMessages();
    }
    plat::ManualClock clock_;
    plat::ScopedClock scoped_{clock_};
    HWND parent_ = nullptr;
};

TEST_F(ListsDemoTest, ARowListWithIconsAndABarThatScrollsIt)
{
    CListsDemo* demo = BuildListsDemo(parent_);
    ASSERT_NE(demo, nullptr);
    SkinKit::CSkinListCtrl& list = demo->List();
    SkinKit::CScrollBarEx& bar = demo->Bar();
    EXPECT_EQ(list.GetItemCount(), CListsDemo::kRows);
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, LVS_REPORT);
    ASSERT_NE(list.GetImageList(LVSIL_SMALL), nullptr);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 5;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_GE(item.iImage, 0) << "every row has an icon";
    HBITMAP header[5] = {};
    list.GetHeaderBitmaps(&header[0], &header[1], &header[2], &header[3], &header[4]);
    for (HBITMAP b : header) EXPECT_NE(b, nullptr) << "the skin's header images";
    const int headerHeight = list.GetSkinHeader().GetHeight();

    // Beside the list, as high as its rows.
    RECT listRect{}, barRect{};
    GetWindowRect(list.GetSafeHwnd(), &listRect);
    GetWindowRect(bar.GetSafeHwnd(), &barRect);
    RECT frame{};
    GetWindowRect(GetParent(list.GetSafeHwnd()), &frame);
    EXPECT_EQ(barRect.left, frame.right + 2);
    EXPECT_EQ(barRect.top, frame.top + headerHeight);
    EXPECT_EQ(barRect.bottom, frame.bottom);
    EXPECT_EQ(bar.GetScrollInfo().nMax, CListsDemo::kRows - 1);

    // The skin's picture shows through the white of the rows: right of the last column's text.
    const QImage shown = plat::ui::GrabClient(parent_).convertToFormat(QImage::Format_RGB32);
    RECT row{};
    list.GetItemRect(3, &row, LVIR_BOUNDS);
    POINT far{row.right - 2, row.top + 2};
    MapWindowPoints(list.GetSafeHwnd(), parent_, &far, 1);
    EXPECT_NE(shown.pixel(far.x, far.y), qRgb(255, 255, 255));
    EXPECT_GT(qBlue(shown.pixel(far.x, far.y)), qRed(shown.pixel(far.x, far.y))) << "the pale blue picture";

    // The bar's down arrow held: a row at once, nothing more until half a second has passed, then
    // a row every 100 ms; the list's own scrolling (keys) moves the bar.
    RECT barClient{};
    GetClientRect(bar.GetSafeHwnd(), &barClient);
    const POINT arrow{8, barClient.bottom - 5};
    Mouse(QEvent::MouseButtonPress, bar.GetSafeHwnd(), arrow, Qt::LeftButton);
    EXPECT_EQ(list.GetTopIndex(), 1);
    EXPECT_EQ(bar.GetScrollInfo().nPos, 1);
    clock_.Advance(400);
    plat::ui::PumpMessages();
    EXPECT_EQ(list.GetTopIndex(), 1);
    for (int step = 1; step <= 5; ++step) {
        clock_.Advance(100);
        plat::ui::PumpMessages();
        EXPECT_EQ(list.GetTopIndex(), 1 + step) << step;
    }
    Mouse(QEvent::MouseButtonRelease, bar.GetSafeHwnd(), arrow, Qt::NoButton);
    clock_.Advance(1000);
    plat::ui::PumpMessages();
    EXPECT_EQ(list.GetTopIndex(), 6) << "the release stops it";
    EXPECT_EQ(bar.GetScrollInfo().nPos, 6);
    QTest::keyClick(plat::ui::WidgetForWindow(list.GetSafeHwnd()), Qt::Key_End);
    plat::ui::PumpMessages();
    EXPECT_GT(list.GetTopIndex(), 100);
    EXPECT_EQ(bar.GetScrollInfo().nPos, list.GetTopIndex());

    // A pointer resting on a cell shows its text.
    QTest::keyClick(plat::ui::WidgetForWindow(list.GetSafeHwnd()), Qt::Key_Home);
    plat::ui::PumpMessages();
    ASSERT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(bar.GetScrollInfo().nPos, 0);
    RECT sub{};
    list.GetSubItemRect(2, 1, LVIR_BOUNDS, sub);
    const POINT cell{(sub.left + sub.right) / 2, (sub.top + sub.bottom) / 2};
    Mouse(QEvent::MouseMove, list.GetSafeHwnd(), cell, Qt::NoButton);
    Mouse(QEvent::MouseMove, list.GetSafeHwnd(), POINT{cell.x + 1, cell.y}, Qt::NoButton);
    clock_.Advance(GetDoubleClickTime());
    plat::ui::PumpMessages();
    std::u16string tip;
    for (HWND h : plat::ui::detail::TopLevelWindows()) {
        char16_t cls[32] = {};
        GetClassNameW(h, cls, 32);
        if (std::u16string(cls) == TOOLTIPS_CLASSW && IsWindowVisible(h)) tip = CWnd::FromHandle(h)->GetWindowText();
    }
    EXPECT_EQ(tip, list.GetItemText(2, 1));
    EXPECT_FALSE(tip.empty());
}

}  // namespace
