// The self-drawn scroll bar: its part layout and drag step as tables of the pure arithmetic
// (ranges at the int limits, bars shorter than their arrows, arrows scaled to the screen), then
// real bars on offscreen windows driven by real mouse input under the manual process clock: the
// arrow's repeat timeline, paging up to the pointer, the thumb drag, the end of a drag by release,
// capture loss and focus loss, the size box, the setters, the looks on the gallery's images, the
// factory's bar from a tiny skin and an owner that scrolls a real edit and a real list with the bar.
#include "skin_window_fixture.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_messages.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"

#include <QMouseEvent>

#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace skinwin;
using namespace SkinKit;

// Ranges built here start at nMin 0 with every member marked valid by SIF_ALL, so Info(99, 10, 0)
// is 100 positions shown 10 at a time. Tests that need no page or another mask fill a SCROLLINFO
// by hand.
SCROLLINFO Info(int max, UINT page, int pos) { return SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, max, page, pos, 0}; }

// The defaults describe the bars that the fixture below builds: arrows of 15 on a 96-dpi screen. A
// skin resolution of -1 means none is known, so the arrows are not scaled. With length 300 the
// track is 300 - 15 - 15 = 270.
ScrollBarMetrics Metrics(int length, int arrow1 = 15, int arrow2 = 15, int screen = 96, int skin = -1)
{
    ScrollBarMetrics m;
    m.length = length;
    m.arrow1 = arrow1;
    m.arrow2 = arrow2;
    m.screenDpi = screen;
    m.skinDpi = skin;
    return m;
}

// ---- the layout, as arithmetic --------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    SCROLLINFO info;
    ScrollBarMetrics metrics;
    // Pixels the pointer has moved since the press, added to the thumb's place; 0 means that no
    // drag is shown.
    int dragOffset;
    // Each end is exclusive: a thumb of 15 to 42 covers pixels 15 to 41 and is 27 long. The track
    // may be negative when the arrows do not fit.
    int arrow1End, arrow2Start, track, thumbStart, thumbEnd;
};

// Checks the layout without any window. The thumb starts at arrow1End + nPos * track / nMax, cut
// to whole pixels: position 45 of 99 gives 45 * 270 / 99 = 122, so the thumb starts at 137, and a
// page of 10 makes it 27 long, ending at 164. The same rule gives nMax -1 with position 3 its
// start of 15 - 810 = -795.
TEST(ScrollBarExLayout, PartsAsTheTableSays)
{
    // Scaled arrows are rounded, not cut: 15 * 120 / 96 = 18.75 gives 19, which leaves a track of
    // 262. Scaling needs both resolutions above 0, and the rows with -1, 0 and -5 pin each way
    // that it is skipped. Results too large for the bar stop at kScrollBarCoordinateLimit instead
    // of overflowing.
    const LayoutCase cases[] = {
        {"a page of a hundred", Info(99, 10, 0), Metrics(300), 0, 15, 285, 270, 15, 42},
        {"halfway", Info(99, 10, 45), Metrics(300), 0, 15, 285, 270, 137, 164},
        {"nMax 0: the thumb at the top", Info(0, 0, 0), Metrics(300), 0, 15, 285, 270, 0, 0},
        {"nMax 0 with a page", Info(0, 1, 0), Metrics(300), 0, 15, 285, 270, 0, 0},
        {"nMax -1: no length", Info(-1, 10, 3), Metrics(300), 0, 15, 285, 270, -795, -795},
        {"a page of the whole range: no length", Info(9, 10, 0), Metrics(300), 0, 15, 285, 270, 15, 15},
        {"a page beyond the range", Info(9, 500, 0), Metrics(300), 0, 15, 285, 270, 15, 15},
        {"arrows 15 of a 96-dpi skin on 120 dpi are 19", Info(99, 10, 0), Metrics(300, 15, 15, 120, 96), 0, 19, 281,
         262, 19, 45},
        {"a skin without a resolution is not scaled", Info(99, 10, 0), Metrics(300, 15, 15, 120, -1), 0, 15, 285, 270,
         15, 42},
        {"nor one of 0", Info(99, 10, 0), Metrics(300, 15, 15, 120, 0), 0, 15, 285, 270, 15, 42},
        {"nor one below 0", Info(99, 10, 0), Metrics(300, 15, 15, 120, -5), 0, 15, 285, 270, 15, 42},
        {"nor on a screen of 0", Info(99, 10, 0), Metrics(300, 15, 15, 0, 96), 0, 15, 285, 270, 15, 42},
        {"the range up to INT_MAX", Info(INT_MAX, 1u << 30, 1 << 30), Metrics(300), 0, 15, 285, 270, 150, 285},
        {"a page near UINT_MAX", Info(INT_MAX - 1, 0xFFFFFFF0u, 0), Metrics(300), 0, 15, 285, 270, 15, 15},
        {"a bar shorter than its arrows has no thumb", Info(99, 10, 50), Metrics(20), 0, 15, 5, -10, 15, 15},
        {"a bar as long as its arrows", Info(99, 10, 50), Metrics(30), 0, 15, 15, 0, 15, 15},
        {"an empty bar", Info(99, 10, 50), Metrics(0), 0, 15, -15, -30, 15, 15},
        {"negative arrows count as 0", Info(99, 10, 0), Metrics(300, -5, -1), 0, 0, 300, 300, 0, 30},
        {"a drag moves the thumb", Info(99, 10, 0), Metrics(300), 40, 15, 285, 270, 55, 82},
        {"a drag far past the end is held", Info(99, 10, 0), Metrics(300), INT_MAX, 15, 285, 270,
         kScrollBarCoordinateLimit, kScrollBarCoordinateLimit},
        {"positions past nMax", Info(99, 10, INT_MAX), Metrics(300), 0, 15, 285, 270, kScrollBarCoordinateLimit,
         kScrollBarCoordinateLimit},
    };
    for (const LayoutCase& c : cases) {
        // Names the row in a failure message, since every row fails at the same source lines.
        SCOPED_TRACE(c.name);
        const ScrollBarLayout l = ComputeScrollBarLayout(c.info, c.metrics, c.dragOffset);
        EXPECT_EQ(l.arrow1End, c.arrow1End);
        EXPECT_EQ(l.arrow2Start, c.arrow2Start);
        EXPECT_EQ(l.track, c.track);
        EXPECT_EQ(l.thumbStart, c.thumbStart);
        EXPECT_EQ(l.thumbEnd, c.thumbEnd);
        // These two hold for every row whatever its numbers are: a thumb never has a negative
        // length, and one that can be seen is shorter than its track, so there is room to drag it.
        // The second is skipped for an empty thumb, whose track may be 0 or negative.
        EXPECT_GE(l.ThumbLength(), 0);
        if (l.ThumbLength() > 0) {
            EXPECT_LT(l.ThumbLength(), l.track);
        }
    }
}

// One row of the drag table: the scroll information now and at the press, the pointer's offset
// since the press, and the position to send.
struct DragCase {
    const char* name;
    // The information the bar holds at the time of the move. It differs from atPress once the
    // owner has answered an earlier step by moving the position.
    SCROLLINFO live;
    SCROLLINFO atPress;
    ScrollBarMetrics metrics;
    int offset;
    // Empty when the step must send nothing, which is different from sending position 0.
    std::optional<int> sent;
};

// A step is measured from where the live thumb stands, not from the press alone. With live
// position 9 pressed at 0, a move of 27 pixels puts the thumb at 27 while the live one is at 9 *
// 270 / 99 = 24; the 3 pixels left are 3 * 99 / 270 = 1 position, so 10 is sent. A move of 24
// leaves nothing to send.
TEST(ScrollBarExLayout, DragStepsAsTheTableSays)
{
    // 300 long with arrows 15: a track of 270 for 100 positions, 2.7 pixels a position.
    const DragCase cases[] = {
        {"one pixel sends nothing", Info(99, 10, 0), Info(99, 10, 0), Metrics(300), 1, std::nullopt},
        {"two pixels (less than track / nMax) send nothing", Info(99, 10, 0), Info(99, 10, 0), Metrics(300), 2,
         std::nullopt},
        {"three pixels are one position", Info(99, 10, 0), Info(99, 10, 0), Metrics(300), 3, 1},
        {"27 pixels", Info(99, 10, 0), Info(99, 10, 0), Metrics(300), 27, 9},
        {"100 pixels", Info(99, 10, 0), Info(99, 10, 0), Metrics(300), 100, 36},
        {"past the end: the last page", Info(99, 10, 0), Info(99, 10, 0), Metrics(300), 270, 90},
        {"without a page: nMax + 1", SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 0, 0, 0},
         SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 0, 0, 0}, Metrics(300), 400, 100},
        {"above the top: 0", Info(99, 10, 0), Info(99, 10, 0), Metrics(300), -5, 0},
        {"up from the middle", Info(99, 10, 50), Info(99, 10, 50), Metrics(300), -10, 47},
        {"the live position counts", Info(99, 10, 9), Info(99, 10, 0), Metrics(300), 27, 10},
        {"where the live position already is: nothing", Info(99, 10, 9), Info(99, 10, 0), Metrics(300), 24,
         std::nullopt},
        {"a press at 120 dpi sends nothing", Info(99, 10, 0), Info(99, 10, 0), Metrics(300, 15, 15, 120, 96), 0,
         std::nullopt},
        {"nor two pixels at 120 dpi", Info(99, 10, 0), Info(99, 10, 0), Metrics(300, 15, 15, 120, 96), 2, std::nullopt},
        {"three pixels at 120 dpi", Info(99, 10, 0), Info(99, 10, 0), Metrics(300, 15, 15, 120, 96), 3, 1},
        {"a bar shorter than its arrows never drags", Info(99, 10, 0), Info(99, 10, 0), Metrics(20), 50, std::nullopt},
        {"nor one exactly as long", Info(99, 10, 0), Info(99, 10, 0), Metrics(30), -50, std::nullopt},
        {"the range up to INT_MAX", Info(INT_MAX, 1u << 30, 0), Info(INT_MAX, 1u << 30, 0), Metrics(300), 10, 79536431},
        {"INT_MAX without a page", SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, INT_MAX, 0, 0, 0},
         SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, INT_MAX, 0, 0, 0}, Metrics(300), INT_MAX, INT_MAX},
    };
    // The result is held between 0 and nMax - nPage + 1, which is 99 - 10 + 1 = 90 for a page of
    // 10 and 100 without a page. For nMax INT_MAX without a page that sum would not fit an int,
    // and the expected end is INT_MAX itself. Fractions are cut towards zero, so 10 pixels up from
    // 50 is 50 - 3 = 47.
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no row expects, so a call that reports a step without storing its position
        // fails the comparison below.
        int position = -12345;
        const bool sent = ComputeScrollBarDrag(c.live, c.atPress, c.metrics, c.offset, &position);
        EXPECT_EQ(sent, c.sent.has_value());
        // The stored position is compared only when a step is expected; a refused step makes no
        // promise about it here.
        if (c.sent) {
            EXPECT_EQ(position, *c.sent);
        }
    }
}

// ---- real bars --------------------------------------------------------------------------------------

// A bitmap whose pixel (x, y) is `colour(x, y)`.
HBITMAP Picture(int width, int height, const std::function<COLORREF(int, int)>& colour)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour(x, y));
    // The bitmap must leave the DC before the DC is deleted, so that it comes back selected
    // nowhere and can be selected by the control that draws it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the channels are moved one
// by one. qRgb also sets the alpha byte to 255.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A top-level window that receives the bar's notifications and may answer them.
class Owner : public CWnd {
public:
    // One WM_VSCROLL or WM_HSCROLL as it came, with wParam split into its two halves.
    struct Scroll {
        UINT message;
        WORD code;
        // Taken from the high word of wParam, so it only holds 0 to 65535. Larger positions are
        // checked in the drag table, which calls the arithmetic directly.
        int position;
        HWND from;
    };
    std::vector<Scroll> scrolls;
    std::vector<MSG> buttons;  // WM_CHILD_MOUSE_BUTTON
    // May be empty. A test that sets it with references to its own locals must clear it before
    // they go, because the owner lives on until TearDown.
    std::function<void(const Scroll&)> onScroll;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL || message == WM_HSCROLL) {
            const Scroll s{message, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)};
            scrolls.push_back(s);
            // Called after the record is stored, so the callback already sees this message in
            // scrolls.
            if (onScroll) onScroll(s);
            return 0;
        }
        // Kept and then passed on to CWnd, unlike the scroll messages above, which end here with
        // 0. The time and point of the MSG are not filled in.
        if (message == WM_CHILD_MOUSE_BUTTON) buttons.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The codes alone, in order of arrival, so that a whole exchange can be compared with one
    // expected list.
    std::vector<WORD> Codes() const
    {
        std::vector<WORD> out;
        for (const Scroll& s : scrolls) out.push_back(s.code);
        return out;
    }
};

// Set-up for tests on real bars: an owner window, at most one bar at a time, and pointer helpers
// in the bar's client coordinates. The bar's pictures have a colour of their own for each part and
// state, so a single pixel tells which image was drawn.
class ScrollBarExTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 400, nullptr, 0));
    }
    // Takes things down from the inside out: the bar's window, its object, the owner, then the
    // skin. The base class comes last because its leak counters can only balance once all of these
    // are gone.
    void TearDown() override
    {
        if (m_bar && m_bar->GetSafeHwnd()) m_bar->DestroyWindow();
        m_bar.reset();
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        SkinKit::ReleaseSkin();
        // One test sets this variable to change the screen resolution; left in place it would
        // scale the arrows of every test that runs later in the process.
        unsetenv("ORMA_DPI");
        LeakCheckedTest::TearDown();
    }

    // A bar at (10, 10) of the owner with plain images: the arrows' pictures red (top) and blue
    // (bottom) in the groove's first and last 15 rows, the groove between them light grey.
    CScrollBarEx& Bar(DWORD style, int width, int height)
    {
        // The window goes before the C++ object that serves it is replaced in the next line.
        if (m_bar && m_bar->GetSafeHwnd()) m_bar->DestroyWindow();
        m_bar = std::make_unique<CScrollBarEx>();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(
            m_bar->Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 10 + width, 10 + height), &m_owner, kBarId));
        // SBS_HORZ is 0, so only the SBS_VERT bit can tell the two directions apart.
        const bool vertical = style & SBS_VERT;
        for (int state = 0; state < 4; ++state) {
            // The groove picture is 50 pixels along the bar whatever the bar's own length: 15 for
            // arrow 1, 20 for the groove and 15 for arrow 2. A horizontal bar gets the same strip
            // turned on its side.
            m_grooves[state] = vertical ? Picture(16, 50, [state](int, int y) { return GrooveColour(state, y); })
                                        : Picture(50, 16, [state](int x, int) { return GrooveColour(state, x); });
            m_thumbs[state] = Picture(16, 16, [state](int, int) { return kThumb[state]; });
        }
        // From here the bar owns the bitmaps and deletes them; the arrays only keep the handle
        // values. Calling DeleteObject on them in TearDown would delete them twice.
        m_bar->SetBkBitmaps(m_grooves[0], m_grooves[1], m_grooves[2], m_grooves[3]);
        m_bar->SetThumbBitmaps(m_thumbs[0], m_thumbs[1], m_thumbs[2], m_thumbs[3]);
        // Arrow 2's picture starts at 50 - 15 = 35 along the groove image, where GrooveColour
        // changes to blue.
        m_bar->m_arrow2Source = vertical ? POINT{0, 35} : POINT{35, 0};
        plat::ui::PumpMessages();
        return *m_bar;
    }
    // The arrow colours depend on the state while the stretch between them is the same grey in all
    // four, so a groove pixel there does not tell which state's image it came from.
    static COLORREF GrooveColour(int state, int along)
    {
        if (along < 15) return kArrow1[state];
        if (along >= 35) return kArrow2[state];
        return kGroove;
    }
    POINT At(int x, int y) const { return ScreenOf(m_bar->GetSafeHwnd(), POINT{x, y}); }
    void Press(int x, int y) { LeftPress(m_bar->GetSafeHwnd(), At(x, y)); }
    // The button counts as held unless the caller says otherwise, since the moves in these tests
    // are mostly drags.
    void Move(int x, int y, bool down = true) { MouseMoveTo(m_bar->GetSafeHwnd(), At(x, y), down); }
    void Release(int x, int y) { LeftRelease(m_bar->GetSafeHwnd(), At(x, y)); }
    QImage Shown() const { return WindowPicture(m_bar->GetSafeHwnd()); }

    static constexpr int kBarId = 77;
    // The four colours follow the order of the setters' arguments: normal, highlighted, pushed,
    // disabled. No two entries of the arrow and thumb tables are equal, so a colour found on
    // screen names both the part and the state.
    static constexpr COLORREF kArrow1[4] = {RGB(200, 0, 0), RGB(230, 80, 80), RGB(120, 0, 0), RGB(90, 90, 90)};
    static constexpr COLORREF kArrow2[4] = {RGB(0, 0, 200), RGB(80, 80, 230), RGB(0, 0, 120), RGB(100, 100, 100)};
    static constexpr COLORREF kGroove = RGB(220, 220, 220);
    static constexpr COLORREF kThumb[4] = {RGB(0, 160, 0), RGB(80, 220, 80), RGB(0, 90, 0), RGB(150, 150, 150)};

    Owner m_owner;
    std::unique_ptr<CScrollBarEx> m_bar;
    HBITMAP m_grooves[4] = {};
    HBITMAP m_thumbs[4] = {};
};

// Holds an arrow under a clock that moves only when the test says so, which makes each repeat fall
// at an exact time instead of depending on how fast the machine runs.
TEST_F(ScrollBarExTest, HeldArrowRepeatsAfter500MsThenEvery100)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    CScrollBarEx& bar = Bar(SBS_VERT, 16, 300);
    bar.SetScrollInfo(Info(99, 10, 0));
    Press(8, 292);
    // The press is reported to the parent first, with the bar's id and the point.
    ASSERT_EQ(m_owner.buttons.size(), 1u);
    // The low word carries the mouse message and the high word the control's id, here 77.
    EXPECT_EQ(m_owner.buttons[0].wParam, static_cast<WPARAM>(MAKELONG(WM_LBUTTONDOWN, kBarId)));
    EXPECT_EQ(m_owner.buttons[0].lParam, MAKELPARAM(8, 292));
    EXPECT_EQ(m_owner.Codes(), std::vector<WORD>{SB_LINEDOWN});
    EXPECT_EQ(m_owner.scrolls[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(m_owner.scrolls[0].from, bar.GetSafeHwnd());
    // t: the clock since the press; n: the SB_LINEDOWNs sent by then.
    const std::pair<int, std::size_t> timeline[] = {{100, 1}, {399, 1}, {400, 1}, {499, 1}, {500, 2},
                                                    {599, 2}, {600, 3}, {700, 4}, {800, 5}};
    int now = 0;
    for (const auto& [t, n] : timeline) {
        // Advance takes a step and not a time, so the table has to be in rising order; a smaller t
        // would turn into a huge unsigned step.
        clock.Advance(static_cast<std::uint64_t>(t - now));
        now = t;
        // Due timers reach the bar through the message loop, so without this call the count would
        // not change however far the clock moved.
        plat::ui::PumpMessages();
        EXPECT_EQ(m_owner.scrolls.size(), n) << "at " << t << " ms";
    }
    Release(8, 292);
    ASSERT_EQ(m_owner.buttons.size(), 2u);
    EXPECT_EQ(m_owner.buttons[1].wParam, static_cast<WPARAM>(MAKELONG(WM_LBUTTONUP, kBarId)));
    // Another 500 ms with the button up: a repeat timer left running would add to the five
    // messages already counted.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(100);
        plat::ui::PumpMessages();
    }
    EXPECT_EQ(m_owner.Codes(), std::vector<WORD>(5, SB_LINEDOWN)) << "no end of scroll after an arrow";
    EXPECT_EQ(GetCapture(), nullptr);
    // Arrow 1 the same with SB_LINEUP.
    m_owner.scrolls.clear();
    Press(8, 3);
    clock.Advance(400);
    plat::ui::PumpMessages();
    clock.Advance(100);
    plat::ui::PumpMessages();
    Release(8, 3);
    EXPECT_EQ(m_owner.Codes(), (std::vector<WORD>{SB_LINEUP, SB_LINEUP}));
}

// Qt delivers the second press of a double click as its own event type. A bar that only knew the
// plain press would lose every second line when the arrow is clicked fast.
TEST_F(ScrollBarExTest, EachClickOfADoubleClickMovesALine)
{
    CScrollBarEx& bar = Bar(SBS_VERT, 16, 300);
    bar.SetScrollInfo(Info(99, 10, 0));
    // As Qt reports a double click: press, release, the second press as a double click, release.
    Press(8, 292);
    Release(8, 292);
    QWidget* widget = plat::ui::WidgetForWindow(bar.GetSafeHwnd());
    const RECT r = WindowRectOf(bar.GetSafeHwnd());
    // A widget event wants coordinates from the widget's own corner, so the window's screen origin
    // is taken off again.
    const QPoint local(At(8, 292).x - r.left, At(8, 292).y - r.top);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    Release(8, 292);
    EXPECT_EQ(m_owner.Codes(), (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN}));
    // Two presses and two releases, four reports in all. The one at index 2 comes from the double
    // click and has to look like an ordinary WM_LBUTTONDOWN to the parent.
    ASSERT_EQ(m_owner.buttons.size(), 4u);
    EXPECT_EQ(LOWORD(m_owner.buttons[2].wParam), WM_LBUTTONDOWN);
}

// Holds the pointer on the groove behind the thumb for 1900 ms while the owner pages the bar. A
// vertical bar stops when its thumb reaches the pointer; a horizontal one goes on until the button
// comes up.
TEST_F(ScrollBarExTest, PagingStopsAtThePointerOnAVerticalBarOnly)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        CScrollBarEx& bar = vertical ? Bar(SBS_VERT, 16, 300) : Bar(SBS_HORZ, 300, 16);
        bar.SetScrollInfo(Info(99, 10, 0));
        // The owner is shared by both rounds, so the messages of the first have to go before the
        // second is counted.
        m_owner.scrolls.clear();
        // The owner pages by 10 and hands the bar its new position.
        m_owner.onScroll = [&](const Owner::Scroll& s) {
            if (s.code != SB_PAGEDOWN) return;
            // Only SIF_POS is set, so the bar keeps its range and page and the zeros in the other
            // members are ignored. 90 is the last full page, 99 - 10 + 1.
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, std::min(bar.GetScrollInfo().nPos + 10, 90), 0};
            bar.SetScrollInfo(si);
        };
        // After the thumb, 200 pixels along: 10 pixels below where position 50's thumb ends.
        if (vertical) {
            Press(8, 200);
        } else {
            Press(200, 8);
        }
        // This first wait sends nothing; the loop after it gives one chance to repeat every 100
        // ms, at 500, 600 and so on up to 1900.
        clock.Advance(400);
        plat::ui::PumpMessages();
        for (int i = 0; i < 15; ++i) {
            clock.Advance(100);
            plat::ui::PumpMessages();
        }
        if (vertical) {
            Release(8, 200);
        } else {
            Release(200, 8);
        }
        // The callback refers to this round's bar, which the next call of Bar destroys.
        m_owner.onScroll = nullptr;
        const std::size_t sent = m_owner.scrolls.size();
        for (const Owner::Scroll& s : m_owner.scrolls) {
            EXPECT_EQ(s.code, SB_PAGEDOWN);
            EXPECT_EQ(s.message, static_cast<UINT>(vertical ? WM_VSCROLL : WM_HSCROLL));
        }
        if (vertical) {
            // 10, 20, ... 60: the thumb of position 60 (178..205) holds the pointer.
            EXPECT_EQ(sent, 6u);
            // Position 60 puts the thumb at 15 + 60 * 270 / 99 = 178. With its length of 27 it
            // ends at 205, so the pointer at 200 lies on it and paging stops.
            EXPECT_EQ(bar.GetScrollInfo().nPos, 60);
            const ScrollBarLayout l = ComputeScrollBarLayout(bar.GetScrollInfo(), Metrics(300));
            EXPECT_LE(l.thumbStart, 200);
            EXPECT_GT(l.thumbEnd, 200);
        } else {
            // The press and a repeat every 100 ms from 500 to 1900, whatever the thumb does.
            EXPECT_EQ(sent, 16u);
            // Nine pages reach 90 and the other seven messages leave it there, held by the owner's
            // min and not by the bar.
            EXPECT_EQ(bar.GetScrollInfo().nPos, 90);
        }
    }
}

// Drives the same steps as the drag table through real mouse input. Since the owner never changes
// the position, the live value stays 0 and each move is judged only by its offset from the press
// at 20.
TEST_F(ScrollBarExTest, ThumbDragSendsPositionsAsTheTableSays)
{
    CScrollBarEx& bar = Bar(SBS_VERT, 16, 300);
    bar.SetScrollInfo(Info(99, 10, 0));
    // The thumb covers 15..42; the owner does not move the position.
    Press(8, 20);
    EXPECT_TRUE(m_owner.scrolls.empty()) << "a press on the thumb sends nothing";
    EXPECT_EQ(GetCapture(), bar.GetSafeHwnd());
    // 270 and 400 both send 90, although 90 was sent just before: a position is sent again as long
    // as the owner has not taken it over. For the same reason -5 sends 0 and is not dropped.
    const std::pair<int, std::optional<int>> moves[] = {
        {0, std::nullopt}, {1, std::nullopt}, {2, std::nullopt}, {3, 1}, {27, 9},
        {100, 36},         {270, 90},         {400, 90},         {-5, 0}};
    for (const auto& [offset, position] : moves) {
        SCOPED_TRACE(offset);
        // Cleared before each move so that the count of 1 below belongs to that move alone.
        m_owner.scrolls.clear();
        Move(8, 20 + offset);
        if (position) {
            ASSERT_EQ(m_owner.scrolls.size(), 1u);
            EXPECT_EQ(m_owner.scrolls[0].message, static_cast<UINT>(WM_VSCROLL));
            EXPECT_EQ(m_owner.scrolls[0].code, SB_THUMBTRACK);
            EXPECT_EQ(m_owner.scrolls[0].position, *position);
        } else {
            EXPECT_TRUE(m_owner.scrolls.empty());
        }
    }
    // The picture follows the pointer: 27 pixels down, the thumb starts at 42.
    Move(8, 47);
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixel(8, 41), Rgb(kGroove));
    // The mask drops the alpha byte, so only the colours are compared. Index 2 is the pushed
    // image, which wins over the highlighted one while the button is down.
    EXPECT_EQ(shown.pixel(8, 42) & 0xFFFFFF, Rgb(kThumb[2]) & 0xFFFFFF) << "pressed and hovered";
    // The move to 47 sent a position of its own; without this the end of the drag would not be the
    // first entry.
    m_owner.scrolls.clear();
    Release(8, 47);
    ASSERT_EQ(m_owner.scrolls.size(), 1u);
    EXPECT_EQ(m_owner.scrolls[0].code, SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Covers painting and dragging with scaled arrows. Both must work from the same layout: the
// picture shows the thumb at 19, and the drag has to count its pixels on the track of 262.
TEST_F(ScrollBarExTest, AtAHigherResolutionAPressAndAStillMoveSendNothing)
{
    TinySkin skin;
    skin.Lines({"[Settings]", "LogPixelsX=96", "LogPixelsY=96"});
    // The skin gives the resolution its images were made for, 96, and the variable set next gives
    // the screen's, 120. Both are in place before the bar is built and first drawn.
    ASSERT_EQ(skin.Load(), kSkinOk);
    setenv("ORMA_DPI", "120", 1);
    CScrollBarEx& bar = Bar(SBS_VERT, 16, 300);
    bar.SetScrollInfo(Info(99, 10, 0));
    // Arrows of 19 pixels: the thumb covers 19..45, the top arrow 0..18.
    const QImage before = Shown();
    EXPECT_EQ(before.pixel(8, 18), Rgb(kArrow1[0]));
    EXPECT_EQ(before.pixel(8, 19), Rgb(kThumb[0]));
    EXPECT_EQ(before.pixel(8, 44), Rgb(kThumb[0]));
    EXPECT_EQ(before.pixel(8, 45), Rgb(kGroove));
    // Arrow 2 starts at 300 - 19 = 281.
    EXPECT_EQ(before.pixel(8, 281), Rgb(kArrow2[0]));
    Press(8, 30);
    Move(8, 30);
    // One position is 262 / 99, about 2.6 pixels, so 2 pixels from the press are not enough and 3
    // pixels, at 33, send position 1.
    Move(8, 32);
    EXPECT_TRUE(m_owner.scrolls.empty());
    Move(8, 33);
    ASSERT_EQ(m_owner.scrolls.size(), 1u);
    EXPECT_EQ(m_owner.scrolls[0].position, 1);
    Release(8, 33);
}

// Runs each way a drag can end in both directions. The owner must get exactly one SB_ENDSCROLL,
// because it may use it to finish its own work.
TEST_F(ScrollBarExTest, ADragEndsWithOneVerticalEndScroll)
{
    enum class End { Release, CaptureTaken, FocusMoved };
    for (const bool vertical : {true, false}) {
        for (const End end : {End::Release, End::CaptureTaken, End::FocusMoved}) {
            SCOPED_TRACE(std::string(vertical ? "vertical " : "horizontal ") + std::to_string(static_cast<int>(end)));
            CScrollBarEx& bar = vertical ? Bar(SBS_VERT, 16, 300) : Bar(SBS_HORZ, 300, 16);
            bar.SetScrollInfo(Info(99, 10, 0));
            // The bar has to hold the focus first, or moving it to the owner later would take
            // nothing from it.
            if (end == End::FocusMoved) bar.SetFocus();
            m_owner.scrolls.clear();
            auto at = [&](int along) { return vertical ? POINT{8, along} : POINT{along, 8}; };
            Press(at(20).x, at(20).y);
            // 30 pixels are 30 * 99 / 270 = 11 positions, so this move is sure to send one
            // SB_THUMBTRACK.
            Move(at(50).x, at(50).y);
            ASSERT_EQ(m_owner.scrolls.size(), 1u);
            EXPECT_EQ(m_owner.scrolls[0].message, static_cast<UINT>(vertical ? WM_VSCROLL : WM_HSCROLL));
            EXPECT_EQ(m_owner.scrolls[0].code, SB_THUMBTRACK);
            switch (end) {
            case End::Release: Release(at(50).x, at(50).y); break;
            case End::CaptureTaken: ::SetCapture(m_owner.GetSafeHwnd()); break;
            case End::FocusMoved: m_owner.SetFocus(); break;
            }
            ASSERT_EQ(m_owner.scrolls.size(), 2u);
            // The end is sent as WM_VSCROLL by a horizontal bar too, unlike its track messages. An
            // owner that waits for it under WM_HSCROLL would not see it.
            EXPECT_EQ(m_owner.scrolls[1].message, static_cast<UINT>(WM_VSCROLL));
            EXPECT_EQ(m_owner.scrolls[1].code, SB_ENDSCROLL);
            EXPECT_EQ(m_owner.scrolls[1].from, bar.GetSafeHwnd());
            // Nothing more when the pointer goes on or the button comes up later.
            if (end != End::Release) {
                ::ReleaseCapture();
                // The button still counts as held here, so a bar that had kept its drag state
                // would send another position now and a second end at the release.
                Move(at(90).x, at(90).y);
                Release(at(90).x, at(90).y);
            }
            EXPECT_EQ(m_owner.scrolls.size(), 2u);
            EXPECT_NE(GetCapture(), bar.GetSafeHwnd());
        }
    }
}

// The two arrows need 30 pixels along the bar, so each of these sizes leaves a track of 0 or less.
// The height counts even in the 40 x 16 case, since the style is vertical.
TEST_F(ScrollBarExTest, BarsTooShortForTheirArrowsShowNoThumbAndNeverDrag)
{
    const SIZE sizes[] = {{16, 20}, {16, 30}, {1, 1}, {16, 1}, {40, 16}};
    for (const SIZE size : sizes) {
        for (const SCROLLINFO& info : {Info(99, 10, 50), Info(INT_MAX, 1u << 30, 1 << 29), Info(1, 1, 1)}) {
            SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy) + ", nMax " +
                         std::to_string(info.nMax));
            CScrollBarEx& bar = Bar(SBS_VERT, size.cx, size.cy);
            bar.SetScrollInfo(info);
            const QImage shown = Shown();
            int thumbPixels = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) thumbPixels += shown.pixel(x, y) == Rgb(kThumb[0]);
            // The normal thumb colour appears in no other image, so a single such pixel would mean
            // that a thumb was drawn.
            EXPECT_EQ(thumbPixels, 0);
            m_owner.scrolls.clear();
            Press(size.cx / 2, size.cy / 2);
            // Moves up and down with the button held. The press may have landed on an arrow, so
            // line messages are allowed; a track, page or end message would mean that a drag or
            // paging had begun.
            Move(size.cx / 2, size.cy / 2 + 30);
            Move(size.cx / 2, size.cy / 2 - 30);
            Release(size.cx / 2, size.cy / 2 - 30);
            for (const Owner::Scroll& s : m_owner.scrolls) {
                EXPECT_TRUE(s.code == SB_LINEUP || s.code == SB_LINEDOWN) << s.code;
            }
        }
    }
}

// SBS_SIZEBOX outweighs SBS_VERT: although the bar has a range and a page, it neither takes the
// capture nor scrolls.
TEST_F(ScrollBarExTest, ASizeBoxSendsNothing)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    CScrollBarEx& bar = Bar(SBS_SIZEBOX | SBS_VERT, 16, 300);
    bar.SetScrollInfo(Info(99, 10, 0));
    // One press each where an ordinary bar has arrow 1, the thumb, the groove and arrow 2. The
    // 1000 ms wait is long enough for a repeat, which would start at 500.
    for (const int y : {3, 20, 150, 292}) {
        Press(8, y);
        EXPECT_NE(GetCapture(), bar.GetSafeHwnd());
        Move(8, y + 40);
        clock.Advance(1000);
        plat::ui::PumpMessages();
        Release(8, y + 40);
    }
    EXPECT_TRUE(m_owner.scrolls.empty());
}

// Checks the setters by what they keep and what they refuse, and who owns the bitmaps after a
// refusal.
TEST_F(ScrollBarExTest, SettersAsTheirCallersRelyOn)
{
    CScrollBarEx& bar = Bar(SBS_VERT, 16, 300);
    bar.SetScrollInfo(Info(99, 10, 40));
    // Only the members the mask names.
    bar.SetScrollInfo(SCROLLINFO{sizeof(SCROLLINFO), SIF_PAGE, 5, 6, 20, 7, 8});
    EXPECT_EQ(bar.GetScrollInfo().nMin, 0);
    EXPECT_EQ(bar.GetScrollInfo().nMax, 99);
    EXPECT_EQ(bar.GetScrollInfo().nPage, 20u);
    EXPECT_EQ(bar.GetScrollInfo().nPos, 40);
    bar.SetScrollInfo(SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE, 10, 60, 0, 0, 0});
    // The limits are nMin and nMax, both included; the page plays no part. 60 is accepted although
    // the last full page of 10 to 60 with a page of 20 starts at 41. A refused position leaves the
    // old one as it was.
    const std::pair<int, bool> positions[] = {{9, false}, {61, false}, {INT_MIN, false}, {10, true}, {60, true}};
    for (const auto& [pos, ok] : positions) {
        const int was = bar.GetScrollInfo().nPos;
        EXPECT_EQ(bar.SetScrollPos(pos), ok) << pos;
        EXPECT_EQ(bar.GetScrollInfo().nPos, ok ? pos : was) << pos;
    }

    // Images: a null normal image keeps nothing (and the set held before is gone); a null
    // disabled one keeps the first three.
    HBITMAP got[4] = {};
    // Counted while the bar still holds its four grooves and four thumbs. The three pictures made
    // next add 3, and the refused call takes away the 4 old grooves.
    const long bitmapsBefore = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    HBITMAP a = Picture(4, 4, [](int, int) { return RGB(1, 2, 3); });
    HBITMAP b = Picture(4, 4, [](int, int) { return RGB(1, 2, 3); });
    HBITMAP c = Picture(4, 4, [](int, int) { return RGB(1, 2, 3); });
    // The false result here means that nothing was taken over, so a, b and c still belong to the
    // test and can be handed in again below.
    EXPECT_FALSE(bar.SetBkBitmaps(nullptr, a, b, c));
    bar.GetBkBitmaps(&got[0], &got[1], &got[2], &got[3]);
    EXPECT_EQ(got[0], nullptr);
    EXPECT_EQ(got[1], nullptr);
    EXPECT_EQ(got[3], nullptr);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmapsBefore - 4 + 3) << "the old set deleted";
    // Also false, yet the bar now owns the three bitmaps it kept. The result alone does not tell
    // the caller who has to delete them.
    EXPECT_FALSE(bar.SetBkBitmaps(a, b, c, nullptr));
    bar.GetBkBitmaps(&got[0], &got[1], &got[2], &got[3]);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);
    EXPECT_EQ(got[2], c);
    EXPECT_EQ(got[3], nullptr);
    HBITMAP thumbs[4] = {};
    for (HBITMAP& t : thumbs) t = Picture(4, 4, [](int, int) { return RGB(1, 2, 3); });
    EXPECT_TRUE(bar.SetThumbBitmaps(thumbs[0], thumbs[1], thumbs[2], thumbs[3]));
    // A null pointer means that the caller does not want that image, so one handle can be asked
    // for alone.
    bar.GetThumbBitmaps(nullptr, nullptr, nullptr, &got[3]);
    EXPECT_EQ(got[3], thumbs[3]);
    // The bar deletes what it holds when it goes (the fixture counts).
}

// ---- the looks, on the gallery's images ---------------------------------------------------------------

class ScrollBarExGalleryTest : public LeakCheckedTest {
protected:
    void TearDown() override
    {
        // The window goes before the skin is released, and both go before the base class compares
        // its counters.
        m_wnd.reset();
        SkinKit::ReleaseSkin();
        LeakCheckedTest::TearDown();
    }
    CScrollBarEx* Open()
    {
        // The skin comes first because the two names looked up below are resolved from it.
        EXPECT_EQ(LoadSkinFile(GallerySkin()), kSkinOk);
        m_wnd = std::make_unique<TestSkinWnd>(GetResourceValue(u"IDW_GALLERY"));
        EXPECT_TRUE(m_wnd->Create(0, WS_POPUP | WS_VISIBLE, nullptr));
        m_wnd->SetWindowPos(nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        plat::ui::PumpMessages();
        m_hwnd = GetDlgItem(m_wnd->GetSafeHwnd(), GetResourceValue(u"IDC_G_SCROLLBAREX"));
        // Gives null when the control is absent or of another class, which the tests check before
        // they use the bar.
        return dynamic_cast<CScrollBarEx*>(CWnd::FromHandlePermanent(m_hwnd));
    }
    QImage Image(const char* name) const
    {
        const std::u16string skin = GallerySkin();
        // The part up to and including the last slash, so that an image's name can simply be
        // appended.
        const std::string folder = plat::Utf16ToUtf8(skin.substr(0, skin.rfind(u'/') + 1));
        QImage image(QString::fromStdString(folder + name));
        EXPECT_FALSE(image.isNull()) << name;
        // One pixel format without transparency, whose alpha reads as 255, so that pixels can be
        // compared as whole values.
        return image.convertToFormat(QImage::Format_RGB32);
    }
    POINT At(int x, int y) const { return ScreenOf(m_hwnd, POINT{x, y}); }

    std::unique_ptr<TestSkinWnd> m_wnd;
    HWND m_hwnd = nullptr;
};

// Puts the bar into each state with real input and compares both arrows pixel by pixel and the
// thumb at chosen rows. Only the part under the pointer changes its image; disabling changes all
// of them.
TEST_F(ScrollBarExGalleryTest, EachStateShowsItsImage)
{
    CScrollBarEx* bar = Open();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetWindowLongW(m_hwnd, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | SBS_VERT),
              static_cast<LONG>(WS_CHILD | WS_VISIBLE | SBS_VERT));
    // 90 high with arrows of 15: a track of 60 (15..75); a page of half the range is 30 long.
    RECT client{};
    GetClientRect(m_hwnd, &client);
    ASSERT_EQ(client.right, 16);
    ASSERT_EQ(client.bottom, 90);
    const char* grooves[4] = {"ctl_sb_groove_n.bmp", "ctl_sb_groove_h.bmp", "ctl_sb_groove_s.bmp",
                              "ctl_sb_groove_d.bmp"};
    const char* thumbs[4] = {"ctl_sb_thumb_n.bmp", "ctl_sb_thumb_h.bmp", "ctl_sb_thumb_s.bmp", "ctl_sb_thumb_d.bmp"};
    QImage groove[4], thumb[4];
    for (int i = 0; i < 4; ++i) {
        groove[i] = Image(grooves[i]);
        thumb[i] = Image(thumbs[i]);
        // The states must differ where the test looks.
        if (i) {
            EXPECT_NE(groove[i].pixel(8, 7), groove[0].pixel(8, 7));
            EXPECT_NE(thumb[i].pixel(8, 12), thumb[0].pixel(8, 12));
        }
    }
    struct Case {
        const char* name;
        UINT page;
        std::function<void()> act;
        std::function<void()> undo;
        // An index into groove and thumb: 0 normal, 1 highlighted, 2 pushed, 3 disabled. A thumb
        // of -1 means that none may be drawn.
        int arrow1, arrow2, thumb;  // the state shown (index of the image)
    };
    // Points in the middle of arrow 1 (0 to 14), in arrow 2 (75 to 89) and on the thumb (15 to 44
    // with a page of 50).
    const POINT up{8, 7}, down{8, 82}, onThumb{8, 30};
    const Case cases[] = {
        {"normal", 50, [] {}, [] {}, 0, 0, 0},
        {"pointer on arrow 1", 50, [&] { MouseMoveTo(m_hwnd, At(up.x, up.y)); },
         [&] { MouseMoveTo(m_hwnd, At(40, 200)); }, 1, 0, 0},
        {"arrow 2 held", 50,
         [&] {
             MouseMoveTo(m_hwnd, At(down.x, down.y));
             LeftPress(m_hwnd, At(down.x, down.y));
         },
         [&] { LeftRelease(m_hwnd, At(down.x, down.y)); }, 0, 2, 0},
        {"pointer on the thumb", 50, [&] { MouseMoveTo(m_hwnd, At(onThumb.x, onThumb.y)); },
         [&] { MouseMoveTo(m_hwnd, At(40, 200)); }, 0, 0, 1},
        {"thumb held", 50,
         [&] {
             MouseMoveTo(m_hwnd, At(onThumb.x, onThumb.y));
             LeftPress(m_hwnd, At(onThumb.x, onThumb.y));
         },
         [&] { LeftRelease(m_hwnd, At(onThumb.x, onThumb.y)); }, 0, 0, 2},
        {"disabled", 50, [&] { EnableWindow(m_hwnd, FALSE); }, [&] { EnableWindow(m_hwnd, TRUE); }, 3, 3, 3},
        {"nothing to scroll: the arrows look normal", 100, [&] { MouseMoveTo(m_hwnd, At(up.x, up.y)); },
         [&] { MouseMoveTo(m_hwnd, At(40, 200)); }, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // The owner hands the bar its information, which paints it at once.
        bar->SetScrollInfo(Info(99, c.page, 0));
        plat::ui::PumpMessages();
        const QImage shown = WindowPicture(m_hwnd);
        // Differences are counted and checked once, so a wrong image gives one failure with its
        // size and not hundreds.
        int arrowDiffs[2] = {};
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 16; ++x) {
                arrowDiffs[0] += shown.pixel(x, y) != groove[c.arrow1].pixel(x, y);
                // Arrow 2 is compared at the same coordinates in the image and on the bar, since
                // its picture starts at row 75 in both.
                arrowDiffs[1] += shown.pixel(x, 75 + y) != groove[c.arrow2].pixel(x, 75 + y);
            }
        }
        EXPECT_EQ(arrowDiffs[0], 0) << "arrow 1";
        EXPECT_EQ(arrowDiffs[1], 0) << "arrow 2";
        if (c.thumb >= 0) {
            // The thumb (15..45) is the 16 x 24 image stretched through its middle: its first and
            // last rows, and its face between them.
            EXPECT_EQ(shown.pixel(8, 15), thumb[c.thumb].pixel(8, 0));
            EXPECT_EQ(shown.pixel(8, 30), thumb[c.thumb].pixel(8, 12));
            EXPECT_EQ(shown.pixel(8, 44), thumb[c.thumb].pixel(8, 23));
            EXPECT_EQ(shown.pixel(8, 46), groove[0].pixel(8, 74)) << "the groove below it";
        } else {
            // No thumb: the groove from the normal image all along.
            for (int y = 15; y < 75; y += 5) EXPECT_EQ(shown.pixel(8, y), groove[0].pixel(8, 16)) << y;
        }
        // Undone before the next case, because the pointer, the button and the enabled state would
        // otherwise carry over and change which image is right.
        c.undo();
        plat::ui::PumpMessages();
    }
}

TEST_F(ScrollBarExGalleryTest, TheGalleryWindowGivesBackEverything)
{
    // The counters of the fixture are checked after the window is gone; here it goes once more
    // after the bar has been used.
    CScrollBarEx* bar = Open();
    ASSERT_NE(bar, nullptr);
    bar->SetScrollInfo(Info(99, 10, 0));
    // With a page of 10 the thumb is 6 pixels long, from 15 to 21, so the press at 20 lies on it
    // and the move makes a real drag.
    LeftPress(m_hwnd, At(8, 20));
    MouseMoveTo(m_hwnd, At(8, 40), true);
    LeftRelease(m_hwnd, At(8, 40));
    HBITMAP held[8] = {};
    bar->GetBkBitmaps(&held[0], &held[1], &held[2], &held[3]);
    bar->GetThumbBitmaps(&held[4], &held[5], &held[6], &held[7]);
    // All eight images are held at this point, so the counters would show any that the window's
    // end leaves behind.
    for (HBITMAP h : held) EXPECT_NE(h, nullptr);
    m_wnd.reset();
}

// ---- the factory ----------------------------------------------------------------------------------------

TEST_F(ScrollBarExTest, TheFactoryMakesBarsFromTheirSections)
{
    // Grooves whose pixel (x, y) tells where it came from, so the arrows show their source points.
    TinySkin skin;
    // The skin's resolution is stated for the vertical direction. The pixel checks below need
    // arrows of exactly 15, so they also show that nothing is scaled.
    skin.Lines({"[Settings]", "LogPixelsY=96"});
    skin.Window("IDW_SB", 3200, {"BkN=w.bmp"});
    skin.Image("w.bmp", FilledImage(300, 300, qRgb(1, 2, 3)));
    skin.Image("gv.bmp", CoordinateImage(16, 120, 9));
    skin.Image("gh.bmp", CoordinateImage(120, 16, 9));
    skin.Image("gd.bmp", CoordinateImage(16, 120, 200));
    skin.Image("t.bmp", FilledImage(16, 16, qRgb(0, 150, 0)));
    skin.Define("IDC_SB_V", 3201);
    skin.Define("IDC_SB_H", 3202);
    skin.Define("IDC_SB_MISSING", 3203);
    skin.Define("IDC_SB_DISABLED", 3204);
    // The source points are read as leading digits: "12px" counts as 12 and "x" as 0. Arrow 1 is
    // therefore cut from (0, 12) and arrow 2 from (0, 74).
    skin.Lines({"[IDW_SB_V]", "Type=SCROLLBAREX", "IDs=IDC_SB_V", "Rect=10,10,26,210", "IsVertical=1", "ThumbN=t.bmp",
                "ThumbH=t.bmp", "ThumbS=t.bmp", "ThumbD=t.bmp", "BkN=gv.bmp", "BkH=gv.bmp", "BkS=gv.bmp", "BkD=gv.bmp",
                "LTUPx=x", "LTUPy=12px", "RTDNx=0", "RTDNy=74"});
    // Without IsVertical the bar is horizontal. Only the normal thumb is given, so the section is
    // also one with an incomplete set.
    skin.Lines({"[IDW_SB_H]", "Type=SCROLLBAREX", "IDs=IDC_SB_H", "Rect=40,10,240,26", "IsVisible=1", "ThumbN=t.bmp",
                "BkN=gh.bmp", "BkH=gh.bmp", "BkS=gh.bmp", "BkD=gh.bmp", "LTUPx=12px", "LTUPy=x", "RTDNx=74",
                "RTDNy=0"});
    // Its normal groove missing: the bar keeps none of the others, which are not lost either.
    skin.Lines({"[IDW_SB_M]", "Type=SCROLLBAREX", "IDs=IDC_SB_MISSING", "Rect=40,40,240,56", "IsDisabled=1",
                "ThumbN=t.bmp", "ThumbH=t.bmp", "BkN=none.bmp", "BkH=gh.bmp", "BkS=gh.bmp", "BkD=gh.bmp"});
    // Its highlighted and pushed grooves missing: the disabled one it has is still its own.
    skin.Lines({"[IDW_SB_D]", "Type=SCROLLBAREX", "IDs=IDC_SB_DISABLED", "Rect=270,10,286,210", "IsVertical=1",
                "IsDisabled=1", "BkN=gv.bmp", "BkD=gd.bmp", "LTUPx=0", "LTUPy=12", "RTDNx=0", "RTDNy=74"});
    ASSERT_EQ(skin.Load(), kSkinOk);
    TestSkinWnd wnd(3200);
    ASSERT_TRUE(wnd.Create(3200, WS_POPUP | WS_VISIBLE, nullptr));
    plat::ui::PumpMessages();
    const HWND v = GetDlgItem(wnd.GetSafeHwnd(), 3201);
    const HWND h = GetDlgItem(wnd.GetSafeHwnd(), 3202);
    const HWND m = GetDlgItem(wnd.GetSafeHwnd(), 3203);
    ASSERT_TRUE(v && h && m);
    // Compares only the bits a section can decide here, so that other style bits of the window do
    // not matter. SBS_SIZEBOX is among them to show that it is not set.
    const DWORD bits = WS_CHILD | WS_VISIBLE | WS_DISABLED | SBS_VERT | SBS_SIZEBOX;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(v, GWL_STYLE)) & bits, WS_CHILD | WS_VISIBLE | SBS_VERT);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & bits, WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(m, GWL_STYLE)) & bits, WS_CHILD | WS_VISIBLE | WS_DISABLED);
    char16_t name[32] = {};
    GetClassNameW(v, name, 32);
    EXPECT_EQ(std::u16string(name), u"ScrollBarEx");

    // Vertical: arrow 1 from (0, 12), arrow 2 from (0, 74), 15 rows each.
    auto* vb = dynamic_cast<CScrollBarEx*>(CWnd::FromHandlePermanent(v));
    ASSERT_NE(vb, nullptr);
    vb->SetScrollInfo(Info(99, 10, 0));
    const QImage vs = WindowPicture(v);
    // The first, middle and last row of the arrow. Column 5 of row 7 must be the groove's pixel
    // (5, 19), whose colour spells out its own coordinates.
    for (int y : {0, 7, 14}) EXPECT_EQ(vs.pixel(5, y), qRgb(5, 12 + y, 9)) << y;
    // The bar is 200 long, so arrow 2 starts at 200 - 15 = 185.
    for (int y : {0, 7, 14}) EXPECT_EQ(vs.pixel(5, 185 + y), qRgb(5, 74 + y, 9)) << y;
    // Horizontal: arrow 1 from (12, 0), arrow 2 from (74, 0).
    auto* hb = dynamic_cast<CScrollBarEx*>(CWnd::FromHandlePermanent(h));
    ASSERT_NE(hb, nullptr);
    hb->SetScrollInfo(Info(99, 10, 0));
    const QImage hs = WindowPicture(h);
    for (int x : {0, 7, 14}) EXPECT_EQ(hs.pixel(x, 5), qRgb(12 + x, 5, 9)) << x;
    for (int x : {0, 7, 14}) EXPECT_EQ(hs.pixel(185 + x, 5), qRgb(74 + x, 5, 9)) << x;
    // The bar with its normal groove missing holds no groove; of its thumbs it holds the two given.
    auto* mb = dynamic_cast<CScrollBarEx*>(CWnd::FromHandlePermanent(m));
    ASSERT_NE(mb, nullptr);
    HBITMAP held[4] = {};
    mb->GetBkBitmaps(&held[0], &held[1], &held[2], &held[3]);
    for (HBITMAP b : held) EXPECT_EQ(b, nullptr);
    mb->GetThumbBitmaps(&held[0], &held[1], &held[2], &held[3]);
    EXPECT_NE(held[0], nullptr);
    EXPECT_NE(held[1], nullptr);
    EXPECT_EQ(held[2], nullptr);
    // The disabled bar without a highlighted or pushed groove shows its arrows from the disabled
    // groove (blue 200), not from the normal one (blue 9).
    const HWND d = GetDlgItem(wnd.GetSafeHwnd(), 3204);
    auto* db = dynamic_cast<CScrollBarEx*>(CWnd::FromHandlePermanent(d));
    ASSERT_NE(db, nullptr);
    db->SetScrollInfo(Info(99, 10, 0));
    const QImage ds = WindowPicture(d);
    for (int y : {0, 7, 14}) EXPECT_EQ(ds.pixel(5, y), qRgb(5, 12 + y, 200)) << y;
    wnd.DestroyWindow();
}

// ---- an owner that scrolls a real control with the bar ----------------------------------------------------

TEST_F(ScrollBarExTest, AnOwnerScrollsAnEditWithTheBar)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    std::u16string text;
    for (int i = 0; i < 100; ++i) text += u"line " + plat::Utf8ToUtf16(std::to_string(i)) + u"\r\n";
    const HWND edit = CreateWindowExW(0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 30,
                                      10, 200, 300, m_owner.GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    CScrollBarEx& bar = Bar(SBS_VERT, 16, 300);
    // Copies range, page and position together, so the bar's thumb also follows a change in the
    // number of lines.
    auto mirror = [&] {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(edit, SB_VERT, &si);
        bar.SetScrollInfo(si);
    };
    mirror();
    const SCROLLINFO start = bar.GetScrollInfo();
    ASSERT_GT(start.nMax, 50);
    ASSERT_GT(start.nPage, 0u);
    // The owner hands every action to the edit and shows the edit's position on the bar.
    m_owner.onScroll = [&](const Owner::Scroll& s) {
        if (s.from != bar.GetSafeHwnd()) return;
        // A drag step is handed on as a final position; both codes carry it in the same high word.
        // Other codes, the end of the scroll included, go through unchanged.
        const WORD code = s.code == SB_THUMBTRACK ? SB_THUMBPOSITION : s.code;
        SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(code, s.position), 0);
        mirror();
    };
    Press(8, 292);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    clock.Advance(400);
    plat::ui::PumpMessages();
    // The repeats fall at 500, 600 and 700 ms, so with the press the edit has moved 4 lines.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(100);
        plat::ui::PumpMessages();
    }
    Release(8, 292);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 4) << "a line, then a line every 100 ms";
    EXPECT_EQ(bar.GetScrollInfo().nPos, 4);
    // The thumb dragged to the middle of the track shows the middle of the text.
    const ScrollBarLayout l = ComputeScrollBarLayout(bar.GetScrollInfo(), Metrics(300));
    const int grab = (l.thumbStart + l.thumbEnd) / 2;
    // Moves the thumb's start to the middle of its free way. For a range of 99 with a page of 10
    // at position 0: the thumb is 15 to 42, grabbed at 28, and goes 243 / 2 = 121 pixels down, to
    // 149.
    const int to = grab + (l.arrow1End + (l.track - l.ThumbLength()) / 2 - l.thumbStart);
    Press(8, grab);
    Move(8, to);
    Release(8, to);
    const int middle = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int last = start.nMax - static_cast<int>(start.nPage) + 1;
    // Not exact, because pixels are cut to whole lines and the drag counts by nMax and not by the
    // last top line: in the example above 121 pixels give position 44, while half of 90 is 45.
    EXPECT_NEAR(middle, last / 2, 3);
    EXPECT_EQ(bar.GetScrollInfo().nPos, middle);
    EXPECT_EQ(m_owner.scrolls.back().code, SB_ENDSCROLL);
    // The callback refers to locals of this test, and the owner outlives them until TearDown.
    m_owner.onScroll = nullptr;
    DestroyWindow(edit);
}

TEST_F(ScrollBarExTest, AnOwnerScrollsAListViewWithTheBar)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    // A skinned list of 120 rows: the owner's bar scrolls it as the list's own bar would.
    SkinKit::CSkinListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOSORTHEADER, CRect(30, 10, 230, 310), &m_owner, 78));
    list.InsertColumn(0, u"行", LVCFMT_LEFT, 150);
    for (int i = 0; i < 120; ++i) list.InsertItem(i, (u"行 " + plat::Utf8ToUtf16(std::to_string(i))).c_str());
    // The test keeps no handle to this picture, so the list is left to hold it.
    list.SetBkBitmaps(Picture(20, 20, [](int x, int y) { return RGB(200 + x, 220, 200 + y); }), nullptr);
    CScrollBarEx& bar = Bar(SBS_VERT, 16, 300);
    auto mirror = [&] {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(list.GetSafeHwnd(), SB_VERT, &si);
        bar.SetScrollInfo(si);
    };
    mirror();
    const SCROLLINFO start = bar.GetScrollInfo();
    // 120 rows number 0 to 119, so nMax counts rows and the positions are row indexes.
    ASSERT_EQ(start.nMax, 119);
    ASSERT_GT(start.nPage, 5u);
    m_owner.onScroll = [&](const Owner::Scroll& s) {
        if (s.from != bar.GetSafeHwnd()) return;
        const WORD code = s.code == SB_THUMBTRACK ? SB_THUMBPOSITION : s.code;
        list.SendMessage(WM_VSCROLL, MAKEWPARAM(code, s.position), 0);
        mirror();
    };
    Press(8, 292);
    EXPECT_EQ(list.GetTopIndex(), 1);
    clock.Advance(400);
    plat::ui::PumpMessages();
    for (int i = 0; i < 3; ++i) {
        clock.Advance(100);
        plat::ui::PumpMessages();
    }
    Release(8, 292);
    EXPECT_EQ(list.GetTopIndex(), 4) << "a row, then a row every 100 ms";
    EXPECT_EQ(bar.GetScrollInfo().nPos, 4);
    // The rows the list shows are the ones scrolled to.
    RECT top{};
    ASSERT_TRUE(list.GetItemRect(4, &top, LVIR_BOUNDS));
    // Row 4 starts right under the header, so it is the first row shown and the scroll has moved
    // the rows themselves, not just the bar's number.
    EXPECT_EQ(top.top, list.GetSkinHeader().GetHeight());
    // A page down from below the thumb, then the thumb dragged to the middle.
    const ScrollBarLayout paged = ComputeScrollBarLayout(bar.GetScrollInfo(), Metrics(300));
    // 5 pixels past the thumb is on the groove, so this is one page down. The clock stands still
    // between press and release, so no repeat can add a second page.
    Press(8, paged.thumbEnd + 5);
    Release(8, paged.thumbEnd + 5);
    EXPECT_EQ(list.GetTopIndex(), 4 + static_cast<int>(start.nPage));
    // Computed again because the page has moved the thumb; the earlier layout would put the grab
    // in the wrong place.
    const ScrollBarLayout l = ComputeScrollBarLayout(bar.GetScrollInfo(), Metrics(300));
    const int grab = (l.thumbStart + l.thumbEnd) / 2;
    const int to = grab + (l.arrow1End + (l.track - l.ThumbLength()) / 2 - l.thumbStart);
    Press(8, grab);
    Move(8, to);
    Release(8, to);
    const int middle = list.GetTopIndex();
    const int last = start.nMax - static_cast<int>(start.nPage) + 1;
    EXPECT_NEAR(middle, last / 2, 3);
    EXPECT_EQ(bar.GetScrollInfo().nPos, middle);
    EXPECT_EQ(m_owner.scrolls.back().code, SB_ENDSCROLL);
    m_owner.onScroll = nullptr;
    // The list is a local object, while its parent window lives until TearDown, so its window has
    // to go while the object is still there.
    list.DestroyWindow();
}

}  // namespace
