// The skinned header on real windows driven by real mouse input: which image each column shows
// (a table of pointer and button situations), a press on a divider, the fixed height in a list and
// in a list without a column header, the last divider dragged past the right edge, the parent's
// owner-draw offer, caption alignment and ellipsis in the header's font, bitmaps keyed on magenta,
// and who frees the five images and when.
#include "skin_list_fixture.h"

#include "skinui/skinkit/skin_header_ctrl.h"
#include "skinui/skinkit/skin_list_ctrl.h"

#include <memory>

namespace {

using namespace skinlist;
using namespace SkinKit;

// The five images have five different colours, so a single pixel read back tells which image was
// drawn there.
constexpr COLORREF kNormal = RGB(200, 200, 200);
constexpr COLORREF kHighlight = RGB(150, 200, 250);
constexpr COLORREF kPushed = RGB(60, 90, 160);
constexpr COLORREF kDisabled = RGB(120, 120, 120);
constexpr COLORREF kSeparator = RGB(250, 80, 0);
// The id the list is created with; the divider test expects it with each of the header's
// notifications that reach the owner.
constexpr int kListId = 61;

// Fixture that holds at most one list, a child of the owner window inherited from OwnerTest. A
// test calls List() first, because Header(), Shown() and HeaderHeight() go through m_list without
// checking it.
class SkinHeaderTest : public OwnerTest {
protected:
    void TearDown() override
    {
        // Some tests destroy the list's window themselves or never create a list, so both the
        // pointer and the handle are checked. The list goes before the base class tears down.
        if (m_list && m_list->GetSafeHwnd()) m_list->DestroyWindow();
        m_list.reset();
        OwnerTest::TearDown();
    }
    // A report list at (10, 10), 300 x 200, with columns of the given widths and captions and the
    // header's five plain images.
    CSkinListCtrl& List(std::vector<int> widths = {60, 60, 60}, DWORD style = LVS_REPORT,
                        std::vector<std::u16string> captions = {})
    {
        m_list = std::make_unique<CSkinListCtrl>();
        EXPECT_TRUE(m_list->Create(WS_VISIBLE | style, CRect(10, 10, 310, 210), &m_owner, kListId));
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // Columns past the end of `captions` take the fallback, so the vector may be shorter
            // than `widths`.
            const std::u16string caption = c < captions.size() ? captions[c] : u"";
            m_list->InsertColumn(static_cast<int>(c), caption.c_str(), LVCFMT_LEFT, widths[c]);
        }
        // The header takes ownership of these bitmaps, so nothing here deletes them. The
        // separator's width of 2 is what the pixel checks rely on: it covers the last two pixels
        // of each column.
        m_list->GetSkinHeader().SetBitmaps(Plain(60, 22, kNormal), Plain(60, 22, kHighlight), Plain(60, 22, kPushed),
                                           Plain(60, 22, kDisabled), Plain(2, 22, kSeparator));
        // Handles what creation and the inserts left queued, so a test starts from a settled
        // window.
        plat::ui::PumpMessages();
        return *m_list;
    }
    // Read from the list on each call; it becomes null once the list's window has been destroyed.
    HWND Header() const { return m_list->GetSkinHeader().GetSafeHwnd(); }
    QImage Shown() const { return WindowPicture(Header()); }
    int HeaderHeight() const
    {
        const RECT r = WindowRectOf(Header());
        return r.bottom - r.top;
    }

    std::unique_ptr<CSkinListCtrl> m_list;
};

// Each case puts the mouse or the window into a situation, takes one picture, checks all three
// columns in it and then undoes the situation, so the cases don't depend on each other.
TEST_F(SkinHeaderTest, EachColumnShowsTheImageOfItsState)
{
    CSkinListCtrl& list = List();
    const HWND header = Header();
    ASSERT_NE(header, nullptr);
    // FromHandlePermanent returns only an object attached to that handle, so equality shows that
    // the header control inside the list is driven by the list's own CSkinHeaderCtrl.
    EXPECT_EQ(CWnd::FromHandlePermanent(header), &list.GetSkinHeader()) << "the list's own header is taken over";
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> undo;
        // The expected faces of columns 0, 1 and 2, from left to right.
        COLORREF looks[3];
    };
    // With columns 60 wide, column 1 covers x 60 to 119, so x 90 is its middle. x 150 lies in
    // column 2 (120 to 179), and x 250 lies right of all columns but still inside the 300 pixel
    // header.
    const Case cases[] = {
        {"nothing", [] {}, [] {}, {kNormal, kNormal, kNormal}},
        {"pointer on column 1", [&] { Move(header, 90, 8); }, [&] { MoveAway(); }, {kNormal, kHighlight, kNormal}},
        {"column 1 pressed, the pointer on it",
         [&] {
             Move(header, 90, 8);
             Press(header, 90, 8);
         },
         [&] {
             // The button must come up before the next case, or column 1 would still be the
             // pressed one there.
             Release(header, 90, 8);
             MoveAway();
         },
         {kNormal, kPushed, kNormal}},
        {"column 1 pressed, the pointer on column 2",
         [&] {
             Move(header, 90, 8);
             Press(header, 90, 8);
             // The pressed column drops from the pushed to the highlight image when the pointer
             // leaves it, and column 2 stays normal under the pointer as long as column 1 is held.
             Move(header, 150, 8, true);
         },
         [&] {
             Release(header, 150, 8);
             MoveAway();
         },
         {kNormal, kHighlight, kNormal}},
        {"column 1 pressed, the pointer outside",
         [&] {
             Move(header, 90, 8);
             Press(header, 90, 8);
             // Past the last column the result is the same as over another column: column 1 keeps
             // the highlight.
             Move(header, 250, 8, true);
         },
         [&] {
             Release(header, 250, 8);
             MoveAway();
         },
         {kNormal, kHighlight, kNormal}},
        {"disabled",
         [&] { EnableWindow(header, FALSE); },
         [&] { EnableWindow(header, TRUE); },
         {kDisabled, kDisabled, kDisabled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        const QImage shown = Shown();
        for (int col = 0; col < 3; ++col) {
            // 20 pixels in is well inside the face. For column 1 that is x 80, while its separator
            // starts at x 118.
            EXPECT_EQ(Opaque(shown.pixel(col * 60 + 20, 5)), Rgb(c.looks[col])) << "column " << col;
            // The separator fills the column's last two pixels.
            EXPECT_EQ(Opaque(shown.pixel(col * 60 + 58, 5)), Rgb(kSeparator)) << "column " << col;
            EXPECT_EQ(Opaque(shown.pixel(col * 60 + 59, 12)), Rgb(kSeparator)) << "column " << col;
            // Together with the two checks above, this bounds the separator to exactly two pixels:
            // 57 is still face, 58 and 59 are not.
            EXPECT_NE(Opaque(shown.pixel(col * 60 + 57, 5)), Rgb(kSeparator)) << "column " << col;
        }
        // Right of the columns: the normal image stretched over the whole header.
        EXPECT_EQ(Opaque(shown.pixel(250, 5)), Rgb(kNormal));
        c.undo();
        plat::ui::PumpMessages();
    }
    // Three cases pressed the button, two of them releasing it away from the column; none may
    // leave the mouse captured.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SkinHeaderTest, APressOnADividerPressesNoColumn)
{
    CSkinListCtrl& list = List();
    const HWND header = Header();
    // Column 0's divider at x 60: the drag widens the column; no column shows pressed meanwhile.
    Move(header, 60, 8);
    // x 60 is where column 0 ends and column 1 begins, so the press takes hold of the divider and
    // not of a column.
    Press(header, 60, 8);
    Move(header, 70, 8, true);
    Move(header, 80, 8, true);
    // Taken with the button still down, when a wrongly pressed column would show.
    const QImage during = Shown();
    EXPECT_EQ(Opaque(during.pixel(20, 5)), Rgb(kNormal)) << "column 0 is not the pressed one";
    Release(header, 80, 8);
    // Pressed at 60 and released at 80, the divider moved by 20: 60 + 20 = 80.
    EXPECT_EQ(list.GetColumnWidth(0), 80);
    // The pointer left on column 1 afterwards highlights it: nothing stayed pressed.
    Move(header, 120, 8);
    // After the drag column 1 covers x 80 to 139, so 120 is inside it, both for the pointer and
    // for the pixel read.
    EXPECT_EQ(Opaque(Shown().pixel(120, 5)), Rgb(kHighlight));
    EXPECT_EQ(Opaque(Shown().pixel(20, 5)), Rgb(kNormal));
}

TEST_F(SkinHeaderTest, TheHeaderKeepsItsHeight)
{
    CSkinListCtrl& list = List();
    CSkinHeaderCtrl& header = list.GetSkinHeader();
    EXPECT_EQ(header.GetHeight(), CSkinHeaderCtrl::kDefaultHeight);
    // The literal pins the value of kDefaultHeight as well: changing the constant alone fails
    // here.
    EXPECT_EQ(HeaderHeight(), 17);
    EXPECT_EQ(ClientRectIn(list.GetSafeHwnd(), Header()).top, 0);
    list.InsertItem(0, u"row");
    RECT row{};
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.top, 17) << "the rows start under the header";
    header.SetHeight(25);
    // Read straight after SetHeight without pumping messages, so the new height has to be applied
    // within the call.
    EXPECT_EQ(HeaderHeight(), 25);
    EXPECT_EQ(ClientRectIn(list.GetSafeHwnd(), Header()).top, 0);
    // The list's own layout (a new size) keeps it.
    list.SetWindowPos(nullptr, 0, 0, 280, 190, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(HeaderHeight(), 25);
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    // The rows follow the header's new height too: their top moves from 17 to 25.
    EXPECT_EQ(row.top, 25);

    // A list without a column header keeps the height it gives its (hidden) header.
    CSkinListCtrl bare;
    // Placed below the first list, which ends at y 210, and given an id of its own, as both lists
    // live in the same owner.
    ASSERT_TRUE(bare.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(10, 220, 310, 300), &m_owner, 62));
    bare.InsertColumn(0, u"a", LVCFMT_LEFT, 80);
    bare.InsertItem(0, u"row");
    const HWND bareHeader = bare.GetSkinHeader().GetSafeHwnd();
    // The style hides the header but doesn't remove it: the control exists and is taken over, so
    // the skinned height could wrongly be applied to it.
    ASSERT_NE(bareHeader, nullptr);
    // A new size makes the list lay out its header again, the moment at which a fixed height of 17
    // would show up.
    bare.SetWindowPos(nullptr, 0, 0, 290, 70, SWP_NOMOVE | SWP_NOZORDER);
    RECT hr = WindowRectOf(bareHeader);
    EXPECT_EQ(hr.bottom - hr.top, 0);
    EXPECT_FALSE(IsWindowVisible(bareHeader));
    ASSERT_TRUE(bare.GetItemRect(0, &row, LVIR_BOUNDS));
    EXPECT_EQ(row.top, 0);
    // `bare` is a local object, so its window is destroyed here while the object is still whole.
    bare.DestroyWindow();
}

TEST_F(SkinHeaderTest, TheLastDividerStopsAtTheRightEdge)
{
    CSkinListCtrl& list = List();
    const HWND header = Header();
    RECT client{};
    GetClientRect(header, &client);
    // The numbers below depend on this width, so the test stops if it differs.
    ASSERT_EQ(client.right, 300);
    // Drops what creating the list has sent, so that the counts at the end cover only the two
    // drags.
    m_owner.notes.clear();
    // The last divider (x 180) dragged 180 pixels right, 60 past the header's right edge (300).
    Move(header, 180, 8);
    Press(header, 180, 8);
    Move(header, 250, 8, true);
    Move(header, 360, 8, true);
    Release(header, 360, 8);
    // Uncapped, the column would be 60 + 180 = 240 wide. The cap is 300 - 60 - 60 = 180, which
    // puts the divider exactly on the right edge.
    EXPECT_EQ(list.GetColumnWidth(2), 180) << "capped to the header's width less the columns before";
    EXPECT_EQ(list.GetColumnWidth(0), 60);
    // A divider drag within the width is not cut.
    Move(header, 60, 8);
    Press(header, 60, 8);
    Move(header, 50, 8, true);
    Release(header, 50, 8);
    EXPECT_EQ(list.GetColumnWidth(0), 50);
    // Every notification of the header also reached the list's parent, with the list's id.
    EXPECT_GE(m_owner.NotesWithCode(HDN_BEGINTRACKW), 2);
    EXPECT_GE(m_owner.NotesWithCode(HDN_ENDTRACKW), 2);
    EXPECT_GE(m_owner.NotesWithCode(HDN_ITEMCHANGEDW), 2);
    for (std::size_t i = 0; i < m_owner.notes.size(); ++i) {
        if (m_owner.notes[i].hwndFrom != header) continue;
        EXPECT_EQ(m_owner.noteIds[i], static_cast<WPARAM>(kListId));
    }
}

TEST_F(SkinHeaderTest, TheParentMayDrawAColumn)
{
    // A header on its own, a child of the owner: the owner gets the offers.
    CSkinHeaderCtrl header;
    // 240 pixels wide and 30 high. The three columns of 70 end at x 210, inside the header.
    ASSERT_TRUE(header.Create(WS_VISIBLE | HDS_BUTTONS, CRect(10, 10, 250, 40), &m_owner, 63));
    for (int c = 0; c < 3; ++c) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = 70;
        header.InsertItem(c, &item);
    }
    // Only the normal and separator images are given; null is accepted for the other three.
    header.SetBitmaps(Plain(10, 10, kNormal), nullptr, nullptr, nullptr, Plain(2, 10, kSeparator));
    // The hook takes only the offer for column 1: it fills the rectangle, answers 1 and returns
    // true. For everything else it returns false, and the header then draws columns 0 and 2
    // itself.
    m_owner.hook = [&](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (message != WM_CHILD_OWNER_DRAW) return false;
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->itemID != 1) return false;
        // Copied because the structure is reached through a const pointer, while FillSolidRect is
        // given a pointer to a changeable RECT.
        RECT r = item->rcItem;
        FillSolidRect(item->hDC, &r, RGB(0, 160, 0));
        *result = 1;
        return true;
    };
    // Forgets earlier offers, so that the first three entries belong to the picture taken next.
    m_owner.offers.clear();
    const QImage shown = WindowPicture(header.GetSafeHwnd());
    // An assertion and not an expectation, since the loop indexes the first three entries.
    ASSERT_GE(m_owner.offers.size(), 3u);
    for (UINT c = 0; c < 3; ++c) {
        const DRAWITEMSTRUCT& o = m_owner.offers[c];
        EXPECT_EQ(o.CtlType, 100u);
        EXPECT_EQ(o.CtlID, 63u);
        EXPECT_EQ(o.itemID, c);
        EXPECT_EQ(o.hwndItem, header.GetSafeHwnd());
        // Offers come in column order, each with the full column including the separator's pixels:
        // column 2 gets 140 to 210.
        EXPECT_EQ(o.rcItem.left, static_cast<LONG>(c * 70));
        EXPECT_EQ(o.rcItem.right, static_cast<LONG>(c * 70 + 70));
    }
    EXPECT_EQ(Opaque(shown.pixel(100, 5)), qRgb(0, 160, 0)) << "the parent drew column 1";
    // Column 1 covers x 70 to 139, so its separator would be at 138 and 139. Once the parent has
    // drawn a column, the header adds nothing to it.
    EXPECT_EQ(Opaque(shown.pixel(138, 5)), qRgb(0, 160, 0)) << "with no separator of the header's";
    EXPECT_EQ(Opaque(shown.pixel(30, 5)), Rgb(kNormal));
    EXPECT_EQ(Opaque(shown.pixel(68, 5)), Rgb(kSeparator));
    // Placed anew, it sits at the parent's top, its own height high.
    header.SetHeight(20);
    const RECT placed = ClientRectIn(m_owner.GetSafeHwnd(), header.GetSafeHwnd());
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.bottom, 20);
    // The owner outlives this test body, so the hook is removed before the header's window goes.
    m_owner.hook = nullptr;
    header.DestroyWindow();
}

TEST_F(SkinHeaderTest, CaptionsAlignAndEndInAnEllipsis)
{
    CSkinListCtrl& list = List({100, 100, 100}, LVS_REPORT, {u"ab", u"ab", u"ab"});
    auto format = [&](int column, int fmt) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // HDI_FORMAT replaces the whole format, so HDF_STRING has to be given again or the caption
        // would no longer be shown.
        item.fmt = fmt | HDF_STRING;
        list.GetSkinHeader().SetItem(column, &item);
    };
    format(0, HDF_LEFT);
    format(1, HDF_CENTER);
    format(2, HDF_RIGHT);
    plat::ui::PumpMessages();
    QImage shown = Shown();
    const QRgb face = Rgb(kNormal);
    // Each area ends 3 pixels before the column does, because the separator in the last two pixels
    // would count as ink.
    const auto left = InkSpan(shown, RECT{0, 0, 97, 17}, face);
    const auto centre = InkSpan(shown, RECT{100, 0, 197, 17}, face);
    const auto right = InkSpan(shown, RECT{200, 0, 297, 17}, face);
    ASSERT_LE(left.first, left.second) << "the caption shows";
    const int width = left.second - left.first;
    // The same text in the same font has the same ink width, so alignment may only shift a
    // caption, not cut it.
    EXPECT_EQ(centre.second - centre.first, width);
    EXPECT_EQ(right.second - right.first, width);
    EXPECT_GE(left.first, 4);
    EXPECT_LE(left.first, 6) << "left: 4 pixels in";
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 150.0, 2.0) << "centred in the column";
    // Column 2 ends at x 300, and 4 pixels less is 296; the lower bound of 293 leaves room for the
    // blank edge of a glyph.
    EXPECT_LE(right.second, 296) << "right: 4 pixels in";
    EXPECT_GE(right.second, 293);
    // The captions are black by default.
    bool black = false;
    // Smoothed glyph edges are blends of text and face colour, so one fully black pixel is enough.
    for (int y = 0; y < 17; ++y)
        for (int x = left.first; x <= left.second; ++x) black |= Opaque(shown.pixel(x, y)) == qRgb(0, 0, 0);
    EXPECT_TRUE(black);

    // A caption wider than its column: left-aligned whatever its format, cut with an ellipsis
    // inside the column.
    list.GetSkinHeader().SetTextColor(RGB(200, 0, 0));
    std::u16string wide(60, u'W');
    HDITEMW item{};
    // Only the text is set. The HDF_RIGHT given above stays in force, which is what makes the left
    // alignment checked below a result of the width.
    item.mask = HDI_TEXT;
    item.pszText = wide.data();
    list.GetSkinHeader().SetItem(2, &item);
    plat::ui::PumpMessages();
    shown = Shown();
    const auto cut = InkSpan(shown, RECT{200, 0, 297, 17}, face);
    EXPECT_GE(cut.first, 204);
    EXPECT_LE(cut.first, 206) << "no longer right-aligned";
    EXPECT_LE(cut.second, 296);
    // Drawn as the layer's DrawText draws it left-aligned with the ellipsis, in the header's font.
    HDC dc = CreateCompatibleDC(nullptr);
    // As large as one column of the header: 100 wide and 17 high.
    HBITMAP reference = CreateCompatibleBitmap(nullptr, 100, 17);
    HGDIOBJ old = SelectObject(dc, reference);
    RECT all{0, 0, 100, 17};
    FillSolidRect(dc, &all, kNormal);
    // A header without a font of its own draws in DEFAULT_GUI_FONT, so the reference has to make
    // the same choice.
    SelectObject(dc, list.GetSkinHeader().GetFont() ? list.GetSkinHeader().GetFont()
                                                    : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    SetTextColor(dc, RGB(200, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    // The column less 4 pixels at each side, the same inset the aligned captions showed.
    RECT text{4, 0, 96, 17};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    const QImage expected = BitmapImage(reference);
    DeleteObject(reference);
    int differ = 0;
    // Stops at x 96, the end of the text rectangle, since the reference has no separator at 98 and
    // 99.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 96; ++x) differ += Opaque(shown.pixel(200 + x, y)) != Opaque(expected.pixel(x, y));
    EXPECT_EQ(differ, 0);
}

TEST_F(SkinHeaderTest, CaptionsUseTheHeadersFontUnlessGivenOne)
{
    CSkinListCtrl& list = List({150, 150}, LVS_REPORT, {u"字体", u"字体"});
    CSkinHeaderCtrl& header = list.GetSkinHeader();
    // The default height of 17 would cut the 26 pixel font and spoil the comparison.
    header.SetHeight(40);
    LOGFONTW big{};
    big.lfHeight = -26;
    HFONT large = CreateFontIndirectW(&big);
    LOGFONTW little{};
    little.lfHeight = -10;
    HFONT small = CreateFontIndirectW(&little);
    const QRgb face = Rgb(kNormal);
    // Returns the number of rows the first caption's ink covers. Pending messages are handled
    // first, so the picture shows the font just set; the area ends at x 145, before the separator
    // at 148.
    auto height = [&] {
        plat::ui::PumpMessages();
        const auto rows = InkRows(Shown(), RECT{0, 0, 145, 40}, face);
        return rows.second - rows.first + 1;
    };
    header.SetFont(large, TRUE);
    const int inLarge = height();
    header.SetFont(small, TRUE);
    const int inSmall = height();
    EXPECT_GT(inLarge, inSmall) << "the font of WM_SETFONT";
    header.SetTextFont(large);
    // The small font is still the one set through SetFont, so getting the large height back proves
    // that SetTextFont takes precedence.
    EXPECT_EQ(height(), inLarge) << "the header's own font wins";
    header.SetTextFont(nullptr);
    // Null takes the override away, and the small font from SetFont applies again.
    EXPECT_EQ(height(), inSmall);
    // The window goes before the fonts it was given are deleted; neither setter passed on
    // ownership, so the test deletes them.
    m_list->DestroyWindow();
    DeleteObject(large);
    DeleteObject(small);
}

TEST_F(SkinHeaderTest, BitmapsShowWithMagentaLeftOut)
{
    CSkinListCtrl& list = List({60, 30, 60}, LVS_REPORT, {u"", u"", u""});
    // 12 x 12: a magenta frame of 2 pixels around blue.
    HBITMAP mark = Picture(
        12, 12, [](int x, int y) { return x < 2 || y < 2 || x >= 10 || y >= 10 ? RGB(255, 0, 255) : RGB(0, 0, 220); });
    // 40 wide: more than column 1 holds.
    HBITMAP wide = Plain(40, 12, RGB(0, 0, 220));
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_BITMAP;
    // Without HDF_STRING the column shows only its bitmap.
    item.fmt = HDF_BITMAP;
    item.hbm = mark;
    list.GetSkinHeader().SetItem(0, &item);
    item.hbm = wide;
    list.GetSkinHeader().SetItem(1, &item);
    plat::ui::PumpMessages();
    const QImage shown = Shown();
    EXPECT_EQ(Opaque(shown.pixel(4 + 5, 5)), qRgb(0, 0, 220)) << "from the column's top, 4 pixels in";
    // The first blue pixel, at the inner corner of the frame; the next check reads the magenta one
    // diagonally beside it.
    EXPECT_EQ(Opaque(shown.pixel(4 + 2, 2)), qRgb(0, 0, 220));
    EXPECT_EQ(Opaque(shown.pixel(4 + 1, 1)), Rgb(kNormal)) << "magenta lets the column show";
    EXPECT_EQ(Opaque(shown.pixel(4 + 10, 5)), Rgb(kNormal));
    EXPECT_EQ(Opaque(shown.pixel(3, 5)), Rgb(kNormal));
    // Cut at the column's right edge: column 2 starts at 90 with its own face.
    EXPECT_EQ(Opaque(shown.pixel(64 + 10, 5)), qRgb(0, 0, 220));
    // x 91 and 95 both lie where the uncut bitmap would have been drawn.
    EXPECT_EQ(Opaque(shown.pixel(91, 5)), Rgb(kNormal));
    EXPECT_EQ(Opaque(shown.pixel(95, 5)), Rgb(kNormal));
    // Bitmaps set through HDITEM stay the caller's, unlike those given to SetBitmaps, so they are
    // deleted here once the window is gone.
    m_list->DestroyWindow();
    DeleteObject(mark);
    DeleteObject(wide);
}

TEST_F(SkinHeaderTest, ImagesAreFreedOnceByTheirOwner)
{
    // Counts are compared with this starting value, as other bitmaps may already be alive.
    const long start = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    // No window is created: the header owns its images as an object, with or without a handle.
    CSkinHeaderCtrl header;
    HBITMAP first[5], second[5];
    for (HBITMAP& b : first) b = Plain(4, 4, kNormal);
    for (HBITMAP& b : second) b = Plain(4, 4, kPushed);
    header.SetBitmaps(first[0], first[1], first[2], first[3], first[4]);
    header.SetBitmaps(second[0], second[1], second[2], second[3], second[4]);
    // Ten bitmaps were made. The second call deleted the first five, and a leak would leave start
    // + 10.
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), start + 5) << "each first image deleted once";
    HBITMAP held[5] = {};
    // Hands out the handles without giving up ownership: the next SetBitmaps still deletes these
    // bitmaps.
    header.GetBitmaps(&held[0], &held[1], &held[2], &held[3], &held[4]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(held[i], second[i]);
    header.SetBitmaps(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), start);
}

TEST_F(SkinHeaderTest, TheImagesOutliveTheWindowsAndGoWithTheObjects)
{
    const long start = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    {
        CSkinListCtrl& list = List();
        HBITMAP held[5] = {};
        list.GetHeaderBitmaps(&held[0], &held[1], &held[2], &held[3], &held[4]);
        for (HBITMAP b : held) ASSERT_NE(b, nullptr);
        list.SetBkBitmaps(Plain(8, 8, kNormal), Plain(8, 8, kDisabled));
        // Five header images and two list backgrounds.
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), start + 7);
        // The list's window goes (and its header's with it): the header still holds its images,
        // alive, and later messages may use them.
        list.DestroyWindow();
        plat::ui::PumpMessages();
        EXPECT_EQ(list.GetSkinHeader().GetSafeHwnd(), nullptr);
        HBITMAP after[5] = {};
        list.GetHeaderBitmaps(&after[0], &after[1], &after[2], &after[3], &after[4]);
        BITMAP bm{};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(after[i], held[i]);
            // GetObjectW returns 0 for a deleted handle, so this proves the bitmaps themselves
            // live on, not just that the handles are remembered.
            EXPECT_NE(GetObjectW(after[i], sizeof bm, &bm), 0) << "image " << i << " still alive";
        }
        // Replacing works without a window as well: five are freed and one is added, which with
        // the two backgrounds makes 3.
        list.GetSkinHeader().SetBitmaps(Plain(4, 4, kNormal), nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), start + 3);
        // Deletes the remaining three images with the objects. `list` refers to the freed object
        // from here on, so nothing may use it.
        m_list.reset();
    }
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), start) << "every image deleted, each once";
}

// Needs no window or fixture, as the height comes from a plain function of three numbers.
TEST(SkinHeaderScale, HeightsFromTheSkinsResolutionToTheScreens)
{
    struct Case {
        int height, screen, skin, expected;
    };
    // The height is scaled by screen / skin and cut down: 17 * 120 / 96 = 21.25 gives 21, and 17 *
    // 144 / 96 = 25.5 gives 25. A resolution of 0 or less on either side leaves the height as it
    // is, and a height of 0 or less gives 0. The INT_MAX rows need a product wider than int: 17 *
    // INT_MAX / INT_MAX must still be 17, while results that are too large stop at
    // kMaxHeaderHeight.
    const Case cases[] = {
        {17, 96, 96, 17},
        {17, 120, 96, 21},
        {17, 144, 96, 25},
        {17, 120, -1, 17},
        {17, 120, 0, 17},
        {17, 120, -5, 17},
        {17, 0, 96, 17},
        {17, -120, 96, 17},
        {17, 96, 120, 13},
        {0, 120, 96, 0},
        {-4, 120, 96, 0},
        {17, INT_MAX, 1, kMaxHeaderHeight},
        {INT_MAX, 2, 1, kMaxHeaderHeight},
        {17, INT_MAX, INT_MAX, 17},
        {INT_MIN, 96, 96, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleHeaderHeight(c.height, c.screen, c.skin), c.expected)
            << c.height << " at " << c.screen << " on " << c.skin;
    }
}

}  // namespace
