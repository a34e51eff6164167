// The self-drawn slider of the skinned windows (window class "msctls_trackbar32ex"): a channel
// picture, an optional mark picture that fills the channel from its start up to the thumb, and a
// thumb picture per state. The slider turns the mouse into positions and tells its parent each
// change as WM_HSCROLL (WM_VSCROLL when vertical) with wParam (new << 16) | (old & 0xFFFF) and
// lParam the slider; the release of the left button is WM_NOTIFY NM_RELEASEDCAPTURE. A vertical
// slider has its maximum at the top.
//
// Geometry: the thumb travels over L = the client's length less the thumb and both margins; the
// thumb's start is (position - minimum) x L / (maximum - minimum) past the start margin (from the
// top: (maximum - position) x ...). A slider with L <= 0 has no room to travel: its thumb stays at
// the start margin and the mouse moves nothing; a range of one value puts the thumb at 0. Every
// product is taken in 64 bits, so ranges up to the int limits are safe.
//
// Without a normal thumb picture the slider shows a plain raised thumb kPlainThumbLength long.
// A state without a thumb picture of its own shows the normal one; a disabled slider without a
// disabled channel (mark) picture shows the normal one.
//
// The slider owns its eight pictures (each set deletes the ones it replaces).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

#include <memory>

namespace SkinKit {

// Pixel measures (sizes, margins, points) are held within +/-kSliderCoordinateLimit, far beyond
// any screen, so every product with a range stays inside 64 bits.
constexpr int kSliderCoordinateLimit = 1 << 28;
// The thumb's length along the channel when the slider has no thumb picture.
constexpr int kPlainThumbLength = 11;

// What the slider's arithmetic works on, along the channel (x of a horizontal slider, y of a
// vertical one).
struct SliderMetrics {
    int minimum = 0;
    int maximum = 100;
    int length = 0;       // the client's width (horizontal) or height (vertical)
    int thumbLength = 0;  // the thumb's width (horizontal) or height (vertical)
    int startMargin = 0;
    int endMargin = 0;
    bool vertical = false;
};

// L: the length less the thumb and both margins (measures held, negative ones as 0).
long long SliderTrackLength(const SliderMetrics& m);
// Where the thumb starts for `position`: 0 for a range of one value, the start margin when
// L <= 0, else the formula above (held within +/-kSliderCoordinateLimit).
int SliderThumbStart(const SliderMetrics& m, int position);
// A press on the channel at `point` moves the thumb's centre there: the new position, kept inside
// the range; `position` itself when L <= 0.
int SliderClickPosition(const SliderMetrics& m, int position, int point);
// A thumb drag. The thumb that started at `startAtPress` is moved by `offset` pixels and kept
// between the margins (*thumbStart, when given, gets where it shows). At the track's start the
// position is the minimum (the maximum of a vertical slider), at its end the maximum (minimum),
// between them positionAtPress +/- (maximum - minimum) x moved / L, kept inside the range.
// `positionAtPress` itself when L <= 0.
int SliderDragPosition(const SliderMetrics& m, int positionAtPress, int startAtPress, int offset,
                       int* thumbStart = nullptr);
// The scroll message's wParam: the new position in the high word, the old one in the low word.
WPARAM SliderScrollParam(int newPosition, int oldPosition);

class CSliderCtrlEx : public CWnd {
public:
    CSliderCtrlEx();
    ~CSliderCtrlEx() override;

    // Registers "msctls_trackbar32ex" (when it is not there yet) and creates the child window with
    // `style` (TBS_VERT: vertical). FALSE when the class or the window cannot be made.
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual void DrawHorizontal(CDC* dc);
    virtual void DrawVertical(CDC* dc);

    // The channel pictures: normal, mark normal, mark disabled, disabled. 0.
    int SetBitmaps(HBITMAP normal, HBITMAP markNormal, HBITMAP markDisabled, HBITMAP disabled);
    void GetBitmaps(HBITMAP* normal, HBITMAP* markNormal, HBITMAP* markDisabled, HBITMAP* disabled) const;
    // The thumb pictures: normal, highlighted, pushed, disabled; the thumb takes the normal one's
    // size. 0.
    int SetThumbBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    void GetThumbBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const;

    // The range (0..100 at first); the position is not moved into a new range.
    void SetRange(int minimum, int maximum, BOOL redraw = TRUE);
    void GetRange(int& minimum, int& maximum) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    // Any position, inside the range or not (the mouse keeps to the range); repaints.
    void SetPos(int position);
    int GetPos() const;
    // Pixels kept free at the channel's start and end (0 at first).
    void SetMargins(int start, int end);
    void GetMargins(int& start, int& end) const;
    // The mark picture drawn from the channel's start up to the thumb (off at first).
    void SetUseMark(BOOL on);
    BOOL GetUseMark() const;
    // The tooltip over the slider: made, activated and given the slider as its tool.
    void CreateToolTip();
    // Turns the tooltip on (making it when needed) or off; while on, each pointer move over the
    // slider shows the position ("%d", empty outside the range and for -1) with show-value on
    // (the default), or an empty text; the parent may change the text (WM_GET_TOOLTIP_TEXT).
    void EnableToolTip(BOOL on);
    BOOL IsToolTipEnabled() const;
    void SetShowValue(BOOL on);
    // The thumb's rectangle as it shows now (client coordinates).
    void GetThumbRect(RECT* rect) const;
    // The factory's answer whether the slider crosses its window's resize point (0x46A).
    BOOL CrossesResizingPoint() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    SliderMetrics Metrics() const;
    RECT ThumbRectNow() const;
    bool IsVertical() const;
    void Notify(int oldPosition);
    void TrackLeave();
    void Hover(bool on, bool now);
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);
    void OnMouseMove(LPARAM lParam);
    void OnLButtonUp();
    void Paint();
    void Draw(CDC* dc, bool vertical);

    std::unique_ptr<State> m_state;
};

}  // namespace SkinKit
