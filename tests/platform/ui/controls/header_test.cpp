// The system header control: a table of (message, parameters, result, notifications) over the HDM_
// messages, the layout and hit test, then real input: a divider dragged with live widths
// (HDS_FULLDRAG) and without, the end of the drag cut by the parent, a refused start, a lost
// capture, the sizing cursor over a divider, item buttons clicked, and what an item shows (its
// bitmap, its text where its alignment puts it).
#include "control_test_util.h"

#include "platform/ui/header_ctrl.h"

#include <climits>
#include <functional>

namespace {

// Checks a header control from two sides: window messages sent straight to it, and mouse input
// played on its widget. The fixture puts a handler on the parent window that logs header
// notifications in `notes` and lets a test answer them through `answer`. A test builds a header,
// acts on it, then compares the widths and rectangles read back by message with the logged codes.
// The log holds whatever came since it was last cleared, so a test that acts in stages clears it
// between them.
constexpr int kId = 51;

// One logged notification. The defaults mark what did not arrive: with no item record attached,
// `mask` stays 0 and `cxy` stays -1, which cannot be mistaken for a real width of 0.
struct HeaderNote {
    UINT code = 0;
    int item = -2;
    UINT mask = 0;
    int cxy = -1;
};

class HeaderTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Sees the messages of the test windows and acts only on WM_NOTIFY to the parent.
        // Returning true makes `*r` the reply the header gets; returning false leaves the message
        // to its normal handling.
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
            if (h != parent_ || m != WM_NOTIFY) return false;
            auto* nm = reinterpret_cast<NMHEADERW*>(l);
            HeaderNote n;
            n.code = nm->hdr.code;
            n.item = nm->iItem;
            // The item record is optional in a header notification, so it is checked before it is
            // read.
            if (nm->pitem) {
                n.mask = nm->pitem->mask;
                n.cxy = nm->pitem->cxy;
            }
            // Logged before `answer` runs, so `cxy` is the value the header proposed, even when
            // the test's answer then changes the record.
            notes.push_back(n);
            // An empty `answer` means the parent has no opinion. Tests set it for one stage and
            // reset it to nullptr to get the default behaviour back.
            if (answer) {
                *r = answer(nm);
                return true;
            }
            return false;
        };
    }
    // A header with items of widths 60, 80 and 100.
    HWND Header(DWORD style = HDS_BUTTONS | HDS_FULLDRAG)
    {
        HWND h = Child(WC_HEADERW, nullptr, style, 10, 10, 300, 24, kId);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a
        // function returning void.
        EXPECT_NE(h, nullptr);
        int i = 0;
        for (int w : {60, 80, 100}) {
            // The name is built from `i` before the call below increments it, giving the digits 0,
            // 1 and 2.
            const std::u16string name = u"列" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            Insert(h, i++, name, w);
        }
        // Drops what the insertions sent, so the codes a test compares start with its own first
        // action.
        notes.clear();
        Settle();
        return h;
    }
    // Returns the index the item got, or -1 when refused. `text` is taken by value because
    // `pszText` needs a writable pointer; the copy lives until the synchronous SendMessageW
    // returns.
    static LRESULT Insert(HWND h, int at, std::u16string text, int width, int fmt = HDF_STRING)
    {
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.cxy = width;
        item.pszText = text.data();
        item.fmt = fmt;
        return SendMessageW(h, HDM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    }
    // Gives -1 when the item cannot be read, so a failed read differs from an item dragged down to
    // width 0.
    static int Width(HWND h, int i)
    {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        return SendMessageW(h, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) ? item.cxy : -1;
    }
    // The item's rectangle in the header's client coordinates, which the tests also use as mouse
    // positions. It stays all zero if the message writes nothing.
    static RECT Rect(HWND h, int i)
    {
        RECT r{};
        SendMessageW(h, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> out;
        for (const HeaderNote& n : notes) out.push_back(n.code);
        return out;
    }
    // The newest note with this code, or nullptr. The pointer goes into `notes`, so it must not be
    // kept across a clear or another notification.
    const HeaderNote* Last(UINT code) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }
    // Press at `from`, move by the steps, release at the last point.
    static void Drag(HWND h, QPoint from, std::vector<QPoint> path)
    {
        QWidget* w = Widget(h);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (const QPoint& p : path) QTest::mouseMove(w, p);
        // With an empty path the button goes up where it went down, so `back()` is never called on
        // an empty vector.
        QTest::mouseRelease(w, Qt::LeftButton, {}, path.empty() ? from : path.back());
        Settle();
    }

    std::vector<HeaderNote> notes;
    std::function<LRESULT(NMHEADERW*)> answer;
};

// The rows are one sequence, not independent cases: their lambdas share the locals below by
// reference, and each row starts from the header the earlier ones left. The widths go from 60, 80,
// 100 to 60, 40, 80, 100, 10 after the insertions, to 70 for item 0, then to 70, 80, 100, 10 after
// the deletion. Inserting or moving a row shifts the expected values of those after it.
TEST_F(HeaderTest, MessagesAsTheTableSays)
{
    HWND h = Header();
    std::u16string text = u"新列";
    char16_t buffer[16] = {};
    HDITEMW item{};
    RECT rect{};
    HDHITTESTINFO hit{};
    RECT area{0, 0, 300, 200};
    WINDOWPOS pos{};
    // `layout` only points to `area` and `pos`, so rows can reset or read those two directly
    // without rebuilding it.
    HDLAYOUT layout{&area, &pos};
    struct Case {
        const char* name;
        std::function<LRESULT()> send;
        LRESULT result;
        // The exact notifications the row must cause, in order; an empty list demands that none
        // was sent.
        std::vector<UINT> codes;
    };
    const Case cases[] = {
        {"count", [&] { return SendMessageW(h, HDM_GETITEMCOUNT, 0, 0); }, 3, {}},
        {"insert at 1", [&] { return Insert(h, 1, text, 40, HDF_STRING | HDF_CENTER); }, 1, {}},
        {"insert past the end", [&] { return Insert(h, 99, text, 10); }, 4, {}},
        {"read back",
         [&] {
             item = HDITEMW{};
             item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
             item.pszText = buffer;
             item.cchTextMax = 16;
             SendMessageW(h, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
             // Several checks folded into one result: 1 only if text, width and format all come
             // back as inserted.
             return static_cast<LRESULT>(std::u16string(buffer) == u"新列" && item.cxy == 40 &&
                                         item.fmt == (HDF_STRING | HDF_CENTER));
         },
         1,
         {}},
        {"rectangles follow the widths",
         [&] {
             // Items 0 and 1 are 60 and 40 wide here, so item 2 starts at 100. `rect` is kept for
             // the next row, which checks its bottom.
             rect = Rect(h, 2);
             return static_cast<LRESULT>(rect.left);
         },
         100,
         {}},
        {"and fill the height", [&] { return static_cast<LRESULT>(rect.bottom); }, 24, {}},
        {"set a width",
         [&] {
             item = HDITEMW{};
             item.mask = HDI_WIDTH;
             item.cxy = 70;
             return SendMessageW(h, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
         },
         TRUE,
         {HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW}},
        {"refused",
         [&] {
             // Non-zero only for HDN_ITEMCHANGINGW, which vetoes the change: the set returns FALSE
             // and no HDN_ITEMCHANGEDW follows. `item` still has the HDI_WIDTH mask from the row
             // before.
             answer = [](NMHEADERW* nm) -> LRESULT { return nm->hdr.code == HDN_ITEMCHANGINGW; };
             item.cxy = 5;
             const LRESULT r = SendMessageW(h, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
             // Cleared within the row, or the veto would also hit the later row that sets a
             // negative width.
             answer = nullptr;
             return r;
         },
         FALSE,
         {HDN_ITEMCHANGINGW}},
        {"kept", [&] { return static_cast<LRESULT>(Width(h, 0)); }, 70, {}},
        {"layout", [&] { return SendMessageW(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)); }, TRUE, {}},
        {"the header goes at the top, the full width",
         [&] { return static_cast<LRESULT>(pos.x == 0 && pos.y == 0 && pos.cx == 300 && pos.cy > 0 && pos.hwnd == h); },
         1,
         {}},
        {"and leaves the rest below it",
         [&] { return static_cast<LRESULT>(area.top == pos.cy && area.bottom == 200); },
         1,
         {}},
        {"hidden: no height",
         [&] {
             SetWindowLongW(h, GWL_STYLE, GetWindowLongW(h, GWL_STYLE) | static_cast<LONG>(HDS_HIDDEN));
             // Top 10 instead of 0 shows that a hidden header takes nothing from the area: the top
             // must still be 10 afterwards.
             area = RECT{0, 10, 300, 200};
             SendMessageW(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
             // The style is put back so that the following rows work on a visible header again.
             SetWindowLongW(h, GWL_STYLE, GetWindowLongW(h, GWL_STYLE) & ~static_cast<LONG>(HDS_HIDDEN));
             return static_cast<LRESULT>(pos.cy == 0 && area.top == 10);
         },
         1,
         {}},
        {"delete", [&] { return SendMessageW(h, HDM_DELETEITEM, 1, 0); }, TRUE, {}},
        {"count after", [&] { return SendMessageW(h, HDM_GETITEMCOUNT, 0, 0); }, 4, {}},
        {"hit on an item",
         [&] {
             hit = HDHITTESTINFO{};
             // Item 1 now covers 70 to 150, so 90 is well inside it and away from both dividers.
             // The next row reads the flags this one left in `hit`.
             hit.pt = POINT{90, 10};
             return SendMessageW(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
         },
         1,
         {}},
        {"on the header", [&] { return static_cast<LRESULT>(hit.flags); }, HHT_ONHEADER, {}},
        {"on the divider after item 1 (from its left side)",
         [&] {
             hit.pt = POINT{150 - 2, 10};
             return SendMessageW(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
         },
         1,
         {}},
        {"a divider", [&] { return static_cast<LRESULT>(hit.flags); }, HHT_ONDIVIDER, {}},
        {"and from its right side",
         [&] {
             // Two pixels past 150 is already inside item 2, yet the answer is item 1: a divider
             // belongs to the item on its left, whose width it changes.
             hit.pt = POINT{150 + 2, 10};
             return SendMessageW(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == 1 && hit.flags == HHT_ONDIVIDER;
         },
         1,
         {}},
        {"right of the items",
         [&] {
             // The four items end at 260, so 295 is inside the 300 wide header but on no item.
             hit.pt = POINT{295, 10};
             const LRESULT r = SendMessageW(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
             return r == -1 && hit.flags == HHT_NOWHERE;
         },
         1,
         {}},
        {"left of the header",
         [&] {
             // Outside in both directions at once: x is negative and y is 30 in a header 24 high,
             // so the two flags are combined.
             hit.pt = POINT{-5, 30};
             SendMessageW(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
             return static_cast<LRESULT>(hit.flags);
         },
         HHT_TOLEFT | HHT_BELOW,
         {}},
        // Hostile: no record, indexes out of range, a negative width.
        {"insert with no record", [&] { return SendMessageW(h, HDM_INSERTITEMW, 0, 0); }, -1, {}},
        {"insert at a negative index", [&] { return Insert(h, -1, text, 5); }, -1, {}},
        {"get a missing item",
         [&] { return SendMessageW(h, HDM_GETITEMW, 4, reinterpret_cast<LPARAM>(&item)); },
         FALSE,
         {}},
        {"set a missing item",
         [&] { return SendMessageW(h, HDM_SETITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item)); },
         FALSE,
         {}},
        {"delete beyond int",
         [&] { return SendMessageW(h, HDM_DELETEITEM, static_cast<WPARAM>(1) << 40, 0); },
         FALSE,
         {}},
        {"a rectangle into nothing", [&] { return SendMessageW(h, HDM_GETITEMRECT, 0, 0); }, FALSE, {}},
        {"layout with no record", [&] { return SendMessageW(h, HDM_LAYOUT, 0, 0); }, FALSE, {}},
        {"hit test with no record", [&] { return SendMessageW(h, HDM_HITTEST, 0, 0); }, -1, {}},
        {"a negative width is none",
         [&] {
             item = HDITEMW{};
             item.mask = HDI_WIDTH;
             // The width is stored as 0, and the change still goes through the usual pair of
             // notifications.
             item.cxy = INT_MIN;
             SendMessageW(h, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
             return static_cast<LRESULT>(Width(h, 0));
         },
         0,
         {HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW}},
        {"a text into a one-unit buffer",
         [&] {
             item = HDITEMW{};
             item.mask = HDI_TEXT;
             item.pszText = buffer;
             // One unit has room only for the terminator, so `buffer[0]` must become 0, replacing
             // the first character of the text read earlier.
             item.cchTextMax = 1;
             SendMessageW(h, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
             return static_cast<LRESULT>(buffer[0]);
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per row, so each list of codes is compared with that row's notifications alone.
        notes.clear();
        EXPECT_EQ(c.send(), c.result);
        EXPECT_EQ(Codes(), c.codes);
    }
}

// With HDS_FULLDRAG each move sends HDN_TRACKW and then applies the width through the changing and
// changed pair, so the width can be read before the release.
TEST_F(HeaderTest, ADividerDraggedWithFullDragChangesTheWidthAsItGoes)
{
    HWND h = Header(HDS_BUTTONS | HDS_FULLDRAG);
    const RECT item0 = Rect(h, 0);
    // One pixel left of the edge, at 59. The width follows the distance moved, not the pointer's
    // position: 15 pixels on, the pointer is at 74 and the width is 75.
    const QPoint divider(item0.right - 1, 12);
    QWidget* w = Widget(h);
    QTest::mousePress(w, Qt::LeftButton, {}, divider);
    EXPECT_EQ(GetCapture(), h);
    QTest::mouseMove(w, divider + QPoint(15, 0));
    Settle();
    EXPECT_EQ(Width(h, 0), 75) << "live";
    EXPECT_EQ(Rect(h, 1).left, 75) << "the items after it move";
    QTest::mouseMove(w, divider + QPoint(30, 3));
    // Released where the last move ended, so only HDN_ENDTRACKW is added and no third width
    // change.
    QTest::mouseRelease(w, Qt::LeftButton, {}, divider + QPoint(30, 3));
    Settle();
    EXPECT_EQ(Width(h, 0), 90);
    EXPECT_NE(GetCapture(), h);
    EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_BEGINTRACKW, HDN_TRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW, HDN_TRACKW,
                                          HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW, HDN_ENDTRACKW}));
    ASSERT_NE(Last(HDN_ENDTRACKW), nullptr);
    EXPECT_EQ(Last(HDN_ENDTRACKW)->item, 0);
    EXPECT_EQ(Last(HDN_ENDTRACKW)->cxy, 90);
    EXPECT_EQ(Last(HDN_ENDTRACKW)->mask, HDI_WIDTH);
    EXPECT_EQ(Last(HDN_ITEMCLICKW), nullptr) << "a press on a divider is no click";
    // Dragged left past the item's left edge: no width, never less.
    notes.clear();
    const QPoint again(Rect(h, 0).right, 12);
    // The item is 90 wide here and the pointer goes 200 to the left, which would give -110; the
    // width stops at 0.
    Drag(h, again, {again - QPoint(200, 0)});
    EXPECT_EQ(Width(h, 0), 0);
}

// Without HDS_FULLDRAG the moves only send HDN_TRACKW and shift a marker line. HDN_ENDTRACKW comes
// before the width change, the reverse of a live drag.
TEST_F(HeaderTest, WithoutFullDragTheWidthChangesOnRelease)
{
    HWND h = Header(HDS_BUTTONS);
    // Item 1 ends at 140 and the press is at 141, so this also grabs a divider from its right
    // side.
    const QPoint divider(Rect(h, 1).right + 1, 12);
    QWidget* w = Widget(h);
    QTest::mousePress(w, Qt::LeftButton, {}, divider);
    QTest::mouseMove(w, divider + QPoint(-20, 0));
    Settle();
    EXPECT_EQ(Width(h, 1), 80) << "not yet";
    // The line where the divider goes shows in the header.
    const QImage during = plat::ui::GrabClient(h);
    // The line is expected at 120, the old edge 140 less the 20 moved, not at the pointer's 121.
    // The masks drop the alpha byte, leaving only the colour to compare.
    EXPECT_EQ(during.pixel(Rect(h, 1).left + 60, 12) & 0xFFFFFF, Rgb(GetSysColor(COLOR_3DDKSHADOW)) & 0xFFFFFF);
    QTest::mouseRelease(w, Qt::LeftButton, {}, divider + QPoint(-20, 0));
    Settle();
    EXPECT_EQ(Width(h, 1), 60);
    EXPECT_EQ(Codes(),
              (std::vector<UINT>{HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW}));
}

TEST_F(HeaderTest, TheParentCutsOrRefusesTheDrag)
{
    HWND h = Header();
    // The end of the drag cut to 65, as a header that keeps its columns inside itself does.
    answer = [](NMHEADERW* nm) -> LRESULT {
        // The header reads the record again after the parent has answered, so writing to it sets
        // the final width. The drag proposes 60 + 40 = 100 and ends at 65.
        if (nm->hdr.code == HDN_ENDTRACKW && nm->pitem->cxy > 65) nm->pitem->cxy = 65;
        return 0;
    };
    const QPoint divider(Rect(h, 0).right, 12);
    Drag(h, divider, {divider + QPoint(40, 0)});
    EXPECT_EQ(Width(h, 0), 65);
    // A refused start: no tracking, no capture, nothing changes.
    notes.clear();
    // Non-zero to HDN_BEGINTRACKW refuses the drag before it starts, so the moves and the release
    // below send nothing more.
    answer = [](NMHEADERW* nm) -> LRESULT { return nm->hdr.code == HDN_BEGINTRACKW; };
    const QPoint next(Rect(h, 1).right, 12);
    QTest::mousePress(Widget(h), Qt::LeftButton, {}, next);
    EXPECT_NE(GetCapture(), h);
    QTest::mouseMove(Widget(h), next + QPoint(30, 0));
    QTest::mouseRelease(Widget(h), Qt::LeftButton, {}, next + QPoint(30, 0));
    Settle();
    EXPECT_EQ(Width(h, 1), 80);
    EXPECT_EQ(Codes(), std::vector<UINT>{HDN_BEGINTRACKW});
    // A non-zero answer to HDN_TRACKW ends the drag where it was.
    notes.clear();
    answer = [](NMHEADERW* nm) -> LRESULT { return nm->hdr.code == HDN_TRACKW; };
    // The second move shows that the drag is over: it brings no second HDN_TRACKW, and the release
    // no HDN_ENDTRACKW. The width is still 80 because the parent is asked before a live width is
    // applied.
    Drag(h, next, {next + QPoint(30, 0), next + QPoint(50, 0)});
    EXPECT_EQ(Width(h, 1), 80);
    EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_BEGINTRACKW, HDN_TRACKW}));
    EXPECT_NE(GetCapture(), h);
    answer = nullptr;
    // Someone taking the capture ends a drag as it stands.
    const QPoint third(Rect(h, 2).right, 12);
    QTest::mousePress(Widget(h), Qt::LeftButton, {}, third);
    QTest::mouseMove(Widget(h), third - QPoint(10, 0));
    // The move has already made the item 90 wide. Losing the capture keeps that, and the release
    // 40 pixels left of the start no longer counts; it would have given 60.
    SetCapture(parent_);
    ReleaseCapture();
    QTest::mouseRelease(Widget(h), Qt::LeftButton, {}, third - QPoint(40, 0));
    Settle();
    EXPECT_EQ(Width(h, 2), 90);
}

TEST_F(HeaderTest, TheSizingCursorShowsOverADivider)
{
    HWND h = Header();
    HoverTo(Widget(h), QPoint(Rect(h, 0).right + 1, 10));
    Settle();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
    // 30 pixels into an item 80 wide is far from both of its dividers, so the arrow must come
    // back.
    HoverTo(Widget(h), QPoint(Rect(h, 1).left + 30, 10));
    Settle();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(HeaderTest, ItemButtonsClick)
{
    HWND h = Header(HDS_BUTTONS);
    QWidget* w = Widget(h);
    const QPoint in1(Rect(h, 1).left + 40, 12);
    QTest::mousePress(w, Qt::LeftButton, {}, in1);
    // Pushed while the pointer stays on it: the face is drawn one pixel down and right.
    const QImage pushed = plat::ui::GrabClient(h);
    // Released on the item it was pressed on, which is what makes a click; the press alone only
    // changes the picture.
    QTest::mouseRelease(w, Qt::LeftButton, {}, in1);
    Settle();
    const QImage up = plat::ui::GrabClient(h);
    EXPECT_NE(pushed.copy(QRect(Rect(h, 1).left, 0, 80, 24)), up.copy(QRect(Rect(h, 1).left, 0, 80, 24)));
    ASSERT_NE(Last(HDN_ITEMCLICKW), nullptr);
    EXPECT_EQ(Last(HDN_ITEMCLICKW)->item, 1);
    // Released elsewhere: no click.
    notes.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, in1);
    QTest::mouseMove(w, QPoint(Rect(h, 2).left + 40, 12));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(Rect(h, 2).left + 40, 12));
    Settle();
    EXPECT_EQ(Last(HDN_ITEMCLICKW), nullptr);
    // Without HDS_BUTTONS the items are captions only.
    SetWindowLongW(h, GWL_STYLE, GetWindowLongW(h, GWL_STYLE) & ~static_cast<LONG>(HDS_BUTTONS));
    QTest::mouseClick(w, Qt::LeftButton, {}, in1);
    Settle();
    EXPECT_EQ(Last(HDN_ITEMCLICKW), nullptr);
}

// Three items side by side, at 0 to 100, 100 to 200 and 200 to 260, are checked by finding columns
// of a known colour in a picture of each.
TEST_F(HeaderTest, ItemsShowTheirBitmapAndTextWhereTheFormatSays)
{
    HWND h = Child(WC_HEADERW, nullptr, HDS_BUTTONS, 10, 10, 300, 24, kId);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    Insert(h, 0, u"左", 100, HDF_STRING | HDF_LEFT);
    Insert(h, 1, u"右", 100, HDF_STRING | HDF_RIGHT);
    HBITMAP bm = CreateCompatibleBitmap(nullptr, 8, 8);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 8, 8};
    FillSolidRect(dc, &all, RGB(0, 160, 0));
    // The bitmap is taken out of the DC before the header gets it, since GDI lets a bitmap be
    // selected into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    HDITEMW item{};
    item.mask = HDI_BITMAP | HDI_FORMAT | HDI_WIDTH;
    item.fmt = HDF_BITMAP;
    item.hbm = bm;
    item.cxy = 60;
    SendMessageW(h, HDM_INSERTITEMW, 2, reinterpret_cast<LPARAM>(&item));
    Settle();
    const QImage shot = plat::ui::GrabClient(h);
    const QRgb ink = Rgb(GetSysColor(COLOR_BTNTEXT));
    const auto left = InkColumns(shot.copy(QRect(0, 2, 100, 20)), ink);
    const auto right = InkColumns(shot.copy(QRect(100, 2, 100, 20)), ink);
    // A first column beyond the last means the colour was not found, so this must hold before the
    // positions are worth comparing.
    ASSERT_LE(left.first, left.second) << "the caption shows";
    ASSERT_LE(right.first, right.second);
    EXPECT_LT(left.first, 20) << "left aligned near the left";
    EXPECT_GT(right.second, 80) << "right aligned near the right";
    const auto green = InkColumns(shot.copy(QRect(200, 0, 60, 24)), qRgb(0, 160, 0));
    EXPECT_LE(green.first, green.second) << "the bitmap shows";
    // Last minus first column of a bitmap 8 wide is 7, so it is drawn at its own size, neither
    // stretched to the 60 wide item nor cut.
    EXPECT_EQ(green.second - green.first, 7);
    // The window goes first, so that no header still refers to the bitmap when it is deleted.
    DestroyWindow(h);
    DeleteObject(bm);  // the header never owned it
}

TEST_F(HeaderTest, TheFontSetsTheLayoutHeight)
{
    HWND h = Header();
    // Starts with a fresh area and position on each call, because HDM_LAYOUT writes to both and a
    // reused area would already have lost the header's height.
    auto heightOf = [&] {
        RECT area{0, 0, 300, 200};
        WINDOWPOS pos{};
        HDLAYOUT layout{&area, &pos};
        SendMessageW(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
        return pos.cy;
    };
    const int before = heightOf();
    LOGFONTW lf{};
    // A negative height asks for the character height in pixels, without the font's internal
    // leading.
    lf.lfHeight = -40;
    HFONT big = CreateFontIndirectW(&lf);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_GT(heightOf(), before + 10);
    // WM_SETFONT does not hand the font over, so the test deletes it, after the window that uses
    // it is gone.
    DestroyWindow(h);
    DeleteObject(big);
}

}  // namespace
