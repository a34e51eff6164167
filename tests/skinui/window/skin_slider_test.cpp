// The two skinned sliders. The self-drawn slider's arithmetic as tables (ranges of one value and at
// the int limits, sliders too short for their thumb and margins, vertical sliders with the maximum
// at the top), then real sliders on offscreen windows driven by real mouse input: a click on the
// channel that centres the thumb and goes on as a drag, drags past both ends, the scroll message's
// words with negative positions, the release notice, the tooltip and the parent's text for it,
// the thumb's looks and the mark. The trackbar with the skinned channel: its background and
// channel through its brush (the mark up to this paint's thumb), its thumb in four looks, and a
// paint that stays the last while nothing changes. Hostile sizes and ranges of both.
#include "skin_window_fixture.h"

#include "../../platform/ui/paint_counter.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/ui/framework_controls.h"

#include <QTest>
#include "skinui/skinkit/skin_messages.h"
#include "skinui/skinkit/skin_slider_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace skinwin;
using namespace SkinKit;

// Builds one row's geometry for the tables. The L they speak of is the travel left to the thumb:
// the length less the thumb and both margins, so 140 long with an 11-pixel thumb and margins of 5
// and 3 gives 121. Margins default to 0 and the direction to horizontal, so a row names only what
// it tests.
SliderMetrics Slider(int minimum, int maximum, int length, int thumb, int startMargin = 0, int endMargin = 0,
                     bool vertical = false)
{
    SliderMetrics m;
    m.minimum = minimum;
    m.maximum = maximum;
    m.length = length;
    m.thumbLength = thumb;
    m.startMargin = startMargin;
    m.endMargin = endMargin;
    m.vertical = vertical;
    return m;
}

// ---- the arithmetic -----------------------------------------------------------------------------

TEST(SliderExArithmetic, ThumbStartsAsTheTableSays)
{
    // Each row gives a geometry, a position and the pixel where the thumb must start. The start is
    // L times the share of the range, cut down to a whole pixel, plus the start margin: 121 x 50 /
    // 100 = 60.5 becomes 60, and 5 makes it 65. Vertical sliders measure that share from the
    // maximum, so 25 of 0..100 gives 129 x 75 / 100 = 96.75, or 96. A range of one value gives 0
    // and leaves out even its start margin of 7.
    struct Case {
        const char* name;
        SliderMetrics m;
        int position;
        int start;
    };
    // 140 long with an 11-pixel thumb: L = 129.
    const Case cases[] = {
        {"a range of one value: 0", Slider(5, 5, 140, 11, 7, 3), 5, 0},
        {"50 of 0..100: L / 2", Slider(0, 100, 140, 11), 50, 64},
        {"with margins: L / 2 + the start margin", Slider(0, 100, 140, 11, 5, 3), 50, 60 + 5},
        {"the minimum at the start", Slider(0, 100, 140, 11, 5, 3), 0, 5},
        {"the maximum at the end", Slider(0, 100, 140, 11, 5, 3), 100, 121 + 5},
        {"vertical: the maximum at the top", Slider(0, 100, 140, 11, 5, 3, true), 100, 5},
        {"vertical: the minimum at the bottom", Slider(0, 100, 140, 11, 5, 3, true), 0, 126},
        {"vertical: 25", Slider(0, 100, 140, 11, 0, 0, true), 25, 96},
        {"L = 0: at the start margin", Slider(0, 100, 20, 11, 5, 4), 50, 5},
        {"L < 0: at the start margin", Slider(0, 100, 1, 11, 3, 0), 100, 3},
        {"negative margins count as 0", Slider(0, 100, 140, 11, -50, -50), 100, 129},
        {"the int limits, the middle", Slider(INT_MIN, INT_MAX, 140, 11), 0, 64},
        {"the int limits, the maximum", Slider(INT_MIN, INT_MAX, 140, 11), INT_MAX, 129},
        {"the int limits, the minimum", Slider(INT_MIN, INT_MAX, 140, 11), INT_MIN, 0},
        {"the int limits, vertical", Slider(INT_MIN, INT_MAX, 140, 11, 0, 0, true), INT_MAX, 0},
        {"a range turned round", Slider(100, 0, 140, 11), 25, 96},
        {"a position far past the range is held", Slider(0, 1, 140, 11), INT_MAX, kSliderCoordinateLimit},
        {"a huge slider", Slider(0, INT_MAX, INT_MAX, 0), INT_MAX, kSliderCoordinateLimit},
    };
    for (const Case& c : cases) {
        // The rows share one EXPECT line, so the name in the trace is what tells which row failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SliderThumbStart(c.m, c.position), c.start);
    }
}

// Checks the way back, from pixels to positions, in two forms: a click, which starts from the
// present position, and a drag, which starts from the state at the press. The packing of the two
// positions into the scroll message's word is checked at the end.
TEST(SliderExArithmetic, ClicksAndDragsAsTheTablesSay)
{
    // A click moves the position by the distance from the thumb's centre to the point, so the
    // result depends on where the thumb stood. At 50 the thumb starts at 64 with its centre at 69;
    // a click at 20 is 49 pixels back, 49 x 100 / 129 = 37.98 is cut to 37, and 50 - 37 = 13.
    // Working out the position from the point alone would give 11.
    struct Click {
        const char* name;
        SliderMetrics m;
        int position;
        int point;
        int result;
    };
    // At the int limits the range is 4294967295 steps, which no int can hold. A click at 69 is 64
    // pixels past the centre at 5: 64 x 4294967295 / 129 is 2130836487 whole steps, and that many
    // above INT_MIN is -16647161. Doing this in int would overflow, and doing it in float would
    // lose the last digits.
    const Click clicks[] = {
        {"the thumb's centre to the point", Slider(0, 100, 140, 11), 0, 70, 50},
        {"towards the start", Slider(0, 100, 140, 11), 50, 20, 13},
        {"past the end: the maximum", Slider(0, 100, 140, 11), 90, 139, 100},
        {"vertical: up is more", Slider(0, 100, 140, 11, 0, 0, true), 0, 70, 49},
        {"vertical: at the top, the maximum", Slider(0, 100, 140, 11, 0, 0, true), 0, 0, 100},
        {"L < 0: nothing moves", Slider(0, 100, 10, 11), 30, 9, 30},
        {"L = 0: nothing moves", Slider(0, 100, 11, 11), 30, 9, 30},
        {"a range of one value", Slider(7, 7, 140, 11), 7, 100, 7},
        {"the int limits", Slider(INT_MIN, INT_MAX, 140, 11), INT_MIN, 139, INT_MAX},
        {"the int limits, the middle", Slider(INT_MIN, INT_MAX, 140, 11), INT_MIN, 69, -16647161},
        {"a point far outside", Slider(0, 100, 140, 11), 50, INT_MIN, 0},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SliderClickPosition(c.m, c.position, c.point), c.result);
    }

    // A drag has two results: the new position and the pixel where the thumb is shown. The offset
    // counts from the press and not from the last move, so the rounding of earlier moves can't add
    // up. The shown pixel follows the pointer exactly, while the position is cut to whole steps:
    // 10 pixels from 50 give 7.75, so 57, with the thumb shown at 74.
    struct Drag {
        const char* name;
        SliderMetrics m;
        int atPress;
        int startAtPress;
        int offset;
        int result;
        int shownAt;
    };
    // A thumb shown at either end must give the exact limit, whatever the rounding says. In the
    // vertical row that starts at 49, 65 pixels up are 65 x 100 / 129 = 50 whole steps, which
    // would stop at 99; since the thumb is then shown at 0, the result must be 100.
    const Drag drags[] = {
        {"a few pixels", Slider(0, 100, 140, 11), 50, 64, 10, 57, 74},
        {"back", Slider(0, 100, 140, 11), 50, 64, -10, 43, 54},
        {"to the end: the maximum", Slider(0, 100, 140, 11), 50, 64, 65, 100, 129},
        {"past the end: held there", Slider(0, 100, 140, 11), 50, 64, 4000, 100, 129},
        {"past the start", Slider(0, 100, 140, 11, 5, 3), 50, 65, -4000, 0, 5},
        {"vertical: up is more", Slider(0, 100, 140, 11, 0, 0, true), 49, 65, -10, 56, 55},
        {"vertical: the top is the maximum", Slider(0, 100, 140, 11, 0, 0, true), 49, 65, -65, 100, 0},
        {"vertical: the bottom is the minimum", Slider(0, 100, 140, 11, 0, 0, true), 49, 65, 500, 0, 129},
        {"L <= 0: nothing moves", Slider(0, 100, 12, 11, 1, 0), 30, 1, 50, 30, 1},
        {"the int limits", Slider(INT_MIN, INT_MAX, 140, 11), 0, 64, 1, 33294320, 65},
        {"the int limits to the end", Slider(INT_MIN, INT_MAX, 140, 11), 0, 64, INT_MAX, INT_MAX, 129},
        {"an offset at the int limit", Slider(0, 100, 140, 11), 50, 64, INT_MIN, 0, 0},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        // A start value that no row expects, so a call that leaves the output unwritten fails,
        // also in the rows where nothing moves.
        int shown = -12345;
        EXPECT_EQ(SliderDragPosition(d.m, d.atPress, d.startAtPress, d.offset, &shown), d.result);
        EXPECT_EQ(shown, d.shownAt);
    }

    // The new position in the high word, the old one in the low word, negative ones too.
    EXPECT_EQ(SliderScrollParam(50, 0), static_cast<WPARAM>(0x00320000u));
    // Each position keeps its low 16 bits: -185 is 0xFF47 and -200 is 0xFF38. The expected values
    // are unsigned 32-bit numbers, so where WPARAM is wider its upper half must stay 0; a sign
    // carried over from the old position would spoil the new one in the high word.
    EXPECT_EQ(SliderScrollParam(-185, -200), static_cast<WPARAM>(0xFF47FF38u));
    EXPECT_EQ(SliderScrollParam(7, -1), static_cast<WPARAM>(0x0007FFFFu));
}

// ---- real sliders -------------------------------------------------------------------------------

HBITMAP Picture(int width, int height, const std::function<COLORREF(int, int)>& colour)
{
    // Paints the bitmap pixel by pixel from a function of x and y. A width or height of 0 runs no
    // pixel loop, which the tests of tiny sliders rely on.
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, colour(x, y));
    // The bitmap has to leave this DC before it is handed on, as a bitmap can be selected into
    // only one DC at a time, and a DC should not be deleted with it still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

HBITMAP Plain(int width, int height, COLORREF colour)
{
    return Picture(width, height, [colour](int, int) { return colour; });
}

// COLORREF holds red in its lowest byte and QRgb holds blue there, so the channels are moved one
// by one. qRgb also sets alpha to 255, so a comparison with a picture's pixel asks for an opaque
// pixel too.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Finds the control's tooltip among the top-level windows by its class name and by its owner,
// since GetParent gives the owner of a popup window. Returns null if the control has none.
HWND TooltipOf(HWND control)
{
    for (HWND h : plat::ui::detail::TopLevelWindows()) {
        char16_t cls[32] = {};
        GetClassNameW(h, cls, 32);
        // The view makes this a comparison of the characters; comparing the two arrays directly
        // would compare addresses.
        if (std::u16string_view(cls) == TOOLTIPS_CLASSW && GetParent(h) == control) return h;
    }
    return nullptr;
}

// A top-level window that hears the sliders, in order, and may answer the tooltip question.
class Owner : public CWnd {
public:
    std::vector<MSG> heard;  // WM_HSCROLL, WM_VSCROLL and WM_NOTIFY other than custom draw
    std::function<void(std::u16string*)> onTooltip;

    // Scroll messages are recorded and end here. Notifications and the tooltip question are
    // recorded or answered and then still go on to CWnd, so the normal handling runs as well.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL || message == WM_VSCROLL) {
            heard.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
            return 0;
        }
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code != NM_CUSTOMDRAW) {
            // The wParam slot of the record holds the notification's code instead of the control's
            // id. The header behind lParam need only live as long as the call, so tests must read
            // the code from here and not follow the pointer afterwards.
            heard.push_back(MSG{m_hWnd, message, reinterpret_cast<NMHDR*>(lParam)->code, lParam, 0, {0, 0}});
        }
        // wParam points at the text itself. The hook may read what is already in it and change it
        // in place.
        if (message == WM_GET_TOOLTIP_TEXT && onTooltip) onTooltip(reinterpret_cast<std::u16string*>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The recorded scroll messages in the order they came, without the notifications, so tests can
    // count position changes whatever notices arrive between them.
    std::vector<MSG> Scrolls() const
    {
        std::vector<MSG> out;
        for (const MSG& m : heard)
            if (m.message != WM_NOTIFY) out.push_back(m);
        return out;
    }
};

// The thumb pictures: 11 x 18, one colour per look, magenta (transparent) corners.
constexpr COLORREF kThumb[4] = {RGB(0, 160, 0), RGB(80, 220, 80), RGB(0, 90, 0), RGB(150, 150, 150)};
constexpr COLORREF kChannel = RGB(220, 220, 240);
constexpr COLORREF kMark = RGB(40, 90, 200);
constexpr COLORREF kMarkDisabled = RGB(120, 120, 160);
constexpr COLORREF kChannelDisabled = RGB(200, 200, 200);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Two opposite corners are magenta, the top left and the bottom right, so a test can see at
// thumb.left and the top row whether the transparent colour lets the background through.
HBITMAP ThumbPicture(int look)
{
    return Picture(
        11, 18, [look](int x, int y) { return (x == 0 && y == 0) || (x == 10 && y == 17) ? kMagenta : kThumb[look]; });
}

// Holds the owner window and at most one slider of each kind. The helpers return references to
// what the unique_ptrs hold, so a second call of a helper ends the earlier slider, and references
// and window handles taken from it must not be used after that.
class SliderTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, 0));
    }
    void TearDown() override
    {
        // The sliders go first, then their owner window, and the base class comes last so that its
        // leak check sees everything released.
        m_ex.reset();
        m_skinned.reset();
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        LeakCheckedTest::TearDown();
    }

    // A self-drawn slider at (10, 10) of the owner with plain channel pictures and the thumbs.
    CSliderCtrlEx& SliderEx(DWORD style, int width, int height, bool thumbs = true)
    {
        m_ex = std::make_unique<CSliderCtrlEx>();
        // No range is set here. The tests that don't set one count on 0..100, as their expected
        // positions show.
        EXPECT_TRUE(m_ex->Create(WS_VISIBLE | style, CRect(10, 10, 10 + width, 10 + height), &m_owner, kId));
        // Each of the four pictures has the slider's full size and one plain colour, so any pixel
        // read back tells which picture it came from.
        m_ex->SetBitmaps(Plain(width, height, kChannel), Plain(width, height, kMark),
                         Plain(width, height, kMarkDisabled), Plain(width, height, kChannelDisabled));
        // Without this call the slider has no thumb pictures and falls back to the plain thumb.
        if (thumbs) m_ex->SetThumbBitmaps(ThumbPicture(0), ThumbPicture(1), ThumbPicture(2), ThumbPicture(3));
        // Lets the messages from creation and the new pictures run out before the test sends input
        // or takes a picture.
        plat::ui::PumpMessages();
        return *m_ex;
    }
    HWND Ex() const { return m_ex->GetSafeHwnd(); }
    POINT At(HWND h, int x, int y) const { return ScreenOf(h, POINT{x, y}); }

    static constexpr int kId = 77;
    Owner m_owner;
    std::unique_ptr<CSliderCtrlEx> m_ex;
    std::unique_ptr<CSkinSliderCtrl> m_skinned;
};

TEST_F(SliderTest, AClickOnTheChannelCentresTheThumbAndGoesOnAsADrag)
{
    CSliderCtrlEx& slider = SliderEx(0, 140, 20);
    const HWND h = Ex();
    // The thumb at 0 covers 0..10; a press at 70 moves its centre there: 50, whose thumb (64..74)
    // holds the pointer, so the drag goes on from the same press.
    LeftPress(h, At(h, 70, 10));
    EXPECT_EQ(slider.GetPos(), 50);
    EXPECT_EQ(GetCapture(), h) << "the drag began with the press";
    // (x, the position then, whether a message comes): past either end the position stays put.
    struct Step {
        int x;
        int position;
        bool sent;
    };
    const Step steps[] = {{80, 57, true},  {80, 57, false},  {500, 100, true}, {600, 100, false},
                          {-300, 0, true}, {-400, 0, false}, {70, 50, true}};
    // The click itself has already sent one message, so the count starts at 1 and the old position
    // at 50.
    std::size_t expected = 1;
    int old = 50;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        MouseMoveTo(h, At(h, s.x, 10), true);
        // Offsets count from the press at 70, where the thumb started at 64. At 80 the offset is
        // 10 and the position 57; at 500 it is held at 100. Coming back to 70 makes the offset 0
        // and gives exactly 50 again, which would fail if each move built on the one before.
        EXPECT_EQ(slider.GetPos(), s.position);
        if (s.sent) ++expected;
        const std::vector<MSG> scrolls = m_owner.Scrolls();
        // A move that leaves the position as it was sends nothing, so the count stands still. This
        // has to be an ASSERT, because back() is read next and must belong to this step.
        ASSERT_EQ(scrolls.size(), expected);
        if (s.sent) {
            EXPECT_EQ(scrolls.back().message, static_cast<UINT>(WM_HSCROLL));
            EXPECT_EQ(scrolls.back().wParam, SliderScrollParam(s.position, old));
            EXPECT_EQ(reinterpret_cast<HWND>(scrolls.back().lParam), h);
            // The next message has to carry this position as its old one, so it changes only when
            // a message was sent.
            old = s.position;
        }
    }
    EXPECT_EQ(m_owner.Scrolls().front().wParam, static_cast<WPARAM>(0x00320000u)) << "50 from 0";
    // The thumb follows the pointer: dragged back to the press, it starts at 64 again.
    RECT thumb{};
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(thumb.left, 64);
    LeftRelease(h, At(h, 70, 10));
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_FALSE(m_owner.heard.empty());
    EXPECT_EQ(m_owner.heard.back().message, static_cast<UINT>(WM_NOTIFY));
    EXPECT_EQ(m_owner.heard.back().wParam, static_cast<WPARAM>(NM_RELEASEDCAPTURE)) << "after the release";
    EXPECT_EQ(static_cast<int>(NM_RELEASEDCAPTURE), -16);
    EXPECT_EQ(m_owner.Scrolls().size(), expected) << "the release moves nothing";
}

// The same drag on a vertical slider: moving up raises the position, the thumb's height takes the
// place of its width, and the owner hears WM_VSCROLL instead of WM_HSCROLL.
TEST_F(SliderTest, AVerticalSliderHasItsMaximumAtTheTop)
{
    // The thumb is 18 high: L = 140 - 18 = 122.
    CSliderCtrlEx& slider = SliderEx(TBS_VERT, 20, 140);
    const HWND h = Ex();
    RECT thumb{};
    slider.SetPos(100);
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(thumb.top, 0);
    slider.SetPos(0);
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(thumb.top, 122);
    EXPECT_EQ(thumb.bottom, 140);
    // A press at y 70 moves the thumb's centre up there: 50 (61..78), and the drag goes on.
    LeftPress(h, At(h, 10, 70));
    EXPECT_EQ(slider.GetPos(), 50);
    EXPECT_EQ(GetCapture(), h);
    MouseMoveTo(h, At(h, 10, 60), true);
    // 10 pixels up are 10 x 100 / 122 = 8.2 steps, cut to 8, and 50 + 8 = 58.
    EXPECT_EQ(slider.GetPos(), 58);
    MouseMoveTo(h, At(h, 10, -200), true);
    EXPECT_EQ(slider.GetPos(), 100);
    MouseMoveTo(h, At(h, 10, 400), true);
    EXPECT_EQ(slider.GetPos(), 0);
    LeftRelease(h, At(h, 10, 400));
    const std::vector<MSG> scrolls = m_owner.Scrolls();
    // One message for each change: the press and the three moves. The two calls of SetPos and the
    // release add none.
    ASSERT_EQ(scrolls.size(), 4u);
    for (const MSG& m : scrolls) EXPECT_EQ(m.message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(scrolls[1].wParam, SliderScrollParam(58, 50));
    EXPECT_EQ(scrolls[3].wParam, SliderScrollParam(0, 100));
}

TEST_F(SliderTest, NegativePositionsKeepBothWords)
{
    CSliderCtrlEx& slider = SliderEx(0, 140, 20);
    // 200 steps over a travel of 129 pixels: -200 lies in the middle, so the thumb starts at 64
    // and covers the press at 70. The press therefore moves nothing, and 10 pixels further are 10
    // x 200 / 129 = 15.5 steps, cut to 15, which gives -185.
    slider.SetRange(-300, -100);
    slider.SetPos(-200);
    const HWND h = Ex();
    RECT thumb{};
    slider.GetThumbRect(&thumb);
    ASSERT_EQ(thumb.left, 64);
    LeftPress(h, At(h, 70, 10));
    MouseMoveTo(h, At(h, 80, 10), true);
    LeftRelease(h, At(h, 80, 10));
    const std::vector<MSG> scrolls = m_owner.Scrolls();
    // Only the move counts. Setting the range and the position from code sends no scroll message,
    // and neither does a press on the thumb itself.
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].wParam, static_cast<WPARAM>(0xFF47FF38u));
    EXPECT_EQ(static_cast<short>(HIWORD(scrolls[0].wParam)), -185);
    EXPECT_EQ(static_cast<short>(LOWORD(scrolls[0].wParam)), -200);
    EXPECT_EQ(slider.GetPos(), -185);
}

TEST_F(SliderTest, TheTooltipShowsThePositionOrTheParentsText)
{
    // The tooltip's delays run on this clock, so the test moves time forward by hand and doesn't
    // have to wait. It is in place before the slider is made.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    CSliderCtrlEx& slider = SliderEx(0, 140, 20);
    const HWND h = Ex();
    slider.EnableToolTip(TRUE);
    slider.SetPos(42);
    const HWND tip = TooltipOf(h);
    ASSERT_NE(tip, nullptr);
    // Moves the pointer onto the slider, lets the tooltip's delay pass and then pumps, so that a
    // timer that has come due is handled. 120 is on the channel in each case below, clear of the
    // thumb, so the tip has to come without the pointer on the thumb.
    auto rest = [&](int x) {
        MouseMoveTo(h, At(h, x, 10));
        clock.Advance(GetDoubleClickTime());
        plat::ui::PumpMessages();
    };
    // Takes the pointer off the slider and gives the tip time to go, so the next rest begins a new
    // hover and asks for the text again. Without it, a changed position or hook might be tested
    // against the old tip.
    auto away = [&] {
        MouseMoveTo(m_owner.GetSafeHwnd(), ScreenOf(m_owner.GetSafeHwnd(), POINT{300, 250}));
        clock.Advance(1000);
        plat::ui::PumpMessages();
    };
    // A hidden tip can still hold its last text, so the text counts only while the window is
    // visible.
    auto shown = [&] {
        char16_t text[32] = {};
        GetWindowTextW(tip, text, 32);
        return IsWindowVisible(tip) ? std::u16string(text) : std::u16string(u"(hidden)");
    };
    rest(120);
    EXPECT_EQ(shown(), u"42");
    away();
    // The parent has the last word.
    m_owner.onTooltip = [](std::u16string* text) { *text = u"音量 " + *text; };
    rest(120);
    EXPECT_EQ(shown(), u"音量 42");
    away();
    // Outside the range, and at -1, the slider offers no text of its own.
    m_owner.onTooltip = nullptr;
    slider.SetPos(101);
    rest(120);
    EXPECT_EQ(shown(), u"(hidden)") << "past the range";
    away();
    slider.SetRange(-5, 200);
    slider.SetPos(-1);
    rest(120);
    EXPECT_EQ(shown(), u"(hidden)") << "-1";
    away();
    // Show-value off: only a parent's text.
    slider.SetPos(30);
    slider.SetShowValue(FALSE);
    rest(120);
    EXPECT_EQ(shown(), u"(hidden)");
    away();
    // The parent is asked even though the slider has no text of its own to offer, and its text
    // alone is enough to bring the tip up.
    m_owner.onTooltip = [](std::u16string* text) { *text = u"静音"; };
    rest(120);
    EXPECT_EQ(shown(), u"静音");
    away();
    // Off: the tip stays hidden.
    slider.EnableToolTip(FALSE);
    rest(120);
    EXPECT_EQ(shown(), u"(hidden)");
}

TEST_F(SliderTest, TheThumbsLooksAndTheMark)
{
    CSliderCtrlEx& slider = SliderEx(0, 140, 20);
    const HWND h = Ex();
    // One row for each look: how to bring it about, how to undo it, and the index of the expected
    // picture in kThumb.
    struct Look {
        const char* name;
        std::function<void()> act;
        std::function<void()> undo;
        int look;
    };
    // At 50 the thumb covers 64..74, rows 0..17 of its picture.
    const Look looks[] = {
        {"normal", [] {}, [] {}, 0},
        {"pointer on the thumb", [&] { MouseMoveTo(h, At(h, 69, 9)); }, [&] { MouseMoveTo(h, At(h, 20, 9)); }, 1},
        {"held on the thumb",
         [&] {
             MouseMoveTo(h, At(h, 69, 9));
             LeftPress(h, At(h, 69, 9));
         },
         [&] { LeftRelease(h, At(h, 69, 9)); }, 2},
        {"held, the pointer past the end",
         [&] {
             MouseMoveTo(h, At(h, 69, 9));
             LeftPress(h, At(h, 69, 9));
             MouseMoveTo(h, At(h, 500, 9), true);
         },
         [&] { LeftRelease(h, At(h, 500, 9)); }, 1},
        {"disabled", [&] { EnableWindow(h, FALSE); }, [&] { EnableWindow(h, TRUE); }, 3},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name);
        // Set again for each look, because the drag past the end leaves the position at 100.
        slider.SetPos(50);
        l.act();
        plat::ui::PumpMessages();
        const QImage picture = WindowPicture(h);
        RECT thumb{};
        slider.GetThumbRect(&thumb);
        // Read relative to the thumb's present place, since in the drag past the end it starts at
        // 129 and no longer at 64. Column 5 and row 9 are the middle of the picture, away from the
        // magenta corners.
        EXPECT_EQ(picture.pixel(thumb.left + 5, 9), Rgb(kThumb[l.look]));
        // The magenta corner shows what is under the thumb.
        const COLORREF under = l.look == 3 ? kChannelDisabled : kChannel;
        EXPECT_EQ(picture.pixel(thumb.left, 0), Rgb(under));
        // A second look at the background, at a column the thumb doesn't cover: 20 when the thumb
        // stands further right, 120 when it is near the start.
        EXPECT_EQ(picture.pixel(thumb.left > 30 ? 20 : 120, 10), Rgb(under));
        l.undo();
        plat::ui::PumpMessages();
    }
    // The mark: from the channel's start to the thumb's centre (69).
    slider.SetPos(50);
    slider.SetUseMark(TRUE);
    QImage picture = WindowPicture(h);
    // Row 19 lies below the 18-pixel thumb, so the channel and the mark can be read right up to
    // the centre without the thumb covering them. The mark ends before the centre: 68 is the last
    // marked column and 69 already shows the channel.
    EXPECT_EQ(picture.pixel(0, 19), Rgb(kMark));
    EXPECT_EQ(picture.pixel(68, 19), Rgb(kMark));
    EXPECT_EQ(picture.pixel(69, 19), Rgb(kChannel));
    EnableWindow(h, FALSE);
    picture = WindowPicture(h);
    EXPECT_EQ(picture.pixel(68, 19), Rgb(kMarkDisabled));
    EXPECT_EQ(picture.pixel(69, 19), Rgb(kChannelDisabled));
    // A vertical mark runs from the bottom up to the thumb's centre: at 75 the thumb starts at
    // 25 x 122 / 100 = 30, its centre at 39.
    CSliderCtrlEx& upright = SliderEx(TBS_VERT, 20, 140);
    upright.SetUseMark(TRUE);
    upright.SetPos(75);
    picture = WindowPicture(Ex());
    // Column 19 is right of the 11-pixel thumb, which covers rows 30 to 47, so the change at the
    // centre shows here: row 38 is still channel and row 39 is the first marked one.
    EXPECT_EQ(picture.pixel(19, 38), Rgb(kChannel));
    EXPECT_EQ(picture.pixel(19, 39), Rgb(kMark));
    EXPECT_EQ(picture.pixel(19, 139), Rgb(kMark));
    EXPECT_EQ(picture.pixel(5, 40), Rgb(kThumb[0]));
}

// ---- the trackbar with the skinned channel --------------------------------------------------------

class SkinSliderTest : public SliderTest {
protected:
    // The same setup for the trackbar, without thumb pictures, so it draws the system's thumb
    // until a test sets some. The rules for references are those of SliderEx: another call ends
    // the slider before.
    CSkinSliderCtrl& Skinned(DWORD style, int width, int height)
    {
        m_skinned = std::make_unique<CSkinSliderCtrl>();
        EXPECT_TRUE(m_skinned->Create(WS_VISIBLE | style, CRect(10, 10, 10 + width, 10 + height), &m_owner, kId));
        m_skinned->SetBitmaps(Plain(width, height, kChannel), Plain(width, height, kChannelDisabled));
        m_skinned->SetMarkBitmap(Plain(width, height, kMark));
        plat::ui::PumpMessages();
        return *m_skinned;
    }
    HWND Sk() const { return m_skinned->GetSafeHwnd(); }
};

TEST_F(SkinSliderTest, TheChannelAndTheMarkComeThroughTheBrush)
{
    CSkinSliderCtrl& slider = Skinned(TBS_NOTICKS, 140, 24);
    const HWND h = Sk();
    // No thumb pictures in the skin: the system's thumb.
    HBITMAP thumbs[4] = {};
    slider.GetThumbBitmaps(&thumbs[0], &thumbs[1], &thumbs[2], &thumbs[3]);
    for (HBITMAP t : thumbs) EXPECT_EQ(t, nullptr);
    // The picture is taken before the rectangles are read, so they belong to a slider that has
    // been painted.
    QImage picture = WindowPicture(h);
    RECT thumb{};
    slider.GetThumbRect(&thumb);
    RECT channel{};
    slider.GetChannelRect(&channel);
    // The background and the channel show the picture, the thumb the system's face.
    EXPECT_EQ(picture.pixel(0, 0), Rgb(kChannel));
    EXPECT_EQ(picture.pixel(120, (channel.top + channel.bottom) / 2), Rgb(kChannel));
    EXPECT_EQ(picture.pixel(139, 23), Rgb(kChannel));
    EXPECT_NE(picture.pixel((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), Rgb(kChannel));

    // With the mark: the mark picture up to this paint's thumb centre, the channel after it.
    slider.SetUseMark(TRUE);
    slider.SetPos(80);
    picture = WindowPicture(h);
    slider.GetThumbRect(&thumb);
    const int centre = (thumb.left + thumb.right) / 2;
    // MarkPosition is read after the picture, as the paint is what sets it. It must match the
    // thumb of that same paint; a value kept from the paint before would still stand where the
    // thumb was before SetPos.
    EXPECT_EQ(slider.MarkPosition(), centre);
    EXPECT_EQ(picture.pixel(centre - 1, 0), Rgb(kMark));
    EXPECT_EQ(picture.pixel(0, 23), Rgb(kMark));
    EXPECT_EQ(picture.pixel(centre, 0), Rgb(kChannel));
    EXPECT_EQ(picture.pixel(thumb.left - 2, (channel.top + channel.bottom) / 2), Rgb(kMark)) << "the channel too";
    EXPECT_EQ(picture.pixel(thumb.right + 2, (channel.top + channel.bottom) / 2), Rgb(kChannel));
    // Keys move the thumb and the mark with it.
    // (The focus rectangle runs along the edges: rows 0 and 23 are not looked at now.)
    SetFocus(h);
    // Sent as a Qt key event to the widget behind the window, so it takes the same way as a real
    // key. It needs the focus set just before.
    QTest::keyClick(plat::ui::WidgetForWindow(h), Qt::Key_Home);
    picture = WindowPicture(h);
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(slider.GetPos(), 0);
    EXPECT_EQ(slider.MarkPosition(), (thumb.left + thumb.right) / 2);
    EXPECT_EQ(picture.pixel(thumb.right + 2, 2), Rgb(kChannel));
    EXPECT_EQ(picture.pixel(120, 2), Rgb(kChannel));
    // Disabled: the disabled channel.
    slider.SetUseMark(FALSE);
    // The focus goes back to the owner before the slider is disabled, so that no focus rectangle
    // is left to mix with the pixel read next.
    SetFocus(m_owner.GetSafeHwnd());
    EnableWindow(h, FALSE);
    EXPECT_EQ(WindowPicture(h).pixel(138, 2), Rgb(kChannelDisabled));
}

TEST_F(SkinSliderTest, TheThumbByCustomDrawInFourLooks)
{
    CSkinSliderCtrl& slider = Skinned(TBS_NOTICKS, 140, 24);
    const HWND h = Sk();
    slider.SetThumbBitmaps(ThumbPicture(0), ThumbPicture(1), ThumbPicture(2), ThumbPicture(3));
    slider.SetPos(50);
    RECT thumb{};
    // Read once for all four looks, because none of them moves the thumb: the held look presses
    // and releases at the same point. The position check after the loop holds this to be true.
    slider.GetThumbRect(&thumb);
    const POINT face{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    struct Look {
        const char* name;
        std::function<void()> act;
        std::function<void()> undo;
        int look;
    };
    const Look looks[] = {
        {"normal", [] {}, [] {}, 0},
        {"pointer on the thumb", [&] { MouseMoveTo(h, At(h, face.x, face.y)); }, [&] { MouseMoveTo(h, At(h, 2, 2)); },
         1},
        {"held", [&] { LeftPress(h, At(h, face.x, face.y)); }, [&] { LeftRelease(h, At(h, face.x, face.y)); }, 2},
        {"disabled", [&] { EnableWindow(h, FALSE); }, [&] { EnableWindow(h, TRUE); }, 3},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name);
        l.act();
        plat::ui::PumpMessages();
        const QImage picture = WindowPicture(h);
        EXPECT_EQ(picture.pixel(face.x, face.y), Rgb(kThumb[l.look]));
        // The magenta corner shows the skin under the thumb.
        EXPECT_EQ(picture.pixel(thumb.left, thumb.top), Rgb(l.look == 3 ? kChannelDisabled : kChannel));
        l.undo();
        plat::ui::PumpMessages();
    }
    EXPECT_EQ(slider.GetPos(), 50);
}

// The mark depends on the thumb's place, which the slider learns while it paints. If the paint
// answered that by asking for another paint, the slider would never come to rest; the two counts
// of 0 rule that out, once after the setup and once after a change of position.
TEST_F(SkinSliderTest, AfterOnePaintAnIdleSecondBringsNoFurtherPaint)
{
    CSkinSliderCtrl& slider = Skinned(0, 140, 30);
    slider.SetThumbBitmaps(ThumbPicture(0), ThumbPicture(1), ThumbPicture(2), ThumbPicture(3));
    slider.SetUseMark(TRUE);
    slider.SetPos(30);
    const HWND h = Sk();
    WindowPicture(h);
    RECT thumb{};
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(slider.MarkPosition(), (thumb.left + thumb.right) / 2) << "the paint asked for the thumb";
    // What the paint itself asked of Qt settles first.
    ASSERT_TRUE(SettlePaints(plat::ui::WidgetForWindow(h)));
    PaintCounter counter(plat::ui::WidgetForWindow(h));
    // The condition is never true, so this pumps for the whole 1000 ms and gives a late repaint
    // time to show up.
    plat::ui::PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(counter.paints, 0);
    // A change is one paint again, then quiet.
    slider.SetPos(60);
    WindowPicture(h);
    ASSERT_TRUE(SettlePaints(plat::ui::WidgetForWindow(h)));
    // Made only after the paints have settled, so it leaves out the paint that the change itself
    // needs and counts just what follows.
    PaintCounter again(plat::ui::WidgetForWindow(h));
    plat::ui::PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(again.paints, 0);
}

// ---- hostile sizes and ranges -----------------------------------------------------------------------

TEST_F(SliderTest, TinySlidersAndRangesAtTheIntLimitsStaySane)
{
    // With an 11 x 18 thumb and margins of 3, all but the last size leave no travel in at least
    // one direction. The 0 x 0 size also turns the second press into one at (-1, -1), outside the
    // slider.
    const SIZE sizes[] = {{1, 1}, {0, 0}, {5, 40}, {40, 5}, {140, 20}};
    const std::pair<int, int> ranges[] = {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {0, 0}, {INT_MAX - 1, INT_MAX}};
    for (const SIZE size : sizes) {
        for (const DWORD style : {DWORD{0}, TBS_VERT}) {
            for (const bool thumbs : {true, false}) {
                for (const auto& [lo, hi] : ranges) {
                    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy) + " style " +
                                 std::to_string(style) + (thumbs ? " thumbs " : " plain ") + std::to_string(lo));
                    CSliderCtrlEx& slider = SliderEx(style, size.cx, size.cy, thumbs);
                    slider.SetRange(lo, hi);
                    // The starting position is the first end of the range, which lies inside it
                    // even when the range is turned round, so a position outside at the end can
                    // only come from the input.
                    slider.SetPos(lo);
                    slider.SetMargins(3, 3);
                    const HWND h = Ex();
                    WindowPicture(h);
                    LeftPress(h, At(h, 0, 0));
                    MouseMoveTo(h, At(h, 300, 300), true);
                    MouseMoveTo(h, At(h, -300, -300), true);
                    LeftRelease(h, At(h, -300, -300));
                    LeftPress(h, At(h, size.cx - 1, size.cy - 1));
                    LeftRelease(h, At(h, size.cx - 1, size.cy - 1));
                    WindowPicture(h);
                    const int pos = slider.GetPos();
                    // Two of the pairs have the larger value first or cover the whole int range,
                    // so the bounds come from min and max and not from lo and hi as they stand.
                    EXPECT_GE(pos, std::min(lo, hi));
                    EXPECT_LE(pos, std::max(lo, hi));
                    // The next round makes a new slider, so the messages of this one, with its
                    // window handle in them, are dropped.
                    m_owner.heard.clear();
                }
            }
        }
    }
    // A slider with some thumb pictures missing shows what it has.
    CSliderCtrlEx& slider = SliderEx(0, 140, 20, false);
    // Only the picture for the pointer on the thumb is given. The thumb's length hangs on the
    // normal picture, so without that one the slider uses the plain thumb in the system's button
    // colour, as the two checks below show.
    slider.SetThumbBitmaps(nullptr, ThumbPicture(1), nullptr, nullptr);
    slider.SetPos(50);
    const QImage picture = WindowPicture(Ex());
    RECT thumb{};
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(thumb.right - thumb.left, kPlainThumbLength) << "no normal picture: the plain thumb";
    // Alpha is masked out on both sides, so only the colour itself is compared here.
    EXPECT_EQ(picture.pixel(thumb.left + 5, 10) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF);
    slider.SetThumbBitmaps(ThumbPicture(0), nullptr, nullptr, nullptr);
    EnableWindow(Ex(), FALSE);
    // The position is still 50, so the thumb covers columns 64 to 74 and this pixel is its middle.
    EXPECT_EQ(WindowPicture(Ex()).pixel(69, 9), Rgb(kThumb[0])) << "a look without its picture shows the normal one";
}

// Thumb pictures larger than the slider, a range that doesn't fit in an int and a drag that leaves
// the window, all on sliders of a few pixels or none. Apart from the creation no result is
// compared: the test passes if painting and input come through without a crash or a leak.
TEST_F(SkinSliderTest, TinySkinnedSlidersStaySane)
{
    for (const SIZE size : {SIZE{1, 1}, SIZE{0, 0}, SIZE{3, 40}}) {
        for (const DWORD style : {DWORD{0}, TBS_VERT}) {
            CSkinSliderCtrl& slider = Skinned(style, size.cx, size.cy);
            slider.SetUseMark(TRUE);
            slider.SetThumbBitmaps(ThumbPicture(0), nullptr, nullptr, nullptr);
            slider.SetRange(INT_MIN, INT_MAX);
            slider.SetPos(INT_MAX);
            const HWND h = Sk();
            WindowPicture(h);
            LeftPress(h, At(h, 0, 0));
            MouseMoveTo(h, At(h, 50, 50), true);
            LeftRelease(h, At(h, 50, 50));
            WindowPicture(h);
        }
    }
}

}  // namespace
