// The trackbar: a table of its messages (range, position, line and page sizes, at the int
// limits), the thumb's place read from the window for several sizes, then real input on its
// widget: the keys, a drag of the thumb, paging on a channel click under a manual process clock,
// the scroll codes and NM_RELEASEDCAPTURE the parent hears, the background from the parent's
// WM_CTLCOLORSTATIC, and custom draw (stages, parts, states, skipping) with an owner that asks
// for the thumb's place while it draws and must not make the trackbar paint again.
#include "control_test_util.h"

#include "platform/base/clock.h"
#include "platform/ui/slider_ctrl.h"

#include <climits>

namespace {

// One scroll message as the parent heard it. Equality covers all three fields, so a test compares
// a whole sequence as a vector and fails on a wrong order, an extra message or a wrong position.
struct Scroll {
    UINT msg;
    WORD code;
    int pos;
    bool operator==(const Scroll& o) const { return msg == o.msg && code == o.code && pos == o.pos; }
};

// Lets a failed comparison print readable entries such as H(5, 50). Whatever is not WM_HSCROLL
// prints as V, which is enough because Scrolls() lets through only the two scroll messages.
std::ostream& operator<<(std::ostream& os, const Scroll& s)
{
    return os << (s.msg == WM_HSCROLL ? "H" : "V") << "(" << s.code << ", " << s.pos << ")";
}

class TrackbarTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The parent's notifications are read while their records live.
        CurrentHandler() = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
            if (h != parent_ || m != WM_NOTIFY) return false;
            const auto* nm = reinterpret_cast<const NMHDR*>(l);
            // The code is copied at once, because the record behind lParam belongs to the sender
            // and is valid only during the message. Custom draw codes are recorded too, whether or
            // not a test set customDraw_.
            notes_.push_back(nm->code);
            // Without a customDraw_ the notification is declined like any other, and the trackbar
            // draws itself as if nobody had asked for custom draw.
            if (nm->code == NM_CUSTOMDRAW && customDraw_) {
                *r = customDraw_(*reinterpret_cast<const NMCUSTOMDRAW*>(l));
                return true;
            }
            return false;
        };
    }
    // The defaults give a horizontal bar, since TBS_HORZ is 0. Every bar gets the control id 5, so
    // tests tell bars apart by handle, not by id.
    HWND Bar(DWORD style = 0, int w = 200, int h = 30, int x = 10, int y = 10)
    {
        return Child(TRACKBAR_CLASSW, u"", style, x, y, w, h, 5);
    }
    // The scroll messages the parent heard from `bar`, in order.
    std::vector<Scroll> Scrolls(HWND bar) const
    {
        std::vector<Scroll> out;
        for (const LoggedMsg& m : Log()) {
            // lParam names the trackbar that sent the scroll. The high word of wParam is read as a
            // signed 16-bit value, so 0xFFFF would be -1; positions beyond 16 bits have to be read
            // with Pos() instead.
            if (m.hwnd == parent_ && (m.msg == WM_HSCROLL || m.msg == WM_VSCROLL) &&
                reinterpret_cast<HWND>(m.lp) == bar)
                out.push_back({m.msg, LOWORD(m.wp), static_cast<short>(HIWORD(m.wp))});
        }
        return out;
    }
    // Empties both records together. Tests call it after their setup messages and before the input
    // under test, so that exact sequences hold only what that input caused.
    void Clear()
    {
        Log().clear();
        notes_.clear();
    }
    // Asks the window at the moment of the call, in its client coordinates. The answer is a
    // snapshot: after a position change it has to be asked again.
    static RECT Thumb(HWND bar)
    {
        RECT r{};
        SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static RECT Channel(HWND bar)
    {
        RECT r{};
        SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static QPoint CentreOf(const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    static int Pos(HWND bar) { return static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0)); }
    // The notifications other than the custom draw offers of its paints.
    std::vector<UINT> Notes() const
    {
        // How often a bar paints depends on timing and on grabs, so draw offers would make exact
        // comparisons of the remaining codes unstable.
        std::vector<UINT> out;
        for (UINT code : notes_)
            if (code != NM_CUSTOMDRAW) out.push_back(code);
        return out;
    }

    // Every WM_NOTIFY code in order of arrival, custom draw included; Notes() gives the filtered
    // view.
    std::vector<UINT> notes_;
    // Empty unless a test sets it. Its return value becomes the parent's answer to NM_CUSTOMDRAW,
    // so it decides which further offers come and which default drawing is left out.
    std::function<LRESULT(const NMCUSTOMDRAW&)> customDraw_;
};

// ---- the messages ----------------------------------------------------------------------------------

struct Call {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// The calls are sent in order to a fresh trackbar and only the last one's result is compared; with
// no calls lastResult must be 0. The five numbers are then read back from the window.
struct MessageCase {
    const char* name;
    std::vector<Call> calls;
    LRESULT lastResult;
    int min, max, pos, line, page;
};

// The default page is a fifth of the range and at least 1: 100 / 5 = 20, -10..10 gives 20 / 5 = 4,
// and the reversed range 50..10 gives 1. The full int range is 4294967295 wide, so its page,
// 858993459, is worked out in long long because the subtraction would overflow an int.
const MessageCase kMessageCases[] = {
    {"a new trackbar", {}, 0, 0, 100, 0, 1, 20},
    {"the position is kept in the range", {{TBM_SETPOS, TRUE, 500}}, 0, 0, 100, 100, 1, 20},
    {"below the minimum", {{TBM_SETPOS, TRUE, -3}}, 0, 0, 100, 0, 1, 20},
    {"a 16-bit range is signed",
     {{TBM_SETRANGE, TRUE, MAKELPARAM(-10, 10)}, {TBM_SETPOS, 0, -4}},
     0,
     -10,
     10,
     -4,
     1,
     4},
    {"a new range moves the position into it", {{TBM_SETPOS, 0, 90}, {TBM_SETRANGEMAX, TRUE, 50}}, 0, 0, 50, 50, 1, 10},
    {"32-bit ends at the int limits",
     {{TBM_SETRANGEMIN, 0, INT_MIN}, {TBM_SETRANGEMAX, 0, INT_MAX}, {TBM_SETPOS, 0, INT_MAX}},
     0,
     INT_MIN,
     INT_MAX,
     INT_MAX,
     1,
     static_cast<int>((static_cast<long long>(INT_MAX) - INT_MIN) / 5)},
    {"a maximum below the minimum keeps the minimum",
     {{TBM_SETRANGEMIN, 0, 50}, {TBM_SETRANGEMAX, 0, 10}, {TBM_SETPOS, 0, 30}},
     0,
     50,
     10,
     50,
     1,
     1},
    {"the page size follows the range until set",
     {{TBM_SETRANGEMAX, 0, 1000}, {TBM_SETPAGESIZE, 0, 7}},
     200,
     0,
     1000,
     0,
     1,
     7},
    {"and stays once set", {{TBM_SETPAGESIZE, 0, 7}, {TBM_SETRANGEMAX, 0, 1000}}, 0, 0, 1000, 0, 1, 7},
    {"the line size answers the previous one", {{TBM_SETLINESIZE, 0, 5}}, 1, 0, 100, 0, 5, 20},
};

TEST_F(TrackbarTest, MessagesAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        // A new window for each row keeps a range or page size set by one case from reaching the
        // next.
        HWND bar = Bar();
        LRESULT last = 0;
        for (const Call& call : c.calls) last = SendMessageW(bar, call.msg, call.wp, call.lp);
        EXPECT_EQ(last, c.lastResult);
        EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), c.min);
        EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), c.max);
        EXPECT_EQ(Pos(bar), c.pos);
        EXPECT_EQ(SendMessageW(bar, TBM_GETLINESIZE, 0, 0), c.line);
        EXPECT_EQ(SendMessageW(bar, TBM_GETPAGESIZE, 0, 0), c.page);
        DestroyWindow(bar);
    }
}

TEST_F(TrackbarTest, TheWrapperSetsAFullRangeAndPosition)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_VERT, CRect(10, 10, 40, 200), CWnd::FromHandle(parent_), 9));
    // These ends do not fit the signed 16-bit halves of TBM_SETRANGE, so the wrapper has to carry
    // them as full 32-bit values.
    slider.SetRange(-65535, 65535, TRUE);
    slider.SetPos(-70000);
    int lo = 0, hi = 0;
    slider.GetRange(lo, hi);
    EXPECT_EQ(lo, -65535);
    EXPECT_EQ(hi, 65535);
    EXPECT_EQ(slider.GetPos(), -65535);
    // The setter answers the previous size, here still the automatic one: the range is 131070
    // wide, and a fifth of it is 26214.
    EXPECT_EQ(slider.SetPageSize(3), 26214);
    EXPECT_EQ(slider.GetPageSize(), 3);
    RECT thumb{}, channel{};
    slider.GetThumbRect(&thumb);
    slider.GetChannelRect(&channel);
    // The position was clamped to the minimum, where the thumb's centre lies on the channel's
    // first pixel, so the thumb's top edge cannot be well below the channel's top.
    EXPECT_LT(thumb.top, channel.top + 2) << "a vertical trackbar has its minimum at the top";
    EXPECT_GT(channel.bottom - channel.top, channel.right - channel.left);
    slider.DestroyWindow();
}

// ---- the geometry, read from the window -------------------------------------------------------------

struct GeometryCase {
    const char* name;
    DWORD style;
    int w, h;
    int min, max;
};

// The last row has max equal to min, where a plain proportion would divide by zero. The int range
// rows have a width that only 64-bit arithmetic can hold.
const GeometryCase kGeometryCases[] = {
    {"horizontal", 0, 200, 30, 0, 100},
    {"vertical", TBS_VERT, 30, 200, 0, 100},
    {"tics on both sides", TBS_BOTH, 200, 40, 0, 100},
    {"no tics", TBS_NOTICKS, 150, 24, -50, 50},
    {"the whole int range", 0, 300, 30, INT_MIN, INT_MAX},
    {"a vertical int range", TBS_VERT, 30, 300, INT_MIN, INT_MAX},
    {"a range of one value", 0, 200, 30, 7, 7},
};

TEST_F(TrackbarTest, TheThumbTravelsTheChannelInProportion)
{
    for (const GeometryCase& c : kGeometryCases) {
        SCOPED_TRACE(c.name);
        HWND bar = Bar(c.style, c.w, c.h);
        SendMessageW(bar, TBM_SETRANGEMIN, 0, c.min);
        SendMessageW(bar, TBM_SETRANGEMAX, 0, c.max);
        const bool vertical = c.style & TBS_VERT;
        // Reduces a rectangle to its extent along the direction of travel, so one set of checks
        // serves both orientations. The QPoint is only a pair here: x() is the start and y() the
        // exclusive end, not a place on the screen.
        auto along = [&](const RECT& r) { return vertical ? QPoint(r.top, r.bottom) : QPoint(r.left, r.right); };
        const QPoint channel = along(Channel(bar));
        RECT client{};
        GetClientRect(bar, &client);
        ASSERT_GE(channel.x(), 0);
        ASSERT_LE(channel.y(), vertical ? client.bottom : client.right);
        // Moves the trackbar as well as measuring it, and checks at each position that the thumb
        // stays inside the client area.
        auto centreAt = [&](int pos) {
            SendMessageW(bar, TBM_SETPOS, TRUE, pos);
            const QPoint t = along(Thumb(bar));
            EXPECT_GE(t.x(), 0);
            EXPECT_LE(t.y(), vertical ? client.bottom : client.right);
            return (t.x() + t.y()) / 2;
        };
        const int first = centreAt(c.min);
        const int last = centreAt(c.max);
        // The thumb's centre, not its edge, follows the channel: the minimum puts it on the first
        // pixel and the maximum on the last, which is y() - 1 because the end is exclusive.
        EXPECT_EQ(first, channel.x());
        if (c.min == c.max) {
            EXPECT_EQ(last, first);
        } else {
            EXPECT_EQ(last, channel.y() - 1);
            // For INT_MIN..INT_MAX the sum is -1 and the middle position 0. The tolerance of one
            // pixel absorbs the integer halving of both the thumb's extent and the expected
            // centre.
            const int middle = centreAt(static_cast<int>((static_cast<long long>(c.min) + c.max) / 2));
            EXPECT_NEAR(middle, (first + last) / 2, 1);
        }
        DestroyWindow(bar);
    }
}

// ---- the keys ----------------------------------------------------------------------------------------

struct KeyCase {
    Qt::Key key;
    WORD code;
    int pos;
};

// The expected positions start from 50 in the default range of 0..100, with a line of 1 and a page
// of 20. Both orientations use the same table; only the scroll message differs.
TEST_F(TrackbarTest, KeysMoveByLinesPagesAndToTheEnds)
{
    const KeyCase cases[] = {
        {Qt::Key_Left, TB_LINEUP, 49},   {Qt::Key_Up, TB_LINEUP, 49},     {Qt::Key_Right, TB_LINEDOWN, 51},
        {Qt::Key_Down, TB_LINEDOWN, 51}, {Qt::Key_PageUp, TB_PAGEUP, 30}, {Qt::Key_PageDown, TB_PAGEDOWN, 70},
        {Qt::Key_Home, TB_TOP, 0},       {Qt::Key_End, TB_BOTTOM, 100},
    };
    // TBS_HORZ is 0, so a nonzero style means vertical in the size and message choices below.
    for (DWORD style : {TBS_HORZ, TBS_VERT}) {
        HWND bar = Bar(style, style ? 30 : 200, style ? 200 : 30);
        const UINT msg = style ? WM_VSCROLL : WM_HSCROLL;
        SetFocus(bar);
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.key));
            // Each key starts again from 50, and the log is cleared only after this, so nothing
            // the reset might cause counts as the key's doing.
            SendMessageW(bar, TBM_SETPOS, TRUE, 50);
            Clear();
            QTest::keyClick(Widget(bar), c.key);
            EXPECT_EQ(Pos(bar), c.pos);
            // A key gives its own code and then TB_ENDTRACK, both with position 0: only the thumb
            // codes carry a position, and the parent asks the trackbar for the others.
            EXPECT_EQ(Scrolls(bar), (std::vector<Scroll>{{msg, c.code, 0}, {msg, TB_ENDTRACK, 0}}));
        }
        // At the end a key moves nothing and tells only the end of the track.
        Clear();
        // This relies on Key_End being the last entry in the table, which leaves the position at
        // 100. A row added after it would make this key move the thumb and break the expectation.
        QTest::keyClick(Widget(bar), Qt::Key_End);
        EXPECT_EQ(Scrolls(bar), (std::vector<Scroll>{{msg, TB_ENDTRACK, 0}}));
        // Compared for equality, not as a bit: the trackbar asks a dialog for the arrow keys and
        // for nothing else, so Tab and Enter keep their dialog meaning.
        EXPECT_EQ(SendMessageW(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
        DestroyWindow(bar);
    }
}

// ---- the mouse ---------------------------------------------------------------------------------------

TEST_F(TrackbarTest, DraggingTheThumbTracksAndEndsWithItsPosition)
{
    HWND bar = Bar();
    QWidget* w = Widget(bar);
    const RECT channel = Channel(bar);
    // The distance in pixels between the thumb's centre at the minimum and at the maximum; it is
    // one less than the channel's width because both end pixels are used.
    const int travel = channel.right - channel.left - 1;
    const QPoint grab = CentreOf(Thumb(bar)) + QPoint(2, 0);  // off the thumb's centre
    Clear();
    QTest::mousePress(w, Qt::LeftButton, {}, grab);
    EXPECT_EQ(GetCapture(), bar);
    EXPECT_EQ(GetFocus(), bar);
    // The drag must keep the 2 pixels between pointer and centre. If the centre jumped to the
    // pointer, the position would change by about 1, as the bar is 200 pixels wide for 100
    // positions, and a scroll message would appear.
    QTest::mouseMove(w, grab);
    EXPECT_TRUE(Scrolls(bar).empty()) << "where it was grabbed the thumb has not moved";
    // With an odd travel the halving drops a pixel: 90 of 181 pixels is 49.7 positions, so the
    // result has to be rounded to the nearest value, not cut off.
    QTest::mouseMove(w, grab + QPoint(travel / 2, 0));
    EXPECT_EQ(Pos(bar), 50);
    QTest::mouseMove(w, grab + QPoint(travel + 40, 0));  // past the end
    // The position is already clamped to 100, so this move must send no second TB_THUMBTRACK. The
    // list below has exactly one entry for each change of position.
    QTest::mouseMove(w, grab + QPoint(travel + 60, 0));  // still: nothing new
    EXPECT_EQ(Pos(bar), 100);
    QTest::mouseRelease(w, Qt::LeftButton, {}, grab + QPoint(travel + 60, 0));
    // The release reports the final position with TB_THUMBPOSITION before TB_ENDTRACK closes the
    // track with 0. A parent that acts only on the end of a drag depends on that order.
    EXPECT_EQ(Scrolls(bar), (std::vector<Scroll>{{WM_HSCROLL, TB_THUMBTRACK, 50},
                                                 {WM_HSCROLL, TB_THUMBTRACK, 100},
                                                 {WM_HSCROLL, TB_THUMBPOSITION, 100},
                                                 {WM_HSCROLL, TB_ENDTRACK, 0}}));
    EXPECT_EQ(Notes(), std::vector<UINT>{NM_RELEASEDCAPTURE});
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackbarTest, DraggingAVerticalThumbAcrossTheIntRange)
{
    HWND bar = Bar(TBS_VERT, 30, 220);
    SendMessageW(bar, TBM_SETRANGEMIN, 0, INT_MIN);
    SendMessageW(bar, TBM_SETRANGEMAX, 0, INT_MAX);
    SendMessageW(bar, TBM_SETPOS, TRUE, INT_MIN);
    QWidget* w = Widget(bar);
    const QPoint grab = CentreOf(Thumb(bar));
    QTest::mousePress(w, Qt::LeftButton, {}, grab);
    // 500 pixels is beyond the bar's whole height of 220, so the pointer is past the end and the
    // position has to clamp to INT_MAX without wrapping.
    QTest::mouseMove(w, grab + QPoint(0, 500));
    EXPECT_EQ(Pos(bar), INT_MAX) << "the maximum is at the bottom";
    QTest::mouseMove(w, grab + QPoint(0, -5));
    EXPECT_EQ(Pos(bar), INT_MIN);
    QTest::mouseRelease(w, Qt::LeftButton, {}, grab);
    // Only the closing message is compared. The position in a scroll message has 16 bits and
    // cannot hold the int limits, which is why the checks above ask the window.
    const std::vector<Scroll> s = Scrolls(bar);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back(), (Scroll{WM_VSCROLL, TB_ENDTRACK, 0}));
}

TEST_F(TrackbarTest, AClickOnTheChannelPagesTowardsThePointerOnTheProcessClock)
{
    // The clock is declared before the ScopedClock that refers to it, so it outlives it. Time for
    // the repeat timer then moves only by Advance, and Settle lets whatever has come due run.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    HWND bar = Bar();
    QWidget* w = Widget(bar);
    const RECT channel = Channel(bar);
    const int travel = channel.right - channel.left - 1;
    // Three quarters along stands for position 75, and the height is the thumb's centre so that
    // the press lands in the channel's row. From 0 the pages lead to 20, 40, 60 and 80.
    const QPoint at(channel.left + travel * 3 / 4, CentreOf(Thumb(bar)).y());  // 75 % along
    Clear();
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    EXPECT_EQ(Pos(bar), 20) << "one page at once";
    clock.Advance(plat::ui::kTrackbarRepeatDelayMs - 1);
    Settle();
    EXPECT_EQ(Pos(bar), 20) << "not before the delay";
    clock.Advance(1);
    Settle();
    EXPECT_EQ(Pos(bar), 40);
    // Five intervals pass but only two more pages come, 60 and 80. The other three must do
    // nothing, since the thumb has reached the pointer and a further page would carry it away.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(plat::ui::kTrackbarRepeatIntervalMs);
        Settle();
    }
    EXPECT_EQ(Pos(bar), 80) << "it stops once the thumb is under the pointer";
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    EXPECT_EQ(Scrolls(bar), (std::vector<Scroll>{{WM_HSCROLL, TB_PAGEDOWN, 0},
                                                 {WM_HSCROLL, TB_PAGEDOWN, 0},
                                                 {WM_HSCROLL, TB_PAGEDOWN, 0},
                                                 {WM_HSCROLL, TB_PAGEDOWN, 0},
                                                 {WM_HSCROLL, TB_ENDTRACK, 0}}));
    EXPECT_EQ(Notes(), std::vector<UINT>{NM_RELEASEDCAPTURE});
    // Before the thumb, it pages back.
    Clear();
    // The thumb is at 80 and the press is at the minimum end. The clock stands still between press
    // and release, so only the immediate page happens and the position is 60, not lower.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(channel.left, at.y()));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(channel.left, at.y()));
    EXPECT_EQ(Pos(bar), 60);
    EXPECT_EQ(Scrolls(bar).front(), (Scroll{WM_HSCROLL, TB_PAGEUP, 0}));
}

TEST_F(TrackbarTest, ALostCaptureEndsTheTrackWithoutTheReleaseNotice)
{
    HWND bar = Bar();
    QWidget* w = Widget(bar);
    const QPoint grab = CentreOf(Thumb(bar));
    QTest::mousePress(w, Qt::LeftButton, {}, grab);
    // Cleared after the press, so the record holds only what losing the capture brings.
    Clear();
    // Another window takes the capture while the button is still down. The track has to end here,
    // with the thumb's unchanged position 0 and then the end code, because the later release can
    // no longer be relied on to finish it.
    SetCapture(parent_);
    EXPECT_EQ(Scrolls(bar), (std::vector<Scroll>{{WM_HSCROLL, TB_THUMBPOSITION, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}}));
    EXPECT_TRUE(Notes().empty());
    // The capture now belongs to the parent. It is given back before the release so that none is
    // left held and Qt's button state is balanced for the next test.
    ReleaseCapture();
    QTest::mouseRelease(w, Qt::LeftButton, {}, grab);
}

TEST_F(TrackbarTest, ADisabledTrackbarTakesNoInput)
{
    HWND bar = Bar();
    EnableWindow(bar, FALSE);
    Clear();
    // The point is far to the right of the thumb at 0, so a page move would show both in the
    // position and in the scroll log.
    QTest::mouseClick(Widget(bar), Qt::LeftButton, {}, QPoint(190, 10));
    EXPECT_EQ(Pos(bar), 0);
    EXPECT_TRUE(Scrolls(bar).empty());
}

// ---- painting and custom draw -------------------------------------------------------------------------

TEST_F(TrackbarTest, TheBackgroundIsTheParentsBrush)
{
    // A pattern of two colours in 2-pixel columns, laid from the origin the parent sets.
    const COLORREF a = RGB(200, 30, 30), b = RGB(30, 30, 200);
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP pattern = CreateCompatibleBitmap(nullptr, 4, 4);
    HGDIOBJ old = SelectObject(mem, pattern);
    // The bitmap has colour a in columns 0 and 1 and colour b in columns 2 and 3. It is taken out
    // of the memory DC again before that DC is deleted and the brush is made from it.
    const RECT left{0, 0, 2, 4}, right{2, 0, 4, 4};
    FillSolidRect(mem, &left, a);
    FillSolidRect(mem, &right, b);
    SelectObject(mem, old);
    DeleteDC(mem);
    HBRUSH brush = CreatePatternBrush(pattern);
    // The handler below captures this by reference and is installed before the window exists.
    // Until Bar returns, the handle is null and matches no real sender, so earlier requests go to
    // the base handler.
    HWND bar = nullptr;
    auto base = CurrentHandler();
    CurrentHandler() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (h == parent_ && m == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lp) == bar) {
            // With the origin at 1, window column x shows pattern column (x - 1) modulo 4: column
            // 0 shows 3, which is b; 1 and 2 show 0 and 1, which are a; 3 shows 2, which is b.
            // Ignoring the origin would give a, a, b, b.
            SetBrushOrgEx(reinterpret_cast<HDC>(wp), 1, 0, nullptr);
            *r = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        return base(h, m, wp, lp, r);
    };
    bar = Bar(TBS_NOTICKS);
    const QImage shot = plat::ui::GrabClient(bar);
    // The pattern starts at column 1: b, then a, a, b, b.
    EXPECT_EQ(shot.pixel(0, 1) & 0xFFFFFF, Rgb(b) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(1, 1) & 0xFFFFFF, Rgb(a) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(2, 1) & 0xFFFFFF, Rgb(a) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(3, 1) & 0xFFFFFF, Rgb(b) & 0xFFFFFF);
    // The order matters: the window goes first, while its brush still exists, then the handler
    // that refers to this test's locals is replaced, and only then are the brush and its bitmap
    // deleted.
    DestroyWindow(bar);
    CurrentHandler() = base;
    DeleteObject(brush);
    DeleteObject(pattern);
}

// A copy of the fields a test checks, since the NMCUSTOMDRAW itself is gone once the notification
// returns.
struct Offer {
    DWORD stage;
    DWORD_PTR part;
    RECT rc;
    UINT state;
};

TEST_F(TrackbarTest, CustomDrawOffersThePartsInOrderWithTheirPlacesAndStates)
{
    std::vector<Offer> offers;
    const COLORREF red = RGB(255, 0, 0);
    customDraw_ = [&](const NMCUSTOMDRAW& cd) -> LRESULT {
        offers.push_back({cd.dwDrawStage, cd.dwItemSpec, cd.rc, cd.uItemState});
        // The parts are offered only if this stage answers CDRF_NOTIFYITEMDRAW. No notice after
        // painting is asked for, so one paint makes four offers: the whole, then tics, channel and
        // thumb.
        if (cd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd.dwDrawStage == CDDS_ITEMPREPAINT && cd.dwItemSpec == TBCD_THUMB) {
            FillSolidRect(cd.hdc, &cd.rc, red);
            // Without the skip the trackbar would draw its own thumb over the red fill, and the
            // pixel check below would fail.
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    HWND bar = Bar();
    SendMessageW(bar, TBM_SETPOS, TRUE, 30);
    QImage shot = plat::ui::GrabClient(bar);
    const RECT thumb = Thumb(bar);
    const RECT channel = Channel(bar);
    // Exactly four also proves that a single paint took place; creating the bar and setting its
    // position must not have painted it beforehand.
    ASSERT_EQ(offers.size(), 4u);
    EXPECT_EQ(offers[0].stage, CDDS_PREPAINT);
    EXPECT_EQ(offers[1].part, TBCD_TICS);
    EXPECT_EQ(offers[2].part, TBCD_CHANNEL);
    EXPECT_EQ(offers[3].part, TBCD_THUMB);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(offers[i].stage, CDDS_ITEMPREPAINT);
    EXPECT_TRUE(CRect(offers[2].rc) == CRect(channel));
    EXPECT_TRUE(CRect(offers[3].rc) == CRect(thumb));
    EXPECT_EQ(offers[3].state, 0u);
    // The owner's thumb is what shows; the trackbar drew none of its own over it.
    for (int y = thumb.top; y < thumb.bottom; ++y)
        for (int x = thumb.left; x < thumb.right; ++x) ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFF, Rgb(red) & 0xFFFFFF);
    // Dragged and focused, then disabled.
    offers.clear();
    QTest::mousePress(Widget(bar), Qt::LeftButton, {}, CentreOf(thumb));
    plat::ui::GrabClient(bar);
    ASSERT_EQ(offers.size(), 4u);
    EXPECT_TRUE(offers[3].state & CDIS_SELECTED);
    EXPECT_TRUE(offers[3].state & CDIS_FOCUS);
    EXPECT_FALSE(offers[2].state & CDIS_SELECTED) << "only the thumb is dragged";
    QTest::mouseRelease(Widget(bar), Qt::LeftButton, {}, CentreOf(thumb));
    // The focus leaves before the bar is disabled, because the states below are compared for
    // equality and a leftover CDIS_FOCUS would fail them. The whole-paint offer has to carry the
    // disabled state as well.
    SetFocus(parent_);
    EnableWindow(bar, FALSE);
    offers.clear();
    plat::ui::GrabClient(bar);
    ASSERT_EQ(offers.size(), 4u);
    for (const Offer& o : offers) EXPECT_EQ(o.state, static_cast<UINT>(CDIS_DISABLED));
}

TEST_F(TrackbarTest, SkippingTheWholePaintLeavesTheBackgroundOnly)
{
    customDraw_ = [](const NMCUSTOMDRAW& cd) -> LRESULT {
        return cd.dwDrawStage == CDDS_PREPAINT ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
    };
    HWND bar = Bar();
    const QImage shot = plat::ui::GrabClient(bar);
    // Zero differing pixels means the background is filled even though the owner skipped
    // everything else; skipping covers only the parts drawn on top of it.
    EXPECT_EQ(PixelsOtherThan(shot, Rgb(GetSysColor(COLOR_BTNFACE))), 0);
    // Counts in notes_ directly because Notes() leaves custom draw out. One offer shows that a
    // skipped paint goes on to no parts.
    EXPECT_EQ(std::count(notes_.begin(), notes_.end(), NM_CUSTOMDRAW), 1);
}

TEST_F(TrackbarTest, TheDefaultPictureShowsChannelThumbAndTics)
{
    HWND bar = Bar();
    // Puts the thumb at the right end, so that it covers neither the channel's left end nor the
    // middle, where the samples below are taken.
    SendMessageW(bar, TBM_SETPOS, TRUE, 100);
    const QImage shot = plat::ui::GrabClient(bar);
    const RECT thumb = Thumb(bar);
    const RECT channel = Channel(bar);
    const QRgb face = Rgb(GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(shot.pixel(channel.left + 3, (channel.top + channel.bottom) / 2) & 0xFFFFFF,
              Rgb(GetSysColor(COLOR_WINDOW)) & 0xFFFFFF)
        << "the inside of the channel";
    EXPECT_EQ(shot.pixel(thumb.left, thumb.top) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)) & 0xFFFFFF)
        << "the thumb's lit edge";
    // A tic under each end of the channel.
    const int ticY = thumb.bottom + 2;
    EXPECT_EQ(shot.pixel(channel.left, ticY) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNTEXT)) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(channel.right - 1, ticY) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNTEXT)) & 0xFFFFFF);
    // Halfway between the end tics only the face colour shows: a new trackbar has no tics of its
    // own between the two ends.
    EXPECT_EQ(shot.pixel((channel.left + channel.right) / 2, ticY) & 0xFFFFFF, face & 0xFFFFFF);
}

TEST_F(TrackbarTest, TheFocusRectangleIsForTheKeyboardsUser)
{
    HWND bar = Bar();
    const QRgb face = Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF;
    // Grabs a new picture at each call, so it reflects the focus state of that moment. The top
    // left pixel belongs to the focus rectangle when one is drawn and is plain background
    // otherwise.
    auto corner = [&] { return plat::ui::GrabClient(bar).pixel(0, 0) & 0xFFFFFF; };
    QTest::mouseClick(Widget(bar), Qt::LeftButton, {}, CentreOf(Thumb(bar)));
    ASSERT_EQ(GetFocus(), bar);
    EXPECT_EQ(corner(), face) << "a click shows no focus rectangle";
    QTest::keyClick(Widget(bar), Qt::Key_Right);
    EXPECT_NE(corner(), face) << "a key does";
    SetFocus(parent_);
    EXPECT_EQ(corner(), face);
    SetFocus(bar);
    EXPECT_NE(corner(), face) << "focus that came without a click";
}

// An owner that asks for the thumb's place from its custom draw, with a subclass that redraws on
// that question as the skinned slider does: the paint it is asked in is the last one.
TEST_F(TrackbarTest, AfterOnePaintAnIdleTimeBringsNoFurtherPaints)
{
    HWND bar = Bar();
    int asked = 0;
    int paints = 0;
    Subclass redraw(bar, [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (m == WM_PAINT) ++paints;
        if (m != TBM_GETTHUMBRECT) return false;
        ++asked;
        // Redraw is switched off around the default answer and the whole window invalidated
        // afterwards. Done from inside a paint, this would ask for another paint, which would ask
        // for the thumb again, and so on without end if the trackbar did not break the circle.
        SendMessageW(h, WM_SETREDRAW, FALSE, 0);
        *r = redraw.Default(h, m, wp, lp);
        SendMessageW(h, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(h, nullptr, TRUE);
        return true;
    });
    customDraw_ = [&](const NMCUSTOMDRAW& cd) -> LRESULT {
        if (cd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd.dwItemSpec == TBCD_THUMB) {
            RECT r{};
            SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        }
        return CDRF_DODEFAULT;
    };
    InvalidateRect(bar, nullptr, TRUE);
    plat::ui::GrabClient(bar);
    // Proves that the custom draw really reached the thumb question; otherwise the zero counts at
    // the end would hold without testing anything.
    ASSERT_GE(asked, 1);
    // What the paint itself asked of Qt settles first.
    ASSERT_TRUE(SettlePaints(Widget(bar)));
    paints = 0;
    asked = 0;
    // Counts the widget's own Qt paints beside the WM_PAINT messages counted above, so a repaint
    // that shows on only one of the two levels is still noticed.
    PaintCounter counter(Widget(bar));
    // The condition is never true, so the event loop is pumped for the full limit and a late
    // repaint has time to appear.
    plat::ui::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(counter.paints, 0);
}

// ---- hostile sizes ------------------------------------------------------------------------------------

TEST_F(TrackbarTest, TinyTrackbarsPaintAndTakeInputSafely)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    // Twelve combinations, from no area at all to one thin side in each direction. The channel may
    // have no length left, so the conversions between pixels and positions meet a zero or negative
    // travel together with the widest possible range.
    for (QSize size : {QSize(1, 1), QSize(0, 0), QSize(3, 40), QSize(40, 3)}) {
        for (DWORD style : {TBS_HORZ, TBS_VERT, TBS_BOTH}) {
            HWND bar = Bar(style, size.width(), size.height());
            SendMessageW(bar, TBM_SETRANGEMIN, 0, INT_MIN);
            SendMessageW(bar, TBM_SETRANGEMAX, 0, INT_MAX);
            plat::ui::GrabClient(bar);
            QWidget* w = Widget(bar);
            QTest::mousePress(w, Qt::LeftButton, {}, QPoint(0, 0));
            QTest::mouseMove(w, QPoint(30, 30));
            // The button is still down here, so a page repeat that is pending on the manual clock
            // gets its chance to run at these sizes too.
            clock.Advance(1000);
            Settle();
            QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 30));
            QTest::keyClick(w, Qt::Key_PageDown);
            plat::ui::GrabClient(bar);
            const int pos = Pos(bar);
            EXPECT_TRUE(pos >= INT_MIN && pos <= INT_MAX);
            DestroyWindow(bar);
        }
    }
}

}  // namespace
