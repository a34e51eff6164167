// The skinned list on real list views driven by real mouse input: the item values callers see
// through the list's own records (insert, get, set, sort with the caller's compare, delete, delete
// all, values of pointer size, items that do not exist), the tooltips of the cells (the tool under
// a resting pointer, the text its parent may change, cut to the tip's buffer, the narrow form cut
// at a character boundary), the picture (exactly the list view's without a background, the skin
// through the white of the list's drawing with one, the parent painting instead), the item under
// the pointer, and a derived list that paints its rows through the three drawing entry points.
#include "skin_list_fixture.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_list_ctrl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <set>

// fontconfig keeps one-time caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace skinlist;
using namespace SkinKit;

constexpr int kListId = 71;
constexpr COLORREF kField = RGB(250, 250, 240);

class SkinListTest : public OwnerTest {
protected:
    void TearDown() override
    {
        if (m_list && m_list->GetSafeHwnd()) m_list->DestroyWindow();
        m_list.reset();
        OwnerTest::TearDown();
        EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 0) << "item records left";
    }
    // A list at (10, 10), 300 x 200, with three columns of 60 ("一", "二", "三") in the report.
    template <typename List = CSkinListCtrl>
    List& Make(DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS)
    {
        auto list = std::make_unique<List>();
        List& made = *list;
        m_list = std::move(list);
        EXPECT_TRUE(made.Create(WS_VISIBLE | style, CRect(10, 10, 310, 210), &m_owner, kListId));
        const char16_t* captions[] = {u"一", u"二", u"三"};
        for (int c = 0; c < 3; ++c) made.InsertColumn(c, captions[c], LVCFMT_LEFT, 60);
        plat::ui::PumpMessages();
        return made;
    }
    // Rows "r<i>c<column>" for columns 0..2.
    void Rows(CListCtrl& list, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string row = "r" + std::to_string(i);
            list.InsertItem(i, plat::Utf8ToUtf16(row + "c0").c_str());
            for (int c = 1; c < 3; ++c)
                list.SetItemText(i, c, plat::Utf8ToUtf16(row + "c" + std::to_string(c)).c_str());
        }
        plat::ui::PumpMessages();
    }
    HWND Hwnd() const { return m_list->GetSafeHwnd(); }
    // The middle of a cell: its column's span in the header, its item's rows.
    POINT CellCentre(int item, int column) const
    {
        RECT row{};
        m_list->GetItemRect(item, &row, LVIR_BOUNDS);
        RECT c{};
        const HWND header = reinterpret_cast<HWND>(m_list->SendMessage(LVM_GETHEADER));
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
        MapWindowPoints(header, Hwnd(), reinterpret_cast<POINT*>(&c), 2);
        return POINT{(c.left + c.right) / 2, (row.top + row.bottom) / 2};
    }

    std::unique_ptr<CListCtrl> m_list;
};

// ---- the item values --------------------------------------------------------------------------------

// What the caller's compare function saw.
std::vector<LPARAM> g_compared;
int CompareValues(LPARAM a, LPARAM b, LPARAM sortValue)
{
    g_compared.push_back(a);
    g_compared.push_back(b);
    EXPECT_EQ(sortValue, 1234);
    return a < b ? -1 : a > b ? 1 : 0;
}

TEST_F(SkinListTest, CallersSeeTheirOwnValues)
{
    CSkinListCtrl& list = Make();
    // A value of pointer size: every bit of it comes back.
    const LPARAM wide =
        sizeof(LPARAM) == 8 ? static_cast<LPARAM>(0x7EDCBA9876543210LL) : static_cast<LPARAM>(0x76543210);
    const LPARAM values[] = {300, wide, -7, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, u"x", 0, 0, 0, values[i]), i);
    }
    EXPECT_EQ(list.InsertItem(4, u"no value"), 4);
    EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 5);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<LPARAM> expected;  // GetItemData of each item afterwards
        long records;
    };
    const Case cases[] = {
        {"inserted", [] {}, {300, wide, -7, 100, 0}, 5},
        {"SetItemData", [&] { EXPECT_TRUE(list.SetItemData(2, 77)); }, {300, wide, 77, 100, 0}, 5},
        {"LVM_SETITEMW with text and value",
         [&] {
             LVITEMW lv{};
             lv.mask = LVIF_TEXT | LVIF_PARAM;
             lv.iItem = 0;
             lv.pszText = const_cast<char16_t*>(u"renamed");
             lv.lParam = 301;
             EXPECT_TRUE(list.SetItem(&lv));
             EXPECT_EQ(list.GetItemText(0, 0), u"renamed");
         },
         {301, wide, 77, 100, 0},
         5},
        {"sorted by the caller's compare over its values",
         [&] {
             g_compared.clear();
             EXPECT_TRUE(list.SortItems(&CompareValues, 1234));
             const std::set<LPARAM> own = {301, wide, 77, 100, 0};
             EXPECT_FALSE(g_compared.empty());
             for (LPARAM v : g_compared) EXPECT_TRUE(own.count(v)) << "the compare saw " << v;
         },
         {0, 77, 100, 301, wide},
         5},
        {"one deleted", [&] { EXPECT_TRUE(list.DeleteItem(1)); }, {0, 100, 301, wide}, 4},
        {"all deleted", [&] { EXPECT_TRUE(list.DeleteAllItems()); }, {}, 0},
        {"inserted again", [&] { list.InsertItem(LVIF_PARAM | LVIF_TEXT, 0, u"y", 0, 0, 0, wide); }, {wide}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        ASSERT_EQ(list.GetItemCount(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < list.GetItemCount(); ++i) {
            EXPECT_EQ(static_cast<LPARAM>(list.GetItemData(i)), c.expected[static_cast<std::size_t>(i)]) << i;
            LVITEMW lv{};
            lv.mask = LVIF_PARAM;
            lv.iItem = i;
            ASSERT_TRUE(list.GetItem(&lv));
            EXPECT_EQ(lv.lParam, c.expected[static_cast<std::size_t>(i)]) << "LVM_GETITEMW " << i;
        }
        EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), c.records);
    }
    // The window going takes the records with it.
    Rows(list, 3);
    EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 4);
    list.DestroyWindow();
    EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 0);
}

TEST_F(SkinListTest, ItemsThatDoNotExistChangeNothing)
{
    CSkinListCtrl& list = Make();
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, u"a", 0, 0, 0, 11);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 1, u"b", 0, 0, 0, 22);
    for (int missing : {2, 99, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(missing);
        LVITEMW lv{};
        lv.mask = LVIF_PARAM | LVIF_TEXT;
        lv.iItem = missing;
        lv.pszText = const_cast<char16_t*>(u"z");
        lv.lParam = 5;
        EXPECT_FALSE(list.SetItem(&lv));
        EXPECT_FALSE(list.SetItemData(missing, 6));
        EXPECT_EQ(list.GetItemData(missing), 0u);
        EXPECT_FALSE(list.DeleteItem(missing));
        EXPECT_FALSE(list.SetColumnImage(missing, 1, 0));
        EXPECT_EQ(list.GetColumnImage(missing, 1), -1);
        LVITEMW get{};
        get.mask = LVIF_PARAM;
        get.iItem = missing;
        EXPECT_FALSE(list.GetItem(&get));
    }
    // A sub-item's value is the item's: LVIF_PARAM there sets nothing.
    LVITEMW sub{};
    sub.mask = LVIF_PARAM;
    sub.iItem = 0;
    sub.iSubItem = 1;
    sub.lParam = 33;
    list.SetItem(&sub);
    EXPECT_EQ(list.GetItemData(0), 11u);
    EXPECT_EQ(list.GetItemData(1), 22u);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 2);
}

TEST_F(SkinListTest, AParentThatRefusesTheRecordKeepsTheValueInTheItem)
{
    // The parent refuses every change of an item's value: the list cannot store its record, and
    // the caller still sees its own value.
    m_owner.hook = [](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (message != WM_NOTIFY) return false;
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (nm->hdr.code != LVN_ITEMCHANGING || !(nm->uChanged & LVIF_PARAM)) return false;
        *result = 1;
        return true;
    };
    CSkinListCtrl& list = Make();
    EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, u"a", 0, 0, 0, 41), 0);
    EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, 1, u"b", 0, 0, 0, 40), 1);
    EXPECT_EQ(CSkinListCtrl::LiveItemRecords(), 0);
    EXPECT_EQ(list.GetItemData(0), 41u);
    EXPECT_FALSE(list.SetItemData(0, 42));
    EXPECT_EQ(list.GetItemData(0), 41u);
    g_compared.clear();
    list.SortItems(&CompareValues, 1234);
    EXPECT_EQ(list.GetItemData(0), 40u);
    m_owner.hook = nullptr;
}

// ---- tooltips ---------------------------------------------------------------------------------------------

class SkinListTipTest : public SkinListTest {
protected:
    HWND Tip() const
    {
        for (HWND h : plat::ui::detail::TopLevelWindows()) {
            char16_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (std::u16string(cls) == TOOLTIPS_CLASSW && GetWindow(h, GW_OWNER) == m_owner.GetSafeHwnd()) return h;
        }
        return nullptr;
    }
    std::u16string Shown() const
    {
        const HWND tip = Tip();
        return tip && IsWindowVisible(tip) ? CWnd::FromHandle(tip)->GetWindowText() : u"";
    }
    // The pointer rests on the cell: the tip of its tool after the initial delay.
    std::u16string RestOn(int item, int column)
    {
        const POINT at = CellCentre(item, column);
        Move(Hwnd(), at.x, at.y);
        Move(Hwnd(), at.x + 1, at.y);
        m_clock.Advance(GetDoubleClickTime());
        plat::ui::PumpMessages();
        return Shown();
    }
    bool HasTool(UINT_PTR id) const
    {
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = Hwnd();
        ti.uId = id;
        return Tip() && SendMessageW(Tip(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
    }

    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped{m_clock};
};

TEST_F(SkinListTipTest, EachCellIsAToolWithItsText)
{
    CSkinListCtrl& list = Make();
    Rows(list, 4);
    // The hit test: a cell's tool id, and no tool off the items.
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    const POINT cell = CellCentre(0, 2);
    EXPECT_EQ(list.OnToolHitTest(CPoint(cell.x, cell.y), &ti), static_cast<LONG_PTR>((2 << 16) | 1));
    EXPECT_EQ(ti.hwnd, Hwnd());
    EXPECT_EQ(ti.uId, static_cast<UINT_PTR>((2 << 16) | 1));
    EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACKW);
    RECT bounds{};
    list.GetItemRect(0, &bounds, LVIR_BOUNDS);
    EXPECT_EQ(CRect(ti.rect), CRect(bounds));
    TOOLINFOW none{};
    none.cbSize = sizeof none;
    EXPECT_EQ(list.OnToolHitTest(CPoint(150, 190), &none), -1);

    // A real pointer resting on column 2 of item 0.
    EXPECT_EQ(RestOn(0, 2), u"r0c2");
    EXPECT_TRUE(HasTool((2 << 16) | 1));
    // Another cell of the same row is another tool.
    EXPECT_EQ(RestOn(0, 1), u"r0c1");
    EXPECT_TRUE(HasTool((1 << 16) | 1));
    EXPECT_FALSE(HasTool((2 << 16) | 1));
    EXPECT_EQ(RestOn(3, 0), u"r3c0");
    EXPECT_TRUE(HasTool(4));

    // The parent changes the text; the list tells it which list asks.
    HWND asking = nullptr;
    m_owner.hook = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
        if (message != WM_GET_TOOLTIP_TEXT) return false;
        asking = reinterpret_cast<HWND>(lParam);
        *reinterpret_cast<std::u16string*>(wParam) += u"：已改";
        return true;
    };
    EXPECT_EQ(RestOn(2, 2), u"r2c2：已改");
    EXPECT_EQ(asking, Hwnd());

    // A longer text is cut to the 79 characters the tip's buffer holds.
    m_owner.hook = nullptr;
    std::u16string longText;
    for (int i = 0; i < 12; ++i) longText += u"十个字符的一段文字";
    list.SetItemText(1, 1, longText.c_str());
    EXPECT_EQ(RestOn(1, 1), longText.substr(0, 79));
}

TEST_F(SkinListTipTest, TheNarrowAndWideTextsAndAToolOfIdZero)
{
    CSkinListCtrl& list = Make();
    Rows(list, 2);
    // 78 ASCII characters and two Chinese ones: the second half of 中 would be byte 80.
    const std::u16string mixed = std::u16string(78, u'a') + u"中文";
    list.SetItemText(0, 2, mixed.c_str());
    NMTTDISPINFOA narrow{};
    narrow.hdr = NMHDR{nullptr, static_cast<UINT_PTR>((2 << 16) | 1), TTN_NEEDTEXTA};
    std::memset(narrow.szText, 'x', sizeof narrow.szText);
    list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    EXPECT_EQ(std::string(narrow.szText), std::string(78, 'a')) << "cut before the half character, terminated";
    // 77 ASCII characters: 中 fits whole, 文 does not.
    list.SetItemText(0, 2, (std::u16string(77, u'a') + u"中文").c_str());
    std::memset(narrow.szText, 'x', sizeof narrow.szText);
    list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    EXPECT_EQ(plat::AnsiToWide(narrow.szText), std::u16string(77, u'a') + u"中");

    // The wide form with id 0 names no cell: the list leaves it alone.
    NMTTDISPINFOW wide{};
    wide.hdr = NMHDR{nullptr, 0, TTN_NEEDTEXTW};
    wide.szText[0] = u'?';
    wide.szText[1] = 0;
    list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    EXPECT_EQ(std::u16string(wide.szText), u"?");
    EXPECT_EQ(wide.lpszText, nullptr);
    narrow.hdr.idFrom = 0;
    std::memset(narrow.szText, 'x', sizeof narrow.szText);
    list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    EXPECT_EQ(narrow.szText[0], 'x');
    // Ids of cells that are not there give an empty text.
    for (UINT_PTR id :
         {static_cast<UINT_PTR>((7 << 16) | 1), static_cast<UINT_PTR>(0xFFFF), static_cast<UINT_PTR>(0xFFFFFFFFu)}) {
        wide.hdr.idFrom = id;
        wide.szText[0] = u'?';
        list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
        EXPECT_EQ(std::u16string(wide.szText), u"") << id;
    }
}

TEST(SkinListToolTipText, CutToTheBuffer)
{
    struct Case {
        std::u16string text;
        std::u16string wide;
        std::string narrow;
    };
    const std::u16string pair = u"\U0001F600";
    const Case cases[] = {
        {u"", u"", ""},
        {u"短", u"短", "\xB6\xCC"},
        {std::u16string(79, u'a'), std::u16string(79, u'a'), std::string(79, 'a')},
        {std::u16string(80, u'a'), std::u16string(79, u'a'), std::string(79, 'a')},
        {std::u16string(500, u'b'), std::u16string(79, u'b'), std::string(79, 'b')},
        // A surrogate pair cut in two leaves neither half.
        {std::u16string(78, u'a') + pair, std::u16string(78, u'a'), std::string(78, 'a') + "?"},
        {std::u16string(77, u'a') + pair, std::u16string(77, u'a') + pair, std::string(77, 'a') + "?"},
        {std::u16string(40, u'中'), std::u16string(40, u'中'),
         [] {
             std::string s;
             for (int i = 0; i < 39; ++i) s += "\xD6\xD0";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        char16_t wide[80];
        std::fill(std::begin(wide), std::end(wide), u'#');
        CopyToolTipText(c.text, wide);
        EXPECT_EQ(std::u16string(wide), c.wide);
        char narrow[80];
        std::fill(std::begin(narrow), std::end(narrow), '#');
        CopyToolTipText(c.text, narrow);
        EXPECT_EQ(std::string(narrow), c.narrow);
    }
}

// ---- the picture ----------------------------------------------------------------------------------------------

TEST_F(SkinListTest, WithoutABackgroundTheListPaintsAsTheListView)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS;
    CSkinListCtrl& skinned = Make(style);
    CListCtrl plain;
    ASSERT_TRUE(plain.Create(style, CRect(10, 215, 310, 315), &m_owner, 72));
    plain.SetTextBkColor(skinned.GetTextBkColor());
    plain.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    for (int c = 0; c < 3; ++c) plain.InsertColumn(c, u"", LVCFMT_LEFT, 60);
    Rows(skinned, 5);
    Rows(plain, 5);
    for (CListCtrl* list : {static_cast<CListCtrl*>(&skinned), &plain}) {
        list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        list->SetColumnWidth(1, 90);
    }
    plat::ui::PumpMessages();
    EXPECT_EQ(WindowPicture(skinned.GetSafeHwnd()), WindowPicture(plain.GetSafeHwnd()));
    // Disabled alike.
    skinned.EnableWindow(FALSE);
    plain.EnableWindow(FALSE);
    EXPECT_EQ(WindowPicture(skinned.GetSafeHwnd()), WindowPicture(plain.GetSafeHwnd()));
    plain.DestroyWindow();
}

TEST_F(SkinListTest, TheSkinShowsThroughTheWhiteOfTheList)
{
    CSkinListCtrl& list = Make(LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS);
    EXPECT_EQ(list.GetTextBkColor(), RGB(255, 255, 255)) << "made white when created";
    Rows(list, 3);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // A 50 x 40 picture stretched around the owner's resize point (35, 30): (25, 20) in the list.
    const QImage source = CoordinateImage(50, 40, 7);
    HBITMAP normal = Picture(50, 40, [&](int x, int y) {
        const QRgb p = source.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    });
    list.SetBkBitmaps(normal, Plain(50, 40, RGB(90, 0, 90)));
    m_owner.hook = [](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message != WM_GET_RESIZING_POINT) return false;
        *result = wParam == 1 ? 35 : 30;
        return true;
    };
    list.Invalidate();
    const QImage shown = WindowPicture(list.GetSafeHwnd());
    HBITMAP stretched = nullptr;
    ASSERT_EQ(CreateResizedBitmap(normal, &stretched, 25, 20, 300, 200), 0);
    const QImage expected = BitmapImage(stretched);
    DeleteObject(stretched);
    RECT row1{};
    list.GetItemRect(1, &row1, LVIR_BOUNDS);
    RECT row2{};
    list.GetItemRect(2, &row2, LVIR_BOUNDS);
    // Below the rows and right of the columns: the skin, exactly.
    for (POINT p : {POINT{5, 190}, POINT{150, 120}, POINT{299, 199}, POINT{250, 2}}) {
        EXPECT_EQ(Opaque(shown.pixel(p.x, p.y)), Opaque(expected.pixel(p.x, p.y))) << p.x << "," << p.y;
    }
    // A row's white cell background too, away from its text.
    EXPECT_EQ(Opaque(shown.pixel(175, row2.top + 1)), Opaque(expected.pixel(175, row2.top + 1)));
    // The text and the selected row are the list's own.
    bool dark = false;
    for (int y = row2.top; y < row2.bottom; ++y)
        for (int x = 0; x < 60; ++x) dark |= qGray(shown.pixel(x, y)) < 60;
    EXPECT_TRUE(dark) << "the text shows";
    RECT label{};
    list.GetItemRect(1, &label, LVIR_LABEL);
    EXPECT_NE(Opaque(shown.pixel(label.left + 1, row1.top + 1)), Opaque(expected.pixel(label.left + 1, row1.top + 1)))
        << "the selection is not white";

    // Disabled: the disabled picture.
    list.EnableWindow(FALSE);
    EXPECT_EQ(Opaque(WindowPicture(list.GetSafeHwnd()).pixel(150, 150)), qRgb(90, 0, 90));
    list.EnableWindow(TRUE);

    // A parent that paints the list itself.
    HWND painted = nullptr;
    m_owner.hook = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message != WM_LIST_PREPAINT) return false;
        painted = reinterpret_cast<HWND>(lParam);
        auto* dc = reinterpret_cast<CPaintDC*>(wParam);
        RECT all{};
        GetClientRect(painted, &all);
        dc->FillSolidRect(&all, RGB(0, 120, 0));
        *result = 1;
        return true;
    };
    list.Invalidate();
    const QImage instead = WindowPicture(list.GetSafeHwnd());
    EXPECT_EQ(painted, list.GetSafeHwnd());
    for (POINT p : {POINT{5, 190}, POINT{10, row1.top + 3}, POINT{20, row2.top + 5}})
        EXPECT_EQ(Opaque(instead.pixel(p.x, p.y)), qRgb(0, 120, 0)) << p.x << "," << p.y;
    m_owner.hook = nullptr;
}

// ---- the item under the pointer and the derived list's drawing ---------------------------------------------------------

// A list that paints its rows itself, as the program's owner-drawn lists do: a field colour, then
// every item through DrawListItem.
class DrawingList : public CSkinListCtrl {
public:
    std::vector<int> reportItems, iconItems;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT && !wParam) {
            CPaintDC dc(this);
            RECT all{};
            GetClientRect(&all);
            dc.FillSolidRect(&all, kField);
            for (int i = 0; i < GetItemCount(); ++i) DrawListItem(&dc, i);
            return 0;
        }
        return CSkinListCtrl::WindowProc(message, wParam, lParam);
    }
    void DrawReportItem(CDC* dc, int item, const RECT* rect) override
    {
        reportItems.push_back(item);
        CSkinListCtrl::DrawReportItem(dc, item, rect);
    }
    void DrawIconItem(CDC* dc, int item, const RECT* rect) override
    {
        iconItems.push_back(item);
        CSkinListCtrl::DrawIconItem(dc, item, rect);
    }
};

TEST_F(SkinListTest, TheHotItemFollowsThePointer)
{
    auto& list = Make<DrawingList>();
    Rows(list, 4);
    list.SetHotColor(RGB(255, 230, 150));
    const HWND hwnd = Hwnd();
    auto rowShows = [&](int item) {
        RECT r{};
        list.GetItemRect(item, &r, LVIR_BOUNDS);
        return Opaque(WindowPicture(hwnd).pixel(r.right - 3, r.top + 2));
    };
    EXPECT_EQ(list.GetHotRow(), -1);
    m_owner.mouse.clear();
    struct Step {
        int item;  // the row the pointer goes to; -1: below the rows
        int hot;
    };
    for (const Step s : {Step{2, 2}, Step{0, 0}, Step{3, 3}, Step{-1, -1}, Step{1, 1}}) {
        SCOPED_TRACE(s.item);
        const POINT at = s.item >= 0 ? CellCentre(s.item, 1) : POINT{100, 180};
        Move(hwnd, at.x, at.y);
        EXPECT_EQ(list.GetHotRow(), s.hot);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rowShows(i), i == s.hot ? qRgb(255, 230, 150) : Rgb(kField)) << "row " << i;
    }
    // Every move was reported to the parent first, with the list's id and the point.
    ASSERT_GE(m_owner.mouse.size(), 5u);
    EXPECT_EQ(m_owner.mouse.back().wParam, static_cast<WPARAM>(MAKELONG(WM_MOUSEMOVE, kListId)));
    const POINT last = CellCentre(1, 1);
    EXPECT_EQ(m_owner.mouse.back().lParam, MAKELPARAM(last.x, last.y));
    // The pointer leaves the list: no hot item.
    MoveAway();
    EXPECT_EQ(list.GetHotRow(), -1);
    EXPECT_EQ(rowShows(1), Rgb(kField));
    // Without hot tracking the hot item gets no background.
    list.SetHotTracking(false);
    Move(hwnd, CellCentre(2, 1).x, CellCentre(2, 1).y);
    EXPECT_EQ(list.GetHotRow(), 2);
    EXPECT_EQ(rowShows(2), Rgb(kField));
}

TEST_F(SkinListTest, ADerivedListDrawsItsItemsThroughTheEntryPoints)
{
    auto& list = Make<DrawingList>(LVS_REPORT | LVS_SHOWSELALWAYS);
    Rows(list, 4);
    list.SetItemData(1, 0xABC);
    const HWND hwnd = Hwnd();
    auto at = [&](int item, int x, int dy = 2) {
        RECT r{};
        list.GetItemRect(item, &r, LVIR_BOUNDS);
        return Opaque(WindowPicture(hwnd).pixel(x, r.top + dy));
    };

    // The offer: type 102, the item, its bounds and the caller's value; item 1 the parent draws.
    m_owner.offers.clear();
    m_owner.hook = [](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (message != WM_CHILD_OWNER_DRAW) return false;
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->itemID != 1) return false;
        RECT r = item->rcItem;
        FillSolidRect(item->hDC, &r, RGB(0, 0, 160));
        *result = 1;
        return true;
    };
    list.reportItems.clear();
    list.Invalidate();
    EXPECT_EQ(at(1, 100), qRgb(0, 0, 160));
    ASSERT_GE(m_owner.offers.size(), 4u);
    const DRAWITEMSTRUCT& offer = m_owner.offers[1];
    EXPECT_EQ(offer.CtlType, 102u);
    EXPECT_EQ(offer.CtlID, static_cast<UINT>(kListId));
    EXPECT_EQ(offer.itemID, 1u);
    EXPECT_EQ(offer.hwndItem, hwnd);
    EXPECT_EQ(offer.itemAction, 0u);
    EXPECT_EQ(offer.itemState, 0u);
    EXPECT_EQ(offer.itemData, 0xABCu);
    RECT bounds{};
    list.GetItemRect(1, &bounds, LVIR_BOUNDS);
    EXPECT_EQ(CRect(offer.rcItem), CRect(bounds));
    EXPECT_EQ(std::count(list.reportItems.begin(), list.reportItems.end(), 1), 0) << "drawn by the parent alone";
    EXPECT_GE(std::count(list.reportItems.begin(), list.reportItems.end(), 2), 1);
    m_owner.hook = nullptr;

    // Selection and hot item by colour, within the item's bounds (180 wide) or to the right edge.
    list.SetSelectedColor(RGB(180, 210, 255));
    list.SetHotColor(RGB(255, 230, 150));
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Move(hwnd, CellCentre(2, 2).x, CellCentre(2, 2).y);
    EXPECT_EQ(at(0, 175), qRgb(180, 210, 255));
    EXPECT_EQ(at(0, 250), Rgb(kField));
    EXPECT_EQ(at(2, 175), qRgb(255, 230, 150));
    EXPECT_EQ(at(3, 175), Rgb(kField));
    list.SetFullRowBackground(true);
    list.Invalidate();
    EXPECT_EQ(at(0, 250), qRgb(180, 210, 255));
    EXPECT_EQ(at(2, 296), qRgb(255, 230, 150));
    // By image: the focused one while the list has the focus, else the other.
    list.SetSelectionBitmaps(Plain(8, 8, RGB(10, 150, 10)), Plain(8, 8, RGB(150, 10, 10)));
    list.SetHotBitmaps(Plain(8, 8, RGB(10, 10, 150)), Plain(8, 8, RGB(150, 150, 10)));
    list.Invalidate();
    EXPECT_EQ(at(0, 175), qRgb(150, 10, 10));
    EXPECT_EQ(at(2, 175), qRgb(150, 150, 10));
    list.SetFocus();
    list.Invalidate();
    EXPECT_EQ(at(0, 175), qRgb(10, 150, 10));
    EXPECT_EQ(at(2, 250), qRgb(10, 10, 150));
    list.SetSelectionBitmaps(nullptr, nullptr);
    list.SetHotBitmaps(nullptr, nullptr);
    list.SetItemState(0, 0, LVIS_SELECTED);
    list.SetFullRowBackground(false);
    MoveAway();

    // Alignment by the header's format: left (4 pixels into columns after the first), centred,
    // right.
    LVCOLUMNW format{};
    format.mask = LVCF_FMT;
    format.fmt = LVCFMT_CENTER;
    list.SetColumn(1, &format);
    format.fmt = LVCFMT_RIGHT;
    list.SetColumn(2, &format);
    list.SetItemText(3, 1, u"ab");
    list.SetItemText(3, 2, u"ab");
    list.Invalidate();
    const QImage shown = WindowPicture(hwnd);
    RECT row{};
    list.GetItemRect(3, &row, LVIR_BOUNDS);
    const QRgb field = Rgb(kField);
    const auto first = InkSpan(shown, RECT{0, row.top, 60, row.bottom}, field);
    const auto centred = InkSpan(shown, RECT{60, row.top, 120, row.bottom}, field);
    const auto right = InkSpan(shown, RECT{120, row.top, 180, row.bottom}, field);
    ASSERT_LE(first.first, first.second);
    EXPECT_LE(first.first, 2) << "the first column's text starts at its edge";
    EXPECT_NEAR((centred.first + centred.second) / 2.0, (64 + 120) / 2.0, 2.0);
    EXPECT_GE(right.second, 176);
    EXPECT_LE(right.second, 179);

    // A column's image from the small list, then the text 2 pixels after it; greyed when the list
    // is disabled.
    HIMAGELIST images = ImageList_Create(12, 12, ILC_COLOR24, 1, 1);
    HBITMAP icon = Plain(12, 12, RGB(220, 0, 220));
    ImageList_Add(images, icon, nullptr);
    DeleteObject(icon);
    list.SetImageList(images, LVSIL_SMALL);
    EXPECT_TRUE(list.SetColumnImage(0, 1, 0));
    EXPECT_EQ(list.GetColumnImage(0, 1), 0);
    EXPECT_EQ(list.GetColumnImage(0, 2), -1);
    list.Invalidate();
    RECT row0{};
    list.GetItemRect(0, &row0, LVIR_BOUNDS);
    const int iconTop = row0.top + (row0.bottom - row0.top - 12) / 2;
    QImage withIcon = WindowPicture(hwnd);
    EXPECT_EQ(Opaque(withIcon.pixel(64, iconTop)), qRgb(220, 0, 220));
    EXPECT_EQ(Opaque(withIcon.pixel(75, iconTop + 11)), qRgb(220, 0, 220));
    EXPECT_EQ(Opaque(withIcon.pixel(63, iconTop + 5)), field);
    const auto afterIcon = InkSpan(withIcon, RECT{76, row0.top, 120, row0.bottom}, field);
    EXPECT_GE(afterIcon.first, 78) << "the text 2 pixels after the image";
    list.EnableWindow(FALSE);
    const QImage greyed = WindowPicture(hwnd);
    int magenta = 0, marked = 0;
    for (int y = iconTop; y < iconTop + 13; ++y)
        for (int x = 64; x < 77; ++x) {
            magenta += Opaque(greyed.pixel(x, y)) == qRgb(220, 0, 220);
            marked += Opaque(greyed.pixel(x, y)) != field;
        }
    EXPECT_EQ(magenta, 0) << "not in its colours";
    EXPECT_GT(marked, 20) << "but its shape";
    list.EnableWindow(TRUE);
    list.SetImageList(nullptr, LVSIL_SMALL);
    ImageList_Destroy(images);
    EXPECT_TRUE(list.reportItems.size() > 0);
    EXPECT_TRUE(list.iconItems.empty()) << "a report draws rows";
}

TEST_F(SkinListTest, IconViewsDrawCells)
{
    auto& list = Make<DrawingList>(LVS_ICON);
    HIMAGELIST images = ImageList_Create(20, 20, ILC_COLOR24, 1, 1);
    HBITMAP icon = Plain(20, 20, RGB(0, 140, 140));
    ImageList_Add(images, icon, nullptr);
    DeleteObject(icon);
    list.SetImageList(images, LVSIL_NORMAL);
    list.InsertItem(0, u"甲", 0);
    list.InsertItem(1, u"乙", 0);
    list.SetSelectedColor(RGB(180, 210, 255));
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.Invalidate();
    const QImage shown = WindowPicture(Hwnd());
    EXPECT_FALSE(list.iconItems.empty());
    EXPECT_TRUE(list.reportItems.empty());
    for (int item : {0, 1}) {
        RECT iconRect{};
        ASSERT_TRUE(list.GetItemRect(item, &iconRect, LVIR_ICON));
        const POINT centre{(iconRect.left + iconRect.right) / 2, (iconRect.top + iconRect.bottom) / 2};
        EXPECT_EQ(Opaque(shown.pixel(centre.x, centre.y)), qRgb(0, 140, 140)) << "image centred, item " << item;
        EXPECT_EQ(Opaque(shown.pixel(centre.x - 9, centre.y - 9)), qRgb(0, 140, 140));
        RECT bounds{};
        list.GetItemRect(item, &bounds, LVIR_BOUNDS);
        EXPECT_EQ(Opaque(shown.pixel(bounds.left + 1, bounds.top + 1)), item == 1 ? qRgb(180, 210, 255) : Rgb(kField));
        // The label centred across the item.
        RECT label{};
        list.GetItemRect(item, &label, LVIR_LABEL);
        const auto ink = InkSpan(shown, RECT{bounds.left, label.top, bounds.right, label.bottom},
                                 item == 1 ? qRgb(180, 210, 255) : Rgb(kField));
        ASSERT_LE(ink.first, ink.second);
        EXPECT_NEAR((ink.first + ink.second) / 2.0, (bounds.left + bounds.right - 1) / 2.0, 2.0);
    }
    list.DestroyWindow();
    ImageList_Destroy(images);
}

}  // namespace
