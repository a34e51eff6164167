// The self-drawn scroll bar of the skinned controls: a child window that looks and behaves like a
// scroll bar but is drawn entirely from skin bitmaps. It keeps its own copy of the scroll
// information and turns the mouse into WM_VSCROLL / WM_HSCROLL with the standard SB_ codes for
// its notify window (the parent unless one is set), repeating arrow and page actions while the
// button is held: the first at once; a delay of 400 ms starts a repeat every 100 ms, so the next
// come 500, 600, 700 ... ms after the press. The end of a thumb drag (release, capture or focus
// lost) is WM_VSCROLL SB_ENDSCROLL whatever the bar's direction. A size box scrolls nothing. The
// bar never moves its own position: the receiver scrolls its content and hands the bar the new
// scroll information.
//
// The picture: one groove bitmap per state holds both arrow buttons and the groove between them
// (the arrows' pictures start at the arrow source points); the thumb has a bitmap per state. A
// state without a bitmap of its own shows the normal one; what no bitmap covers shows the window
// colour. A dragged thumb follows the pointer.
// The arrow lengths are in the skin's pixels; on a screen of another resolution than the skin's
// they are scaled, and every measure along the bar (parts, hit test, drag) uses the scaled ones.
//
// The bar owns its eight bitmaps and deletes each one when a new set replaces it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

namespace SkinKit {

// Where the parts of a bar lie along its length (y of a vertical bar, x of a horizontal one),
// in client coordinates. Positions are held within +/-kScrollBarCoordinateLimit, and a bar longer
// than that counts as that long.
struct ScrollBarLayout {
    int length = 0;       // the client's height (vertical) or width (horizontal)
    int arrow1End = 0;    // arrow 1 covers [0, arrow1End)
    int arrow2Start = 0;  // arrow 2 covers [arrow2Start, length)
    int track = 0;        // length less both arrows; at 0 or below the bar has no thumb
    int thumbStart = 0;   // the thumb covers [thumbStart, thumbEnd); empty: no thumb
    int thumbEnd = 0;
    int ThumbLength() const { return thumbEnd - thumbStart; }
};

// What the layout is computed from besides the scroll information.
struct ScrollBarMetrics {
    int length = 0;   // client height (vertical) or width (horizontal)
    int arrow1 = 15;  // arrow lengths as set, in the skin's pixels
    int arrow2 = 15;
    int screenDpi = 96;  // the screen's LOGPIXELSY
    int skinDpi = -1;    // the skin's LogPixelsY; 0, -1 (or any value not above 0): no scaling
};

constexpr int kScrollBarCoordinateLimit = 1 << 30;

// An arrow length on the screen: length x screenDpi / skinDpi, rounded, when both resolutions
// are above 0; else the length as it is. A negative length counts as 0.
int ScaleScrollArrow(int length, int screenDpi, int skinDpi);

// The parts for `info`: arrows of the scaled lengths at both ends; the thumb
// nPage x track / (nMax + 1) long (none when nMax + 1 is not above 0, when it would be as long as
// the track or longer, or when the track is 0 or less), starting at arrow1 + nPos x track / nMax
// (at 0 when nMax is 0), moved by `dragOffset` (a thumb drag in progress). Products are taken in
// 64 bits, so no value of the information overflows.
ScrollBarLayout ComputeScrollBarLayout(const SCROLLINFO& info, const ScrollBarMetrics& metrics, int dragOffset = 0);

// One step of a thumb drag: `live` is the bar's information now, `atPress` the copy taken when the
// drag began, `dragOffset` the pointer's travel since then. True with *position when the dragged
// thumb lies more than track / nMax pixels from where the live position puts it: the live
// position moved by the pixels x nMax / track, not past nMax - nPage + 1 (nMax + 1 without a page)
// going down, not below 0 going up. False (nothing to send) otherwise, and always for a bar with
// a track of 0 or less.
bool ComputeScrollBarDrag(const SCROLLINFO& live, const SCROLLINFO& atPress, const ScrollBarMetrics& metrics,
                          int dragOffset, int* position);

class CScrollBarEx : public CWnd {
public:
    CScrollBarEx();
    ~CScrollBarEx() override;

    // Registers the class "ScrollBarEx" (when it is not there yet) and creates the window: no
    // title, `style` (SBS_VERT vertical, SBS_SIZEBOX a size box, neither horizontal). FALSE when
    // the class cannot be registered or the window not created.
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Hooks for the picture; the size box draws nothing.
    virtual void DrawSizeBox(CDC* dc, const CRect& client);
    virtual void DrawHorizontal(CDC* dc, const CRect& client);
    virtual void DrawVertical(CDC* dc, const CRect& client);

    // Copies what fMask names (SIF_RANGE, SIF_PAGE, SIF_POS, SIF_TRACKPOS) and repaints at once.
    bool SetScrollInfo(const SCROLLINFO& info);
    const SCROLLINFO& GetScrollInfo() const { return m_info; }
    // False, changing nothing, for a position outside nMin..nMax.
    bool SetScrollPos(int pos);

    // Groove images (normal, highlight, pushed, disabled). Every one held is deleted first; a null
    // normal image stores nothing and gives false; otherwise each image given is stored (a look
    // without its own image is drawn with the normal one), and only a full set gives true.
    bool SetBkBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    void GetBkBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const;
    // The same for the thumb.
    bool SetThumbBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled);
    void GetThumbBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const;

    // Set by the creating code: the arrow lengths (skin pixels, 15 each at first), where the
    // arrows' pictures start inside a groove image, and who gets the notifications (null: the
    // parent).
    int m_arrow1Length = 15;
    int m_arrow2Length = 15;
    POINT m_arrow1Source{0, 0};
    POINT m_arrow2Source{0, 0};
    CWnd* m_notifyWnd = nullptr;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    enum Part { kNone = -1, kArrow1 = 0, kArrow2 = 1, kThumb = 2, kPageBefore = 3, kPageAfter = 4 };
    struct Rects {
        CRect arrow1, arrow2, thumb, pageBefore, pageAfter;
        int thumbLength = 0;
    };

    bool IsVertical() const { return (m_style & SBS_VERT) != 0; }
    bool IsSizeBox() const { return (m_style & SBS_SIZEBOX) != 0; }
    ScrollBarMetrics Metrics(const CRect& client) const;
    Rects PartRects() const;
    void Notify(WORD code, int position = 0);
    void TrackLeave();
    void EndPress();
    void LostMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void DrawBar(CDC* dc, const CRect& client, bool vertical);

    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnTimer(UINT_PTR id);

    DWORD m_style = 0;
    SCROLLINFO m_info{sizeof(SCROLLINFO), 23, 0, 0, 0, 0, 0};
    HBITMAP m_groove[4] = {};
    HBITMAP m_thumb[4] = {};
    int m_pressed = kNone;
    CPoint m_dragStart;
    SCROLLINFO m_dragInfo{};
    int m_dragOffset = 0;
    bool m_thumbPressed = false, m_thumbHover = false;
    bool m_arrow1Pressed = false, m_arrow1Hover = false;
    bool m_arrow2Pressed = false, m_arrow2Hover = false;
};

}  // namespace SkinKit
