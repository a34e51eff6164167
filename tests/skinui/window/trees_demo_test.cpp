// The trees demo built into a window as skinviewer --demo trees builds it, with the generated
// skin's files, and tried as a user would with real mouse and key input: the tree's rows overflow
// and the skin's bar stands over the strip its region cuts away, then the groups collapsed with
// the keys leave rows that fit, no bar and the whole window as region; the tree list shows three
// columns under the skin's header, its rows across them and its skinned bar; the thumbnail view
// holds the demo's forty pictures, a band drag selects what it touches; and everything is given
// back when the demo's window goes.
#include "skin_window_fixture.h"

#include "skinui/skinkit/skin_loader.h"
#include "skinui/trees_demo.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

using namespace skinwin;
using namespace SkinKit;

class TreesDemoTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        ASSERT_EQ(LoadSkinFile(GeneratedSkin()), kSkinOk);
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 900, 500,
                                     nullptr, 0));
        m_demo = BuildTreesDemo(m_owner.GetSafeHwnd());
        ASSERT_NE(m_demo, nullptr);
        plat::ui::PumpMessages();
    }
    void TearDown() override
    {
        // The demo goes with its window, which goes with the owner.
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        plat::ui::PumpMessages();
        ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    // The window's region as a rectangle of its own coordinates; empty: no region (the whole window).
    static RECT RegionBox(HWND hwnd)
    {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        RECT box{0, 0, 0, 0};
        if (GetWindowRgn(hwnd, region) != RGN_ERROR) GetRgnBox(region, &box);
        DeleteObject(region);
        return box;
    }

    CWnd m_owner;
    CTreesDemo* m_demo = nullptr;
};

TEST_F(TreesDemoTest, TheTreeGrowsItsBarsWhenItsRowsOverflow)
{
    CSkinTreeCtrl& tree = m_demo->Tree();
    const HWND treeWnd = tree.GetSafeHwnd();
    ASSERT_TRUE(tree.HasSkinnedScrollBars());
    CScrollBarEx& bar = tree.GetSkinnedScrollBar(SB_VERT);
    const RECT place = ClientRectIn(m_demo->GetSafeHwnd(), treeWnd);
    EXPECT_EQ(place.right - place.left, CTreesDemo::kTreeWidth);

    // Thirty-four rows in a window for fewer: the bar over the tree's right strip, cut away from
    // the tree's region.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(treeWnd, SB_VERT, &si));
    EXPECT_GT(si.nMax + 1, static_cast<int>(si.nPage)) << "rows overflow";
    ASSERT_TRUE(bar.IsWindowVisible());
    const RECT barPlace = ClientRectIn(m_demo->GetSafeHwnd(), bar.GetSafeHwnd());
    EXPECT_EQ(barPlace.right, place.right);
    EXPECT_EQ(barPlace.left, place.right - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(RegionBox(treeWnd).right, place.right - place.left - GetSystemMetrics(SM_CXVSCROLL));
    // The bar shows the skin's groove picture at its top (the up arrow).
    const QImage groove(QString::fromStdU16String(GetSkinFolder() + u"ctl_sb_groove_n.bmp"));
    ASSERT_FALSE(groove.isNull());
    EXPECT_EQ(WindowPicture(bar.GetSafeHwnd()).pixel(8, 7), groove.convertToFormat(QImage::Format_RGB32).pixel(8, 7));

    // The keys collapse the four groups: Home, then Left and Down for each.
    ClickAt(treeWnd, POINT{60, 8});
    QWidget* widget = plat::ui::WidgetForWindow(treeWnd);
    QTest::keyClick(widget, Qt::Key_Home);
    for (int g = 0; g < 4; ++g) {
        QTest::keyClick(widget, Qt::Key_Left);
        QTest::keyClick(widget, Qt::Key_Down);
    }
    plat::ui::PumpMessages();
    ASSERT_TRUE(GetScrollInfo(treeWnd, SB_VERT, &si));
    EXPECT_TRUE(si.nPage == 0 || si.nMax + 1 <= static_cast<int>(si.nPage)) << "the rows fit";
    EXPECT_FALSE(bar.IsWindowVisible()) << "four rows fit: no bar";
    const RECT whole = RegionBox(treeWnd);
    EXPECT_TRUE(whole.right == 0 || whole.right == place.right - place.left) << "the whole window again";

    // Opened again with the keys, from the last group up, the rows overflow once more and the bar
    // is back.
    QTest::keyClick(widget, Qt::Key_End);
    QTest::keyClick(widget, Qt::Key_Right);
    for (int g = 0; g < 3; ++g) {
        QTest::keyClick(widget, Qt::Key_Up);
        QTest::keyClick(widget, Qt::Key_Right);
    }
    plat::ui::PumpMessages();
    EXPECT_TRUE(bar.IsWindowVisible());
}

TEST_F(TreesDemoTest, TheTreeListShowsThreeColumnsUnderTheSkinsHeader)
{
    CTreeListCtrl& list = m_demo->TreeList();
    CSkinHeaderCtrl& header = list.GetHeader();
    EXPECT_EQ(header.GetItemCount(), 3);
    // The header's middle shows the skin's header picture.
    const QImage headerImage =
        QImage(QString::fromStdU16String(GetSkinFolder() + u"ctl_header_n.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(headerImage.isNull());
    RECT column{};
    header.GetItemRect(1, &column);
    const QImage shown = WindowPicture(header.GetSafeHwnd());
    EXPECT_EQ(shown.pixel((column.left + column.right) / 2, CTreeListCtrl::kHeaderHeight - 3),
              headerImage.pixel(headerImage.width() / 2, headerImage.height() - 3));
    // Every member's row carries a number and a state; the ranks' rows their head count.
    CTreeList& tree = list.GetTreeList();
    HTREEITEM rank = tree.GetRootItem();
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(tree.GetItemText(rank, 0), u"管理员");
    EXPECT_EQ(tree.GetItemText(rank, 2), u"3 人");
    HTREEITEM member = tree.GetChildItem(rank);
    ASSERT_NE(member, nullptr);
    EXPECT_FALSE(tree.GetItemText(member, 1).empty());
    EXPECT_FALSE(tree.GetItemText(member, 2).empty());
    // More rows than the list shows: its skinned bar is there.
    ASSERT_TRUE(list.HasSkinnedBar());
    EXPECT_TRUE(list.GetScrollBar().IsWindowVisible());
}

TEST_F(TreesDemoTest, FortyPicturesAndABandThatSelectsThem)
{
    CThumbnailCtrl& view = m_demo->Thumbnails();
    const HWND h = view.GetSafeHwnd();
    ASSERT_EQ(view.GetItemCount(), CTreesDemo::kPictures);
    // More rows than the view shows: its bar is there.
    EXPECT_TRUE(view.GetScrollBar().IsWindowVisible());
    RECT first{}, second{};
    ASSERT_TRUE(view.GetItemRect(0, &first));
    ASSERT_TRUE(view.GetItemRect(1, &second));
    ASSERT_GT(first.left, 1) << "a gap left of the first cell";
    // The demo's own picture in the first cell's picture rectangle.
    HBITMAP drawn = CTreesDemo::DrawPicture(0);
    const QImage picture = BitmapImage(drawn);
    DeleteObject(drawn);
    const QImage shown = WindowPicture(h);
    for (const QPoint& p : {QPoint(10, 10), QPoint(45, 40), QPoint(80, 70)})
        EXPECT_EQ(shown.pixel(first.left + 4 + p.x(), first.top + 4 + p.y()), picture.pixel(p))
            << p.x() << "," << p.y();
    EXPECT_NE(picture.pixel(45, 10), picture.pixel(45, 70)) << "a picture, not a plain colour";

    // A band from the gap left of the first cell into the second one selects both.
    const int y = (first.top + first.bottom) / 2;
    LeftPress(h, ScreenOf(h, POINT{first.left / 2, y}));
    MouseMoveTo(h, ScreenOf(h, POINT{first.left + 30, y + 5}), true);
    MouseMoveTo(h, ScreenOf(h, POINT{second.left + 20, y + 10}), true);
    LeftRelease(h, ScreenOf(h, POINT{second.left + 20, y + 10}));
    plat::ui::PumpMessages();
    EXPECT_EQ(view.GetSelectedCount(), 2);
    EXPECT_EQ(view.GetFirstSelectedItem(), 0);
    EXPECT_EQ(view.GetNextSelectedItem(0), 1);
    // Dragging is on: the selected pictures may be moved.
    EXPECT_TRUE(view.IsDraggingEnabled());
}

}  // namespace
