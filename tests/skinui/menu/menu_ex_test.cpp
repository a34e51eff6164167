// The owner-drawn menu's records, measures and pixels: DrawItem into a memory context (the
// background, the icon column, the framed highlight, the separator, the check mark plain and
// embossed, grayed text), MeasureItem against the text's own extent and ink, the colour setters
// through the sub-menu list, and the record rules of AppendMenu, ModifyMenu, RemoveMenu and
// GetItemInfo.
#include "menu_fixture.h"

#include "../draw/draw_fixture.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// fontconfig keeps a one-time cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using menutest::OpenMenuEx;

constexpr COLORREF kFrame = RGB(49, 106, 197);
constexpr COLORREF kFill = RGB(193, 210, 238);
constexpr COLORREF kBackground = RGB(239, 243, 255);
constexpr COLORREF kColumn = RGB(210, 210, 210);
constexpr COLORREF kDark = RGB(64, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kWidth = 120;
constexpr int kHeight = 19;

using drawtest::Canvas;
using drawtest::kUntouched;

// How many pixels of the rectangle pass the test.
int Count(const Canvas& c, const RECT& r, const std::function<bool(COLORREF)>& test)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += test(c.Pixel(x, y)) ? 1 : 0;
    return n;
}

// Glyphs are smoothed at their edges: ink is told by how far a pixel went from what was under
// it towards the ink's colour. On the icon column (210, 210, 210), white ink lifts every channel,
// the emboss grey (127) lowers them.
bool WhiteInk(COLORREF c) { return GetRValue(c) >= 225 && GetGValue(c) >= 225 && GetBValue(c) >= 225; }
bool GreyInk(COLORREF c) { return GetRValue(c) <= 190 && GetGValue(c) <= 190 && GetBValue(c) <= 190; }

class MenuExTest : public drawtest::GdiCountingTest {
protected:
    void SetUp() override
    {
        menutest::App();
        drawtest::GdiCountingTest::SetUp();
        menusBefore_ = plat::ui::LiveMenuCount();
    }
    void TearDown() override
    {
        drawtest::GdiCountingTest::TearDown();
        EXPECT_EQ(plat::ui::LiveMenuCount(), menusBefore_);
    }
    // Draws record i of the menu into a fresh canvas, as the popup's owner would (the item is as
    // large as the canvas).
    static void Draw(const OpenMenuEx& menu, std::size_t i, UINT state, Canvas& canvas)
    {
        const tagMENUITEM* record = menu.Record(i);
        ASSERT_NE(record, nullptr);
        DRAWITEMSTRUCT dis{ODT_MENU,
                           0,
                           record->id,
                           ODA_DRAWENTIRE,
                           state,
                           reinterpret_cast<HWND>(menu.m_hMenu),
                           canvas.Dc(),
                           RECT{0, 0, canvas.Width(), canvas.Height()},
                           reinterpret_cast<DWORD_PTR>(record)};
        const_cast<OpenMenuEx&>(menu).DrawItem(&dis);
    }
    static MEASUREITEMSTRUCT Measure(OpenMenuEx& menu, std::size_t i)
    {
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, menu.Record(i)->id, 77, 77, reinterpret_cast<DWORD_PTR>(menu.Record(i))};
        menu.MeasureItem(&mis);
        return mis;
    }
    static int TextWidth(const std::u16string& text)
    {
        HDC dc = GetDC(nullptr);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ReleaseDC(nullptr, dc);
        return size.cx;
    }
    int menusBefore_ = 0;
};

TEST_F(MenuExTest, AnItemIsItsBackgroundTheIconColumnAndItsText)
{
    OpenMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 101, u"Open"));
    Canvas c(kWidth, kHeight);
    Draw(menu, 0, 0, c);
    // The column: the icon cell (16) and 5 more, the whole height.
    EXPECT_EQ(Count(c, {0, 0, 21, kHeight}, [](COLORREF p) { return p == kColumn; }), 21 * kHeight);
    EXPECT_EQ(c.Pixel(21, 0), kBackground);
    EXPECT_EQ(c.Pixel(kWidth - 1, kHeight - 1), kBackground);
    // The text starts 26 from the left and 4 from the top; nothing else is drawn.
    const RECT text{26, 4, kWidth, kHeight};
    EXPECT_GT(Count(c, text, [](COLORREF p) { return p != kBackground; }), 10);
    EXPECT_EQ(Count(c, {21, 0, 26, kHeight}, [](COLORREF p) { return p != kBackground; }), 0);
    EXPECT_EQ(Count(c, {26, 0, kWidth, 4}, [](COLORREF p) { return p != kBackground; }), 0);
    EXPECT_EQ(Count(c, {0, 0, kWidth, kHeight}, [](COLORREF p) { return p == kUntouched; }), 0);
}

TEST_F(MenuExTest, TheHighlightIsFramedOverTheWholeItemIconColumnIncluded)
{
    OpenMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // (The text runs to the item's bottom edge, over the frame: a text without descenders keeps
    // the frame whole.)
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 101, u"Save"));
    Canvas c(kWidth, kHeight);
    Draw(menu, 0, ODS_SELECTED, c);
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(c.Pixel(x, 0), kFrame) << x;
        EXPECT_EQ(c.Pixel(x, kHeight - 1), kFrame) << x;
    }
    for (int y = 0; y < kHeight; ++y) {
        EXPECT_EQ(c.Pixel(0, y), kFrame) << y;
        EXPECT_EQ(c.Pixel(kWidth - 1, y), kFrame) << y;
    }
    EXPECT_EQ(c.Pixel(1, 1), kFill);
    EXPECT_EQ(c.Pixel(10, 10), kFill);  // over the icon column
    EXPECT_EQ(c.Pixel(kWidth - 2, kHeight - 2), kFill);
    EXPECT_EQ(Count(c, {0, 0, kWidth, kHeight}, [](COLORREF p) { return p == kColumn || p == kBackground; }), 0);
    // The text in the highlighted text colour (white): ink lifts the fill's red well up.
    ASSERT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), kWhite);
    EXPECT_GT(Count(c, {26, 4, kWidth, kHeight}, [](COLORREF p) { return GetRValue(p) >= 215; }), 0);
}

TEST_F(MenuExTest, TheSeparatorIsADarkLineOverAWhiteOneFrom24ToTheRightLessTwo)
{
    OpenMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendMenu(MF_SEPARATOR, 0, nullptr));
    EXPECT_EQ(GetMenuState(menu.m_hMenu, 0, MF_BYPOSITION), MF_SEPARATOR | MF_OWNERDRAW);
    const MEASUREITEMSTRUCT m = Measure(menu, 0);
    EXPECT_EQ(m.itemHeight, 10u);
    EXPECT_EQ(m.itemWidth, 77u);  // untouched
    Canvas c(kWidth, kHeight);
    Draw(menu, 0, 0, c);
    // A 3-D rectangle from (24, 0) to (right - 2, 2): its top edge dark, its right and bottom
    // edges white.
    for (int x = 24; x < kWidth - 3; ++x) EXPECT_EQ(c.Pixel(x, 0), kDark) << x;
    EXPECT_EQ(c.Pixel(kWidth - 3, 0), kWhite);
    for (int x = 24; x < kWidth - 2; ++x) EXPECT_EQ(c.Pixel(x, 1), kWhite) << x;
    EXPECT_EQ(c.Pixel(23, 0), kBackground);
    EXPECT_EQ(c.Pixel(kWidth - 2, 0), kBackground);
    EXPECT_EQ(Count(c, {21, 2, kWidth, kHeight}, [](COLORREF p) { return p != kBackground; }), 0);
    EXPECT_EQ(c.Pixel(20, 0), kColumn);
    // Selected or not, a separator draws the same.
    Canvas selected(kWidth, kHeight);
    Draw(menu, 0, ODS_SELECTED, selected);
    EXPECT_EQ(selected.Pixel(30, 0), kDark);
    EXPECT_EQ(selected.Pixel(30, 5), kBackground);
}

TEST_F(MenuExTest, TheCheckMarkIsWhiteInItsCellAndEmbossedWhenGrayed)
{
    OpenMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendMenu(MF_STRING | MF_CHECKED, 101, u"Sound"));
    const RECT cell{0, 0, 20, 19};
    const RECT gap{21, 0, 26, kHeight};  // between the column and the text
    struct Case {
        const char* name;
        UINT state;
        bool white;
        bool grey;
    };
    const Case cases[] = {
        {"checked", ODS_CHECKED, true, false},
        {"checked and grayed", ODS_CHECKED | ODS_GRAYED, true, true},
        {"not checked", 0, false, false},
        {"grayed only", ODS_GRAYED, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(kWidth, kHeight);
        Draw(menu, 0, k.state, c);
        EXPECT_EQ(Count(c, cell, WhiteInk) > 0, k.white);
        EXPECT_EQ(Count(c, cell, GreyInk) > 0, k.grey);
        if (!k.white) {
            EXPECT_EQ(Count(c, {0, 0, 21, kHeight}, [](COLORREF p) { return p != kColumn; }), 0);
        }
        EXPECT_EQ(Count(c, gap, [](COLORREF p) { return p != kBackground; }), 0);  // the mark stays in its cell
    }
    // The enabled mark keeps 2 pixels inside its cell; the embossed white copy is moved one
    // pixel right and down.
    Canvas plain(kWidth, kHeight);
    Draw(menu, 0, ODS_CHECKED, plain);
    EXPECT_EQ(Count(plain, {0, 0, 2, kHeight}, WhiteInk) + Count(plain, {0, 0, 21, 2}, WhiteInk), 0);
    Canvas grayed(kWidth, kHeight);
    Draw(menu, 0, ODS_CHECKED | ODS_GRAYED, grayed);
    EXPECT_EQ(Count(grayed, {0, 0, 1, kHeight}, WhiteInk) + Count(grayed, {0, 0, 21, 1}, WhiteInk), 0);
}

TEST_F(MenuExTest, GrayedTextIsEmbossed)
{
    OpenMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendMenu(MF_STRING | MF_GRAYED, 101, u"Unavailable"));
    Canvas c(kWidth, kHeight);
    Draw(menu, 0, ODS_GRAYED, c);
    // Over the background (239, 243, 255): the shadow ink (160, 160, 160) lowers blue, the white
    // ink lifts red; nothing comes near the black of plain menu text.
    ASSERT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(160, 160, 160));
    ASSERT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), kWhite);
    const RECT text{26, 4, kWidth, kHeight};
    EXPECT_GT(Count(c, text, [](COLORREF p) { return GetBValue(p) <= 225; }), 0);
    EXPECT_GT(Count(c, text, [](COLORREF p) { return GetRValue(p) >= 246; }), 0);
    EXPECT_EQ(Count(c, text, [](COLORREF p) { return GetRValue(p) < 150; }), 0);
}

TEST_F(MenuExTest, MeasureIsTheTextWidthAndAHeightTheTextAndTheCheckCellFitIn)
{
    OpenMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    struct Case {
        UINT id;
        std::u16string text;
        int extra;
    };
    const Case cases[] = {
        {101116, u"显示窗口", 16},
        {7, u"A longer line of text", 16},
        {8, u"gypsy jig, Qy", 16},
        {0xFFFFFFFFu, u"显示窗口", 16 + 15},
        {9, u"", 16},
    };
    for (const Case& k : cases) ASSERT_TRUE(menu.AppendMenu(MF_STRING, k.id, k.text.c_str()));
    const UINT rowHeight = Measure(menu, 0).itemHeight;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const MEASUREITEMSTRUCT m = Measure(menu, i);
        EXPECT_EQ(static_cast<int>(m.itemWidth), TextWidth(cases[i].text) + cases[i].extra);
        // Rows of one height, which holds the check mark's 19-pixel cell.
        EXPECT_EQ(m.itemHeight, rowHeight);
        EXPECT_GE(m.itemHeight, 19u);
        if (cases[i].text.empty()) continue;
        // Drawn into an item far taller than measured, the text's lowest ink falls inside the
        // measured height (a descender's smoothed edge may take the row below the line), and not
        // far above its bottom.
        Canvas tall(TextWidth(cases[i].text) + 60, 80);
        Draw(menu, i, 0, tall);
        int lowestInk = -1;
        for (int y = 0; y < tall.Height(); ++y)
            for (int x = 26; x < tall.Width(); ++x)
                if (tall.Pixel(x, y) != kBackground) lowestInk = y;
        ASSERT_GE(lowestInk, 4) << "no text drawn";
        EXPECT_LE(lowestInk, static_cast<int>(m.itemHeight));
        EXPECT_LE(static_cast<int>(m.itemHeight) - lowestInk, 8);
    }
    EXPECT_GT(TextWidth(u"显示窗口"), 0);
    // A record of another menu, or none, is not read.
    OpenMenuEx other;
    ASSERT_TRUE(other.CreatePopupMenu());
    ASSERT_TRUE(other.AppendMenu(MF_STRING, 1, u"x"));
    MEASUREITEMSTRUCT foreign{ODT_MENU, 0, 1, 5, 6, reinterpret_cast<DWORD_PTR>(other.Record(0))};
    menu.MeasureItem(&foreign);
    EXPECT_EQ(foreign.itemWidth, 5u);
    EXPECT_EQ(foreign.itemHeight, 6u);
}

TEST_F(MenuExTest, ColourSettersReachEveryMenuInTheSubMenuList)
{
    OpenMenuEx menu;
    auto* first = new OpenMenuEx;
    auto* second = new CMenuEx;
    menu.m_subMenus.emplace_back(first);
    menu.m_subMenus.emplace_back(second);
    struct Case {
        const char* name;
        std::function<void(CMenuEx&)> set;
        std::function<COLORREF(const CMenuEx&)> get;
        COLORREF want;
    };
    const Case cases[] = {
        {"text", [](CMenuEx& m) { m.SetTextColor(RGB(1, 1, 1)); }, [](const CMenuEx& m) { return m.TextColor(); },
         RGB(1, 1, 1)},
        {"background", [](CMenuEx& m) { m.SetBkColor(RGB(2, 2, 2)); }, [](const CMenuEx& m) { return m.BkColor(); },
         RGB(2, 2, 2)},
        {"highlighted text", [](CMenuEx& m) { m.SetHighlightTextColor(RGB(3, 3, 3)); },
         [](const CMenuEx& m) { return m.HighlightTextColor(); }, RGB(3, 3, 3)},
        {"highlight fill", [](CMenuEx& m) { m.SetHighlightColors(RGB(4, 4, 4), RGB(5, 5, 5)); },
         [](const CMenuEx& m) { return m.HighlightFillColor(); }, RGB(4, 4, 4)},
        {"highlight frame", [](CMenuEx& m) { m.SetHighlightColors(RGB(4, 4, 4), RGB(5, 5, 5)); },
         [](const CMenuEx& m) { return m.HighlightFrameColor(); }, RGB(5, 5, 5)},
        {"icon column", [](CMenuEx& m) { m.SetIconBarColor(RGB(6, 6, 6)); },
         [](const CMenuEx& m) { return m.IconBarColor(); }, RGB(6, 6, 6)},
    };
    for (const Case& k : cases) {
        k.set(menu);
        EXPECT_EQ(k.get(menu), k.want) << k.name;
        EXPECT_EQ(k.get(*first), k.want) << k.name;
        EXPECT_EQ(k.get(*second), k.want) << k.name;
    }
    // And they are what a sub-menu draws with.
    ASSERT_TRUE(first->CreatePopupMenu());
    ASSERT_TRUE(first->AppendMenu(MF_STRING, 1, u""));
    Canvas c(kWidth, kHeight);
    Draw(*first, 0, 0, c);
    EXPECT_EQ(c.Pixel(kWidth - 1, 0), RGB(2, 2, 2));
    EXPECT_EQ(c.Pixel(0, 0), RGB(6, 6, 6));
}

TEST_F(MenuExTest, RecordRulesOfAppendModifyRemoveAndInfo)
{
    OpenMenuEx menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    HMENU h = menu.m_hMenu;
    tagMENUITEM info{u"unchanged", 42};
    struct Step {
        const char* name;
        std::function<BOOL()> act;
        BOOL result;
        int items;            // the system menu's item count afterwards
        std::size_t records;  // the menu's records afterwards
        std::function<void()> check;
    };
    const Step steps[] = {
        {"a checked string keeps its check and becomes owner-drawn",
         [&] { return menu.AppendMenu(MF_STRING | MF_CHECKED, 5, u"first five"); }, TRUE, 1, 1,
         [&] { EXPECT_EQ(GetMenuState(h, 5, MF_BYCOMMAND), MF_CHECKED | MF_OWNERDRAW); }},
        {"a second item with the same id", [&] { return menu.AppendMenu(MF_STRING, 5, u"second five"); }, TRUE, 2, 2,
         [] {}},
        {"an item with the id -1", [&] { return menu.AppendMenu(MF_STRING, 0xFFFFFFFFu, u"all ones"); }, TRUE, 3, 3,
         [] {}},
        {"info reads the first record with the id", [&] { return menu.GetItemInfo(5, info); }, TRUE, 3, 3,
         [&] {
             EXPECT_EQ(info.text, u"first five");
             EXPECT_EQ(info.id, 5u);
         }},
        {"modify changes the first record and its item", [&] { return menu.ModifyMenu(5, 6, u"six"); }, TRUE, 3, 3,
         [&] {
             EXPECT_EQ(menu.Record(0)->text, u"six");
             EXPECT_EQ(menu.Record(0)->id, 6u);
             EXPECT_EQ(menu.Record(1)->text, u"second five");
             EXPECT_EQ(GetMenuState(h, 0, MF_BYPOSITION), MF_OWNERDRAW);  // a plain owner-drawn item now
         }},
        {"remove deletes the first record with the id and the item", [&] { return menu.RemoveMenu(6); }, TRUE, 2, 2,
         [&] { EXPECT_EQ(menu.Record(0)->text, u"second five"); }},
        {"remove with the id -1 keeps the record but removes the item", [&] { return menu.RemoveMenu(0xFFFFFFFFu); },
         TRUE, 1, 2, [&] { EXPECT_TRUE(menu.GetItemInfo(0xFFFFFFFFu, info)); }},
        {"remove of an id no record has still asks the menu", [&] { return menu.RemoveMenu(77); }, FALSE, 1, 2, [] {}},
        {"modify of an unknown id makes a record", [&] { return menu.ModifyMenu(88, 89, u"new"); }, FALSE, 1, 3,
         [&] {
             EXPECT_TRUE(menu.GetItemInfo(89, info));
             EXPECT_EQ(info.text, u"new");
         }},
        {"info of an unknown id leaves the copy as it was",
         [&] {
             info = tagMENUITEM{u"unchanged", 42};
             return menu.GetItemInfo(1234, info);
         },
         FALSE, 1, 3,
         [&] {
             EXPECT_EQ(info.text, u"unchanged");
             EXPECT_EQ(info.id, 42u);
         }},
        {"a sub-menu item is appended as a popup with its handle as id",
         [&] {
             auto sub = std::make_unique<CMenuEx>();
             sub->CreatePopupMenu();
             const UINT_PTR handle = reinterpret_cast<UINT_PTR>(sub->m_hMenu);
             menu.m_subMenus.push_back(std::move(sub));
             return menu.AppendMenu(MF_POPUP, handle, u"More");
         },
         TRUE, 2, 4,
         [&] {
             const UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(menu.m_subMenus[0]->m_hMenu));
             EXPECT_EQ(menu.Record(3)->id, id);
             EXPECT_EQ(GetMenuState(h, 1, MF_BYPOSITION) & 0xFF, MF_POPUP);
         }},
        {"remove-all deletes the records and sub-menus, the menu stays",
         [&] {
             menu.RemoveAllItems();
             return TRUE;
         },
         TRUE, 2, 0, [&] { EXPECT_TRUE(menu.m_subMenus.empty()); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.act(), s.result);
        EXPECT_EQ(GetMenuItemCount(h), s.items);
        EXPECT_EQ(menu.RecordCount(), s.records);
        s.check();
    }
    // Items whose records went with RemoveAllItems draw nothing rather than read freed memory.
    Canvas c(kWidth, kHeight);
    DRAWITEMSTRUCT stale{
        ODT_MENU, 0, 5, ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(h), c.Dc(), RECT{0, 0, kWidth, kHeight}, 0x1234};
    menu.DrawItem(&stale);
    EXPECT_EQ(c.Pixel(5, 5), kUntouched);
    menu.DestroyMenu();
    EXPECT_FALSE(IsMenu(h));
}

TEST_F(MenuExTest, TheDestructorTakesTheMenuAndItsSubMenusAway)
{
    HMENU top = nullptr;
    HMENU sub = nullptr;
    {
        CMenuEx menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.m_subMenus.push_back(std::make_unique<CMenuEx>());
        ASSERT_TRUE(menu.m_subMenus[0]->CreatePopupMenu());
        top = menu.m_hMenu;
        sub = menu.m_subMenus[0]->m_hMenu;
        ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More"));
        ASSERT_TRUE(menu.m_subMenus[0]->AppendMenu(MF_STRING, 3, u"Deep"));
    }
    EXPECT_FALSE(IsMenu(top));
    EXPECT_FALSE(IsMenu(sub));
}

}  // namespace
