// A window's own scroll bars: a table of SetScrollInfo / GetScrollInfo cases (clamping, hiding and
// showing, SIF_DISABLENOSCROLL), the client area they take, the hit codes, and real mouse input
// on the bar under a manual process clock: the arrows' and the track's SB_ codes with their
// auto-repeat, the thumb drag (SB_THUMBTRACK, SB_THUMBPOSITION), SB_ENDSCROLL on release.
#include "control_test_util.h"

#include "platform/base/clock.h"

namespace {

constexpr int kW = 200;
constexpr int kH = 150;
// The thickness of a bar and also the length of each arrow button: with a vertical bar the client
// area is 200 - 17 = 183 wide, and that bar's track starts 17 pixels from the top.
constexpr int kBar = 17;

class ScrollBarTest : public ControlTest {
protected:
    // Asks for no caption or border, so the client area is the whole 200 by 150 rectangle less its
    // bars, and the mouse points in the tests count from the window's own corner. The caller
    // destroys the window.
    HWND Window(DWORD bars)
    {
        return CreateWindowExW(0, LogClass(false), u"scroll", WS_POPUP | WS_VISIBLE | bars, 400, 60, kW, kH, nullptr,
                               nullptr, nullptr, nullptr);
    }
    static SCROLLINFO All(HWND h, int bar)
    {
        // GetScrollInfo reads the size and the mask before it fills in the rest, so both must be
        // set first.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(h, bar, &si);
        return si;
    }
    // The WM_VSCROLL codes (and the position of the thumb codes) the window got, in order.
    static std::vector<std::pair<WORD, int>> Scrolls(HWND h)
    {
        std::vector<std::pair<WORD, int>> out;
        for (const LoggedMsg& m : Log()) {
            if (m.hwnd == h && m.msg == WM_VSCROLL) {
                const WORD code = LOWORD(m.wp);
                // Only the thumb codes carry a position in the high word; the others are given 0
                // so that a test can compare whole pairs.
                out.emplace_back(code, code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? HIWORD(m.wp) : 0);
            }
        }
        return out;
    }
};

struct InfoCase {
    const char* name;
    DWORD style;
    std::vector<SCROLLINFO> sets;  // applied in order
    int returned;                  // by the last SetScrollInfo
    int min, max, page, pos;
    bool shown;
};

// The mask decides which arguments count: Si(SIF_POS, 0, 0, 0, 30) sets the position alone, and
// its zeros leave the range as it was.
SCROLLINFO Si(UINT mask, int min, int max, UINT page, int pos)
{
    return {sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}

// The highest position is the maximum less (page - 1): a page of 3 over 0 to 9 stops at 9 - 2 = 7,
// while a page of 0 allows 9 itself. A page is cut to the number of values, so 99 over 0 to 4
// becomes 5; that leaves position 0 alone and hides the bar.
const InfoCase kInfoCases[] = {
    {"a new bar: 0 to 100", WS_VSCROLL, {Si(SIF_POS, 0, 0, 0, 0)}, 0, 0, 100, 0, 0, true},
    {"position kept in the range", WS_VSCROLL, {Si(SIF_RANGE | SIF_POS, 0, 9, 0, 20)}, 9, 0, 9, 0, 9, true},
    {"a page keeps the last position a page from the end",
     WS_VSCROLL,
     {Si(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 3, 20)},
     7,
     0,
     9,
     3,
     7,
     true},
    {"below the minimum", WS_VSCROLL, {Si(SIF_RANGE | SIF_POS, 5, 50, 0, -3)}, 5, 5, 50, 0, 5, true},
    {"a page larger than the range is the range",
     WS_VSCROLL,
     {Si(SIF_RANGE, 0, 4, 0, 0), Si(SIF_PAGE, 0, 0, 99, 0)},
     0,
     0,
     4,
     5,
     0,
     false},
    {"nothing to scroll hides the bar", WS_VSCROLL, {Si(SIF_RANGE, 0, 0, 0, 0)}, 0, 0, 0, 0, 0, false},
    {"unless it is kept disabled",
     WS_VSCROLL,
     {Si(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0)},
     0,
     0,
     9,
     10,
     0,
     true},
    {"a range that scrolls shows the bar", 0, {Si(SIF_RANGE | SIF_PAGE, 0, 20, 5, 0)}, 0, 0, 20, 5, 0, true},
    {"the position alone shows nothing", 0, {Si(SIF_POS, 0, 0, 0, 30)}, 30, 0, 100, 0, 30, false},
};

TEST_F(ScrollBarTest, SetAndGetInfoAsTheTableSays)
{
    for (const InfoCase& c : kInfoCases) {
        SCOPED_TRACE(c.name);
        HWND h = Window(c.style);
        int returned = -1;
        // Only the last call's result is compared, so the earlier entries of a row just prepare
        // the bar's state. SetScrollInfo returns the position after clamping, not the one asked
        // for.
        for (const SCROLLINFO& si : c.sets) returned = SetScrollInfo(h, SB_VERT, &si, TRUE);
        EXPECT_EQ(returned, c.returned);
        const SCROLLINFO got = All(h, SB_VERT);
        EXPECT_EQ(got.nMin, c.min);
        EXPECT_EQ(got.nMax, c.max);
        EXPECT_EQ(static_cast<int>(got.nPage), c.page);
        EXPECT_EQ(got.nPos, c.pos);
        // With no thumb drag under way the track position equals the position.
        EXPECT_EQ(got.nTrackPos, c.pos);
        // Hiding and showing goes through the style bit: a row created with style 0 gains
        // WS_VSCROLL when its range can scroll, and the client width must agree, 183 with the bar
        // and 200 without.
        EXPECT_EQ((GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL) != 0, c.shown);
        RECT cr{};
        GetClientRect(h, &cr);
        EXPECT_EQ(cr.right, c.shown ? kW - kBar : kW);
        DestroyWindow(h);
    }
}

TEST_F(ScrollBarTest, PositionRangeAndShowCalls)
{
    HWND h = Window(WS_VSCROLL | WS_HSCROLL);
    RECT cr{};
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, kW - kBar);
    EXPECT_EQ(cr.bottom, kH - kBar);
    EXPECT_TRUE(SetScrollRange(h, SB_HORZ, 10, 40, TRUE));
    // SetScrollPos returns the previous position. The new range has already pulled that up to its
    // minimum, hence 10 here; the next call returns 25, and its 99 is cut to 40.
    EXPECT_EQ(SetScrollPos(h, SB_HORZ, 25, TRUE), 10);
    EXPECT_EQ(SetScrollPos(h, SB_HORZ, 99, TRUE), 25);
    EXPECT_EQ(GetScrollPos(h, SB_HORZ), 40);
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(h, SB_HORZ, &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 40);
    // Hiding a bar gives its room to the client area, with WM_SIZE.
    Log().clear();
    EXPECT_TRUE(ShowScrollBar(h, SB_VERT, FALSE));
    GetClientRect(h, &cr);
    EXPECT_EQ(cr.right, kW);
    ASSERT_EQ(MessagesOf(h, {WM_SIZE}).size(), 1u);
    // A range of one value leaves nothing to scroll, so this call takes the horizontal bar away
    // through its style bit, as SetScrollInfo does in the table.
    EXPECT_TRUE(SetScrollRange(h, SB_HORZ, 3, 3, TRUE));
    EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & WS_HSCROLL);
    EXPECT_FALSE(GetScrollInfo(h, SB_CTL, nullptr));
    DestroyWindow(h);
}

TEST_F(ScrollBarTest, HitCodesAndThePicture)
{
    HWND h = Window(WS_VSCROLL | WS_HSCROLL);
    RECT wr{};
    GetWindowRect(h, &wr);
    // WM_NCHITTEST takes screen coordinates, so each point is built from the window rectangle.
    // Five pixels in from the right or bottom edge is well inside a 17 pixel bar.
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(wr.right - 5, wr.top + 40)), HTVSCROLL);
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 40, wr.bottom - 5)), HTHSCROLL);
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 40, wr.top + 40)), HTCLIENT);
    SCROLLINFO si = Si(SIF_RANGE | SIF_PAGE, 0, 99, 50, 0);
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    Settle();
    // One fixed pixel format makes pixel() return opaque values that compare directly with the
    // system colours.
    const QImage shot = Widget(h)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb face = Rgb(GetSysColor(COLOR_BTNFACE));
    const QRgb track = Rgb(GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(shot.pixel(kW - kBar + 3, 3), face) << "up arrow";
    // The horizontal bar takes the bottom 17 rows, so the vertical one ends at 133 and this
    // samples row 129, inside its down arrow.
    EXPECT_EQ(shot.pixel(kW - kBar + 3, kH - kBar - 4), face) << "down arrow";
    // Page 50 of 100: the thumb covers the upper half of the track.
    const int track0 = kBar;
    // 150 - 17 - 34 = 99 pixels between the arrows. Half of that is thumb, so the samples fall at
    // row 17 + 24 = 41 in the thumb and at row 17 + 74 = 91 in the bare track.
    const int trackLen = kH - kBar - 2 * kBar;
    EXPECT_EQ(shot.pixel(kW - kBar + 4, track0 + trackLen / 4), face) << "thumb";
    EXPECT_EQ(shot.pixel(kW - kBar + 4, track0 + 3 * trackLen / 4), track) << "track";
    EXPECT_EQ(shot.pixel(kW - 5, kH - 5), face) << "the corner between the bars";
    DestroyWindow(h);
}

TEST_F(ScrollBarTest, ArrowsRepeatOnTheProcessClockUntilReleased)
{
    // Time moves only through Advance, which makes the repeat counts exact. The clock is declared
    // before the scope object that refers to it, so it is destroyed after it.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    HWND h = Window(WS_VSCROLL);
    // Plays the program's part: the bar only reports codes, and the window moves the position. The
    // lambda holds h by reference, so it is cleared before the test returns.
    CurrentHandler() = [&](HWND hh, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (hh == h && m == WM_VSCROLL && LOWORD(wp) == SB_LINEDOWN)
            SetScrollPos(h, SB_VERT, GetScrollPos(h, SB_VERT) + 1, TRUE);
        return false;
    };
    Log().clear();
    QWidget* w = Widget(h);
    const QPoint down(kW - kBar / 2, kH - kBar / 2);
    QTest::mousePress(w, Qt::LeftButton, {}, down);
    EXPECT_EQ(Scrolls(h), (std::vector<std::pair<WORD, int>>{{SB_LINEDOWN, 0}}));
    // One millisecond short of the delay, so the code sent by the press itself must still be the
    // only one.
    clock.Advance(plat::ui::kScrollRepeatDelayMs - 1);
    Settle();
    EXPECT_EQ(Scrolls(h).size(), 1u) << "not before the repeat delay";
    clock.Advance(1);
    Settle();
    EXPECT_EQ(Scrolls(h).size(), 2u);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(plat::ui::kScrollRepeatIntervalMs);
        Settle();
    }
    // One code from the press, one after the delay and three from the intervals.
    EXPECT_EQ(Scrolls(h).size(), 5u);
    // Off the arrow the repeat pauses; back on, it goes on.
    QTest::mouseMove(w, QPoint(10, 10));
    clock.Advance(plat::ui::kScrollRepeatIntervalMs);
    Settle();
    EXPECT_EQ(Scrolls(h).size(), 5u);
    QTest::mouseMove(w, down);
    clock.Advance(plat::ui::kScrollRepeatIntervalMs);
    Settle();
    EXPECT_EQ(Scrolls(h).size(), 6u);
    QTest::mouseRelease(w, Qt::LeftButton, {}, down);
    EXPECT_EQ(Scrolls(h).back().first, SB_ENDSCROLL);
    const std::size_t n = Scrolls(h).size();
    clock.Advance(1000);
    Settle();
    EXPECT_EQ(Scrolls(h).size(), n) << "no repeat after the release";
    // Six SB_LINEDOWN codes at one step each; SB_ENDSCROLL moves nothing.
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 6);
    // The up arrow at the top: SB_LINEUP all the same (the window decides what to do).
    Log().clear();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(kW - kBar / 2, kBar / 2));
    EXPECT_EQ(Scrolls(h), (std::vector<std::pair<WORD, int>>{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}));
    CurrentHandler() = nullptr;
    DestroyWindow(h);
}

TEST_F(ScrollBarTest, TheTrackPagesUntilTheThumbReachesThePointer)
{
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    HWND h = Window(WS_VSCROLL);
    SCROLLINFO si = Si(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    CurrentHandler() = [&](HWND hh, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        // Without this move the thumb would never come nearer to the pointer, and the paging would
        // have nothing to stop it.
        if (hh == h && m == WM_VSCROLL && LOWORD(wp) == SB_PAGEDOWN)
            SetScrollPos(h, SB_VERT, GetScrollPos(h, SB_VERT) + 10, TRUE);
        return false;
    };
    Log().clear();
    // The track's middle: the thumb (10 % of the track) starts at the top and pages down to it.
    QWidget* w = Widget(h);
    const QPoint middle(kW - kBar / 2, kH / 2);
    QTest::mousePress(w, Qt::LeftButton, {}, middle);
    // Nine pages would already bring the position from 0 to its limit of 90, so twenty rounds
    // leave it to the pointer, not the loop, to end the paging.
    for (int i = 0; i < 20; ++i) {
        clock.Advance(plat::ui::kScrollRepeatDelayMs);
        Settle();
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, middle);
    const auto scrolls = Scrolls(h);
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls.back().first, SB_ENDSCROLL);
    // The last entry is SB_ENDSCROLL, so the others are the pages.
    const int pages = static_cast<int>(scrolls.size()) - 1;
    EXPECT_GT(pages, 2);
    EXPECT_LT(pages, 9) << "paging stops under the pointer";
    // The pointer is 58 pixels into a track of 116 and the thumb is about 11 long, so it arrives
    // there at a position of 40 or 50, depending on how its edges round.
    EXPECT_GE(GetScrollPos(h, SB_VERT), 40);
    EXPECT_LE(GetScrollPos(h, SB_VERT), 60);
    CurrentHandler() = nullptr;
    DestroyWindow(h);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndEndsWithItsPosition)
{
    HWND h = Window(WS_VSCROLL);
    SCROLLINFO si = Si(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0);
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    int trackSeen = -1;
    CurrentHandler() = [&](HWND hh, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (hh != h || m != WM_VSCROLL) return false;
        if (LOWORD(wp) == SB_THUMBTRACK) {
            // Asked for during the drag, because nPos does not follow the thumb until the handler
            // sets it on SB_THUMBPOSITION.
            SCROLLINFO t{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(h, SB_VERT, &t);
            trackSeen = t.nTrackPos;
        }
        if (LOWORD(wp) == SB_THUMBPOSITION) SetScrollPos(h, SB_VERT, HIWORD(wp), TRUE);
        return false;
    };
    Log().clear();
    QWidget* w = Widget(h);
    const int x = kW - kBar / 2;
    // Three pixels into the thumb, which starts right below the up arrow while the position is 0.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(x, kBar + 3));
    // Half the track's free room further down is about half the positions.
    const int room = (kH - 2 * kBar) - (kH - 2 * kBar) * 10 / 100;
    QTest::mouseMove(w, QPoint(x, kBar + 3 + room / 2));
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0) << "the window moves the position itself";
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(x, kBar + 3 + room / 2));
    const auto scrolls = Scrolls(h);
    // The press and the move each give SB_THUMBTRACK, then the release gives SB_THUMBPOSITION and
    // SB_ENDSCROLL. A further track code before the release is allowed, so the closing pair is
    // counted from the end.
    ASSERT_GE(scrolls.size(), 4u);
    EXPECT_EQ(scrolls.front(), (std::pair<WORD, int>{SB_THUMBTRACK, 0}));
    const int half = scrolls[1].second;
    EXPECT_EQ(scrolls[1].first, SB_THUMBTRACK);
    EXPECT_NEAR(half, 45, 2);
    EXPECT_EQ(trackSeen, half);
    EXPECT_EQ(scrolls[scrolls.size() - 2], (std::pair<WORD, int>{SB_THUMBPOSITION, half}));
    EXPECT_EQ(scrolls.back().first, SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), half);
    CurrentHandler() = nullptr;
    DestroyWindow(h);
}

TEST_F(ScrollBarTest, ADisabledBarDoesNotScroll)
{
    HWND h = Window(WS_VSCROLL);
    EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH);
    Log().clear();
    QTest::mouseClick(Widget(h), Qt::LeftButton, {}, QPoint(kW - kBar / 2, kH - kBar / 2));
    // A disabled bar sends nothing, not even SB_ENDSCROLL. Once enabled, the same click gives two
    // codes, one for the arrow and one for the release.
    EXPECT_TRUE(Scrolls(h).empty());
    EnableScrollBar(h, SB_VERT, ESB_ENABLE_BOTH);
    QTest::mouseClick(Widget(h), Qt::LeftButton, {}, QPoint(kW - kBar / 2, kH - kBar / 2));
    EXPECT_EQ(Scrolls(h).size(), 2u);
    DestroyWindow(h);
}

}  // namespace
