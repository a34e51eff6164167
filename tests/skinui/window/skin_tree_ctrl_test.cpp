// The skinned tree on real tree views driven by real mouse, wheel and key input: the picture it
// paints itself (the background image around the parent's resize point or the background colour,
// the selected row by image with and without the focus or in its colours, the row under the
// pointer, icons and texts of an enabled and a disabled tree), the offer of each row to the
// parent, the item under the pointer as the parent allows it, the double click notice, no paint
// while a branch expands, and the skinned bars: hidden with the whole window as region while the
// rows fit, over the cut-away strip when they do not, in step with the tree whether the wheel,
// the keys or the bar scrolls it, and quiet once painted.
#include "skin_list_fixture.h"

#include "../../platform/ui/paint_counter.h"
#include "platform/base/text.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/tree_ctrl.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/skinkit/skin_tree_ctrl.h"

#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

// fontconfig keeps one-time caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace skinlist;
using namespace SkinKit;

constexpr int kTreeId = 72;
constexpr COLORREF kField = RGB(250, 250, 240);
constexpr COLORREF kInk = RGB(200, 0, 0);
// Where the tree lies in its owner.
constexpr RECT kPlace{10, 10, 210, 160};

class SkinTreeTest : public OwnerTest {
protected:
    void SetUp() override
    {
        OwnerTest::SetUp();
        // The owner answers its resize point, keeps the hot-item notices as tree records and
        // lets `answer` reply to any notification.
        m_owner.hook = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message == WM_GET_RESIZING_POINT && (wParam == 1 || wParam == 2)) {
                *result = wParam == 1 ? m_resizeX : m_resizeY;
                return true;
            }
            if (message != WM_NOTIFY || !lParam) return false;
            const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            if (nm->code == CSkinTreeCtrl::kNotifyHotChanging || nm->code == CSkinTreeCtrl::kNotifyHotChanged)
                m_treeNotes.push_back(*reinterpret_cast<const NMTREEVIEWW*>(lParam));
            return answer && answer(nm, result);
        };
    }
    void TearDown() override
    {
        m_owner.hook = nullptr;
        if (m_tree && m_tree->GetSafeHwnd()) m_tree->DestroyWindow();
        m_tree.reset();
        if (m_images) ImageList_Destroy(m_images);
        OwnerTest::TearDown();
    }
    // A visible tree at kPlace in the field colour with texts in kInk.
    CSkinTreeCtrl& Make(DWORD style = TVS_SHOWSELALWAYS)
    {
        m_tree = std::make_unique<CSkinTreeCtrl>();
        EXPECT_TRUE(m_tree->Create(WS_VISIBLE | style, kPlace, &m_owner, kTreeId));
        m_tree->SetBkColor(kField);
        m_tree->SetTextColor(kInk);
        plat::ui::PumpMessages();
        return *m_tree;
    }
    // `count` top-level items "行 <i>".
    std::vector<HTREEITEM> Rows(int count, const std::u16string& prefix = u"行 ")
    {
        std::vector<HTREEITEM> items;
        for (int i = 0; i < count; ++i)
            items.push_back(m_tree->InsertItem((prefix + plat::Utf8ToUtf16(std::to_string(i))).c_str()));
        plat::ui::PumpMessages();
        return items;
    }
    HWND Hwnd() const { return m_tree->GetSafeHwnd(); }
    RECT Row(HTREEITEM item) const
    {
        RECT r{};
        EXPECT_TRUE(m_tree->GetItemRect(item, &r, FALSE));
        return r;
    }
    RECT Text(HTREEITEM item) const
    {
        RECT r{};
        EXPECT_TRUE(m_tree->GetItemRect(item, &r, TRUE));
        return r;
    }
    // What the row shows right of its text.
    QRgb RowShows(HTREEITEM item) const
    {
        const RECT r = Row(item);
        return Opaque(WindowPicture(Hwnd()).pixel(r.right - 3, (r.top + r.bottom) / 2));
    }
    POINT TextCentre(HTREEITEM item) const
    {
        const RECT r = Text(item);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // How many pixels of the item's text rectangle are exactly `colour`.
    int PixelsOf(const QImage& picture, HTREEITEM item, COLORREF colour) const
    {
        const RECT r = Text(item);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += Opaque(picture.pixel(x, y)) == Rgb(colour);
        return n;
    }
    // The notifications of a code the owner got, as tree records.
    std::vector<NMTREEVIEWW> TreeNotes(UINT code) const
    {
        std::vector<NMTREEVIEWW> out;
        for (const NMTREEVIEWW& nm : m_treeNotes)
            if (nm.hdr.code == code) out.push_back(nm);
        return out;
    }
    // The index among the top-level items of the first one shown.
    int FirstShown() const
    {
        int i = 0;
        for (HTREEITEM it = m_tree->GetRootItem(); it; it = m_tree->GetNextSiblingItem(it), ++i)
            if (it == m_tree->GetFirstVisibleItem()) return i;
        return -1;
    }
    SCROLLINFO Own(int bar) const
    {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(Hwnd(), bar, &si));
        return si;
    }
    std::unique_ptr<CSkinTreeCtrl> m_tree;
    HIMAGELIST m_images = nullptr;
    int m_resizeX = 0, m_resizeY = 0;
    std::vector<NMTREEVIEWW> m_treeNotes;
    // Answers a notification of the tree: true with *result.
    std::function<bool(const NMHDR*, LRESULT*)> answer;
};

// ---- the picture ----------------------------------------------------------------------------------------

TEST_F(SkinTreeTest, TheBackgroundIsTheImageAroundTheParentsResizePointElseTheColour)
{
    CSkinTreeCtrl& tree = Make();
    // A 40 x 30 picture whose pixel tells where it came from; the owner's resize point at (30, 25)
    // lies at (20, 15) of the tree.
    m_resizeX = 30;
    m_resizeY = 25;
    tree.SetBkBitmaps(Picture(40, 30, [](int x, int y) { return RGB(x * 5, y * 5, 77); }),
                      Picture(40, 30, [](int x, int y) { return RGB(x * 5, y * 5, 177); }));
    struct Probe {
        int x, y;    // in the tree (200 x 150)
        int sx, sy;  // the picture's pixel it shows
    };
    const Probe probes[] = {
        {5, 5, 5, 5},        // before the point: the picture as it is
        {100, 5, 20, 5},     // across the point: its column repeated
        {195, 5, 35, 5},     // after: the picture's end
        {5, 100, 5, 15},     // the row through the point repeated
        {195, 145, 35, 25},  // the far corner shows the picture's corner
    };
    for (const bool enabled : {true, false}) {
        tree.EnableWindow(enabled);
        const QImage shown = WindowPicture(Hwnd());
        for (const Probe& p : probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + (enabled ? " enabled" : " disabled"));
            EXPECT_EQ(Opaque(shown.pixel(p.x, p.y)), qRgb(p.sx * 5, p.sy * 5, enabled ? 77 : 177));
        }
    }
    tree.EnableWindow(TRUE);
    // Without images: the tree's background colour.
    tree.SetBkBitmaps(nullptr, nullptr);
    tree.SetBkColor(RGB(10, 20, 30));
    const QImage plain = WindowPicture(Hwnd());
    for (const POINT p : {POINT{3, 3}, POINT{100, 75}, POINT{196, 146}})
        EXPECT_EQ(Opaque(plain.pixel(p.x, p.y)), qRgb(10, 20, 30));
}

TEST_F(SkinTreeTest, RowsShowTheirStateByImageOrColour)
{
    CSkinTreeCtrl& tree = Make();
    const std::vector<HTREEITEM> items = Rows(4);
    const HWND other = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 300, 200, 60, 20, m_owner.GetSafeHwnd(),
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    tree.SelectItem(items[0]);
    const QRgb field = Rgb(kField);
    struct Case {
        const char* name;
        std::function<void()> act;
        QRgb selected;  // what row 0 shows
        QRgb hot;       // what row 2 shows (the pointer rests on it)
    };
    const Case cases[] = {
        {"colours, no focus", [&] { ::SetFocus(other); }, qRgb(0, 0, 128), qRgb(241, 241, 241)},
        {"colours, focus", [&] { tree.SetFocus(); }, qRgb(0, 0, 128), qRgb(241, 241, 241)},
        {"images, focus",
         [&] {
             tree.SetSelectedBitmaps(Plain(8, 8, RGB(10, 150, 10)), Plain(8, 8, RGB(150, 10, 10)));
             tree.SetHotBitmaps(Plain(8, 8, RGB(10, 10, 150)), Plain(8, 8, RGB(150, 150, 10)));
         },
         qRgb(10, 150, 10), qRgb(10, 10, 150)},
        {"images, no focus", [&] { ::SetFocus(other); }, qRgb(150, 10, 10), qRgb(150, 150, 10)},
        {"only the unfocused images, focus",
         [&] {
             tree.SetSelectedBitmaps(nullptr, Plain(8, 8, RGB(150, 10, 10)));
             tree.SetHotBitmaps(nullptr, Plain(8, 8, RGB(150, 150, 10)));
             tree.SetFocus();
         },
         qRgb(150, 10, 10), qRgb(150, 150, 10)},
        {"no hot tracking",
         [&] {
             tree.SetSelectedBitmaps(nullptr, nullptr);
             tree.SetHotBitmaps(nullptr, nullptr);
             tree.SetHotTracking(false);
         },
         qRgb(0, 0, 128), field},
    };
    const POINT rest = TextCentre(items[2]);
    Move(Hwnd(), rest.x, rest.y);
    ASSERT_EQ(tree.GetHotItem(), items[2]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        tree.Invalidate();
        plat::ui::PumpMessages();
        EXPECT_EQ(RowShows(items[0]), c.selected);
        EXPECT_EQ(RowShows(items[2]), c.hot);
        EXPECT_EQ(RowShows(items[1]), field);
        EXPECT_EQ(RowShows(items[3]), field);
    }
    // The selected row's text is white on the selection colour, the others' in the text colour.
    tree.Invalidate();
    const QImage shown = WindowPicture(Hwnd());
    EXPECT_GT(PixelsOf(shown, items[0], RGB(255, 255, 255)), 0);
    EXPECT_EQ(PixelsOf(shown, items[0], kInk), 0);
    EXPECT_GT(PixelsOf(shown, items[1], kInk), 0);
    // The pointer leaves: no row is hot.
    tree.SetHotTracking(true);
    MoveAway();
    EXPECT_EQ(tree.GetHotItem(), nullptr);
    EXPECT_EQ(RowShows(items[2]), field);
    DestroyWindow(other);
}

TEST_F(SkinTreeTest, IconsTextsAndFontsOfAnEnabledAndADisabledTree)
{
    CSkinTreeCtrl& tree = Make();
    m_images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    HBITMAP icon = Plain(16, 16, RGB(0, 180, 0));
    ImageList_Add(m_images, icon, nullptr);
    DeleteObject(icon);
    tree.SetImageList(m_images, TVSIL_NORMAL);
    tree.SetItemHeight(40);
    // A large normal font and a small disabled one (the tree's own font sets the text rectangles).
    LOGFONTW big{};
    big.lfHeight = -28;
    LOGFONTW small{};
    small.lfHeight = -10;
    HFONT normal = CreateFontIndirectW(&big);
    HFONT disabled = CreateFontIndirectW(&small);
    tree.SetFonts(normal, disabled);
    const HTREEITEM with = tree.InsertItem(u"HHHH", 0, 0);
    const HTREEITEM without = tree.InsertItem(u"HHHH", -1, -1);
    plat::ui::PumpMessages();
    const RECT text = Text(with);
    const int iconX = text.left - 8;
    const int iconY = (text.top + text.bottom) / 2;
    auto inkRows = [&](const QImage& picture, HTREEITEM item) {
        const auto [lo, hi] = InkRows(picture, Text(item), Rgb(kField));
        return hi - lo + 1;
    };

    const QImage on = WindowPicture(Hwnd());
    EXPECT_EQ(Opaque(on.pixel(iconX, iconY)), qRgb(0, 180, 0));
    EXPECT_EQ(Opaque(on.pixel(Text(without).left - 8, iconY + 40)), Rgb(kField)) << "no image, no icon";
    EXPECT_GT(PixelsOf(on, with, kInk), 0);
    EXPECT_EQ(PixelsOf(on, with, RGB(128, 128, 128)), 0);
    const int bigRows = inkRows(on, with);

    tree.EnableWindow(FALSE);
    const QImage off = WindowPicture(Hwnd());
    EXPECT_EQ(Opaque(off.pixel(iconX, iconY)), Rgb(GetSysColor(COLOR_BTNSHADOW))) << "the icon greyed";
    EXPECT_GT(PixelsOf(off, with, RGB(128, 128, 128)), 0);
    EXPECT_EQ(PixelsOf(off, with, kInk), 0);
    const int smallRows = inkRows(off, with);
    EXPECT_GT(bigRows, 0);
    EXPECT_GT(smallRows, 0);
    EXPECT_LT(smallRows, bigRows) << "the disabled font is the smaller one";
    tree.EnableWindow(TRUE);
    tree.DestroyWindow();
    DeleteObject(normal);
    DeleteObject(disabled);
}

// ---- the parent's part ------------------------------------------------------------------------------------

TEST_F(SkinTreeTest, EachRowShownIsOfferedToTheParentFirst)
{
    CSkinTreeCtrl& tree = Make();
    const std::vector<HTREEITEM> items = Rows(30);
    const UINT fit = tree.GetVisibleCount();
    ASSERT_GT(fit, 3u);
    ASSERT_LT(fit, 30u);
    // The parent paints row 2 itself.
    const COLORREF mine = RGB(255, 0, 255);
    m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (message != WM_CHILD_OWNER_DRAW) return false;
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis->itemData != reinterpret_cast<ULONG_PTR>(items[2])) return false;
        FillSolidRect(dis->hDC, &dis->rcItem, mine);
        *result = 1;
        return true;
    };
    tree.Invalidate();
    m_owner.offers.clear();
    const QImage shown = WindowPicture(Hwnd());
    // One offer per row from the first shown, the rows that fit and the one cut off.
    ASSERT_EQ(m_owner.offers.size(), static_cast<std::size_t>(fit + 1));
    for (std::size_t i = 0; i < m_owner.offers.size(); ++i) {
        const DRAWITEMSTRUCT& o = m_owner.offers[i];
        EXPECT_EQ(o.CtlType, 10u);
        EXPECT_EQ(o.CtlID, static_cast<UINT>(kTreeId));
        EXPECT_EQ(o.hwndItem, Hwnd());
        EXPECT_EQ(o.itemData, reinterpret_cast<ULONG_PTR>(items[i]));
        EXPECT_EQ(o.itemID, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(items[i])));
        EXPECT_EQ(CRect(o.rcItem), CRect(Row(items[i])));
    }
    const RECT r2 = Row(items[2]);
    for (const POINT p :
         {POINT{r2.left + 1, r2.top + 1}, POINT{TextCentre(items[2])}, POINT{r2.right - 2, r2.bottom - 1}})
        EXPECT_EQ(Opaque(shown.pixel(p.x, p.y)), Rgb(mine));
    EXPECT_GT(PixelsOf(shown, items[3], kInk), 0) << "the others the tree draws";
    // Scrolled: the offers start at the first row shown.
    tree.SelectSetFirstVisible(items[10]);
    m_owner.offers.clear();
    WindowPicture(Hwnd());
    ASSERT_FALSE(m_owner.offers.empty());
    EXPECT_EQ(m_owner.offers.front().itemData, reinterpret_cast<ULONG_PTR>(items[10]));
    EXPECT_LE(m_owner.offers.size(), static_cast<std::size_t>(fit + 1));
}

TEST_F(SkinTreeTest, TheItemUnderThePointerAsTheParentAllows)
{
    CSkinTreeCtrl& tree = Make();
    const std::vector<HTREEITEM> items = Rows(4);
    // Answered 0: the pointer's item becomes the hot one, -33 follows.
    Move(Hwnd(), TextCentre(items[1]).x, TextCentre(items[1]).y);
    ASSERT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging).size(), 1u);
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging)[0].itemOld.hItem, nullptr);
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging)[0].itemNew.hItem, items[1]);
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging)[0].hdr.hwndFrom, Hwnd());
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging)[0].hdr.idFrom, static_cast<UINT_PTR>(kTreeId));
    ASSERT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanged).size(), 1u);
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanged)[0].itemNew.hItem, items[1]);
    EXPECT_EQ(tree.GetHotItem(), items[1]);
    // A move within the same item tells nothing.
    Move(Hwnd(), TextCentre(items[1]).x + 1, TextCentre(items[1]).y);
    EXPECT_EQ(m_treeNotes.size(), 2u);
    // The parent refuses: the hot item stays, no -33, and the picture shows the old hot row.
    answer = [](const NMHDR* nm, LRESULT* result) {
        if (nm->code != CSkinTreeCtrl::kNotifyHotChanging) return false;
        *result = 1;
        return true;
    };
    m_treeNotes.clear();
    Move(Hwnd(), TextCentre(items[3]).x, TextCentre(items[3]).y);
    ASSERT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging).size(), 1u);
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging)[0].itemOld.hItem, items[1]);
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanging)[0].itemNew.hItem, items[3]);
    EXPECT_TRUE(TreeNotes(CSkinTreeCtrl::kNotifyHotChanged).empty());
    EXPECT_EQ(tree.GetHotItem(), items[1]);
    EXPECT_EQ(RowShows(items[1]), qRgb(241, 241, 241));
    EXPECT_EQ(RowShows(items[3]), Rgb(kField));
    // Allowed again: the next move takes it.
    answer = nullptr;
    m_treeNotes.clear();
    Move(Hwnd(), TextCentre(items[3]).x, TextCentre(items[3]).y + 1);
    EXPECT_EQ(TreeNotes(CSkinTreeCtrl::kNotifyHotChanged).size(), 1u);
    EXPECT_EQ(tree.GetHotItem(), items[3]);
    EXPECT_EQ(RowShows(items[3]), qRgb(241, 241, 241));
}

TEST_F(SkinTreeTest, ADoubleClickTellsTheParent)
{
    Make();
    const std::vector<HTREEITEM> items = Rows(3);
    const POINT at = TextCentre(items[1]);
    Press(Hwnd(), at.x, at.y);
    Release(Hwnd(), at.x, at.y);
    EXPECT_EQ(m_owner.NotesWithCode(CSkinTreeCtrl::kNotifyDoubleClick), 0) << "one click is no double click";
    QWidget* widget = plat::ui::WidgetForWindow(Hwnd());
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at.x, at.y),
                      QPointF(widget->mapToGlobal(QPoint(at.x, at.y))), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    Release(Hwnd(), at.x, at.y);
    ASSERT_EQ(m_owner.NotesWithCode(CSkinTreeCtrl::kNotifyDoubleClick), 1);
    for (std::size_t i = 0; i < m_owner.notes.size(); ++i) {
        if (m_owner.notes[i].code != CSkinTreeCtrl::kNotifyDoubleClick) continue;
        EXPECT_EQ(m_owner.notes[i].hwndFrom, Hwnd());
        EXPECT_EQ(m_owner.notes[i].idFrom, static_cast<UINT_PTR>(kTreeId));
        EXPECT_EQ(m_owner.noteIds[i], static_cast<WPARAM>(kTreeId));
    }
}

TEST_F(SkinTreeTest, NoPaintWhileABranchExpands)
{
    CSkinTreeCtrl& tree = Make(TVS_HASBUTTONS | TVS_LINESATROOT);
    const std::vector<HTREEITEM> items = Rows(3);
    for (int i = 0; i < 4; ++i) tree.InsertItem(u"叶", items[1]);
    plat::ui::PumpMessages();
    tree.SelectItem(items[1]);
    tree.SetFocus();
    WindowPicture(Hwnd());
    // When the expansion is done (the tree has not yet been told), the owner asks for a paint at
    // once: nothing paints. The tree paints once it has been told.
    std::size_t offersInside = 0;
    int expanded = 0;
    m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != TVN_ITEMEXPANDEDW) return false;
        ++expanded;
        const std::size_t before = m_owner.offers.size();
        RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        offersInside += m_owner.offers.size() - before;
        return false;
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool open;
    };
    QWidget* widget = plat::ui::WidgetForWindow(Hwnd());
    const Step steps[] = {
        {"Right opens", [&] { QTest::keyClick(widget, Qt::Key_Right); }, true},
        {"Left closes", [&] { QTest::keyClick(widget, Qt::Key_Left); }, false},
        {"TVM_EXPAND", [&] { tree.Expand(items[1], TVE_EXPAND); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        m_owner.offers.clear();
        offersInside = 0;
        expanded = 0;
        s.act();
        EXPECT_EQ(expanded, 1);
        EXPECT_EQ(offersInside, 0u) << "painted while expanding";
        EXPECT_FALSE(m_owner.offers.empty()) << "the tree repaints once expanded";
        EXPECT_EQ((tree.GetItemState(items[1], TVIS_EXPANDED) & TVIS_EXPANDED) != 0, s.open);
    }
    // A hidden tree stays without redraw changes: it expands and paints when shown.
    tree.ShowWindow(SW_HIDE);
    tree.Expand(items[1], TVE_COLLAPSE);
    tree.ShowWindow(SW_SHOW);
    m_owner.hook = nullptr;
    m_owner.offers.clear();
    WindowPicture(Hwnd());
    EXPECT_FALSE(m_owner.offers.empty());
}

// ---- the skinned bars ----------------------------------------------------------------------------------------

class SkinTreeBarsTest : public SkinTreeTest {
protected:
    // The tree with skinned bars whose thumbs and grooves are plain colours.
    CSkinTreeCtrl& MakeWithBars(int rows, const std::u16string& prefix = u"行 ")
    {
        CSkinTreeCtrl& tree = Make(0);
        m_items = Rows(rows, prefix);
        EXPECT_TRUE(tree.CreateScrollBars());
        for (int bar : {SB_VERT, SB_HORZ}) {
            CScrollBarEx& b = tree.GetSkinnedScrollBar(bar);
            b.SetBkBitmaps(Plain(17, 17, RGB(220, 220, 220)), nullptr, nullptr, nullptr);
            b.SetThumbBitmaps(Plain(17, 17, RGB(0, 160, 0)), nullptr, nullptr, nullptr);
            // The bar keeps what it painted until told to paint again.
            b.Invalidate();
        }
        plat::ui::PumpMessages();
        WindowPicture(Hwnd());
        plat::ui::PumpMessages();
        return tree;
    }
    HWND Bar(int which) const { return m_tree->GetSkinnedScrollBar(which).GetSafeHwnd(); }
    bool Shown(int which) const { return (GetWindowLongW(Bar(which), GWL_STYLE) & WS_VISIBLE) != 0; }
    RECT Region() const
    {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        RECT box{-1, -1, -1, -1};
        if (GetWindowRgn(Hwnd(), rgn) > NULLREGION) GetRgnBox(rgn, &box);
        DeleteObject(rgn);
        return box;
    }
    // Tree and bar show the same place.
    void ExpectInStep(const char* when)
    {
        SCOPED_TRACE(when);
        // The tree hands the bar its place when it paints next.
        plat::ui::PumpUntil(
            [&] { return m_tree->GetSkinnedScrollBar(SB_VERT).GetScrollInfo().nPos == Own(SB_VERT).nPos; });
        const SCROLLINFO own = Own(SB_VERT);
        const SCROLLINFO bar = m_tree->GetSkinnedScrollBar(SB_VERT).GetScrollInfo();
        EXPECT_EQ(bar.nPos, own.nPos);
        EXPECT_EQ(bar.nMax, own.nMax);
        EXPECT_EQ(bar.nPage, own.nPage);
        EXPECT_EQ(FirstShown(), own.nPos);
    }

    std::vector<HTREEITEM> m_items;
};

TEST_F(SkinTreeBarsTest, RowsThatFitHideTheBarsAndKeepTheWholeWindow)
{
    CSkinTreeCtrl& tree = MakeWithBars(3);
    ASSERT_TRUE(tree.HasSkinnedScrollBars());
    ASSERT_NE(Bar(SB_VERT), nullptr);
    ASSERT_NE(Bar(SB_HORZ), nullptr);
    EXPECT_EQ(GetParent(Bar(SB_VERT)), m_owner.GetSafeHwnd()) << "the bars are the tree's siblings";
    EXPECT_FALSE(Shown(SB_VERT));
    EXPECT_FALSE(Shown(SB_HORZ));
    EXPECT_EQ(CRect(Region()), CRect(0, 0, 200, 150));
    EXPECT_TRUE(tree.CreateScrollBars()) << "a second call keeps the bars";
}

TEST_F(SkinTreeBarsTest, OverflowingRowsCutTheStripAndShowTheBarOverIt)
{
    CSkinTreeCtrl& tree = MakeWithBars(40);
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    ASSERT_EQ(cx, 17);
    EXPECT_TRUE(Shown(SB_VERT));
    EXPECT_FALSE(Shown(SB_HORZ));
    EXPECT_EQ(CRect(Region()), CRect(0, 0, 200 - cx, 150));
    EXPECT_EQ(CRect(ClientRectIn(m_owner.GetSafeHwnd(), Bar(SB_VERT))),
              CRect(kPlace.right - cx, kPlace.top, kPlace.right, kPlace.bottom));
    ExpectInStep("made");
    // The owner's picture shows the bar in the strip: its groove and thumb, not the tree.
    const QImage owner = WindowPicture(m_owner.GetSafeHwnd());
    const int stripX = kPlace.right - 8;
    bool groove = false, thumb = false;
    for (int y = kPlace.top; y < kPlace.bottom; ++y) {
        const QRgb p = Opaque(owner.pixel(stripX, y));
        EXPECT_NE(p, Rgb(kField)) << y;
        groove |= p == qRgb(220, 220, 220);
        thumb |= p == qRgb(0, 160, 0);
    }
    EXPECT_TRUE(groove);
    EXPECT_TRUE(thumb);
    // A click in the strip reaches the bar: its down arrow scrolls the tree a row.
    const POINT down = ScreenOf(Bar(SB_VERT), POINT{8, kPlace.bottom - kPlace.top - 5});
    LeftPress(Bar(SB_VERT), down);
    LeftRelease(Bar(SB_VERT), down);
    ExpectInStep("the down arrow");
    EXPECT_EQ(FirstShown(), 1);
    // Rows removed until they fit: the bar goes and the strip comes back.
    for (std::size_t i = 3; i < m_items.size(); ++i) tree.DeleteItem(m_items[i]);
    WindowPicture(Hwnd());
    plat::ui::PumpMessages();
    EXPECT_FALSE(Shown(SB_VERT));
    EXPECT_EQ(CRect(Region()), CRect(0, 0, 200, 150));
}

TEST_F(SkinTreeBarsTest, BothBarsShareTheCorner)
{
    // Rows wider and more than the tree: both bars, the vertical one above the horizontal one.
    MakeWithBars(40, std::u16string(120, u'宽'));
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_TRUE(Shown(SB_VERT));
    EXPECT_TRUE(Shown(SB_HORZ));
    EXPECT_EQ(CRect(Region()), CRect(0, 0, 200 - cx, 150 - cy));
    EXPECT_EQ(CRect(ClientRectIn(m_owner.GetSafeHwnd(), Bar(SB_VERT))),
              CRect(kPlace.right - cx, kPlace.top, kPlace.right, kPlace.bottom - cy));
    EXPECT_EQ(CRect(ClientRectIn(m_owner.GetSafeHwnd(), Bar(SB_HORZ))),
              CRect(kPlace.left, kPlace.bottom - cy, kPlace.right - cx, kPlace.bottom));
    const SCROLLINFO own = Own(SB_HORZ);
    EXPECT_EQ(m_tree->GetSkinnedScrollBar(SB_HORZ).GetScrollInfo().nMax, own.nMax);
    // Hidden and shown again, the bars follow the tree.
    m_tree->ShowWindow(SW_HIDE);
    EXPECT_FALSE(Shown(SB_VERT));
    EXPECT_FALSE(Shown(SB_HORZ));
    m_tree->ShowWindow(SW_SHOW);
    EXPECT_TRUE(Shown(SB_VERT));
    EXPECT_TRUE(Shown(SB_HORZ));
    // Moved: the bars go along.
    m_tree->MoveWindow(40, 20, 200, 150);
    EXPECT_EQ(CRect(ClientRectIn(m_owner.GetSafeHwnd(), Bar(SB_VERT))), CRect(240 - cx, 20, 240, 170 - cy));
    // Disabled: the bars too.
    m_tree->EnableWindow(FALSE);
    EXPECT_FALSE(IsWindowEnabled(Bar(SB_VERT)));
    EXPECT_FALSE(IsWindowEnabled(Bar(SB_HORZ)));
    m_tree->EnableWindow(TRUE);
    EXPECT_TRUE(IsWindowEnabled(Bar(SB_VERT)));
}

TEST_F(SkinTreeBarsTest, WheelKeysAndBarDragsKeepTreeAndBarInStep)
{
    CSkinTreeCtrl& tree = MakeWithBars(60);
    QWidget* widget = plat::ui::WidgetForWindow(Hwnd());
    auto wheel = [&](int delta) {
        const QPoint at(50, 50);
        QWheelEvent e(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &e);
    };
    wheel(-120);
    ExpectInStep("wheel down");
    EXPECT_EQ(FirstShown(), plat::ui::kTreeViewWheelRows);
    wheel(120);
    ExpectInStep("wheel up");
    EXPECT_EQ(FirstShown(), 0);

    tree.SelectItem(m_items[0]);
    tree.SetFocus();
    QTest::keyClick(widget, Qt::Key_End);
    ExpectInStep("End");
    const SCROLLINFO end = Own(SB_VERT);
    EXPECT_EQ(end.nPos, end.nMax - static_cast<int>(end.nPage) + 1);
    QTest::keyClick(widget, Qt::Key_Home);
    ExpectInStep("Home");
    EXPECT_EQ(FirstShown(), 0);
    for (int i = 0; i < 3; ++i) QTest::keyClick(widget, Qt::Key_PageDown);
    ExpectInStep("three pages down");
    EXPECT_GT(FirstShown(), 0);

    // The thumb dragged down and up.
    CScrollBarEx& bar = tree.GetSkinnedScrollBar(SB_VERT);
    const HWND b = Bar(SB_VERT);
    RECT client{};
    GetClientRect(b, &client);
    ScrollBarMetrics metrics;
    metrics.length = client.bottom;
    for (const int travel : {40, -25, 500, -500}) {
        SCOPED_TRACE(travel);
        const ScrollBarLayout l = ComputeScrollBarLayout(bar.GetScrollInfo(), metrics);
        ASSERT_GT(l.ThumbLength(), 0);
        const int grab = (l.thumbStart + l.thumbEnd) / 2;
        LeftPress(b, ScreenOf(b, POINT{8, grab}));
        MouseMoveTo(b, ScreenOf(b, POINT{8, grab + travel / 2}), true);
        ExpectInStep("dragging");
        MouseMoveTo(b, ScreenOf(b, POINT{8, grab + travel}), true);
        LeftRelease(b, ScreenOf(b, POINT{8, grab + travel}));
        ExpectInStep("dropped");
    }
    const SCROLLINFO last = Own(SB_VERT);
    EXPECT_EQ(last.nPos, 0) << "dragged to the top at the end";
}

TEST_F(SkinTreeBarsTest, AfterAPaintAnIdleSecondBringsNoFurtherPaint)
{
    CSkinTreeCtrl& tree = MakeWithBars(40);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        WindowPicture(Hwnd());
        // What the paint itself asked of Qt settles first.
        ASSERT_TRUE(SettlePaints(plat::ui::WidgetForWindow(Hwnd())));
        ASSERT_TRUE(SettlePaints(plat::ui::WidgetForWindow(Bar(SB_VERT))));
        PaintCounter treePaints(plat::ui::WidgetForWindow(Hwnd()));
        PaintCounter barPaints(plat::ui::WidgetForWindow(Bar(SB_VERT)));
        m_owner.offers.clear();
        plat::ui::PumpUntil([] { return false; }, 1000);
        EXPECT_EQ(treePaints.paints, 0);
        EXPECT_EQ(barPaints.paints, 0);
        EXPECT_TRUE(m_owner.offers.empty());
        // A paint of the tree that changes nothing leaves its bars and region alone.
        tree.Invalidate();
        WindowPicture(Hwnd());
        plat::ui::PumpUntil([] { return false; }, 100);
        EXPECT_EQ(barPaints.paints, 0);
        PaintCounter treeAfter(plat::ui::WidgetForWindow(Hwnd()));
        plat::ui::PumpUntil([] { return false; }, 1000);
        EXPECT_EQ(treeAfter.paints, 0);
        EXPECT_EQ(barPaints.paints, 0);
        // A change is a paint again, then quiet.
        tree.SelectSetFirstVisible(m_items[5]);
    }
}

TEST_F(SkinTreeBarsTest, TenThousandItemsPaintOnlyTheRowsShown)
{
    CSkinTreeCtrl& tree = MakeWithBars(10000);
    const UINT fit = tree.GetVisibleCount();
    EXPECT_EQ(tree.GetSkinnedScrollBar(SB_VERT).GetScrollInfo().nMax, 9999);
    QWidget* widget = plat::ui::WidgetForWindow(Hwnd());
    tree.SelectItem(m_items[0]);
    tree.SetFocus();
    QTest::keyClick(widget, Qt::Key_End);
    ExpectInStep("End");
    m_owner.offers.clear();
    tree.Invalidate();
    WindowPicture(Hwnd());
    ASSERT_FALSE(m_owner.offers.empty());
    EXPECT_LE(m_owner.offers.size(), static_cast<std::size_t>(fit + 1));
    EXPECT_EQ(m_owner.offers.back().itemData, reinterpret_cast<ULONG_PTR>(m_items.back()));
}

TEST_F(SkinTreeBarsTest, TheBarsGoWithTheTree)
{
    const int windows = plat::ui::LiveWindowCount();
    CSkinTreeCtrl& tree = MakeWithBars(40);
    EXPECT_EQ(plat::ui::LiveWindowCount(), windows + 3);
    const HWND bar = Bar(SB_VERT);
    tree.DestroyWindow();
    EXPECT_FALSE(IsWindow(bar));
    plat::ui::PumpMessages();
    EXPECT_EQ(plat::ui::LiveWindowCount(), windows);
}

}  // namespace
