// The progress bar: a table of its messages (16- and 32-bit ranges, position, delta and step,
// past either end and at the int limits), the one-pixel frame in its non-client area and a
// subclass drawing its own there, and the filled length read from the window's picture for
// ranges, positions and styles, down to 1 x 1 bars.
#include "control_test_util.h"

#include "platform/ui/progress_ctrl.h"

#include <climits>

namespace {

// The default 102 x 20 window leaves a 100 x 18 client area, because the frame takes one pixel on
// each side. Tests that sample fixed points such as (101, 19) count on these sizes.
class ProgressTest : public ControlTest {
protected:
    HWND Bar(DWORD style = 0, int w = 102, int h = 20) { return Child(PROGRESS_CLASSW, u"", style, 10, 10, w, h, 30); }
    static int Pos(HWND bar) { return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)); }
};

struct Call {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// Widened with its sign before it becomes unsigned, so Int(-50) reads as -50 again once the
// receiver narrows it to int.
WPARAM Int(int v) { return static_cast<WPARAM>(static_cast<std::intptr_t>(v)); }

// lastResult is the answer to the last call alone, and stays 0 for a row without calls. The range
// and position are read back afterwards by separate messages.
struct MessageCase {
    const char* name;
    std::vector<Call> calls;
    LRESULT lastResult;
    int low, high, pos;
};

// Stepping wraps over the number of values in the range, which is high - low + 1. In 0..100 that
// is 101, and the default step is 10: 95 + 10 = 105 becomes 4, and 0 - 10 becomes 91. Setting a
// position or applying a delta stops at the end instead. In the reversed range 100..0 the position
// is already 100 when 50 is set, so the answer is 100 and both ends read back unswapped.
const MessageCase kMessageCases[] = {
    {"a new bar: 0 to 100 at 0", {}, 0, 0, 100, 0},
    {"set answers the previous position", {{PBM_SETPOS, 40, 0}, {PBM_SETPOS, 60, 0}}, 40, 0, 100, 60},
    {"past the end stops there", {{PBM_SETPOS, 150, 0}}, 0, 0, 100, 100},
    {"a delta past the end", {{PBM_SETPOS, 90, 0}, {PBM_DELTAPOS, 50, 0}}, 90, 0, 100, 100},
    {"a delta below the start", {{PBM_SETPOS, 10, 0}, {PBM_DELTAPOS, Int(-50), 0}}, 10, 0, 100, 0},
    {"a 16-bit range is unsigned and answers the old one",
     {{PBM_SETRANGE, 0, MAKELPARAM(0, 65535)}},
     static_cast<LRESULT>(MAKELONG(0, 100)),
     0,
     65535,
     0},
    {"a 32-bit range", {{PBM_SETRANGE32, Int(-100), 100}, {PBM_SETPOS, Int(-30), 0}}, 0, -100, 100, -30},
    {"a delta past the int limit",
     {{PBM_SETRANGE32, Int(INT_MIN), INT_MAX}, {PBM_SETPOS, Int(INT_MAX - 1), 0}, {PBM_DELTAPOS, Int(INT_MAX), 0}},
     INT_MAX - 1,
     INT_MIN,
     INT_MAX,
     INT_MAX},
    {"and below it",
     {{PBM_SETRANGE32, Int(INT_MIN), INT_MAX}, {PBM_SETPOS, Int(INT_MIN + 1), 0}, {PBM_DELTAPOS, Int(INT_MIN), 0}},
     INT_MIN + 1,
     INT_MIN,
     INT_MAX,
     INT_MIN},
    {"the step answers the previous one", {{PBM_SETSTEP, 7, 0}, {PBM_STEPIT, 0, 0}, {PBM_STEPIT, 0, 0}}, 7, 0, 100, 14},
    {"stepping past the end starts over", {{PBM_SETPOS, 95, 0}, {PBM_STEPIT, 0, 0}}, 95, 0, 100, 4},
    {"stepping back past the start", {{PBM_SETSTEP, Int(-10), 0}, {PBM_STEPIT, 0, 0}}, 0, 0, 100, 91},
    {"stepping round the whole int range",
     {{PBM_SETRANGE32, Int(INT_MIN), INT_MAX}, {PBM_SETPOS, Int(INT_MAX), 0}, {PBM_SETSTEP, 1, 0}, {PBM_STEPIT, 0, 0}},
     INT_MAX,
     INT_MIN,
     INT_MAX,
     INT_MIN},
    {"a reversed range holds the low end", {{PBM_SETRANGE32, 100, 0}, {PBM_SETPOS, 50, 0}}, 100, 100, 0, 100},
};

TEST_F(ProgressTest, MessagesAsTheTableSays)
{
    for (const MessageCase& c : kMessageCases) {
        SCOPED_TRACE(c.name);
        // A fresh bar for each row, so that no range, step or position carries over from the row
        // before.
        HWND bar = Bar();
        LRESULT last = 0;
        for (const Call& call : c.calls) last = SendMessageW(bar, call.msg, call.wp, call.lp);
        // Both sides are cut to int, so a negative position compares equal however it was widened
        // to LRESULT.
        EXPECT_EQ(static_cast<int>(last), static_cast<int>(c.lastResult));
        // Without a PBRANGE the message answers one end: the low one for TRUE, the high one for
        // FALSE. With one, as below, it fills in both.
        EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), c.low);
        EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), c.high);
        PBRANGE r{};
        SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.iLow, c.low);
        EXPECT_EQ(r.iHigh, c.high);
        EXPECT_EQ(Pos(bar), c.pos);
        plat::ui::GrabClient(bar);  // every state paints
        DestroyWindow(bar);
    }
}

TEST_F(ProgressTest, TheWrapperAsTheLevelMeterUsesIt)
{
    CProgressCtrl meter;
    ASSERT_TRUE(meter.Create(WS_VISIBLE, CRect(10, 10, 110, 22), CWnd::FromHandle(parent_), 1071));
    meter.SetRange32(0, 200);
    EXPECT_EQ(meter.SetPos(150), 0);
    // 150 + 100 would be 250, so the position stops at 200, while the answer is still the position
    // before the move.
    EXPECT_EQ(meter.OffsetPos(100), 150);
    EXPECT_EQ(meter.GetPos(), 200);
    int lo = 0, hi = 0;
    meter.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 200);
    // Narrowing the range must pull the position along: 200 lies outside 0..100 and becomes 100.
    meter.SetRange(0, 100);
    EXPECT_EQ(meter.GetPos(), 100);
    EXPECT_EQ(meter.SetStep(5), 10);
    meter.SetPos(0);
    EXPECT_EQ(meter.StepIt(), 0);
    EXPECT_EQ(meter.GetPos(), 5);
    meter.DestroyWindow();
}

TEST_F(ProgressTest, AOnePixelFrameDrawnOnNcPaint)
{
    HWND bar = Bar();
    RECT wr{}, cr{};
    GetWindowRect(bar, &wr);
    GetClientRect(bar, &cr);
    EXPECT_EQ(wr.right - wr.left, cr.right + 2);
    EXPECT_EQ(wr.bottom - wr.top, cr.bottom + 2);
    EXPECT_TRUE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_STATICEDGE);
    Settle();
    // This picture takes in the frame, so (0, 0) and (101, 19) are the outermost corners of the
    // 102 x 20 window. The masks below drop the alpha byte, which GetSysColor has no counterpart
    // for.
    QImage whole = Widget(bar)->grab().toImage();
    EXPECT_EQ(whole.pixel(0, 0) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNSHADOW)) & 0xFFFFFF);
    EXPECT_EQ(whole.pixel(101, 19) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)) & 0xFFFFFF);
    // A subclass draws its own frame there, as a skinned bar does.
    int ncPaints = 0;
    // The handler counts through a reference. ncPaints is declared before skin, so it is destroyed
    // after it.
    Subclass skin(bar, [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_NCPAINT) return false;
        ++ncPaints;
        // A window DC has its origin at the corner of the whole window, so the rectangle covers
        // the frame. A client DC could not reach it.
        HDC dc = GetWindowDC(h);
        RECT all{0, 0, 102, 20};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FrameRect(dc, &all, red);
        DeleteObject(red);
        ReleaseDC(h, dc);
        *r = 1;
        return true;
    });
    // RDW_FRAME asks for WM_NCPAINT and takes effect only together with RDW_INVALIDATE.
    // RDW_UPDATENOW has it handled before the call returns.
    RedrawWindow(bar, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    whole = Widget(bar)->grab().toImage();
    EXPECT_GE(ncPaints, 1);
    EXPECT_EQ(whole.pixel(0, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(whole.pixel(101, 19) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
}

struct FillCase {
    const char* name;
    DWORD style;
    int low, high, pos;
    int percent;  // of the length inside the one-pixel margin
};

// The int range spans 2^32 - 1, more than an int holds, so the proportion needs wider arithmetic.
// A range of 5..5 spans zero and must not be divided by.
const FillCase kFillCases[] = {
    {"half of 0..100", PBS_SMOOTH, 0, 100, 50, 50},
    {"half of 0..200", PBS_SMOOTH, 0, 200, 100, 50},
    {"half of -50..50", PBS_SMOOTH, -50, 50, 0, 50},
    {"half of the int range", PBS_SMOOTH, INT_MIN, INT_MAX, 0, 50},
    {"empty", PBS_SMOOTH, 0, 100, 0, 0},
    {"full", PBS_SMOOTH, 0, 100, 100, 100},
    {"above the range shows full", PBS_SMOOTH, 0, 100, 1000, 100},
    {"a range of one value shows empty", PBS_SMOOTH, 5, 5, 5, 0},
    {"vertical, from the bottom", PBS_SMOOTH | PBS_VERTICAL, 0, 100, 25, 25},
};

TEST_F(ProgressTest, TheBarFillsInProportionWhateverTheRange)
{
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.name);
        const bool vertical = c.style & PBS_VERTICAL;
        HWND bar = vertical ? Bar(c.style, 20, 102) : Bar(c.style);
        SendMessageW(bar, PBM_SETRANGE32, Int(c.low), c.high);
        SendMessageW(bar, PBM_SETPOS, Int(c.pos), 0);
        const QImage shot = plat::ui::GrabClient(bar);
        // One pixel of margin at each end is left out. A 100-pixel client gives 98, so 50 percent
        // expects 49 pixels and 25 percent expects 24, rounded down.
        const int length = (vertical ? shot.height() : shot.width()) - 2;
        const QRgb bar_ = Rgb(GetSysColor(COLOR_HIGHLIGHT)) & 0xFFFFFF;
        int filled = 0;
        for (int i = 0; i < length; ++i) {
            // Index 0 is the low end: the left for a horizontal bar, the bottom for a vertical
            // one, where y counts upwards as i grows.
            const QRgb px = (vertical ? shot.pixel(10, shot.height() - 2 - i) : shot.pixel(1 + i, 10)) & 0xFFFFFF;
            if (px == bar_) ++filled;
        }
        EXPECT_EQ(filled, length * c.percent / 100);
        // The count alone would also accept a fill of the right length in the wrong place.
        if (filled > 0) {
            EXPECT_EQ((vertical ? shot.pixel(10, shot.height() - 2) : shot.pixel(1, 10)) & 0xFFFFFF, bar_)
                << "the fill starts at the low end";
        }
        // The corner belongs to the margin, so it keeps the face colour even when the bar is full.
        EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF);
        DestroyWindow(bar);
    }
}

TEST_F(ProgressTest, BlocksUnlessSmooth)
{
    HWND bar = Bar(0, 102, 20);
    SendMessageW(bar, PBM_SETPOS, 100, 0);
    const QImage shot = plat::ui::GrabClient(bar);
    const QRgb highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT)) & 0xFFFFFF;
    int gaps = 0;
    // The bar is full, so each pixel inside the margin that is not the highlight colour lies in a
    // gap between blocks.
    for (int x = 1; x < shot.width() - 1; ++x) gaps += (shot.pixel(x, 10) & 0xFFFFFF) != highlight;
    EXPECT_GT(gaps, 0);
    EXPECT_LT(gaps, (shot.width() - 2) / 3);
}

TEST_F(ProgressTest, TinyBarsPaintSafely)
{
    // These sizes are no larger than the frame and margin together, so nothing is left to fill.
    // The widest range at its top end is added to strain the proportion as well.
    for (QSize size : {QSize(1, 1), QSize(0, 0), QSize(2, 2), QSize(3, 3)}) {
        for (DWORD style : {DWORD{0}, PBS_VERTICAL, PBS_SMOOTH}) {
            HWND bar = Bar(style, size.width(), size.height());
            SendMessageW(bar, PBM_SETRANGE32, Int(INT_MIN), INT_MAX);
            SendMessageW(bar, PBM_SETPOS, Int(INT_MAX), 0);
            plat::ui::GrabClient(bar);
            Widget(bar)->grab();
            DestroyWindow(bar);
        }
    }
}

}  // namespace
