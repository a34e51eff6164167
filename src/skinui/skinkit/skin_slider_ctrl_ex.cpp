/*
 * Implements a slider without the system trackbar: it keeps its own range and position, handles
 * the mouse and paints itself. The free functions at the top do the arithmetic on a SliderMetrics
 * snapshot, turning positions into pixels and back. The mouse handlers feed them, store the result
 * with SetPos and then tell the parent through Notify, which can end in the slider's destruction,
 * so they test the window before going on. ThumbRectNow is the one source of the thumb's place for
 * hit tests and drawing: the dragged rectangle during a drag, otherwise computed from the
 * position. Paint draws everything off-screen and copies it over in one step.
 */
#include "skinui/skinkit/skin_slider_ctrl_ex.h"

#include "platform/base/text.h"
#include "platform/ui/framework_controls.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace SkinKit {

namespace {

constexpr char16_t kClassName[] = u"msctls_trackbar32ex";
constexpr COLORREF kThumbKey = RGB(255, 0, 255);

// Size turns negative lengths into 0, while Point keeps the sign. Both bound their input so that
// the products further down fit into 64 bits.
long long Size(int v) { return std::clamp(v, 0, kSliderCoordinateLimit); }
long long Point(long long v) { return std::clamp<long long>(v, -kSliderCoordinateLimit, kSliderCoordinateLimit); }
int Held(long long v) { return static_cast<int>(Point(v)); }

// The range's ends in order (a minimum above the maximum is a range all the same).
long long Low(const SliderMetrics& m) { return std::min(m.minimum, m.maximum); }
long long High(const SliderMetrics& m) { return std::max(m.minimum, m.maximum); }
int InRange(const SliderMetrics& m, long long v) { return static_cast<int>(std::clamp(v, Low(m), High(m))); }

// The high bit of GetKeyState means down. It follows the messages this thread has taken from its
// queue, not the button's state at this instant.
bool LeftButtonDown() { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }

// Right and bottom edges are outside, as usual for a RECT: a thumb from 50 to 70 takes 50 to 69.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// ---- the arithmetic -----------------------------------------------------------------------------

long long SliderTrackLength(const SliderMetrics& m)
{
    // The distance the thumb's start can travel. It is zero or negative when thumb and margins
    // fill the slider, so callers test it before dividing by it.
    return Size(m.length) - Size(m.thumbLength) - Size(m.startMargin) - Size(m.endMargin);
}

// Scales the position's share of the range to the track. With range 0 to 100 and a track of 200
// without margins, position 25 starts at 25 * 200 / 100 = 50; on a vertical slider, where the
// maximum is at the top, at 75 * 200 / 100 = 150. The position is not clamped, so one outside the
// range puts the thumb outside the track.
int SliderThumbStart(const SliderMetrics& m, int position)
{
    // An empty range would divide by zero below.
    if (m.maximum == m.minimum) return 0;
    const long long track = SliderTrackLength(m);
    const long long start = Size(m.startMargin);
    if (track <= 0) return Held(start);
    // Signed on purpose: with the minimum above the maximum, span and from change sign together
    // and the quotient stays right.
    const long long span = static_cast<long long>(m.maximum) - m.minimum;
    const long long from =
        m.vertical ? static_cast<long long>(m.maximum) - position : static_cast<long long>(position) - m.minimum;
    // |from| < 2^33 and track <= 2^28: the product stays far inside 64 bits.
    return Held(from * track / span + start);
}

// Moves the position by the distance between the press and the thumb's centre. With range 0 to
// 100, track 200 and a thumb of 20 at position 25, the centre is 60; a press at 121 gives 61 * 100
// / 200 = 30, so 55. On a vertical slider larger coordinates mean smaller positions, hence the
// subtraction.
int SliderClickPosition(const SliderMetrics& m, int position, int point)
{
    const long long track = SliderTrackLength(m);
    if (track <= 0) return position;
    const long long span = static_cast<long long>(m.maximum) - m.minimum;
    const long long centre = static_cast<long long>(SliderThumbStart(m, position)) + Size(m.thumbLength) / 2;
    const long long delta = (Point(point) - centre) * span / track;
    return InRange(m, m.vertical ? position - delta : position + delta);
}

// Reckons from the press, not from the previous move, so rounding does not add up and bringing the
// pointer back restores the position. thumbStart follows the pointer pixel by pixel even where the
// position does not change.
int SliderDragPosition(const SliderMetrics& m, int positionAtPress, int startAtPress, int offset, int* thumbStart)
{
    const long long track = SliderTrackLength(m);
    const long long first = Size(m.startMargin);
    const long long pressed = Point(startAtPress);
    // With no room to travel, the thumb and the position stay where the press found them.
    if (track <= 0) {
        if (thumbStart) *thumbStart = Held(pressed);
        return positionAtPress;
    }
    const long long at = std::clamp(pressed + offset, first, first + track);
    if (thumbStart) *thumbStart = Held(at);
    // The ends are answered exactly because the division can fall short. With range 0 to 3 and a
    // track of 200, position 1 starts at 66; dragged back to 0 the delta is -66 * 3 / 200 = 0,
    // which would leave the position at 1.
    if (at <= first) return m.vertical ? m.maximum : m.minimum;
    if (at >= first + track) return m.vertical ? m.minimum : m.maximum;
    const long long span = static_cast<long long>(m.maximum) - m.minimum;
    const long long delta = (at - pressed) * span / track;
    return InRange(m, m.vertical ? positionAtPress - delta : positionAtPress + delta);
}

// New position in the high word, old one in the low word, where a standard scroll message has its
// request code: from 3 to 5 gives 0x00050003. Only 16 bits of each survive, so 70000 arrives as
// 4464; GetPos has the full value.
WPARAM SliderScrollParam(int newPosition, int oldPosition)
{
    const DWORD high = static_cast<DWORD>(newPosition) << 16;
    return static_cast<WPARAM>(high | (static_cast<DWORD>(oldPosition) & 0xFFFF));
}

// ---- the window ----------------------------------------------------------------------------------

struct CSliderCtrlEx::State {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int dragPosition = 0;  // the position when the drag began
    int startMargin = 0;
    int endMargin = 0;
    int thumbWidth = 0;  // of the normal thumb picture
    int thumbHeight = 0;
    POINT dragPoint{0, 0};  // where the drag's press was
    RECT dragStart{};       // the thumb at the press
    RECT dragRect{};        // the thumb as it is dragged
    DWORD style = 0;
    bool dragging = false;
    bool hover = false;
    WPARAM crosses = 0;
    bool useMark = false;
    HBITMAP channel[4] = {};  // normal, mark normal, mark disabled, disabled
    HBITMAP thumb[4] = {};    // normal, highlighted, pushed, disabled
    CToolTipCtrl tooltip;
    bool tooltipOn = false;
    bool showValue = true;
};

CSliderCtrlEx::CSliderCtrlEx() : m_state(std::make_unique<State>()) { }

CSliderCtrlEx::~CSliderCtrlEx()
{
    // The tip is destroyed first, while the window it was created for still exists.
    if (m_state->tooltip.GetSafeHwnd()) m_state->tooltip.DestroyWindow();
    // The window goes before the pictures it paints with.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    for (HBITMAP& image : m_state->channel) ReplaceBitmap(image, nullptr);
    for (HBITMAP& image : m_state->thumb) ReplaceBitmap(image, nullptr);
}

BOOL CSliderCtrlEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Stored before the window is made, because messages sent during creation may already ask
    // IsVertical.
    m_state->style = style;
    if (!RegisterSkinClass(kClassName)) return FALSE;
    return CreateEx(0, kClassName, u"", style | WS_CHILD, rect, parent, id);
}

int CSliderCtrlEx::SetBitmaps(HBITMAP normal, HBITMAP markNormal, HBITMAP markDisabled, HBITMAP disabled)
{
    State& s = *m_state;
    ReplaceBitmap(s.channel[0], normal);
    ReplaceBitmap(s.channel[1], markNormal);
    ReplaceBitmap(s.channel[2], markDisabled);
    ReplaceBitmap(s.channel[3], disabled);
    if (m_hWnd) Invalidate(TRUE);
    return 0;
}

void CSliderCtrlEx::GetBitmaps(HBITMAP* normal, HBITMAP* markNormal, HBITMAP* markDisabled, HBITMAP* disabled) const
{
    HBITMAP* out[4] = {normal, markNormal, markDisabled, disabled};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = m_state->channel[i];
}

int CSliderCtrlEx::SetThumbBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    State& s = *m_state;
    ReplaceBitmap(s.thumb[0], normal);
    ReplaceBitmap(s.thumb[1], highlight);
    ReplaceBitmap(s.thumb[2], pushed);
    ReplaceBitmap(s.thumb[3], disabled);
    // The normal picture alone sets the thumb's size; the other states are stretched to it when
    // drawn. Without a normal picture the size is 0 and Metrics uses the plain thumb's length
    // instead.
    s.thumbWidth = s.thumbHeight = 0;
    if (normal) GetBitmapSize(normal, &s.thumbWidth, &s.thumbHeight);
    if (m_hWnd) Invalidate(TRUE);
    return 0;
}

void CSliderCtrlEx::GetThumbBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const
{
    HBITMAP* out[4] = {normal, highlight, pushed, disabled};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = m_state->thumb[i];
}

// Leaves the position alone, even if it now lies outside the range.
void CSliderCtrlEx::SetRange(int minimum, int maximum, BOOL redraw)
{
    m_state->minimum = minimum;
    m_state->maximum = maximum;
    if (redraw && m_hWnd) Invalidate(TRUE);
}

void CSliderCtrlEx::GetRange(int& minimum, int& maximum) const
{
    minimum = m_state->minimum;
    maximum = m_state->maximum;
}

int CSliderCtrlEx::GetRangeMin() const { return m_state->minimum; }
int CSliderCtrlEx::GetRangeMax() const { return m_state->maximum; }

// Neither clamps the position nor tells the parent; the mouse handlers call Notify themselves, so
// a change made by the program sends no scroll message.
void CSliderCtrlEx::SetPos(int position)
{
    m_state->position = position;
    if (m_hWnd) Invalidate(TRUE);
}

int CSliderCtrlEx::GetPos() const { return m_state->position; }

void CSliderCtrlEx::SetMargins(int start, int end)
{
    m_state->startMargin = start;
    m_state->endMargin = end;
    if (m_hWnd) Invalidate(TRUE);
}

void CSliderCtrlEx::GetMargins(int& start, int& end) const
{
    start = m_state->startMargin;
    end = m_state->endMargin;
}

void CSliderCtrlEx::SetUseMark(BOOL on)
{
    m_state->useMark = on != FALSE;
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CSliderCtrlEx::GetUseMark() const { return m_state->useMark ? TRUE : FALSE; }

// Needs the slider's window and makes the tip once; further calls find it and return.
void CSliderCtrlEx::CreateToolTip()
{
    CToolTipCtrl& tip = m_state->tooltip;
    if (tip.GetSafeHwnd() || !m_hWnd) return;
    if (!tip.Create(this, 0)) return;
    tip.Activate(TRUE);
    tip.AddTool(this, u"");
}

void CSliderCtrlEx::EnableToolTip(BOOL on)
{
    // Switching off keeps the tip window; PreTranslateMessage just stops feeding it.
    m_state->tooltipOn = on != FALSE;
    if (on) CreateToolTip();
}

BOOL CSliderCtrlEx::IsToolTipEnabled() const { return m_state->tooltipOn ? TRUE : FALSE; }
void CSliderCtrlEx::SetShowValue(BOOL on) { m_state->showValue = on != FALSE; }
BOOL CSliderCtrlEx::CrossesResizingPoint() const { return m_state->crosses ? TRUE : FALSE; }

void CSliderCtrlEx::GetThumbRect(RECT* rect) const
{
    if (rect) *rect = ThumbRectNow();
}

bool CSliderCtrlEx::IsVertical() const { return (m_state->style & TBS_VERT) != 0; }

// Takes a fresh snapshot along the slider's axis at each call, so a resize needs no bookkeeping.
// Without a window the length is 0.
SliderMetrics CSliderCtrlEx::Metrics() const
{
    const State& s = *m_state;
    RECT client{};
    if (m_hWnd) GetClientRect(&client);
    SliderMetrics m;
    m.minimum = s.minimum;
    m.maximum = s.maximum;
    m.vertical = IsVertical();
    m.length = m.vertical ? client.bottom : client.right;
    const int picture = m.vertical ? s.thumbHeight : s.thumbWidth;
    m.thumbLength = s.thumb[0] ? picture : kPlainThumbLength;
    m.startMargin = s.startMargin;
    m.endMargin = s.endMargin;
    return m;
}

RECT CSliderCtrlEx::ThumbRectNow() const
{
    const State& s = *m_state;
    if (s.dragging) return s.dragRect;
    RECT client{};
    if (m_hWnd) GetClientRect(&client);
    const SliderMetrics m = Metrics();
    const int start = SliderThumbStart(m, s.position);
    // Across the axis the thumb spans the whole client, so a press above or below a small thumb
    // picture still grabs it.
    return m.vertical ? RECT{0, start, client.right, start + m.thumbLength}
                      : RECT{start, 0, start + m.thumbLength, client.bottom};
}

// Called after SetPos, so the parent already reads the new position. The message is sent, not
// posted: the parent's handler has finished, and may have destroyed the slider, when this returns.
void CSliderCtrlEx::Notify(int oldPosition)
{
    const UINT message = IsVertical() ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessageW(::GetParent(m_hWnd), message, SliderScrollParam(m_state->position, oldPosition),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

void CSliderCtrlEx::TrackLeave()
{
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof tme;
    // Windows reports the leave once and then stops tracking, so Hover asks again each time the
    // pointer enters the thumb.
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&tme);
}

void CSliderCtrlEx::Hover(bool was, bool now)
{
    if (was == now) return;
    m_state->hover = now;
    if (now) TrackLeave();
    Invalidate(TRUE);
    // WM_PAINT waits until the queue has nothing else, and a drag keeps the queue busy with moves;
    // painting now shows the change at once.
    if (m_state->dragging) UpdateWindow();
}

// A press on the thumb starts a drag. A press on the channel moves the thumb there first, tells
// the parent, and then grabs the thumb if it arrived under the pointer.
void CSliderCtrlEx::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT thumb = ThumbRectNow();
    if (Contains(thumb, pt)) {
        SetCapture();
        s.dragging = true;
        s.dragPoint = pt;
        s.dragPosition = s.position;
        // From here until the drag ends, ThumbRectNow answers dragRect and ignores the position.
        s.dragStart = s.dragRect = thumb;
        Invalidate(TRUE);
        return;
    }
    const SliderMetrics m = Metrics();
    const int along = m.vertical ? pt.y : pt.x;
    // Only the channel between the margins takes a press.
    if (static_cast<long long>(along) < Size(m.startMargin) ||
        static_cast<long long>(along) >= static_cast<long long>(m.length) - Size(m.endMargin)) {
        return;
    }
    const int next = SliderClickPosition(m, s.position, along);
    // Kept in a local because m_hWnd may no longer hold the handle once the parent has destroyed
    // the window.
    const HWND self = m_hWnd;
    if (next != s.position) {
        const int old = s.position;
        SetPos(next);
        Notify(old);
        if (!IsWindow(self)) return;
    }
    // The thumb now under the pointer is grabbed at once.
    const RECT moved = ThumbRectNow();
    // The same press is sent again and now hits the thumb, so it takes the drag branch and goes no
    // deeper. In a coarse range the thumb may not arrive: with range 0 to 3, track 200 and a thumb
    // of 20 at position 0, a press at 50 gives 40 * 3 / 200 = 0 and nothing is grabbed.
    if (Contains(moved, pt)) SendMessage(WM_LBUTTONDOWN, wParam, lParam);
}

void CSliderCtrlEx::OnMouseMove(LPARAM lParam)
{
    State& s = *m_state;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A move counts as dragging only while this window holds the capture; otherwise it just
    // updates the highlight.
    if (!s.dragging || ::GetCapture() != m_hWnd) {
        const RECT thumb = ThumbRectNow();
        Hover(s.hover, Contains(thumb, pt));
        return;
    }
    const SliderMetrics m = Metrics();
    const bool vertical = m.vertical;
    const int offset = vertical ? pt.y - s.dragPoint.y : pt.x - s.dragPoint.x;
    int shown = 0;
    const int next =
        SliderDragPosition(m, s.dragPosition, vertical ? s.dragStart.top : s.dragStart.left, offset, &shown);
    RECT r = s.dragStart;
    if (vertical) {
        r.top = shown;
        r.bottom = shown + (s.dragStart.bottom - s.dragStart.top);
    } else {
        r.left = shown;
        r.right = shown + (s.dragStart.right - s.dragStart.left);
    }
    // The rectangle is stored before the parent hears of the new position, so a repaint the parent
    // causes already shows the thumb in place.
    if (!Same(r, s.dragRect)) {
        s.dragRect = r;
        Invalidate(TRUE);
    }
    const HWND self = m_hWnd;
    if (next != s.position) {
        const int old = s.position;
        SetPos(next);
        Notify(old);
        if (!IsWindow(self)) return;
    }
    // The pointer can leave the thumb sideways during a drag; Draw then shows the highlighted
    // picture instead of the pushed one.
    Hover(s.hover, Contains(s.dragRect, pt));
}

void CSliderCtrlEx::OnLButtonUp()
{
    State& s = *m_state;
    // The drag is over before the capture goes: WM_CAPTURECHANGED finds nothing left to end.
    s.dragging = false;
    if (::GetCapture() == m_hWnd) ReleaseCapture();
    Invalidate(TRUE);
    // Sent for each button release, whether or not a drag was going on. The structure may live on
    // the stack because SendMessageW returns only after the parent has handled it.
    NMHDR nm{};
    nm.hwndFrom = m_hWnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.code = NM_RELEASEDCAPTURE;
    ::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

BOOL CSliderCtrlEx::PreTranslateMessage(MSG* msg)
{
    State& s = *m_state;
    if (s.tooltipOn && msg && msg->message == WM_MOUSEMOVE && msg->hwnd == m_hWnd && s.tooltip.GetSafeHwnd()) {
        const SliderMetrics m = Metrics();
        // A position of -1 gives an empty text even when the range includes it.
        const bool shown = s.showValue && s.position >= Low(m) && s.position <= High(m) && s.position != -1;
        // The parent gets the string's address and can replace the text before it reaches the tip.
        // The call may also destroy the slider or the tip, hence the test that follows.
        std::u16string text = shown ? plat::Utf8ToUtf16(std::to_string(s.position)) : std::u16string();
        const HWND self = m_hWnd;
        ::SendMessageW(::GetParent(self), WM_GET_TOOLTIP_TEXT, reinterpret_cast<WPARAM>(&text),
                       reinterpret_cast<LPARAM>(self));
        if (IsWindow(self) && s.tooltip.GetSafeHwnd()) {
            s.tooltip.UpdateTipText(text.c_str(), this);
            s.tooltip.RelayEvent(msg);
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CSliderCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = *m_state;
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Paint covers the whole client itself; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    // In a window class that reports double clicks, the second of two quick presses arrives as
    // this message and must move or grab the thumb too.
    case WM_LBUTTONDBLCLK: OnLButtonDown(wParam, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(lParam); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
        if (s.dragging) {
            // A drag cut short keeps the last position reached. The thumb jumps from the pointer's
            // pixel to the place computed from that position.
            s.dragging = false;
            Invalidate(TRUE);
        }
        break;
    case WM_MOUSELEAVE:
        s.hover = false;
        Invalidate(TRUE);
        return 0;
    case WM_ENABLE: Invalidate(TRUE); break;
    case WM_SET_CROSSES_RESIZING_POINT: s.crosses = wParam; return 0;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the picture ----------------------------------------------------------------------------------

void CSliderCtrlEx::Paint()
{
    // Made before the size test because beginning the paint marks the window as painted; leaving
    // without it would bring WM_PAINT back again and again.
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    if (client.right < 1 || client.bottom < 1) return;
    HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP picture = CreateCompatibleBitmap(dc.GetSafeHdc(), client.right, client.bottom);
    if (!mem || !picture) {
        if (mem) DeleteDC(mem);
        if (picture) DeleteObject(picture);
        return;
    }
    HGDIOBJ old = SelectObject(mem, picture);
    // What no picture covers shows the class's background.
    FillSolidRect(mem, &client, GetSysColor(COLOR_WINDOW));
    CDC memDc(mem);
    if (IsVertical()) {
        DrawVertical(&memDc);
    } else {
        DrawHorizontal(&memDc);
    }
    BitBlt(dc.GetSafeHdc(), 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    // The picture has to be out of the DC before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
}

void CSliderCtrlEx::DrawHorizontal(CDC* dc) { Draw(dc, false); }

void CSliderCtrlEx::DrawVertical(CDC* dc) { Draw(dc, true); }

void CSliderCtrlEx::Draw(CDC* dc, bool vertical)
{
    const State& s = *m_state;
    HDC hdc = dc->GetSafeHdc();
    RECT client{};
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    const RECT thumb = ThumbRectNow();
    const bool disabled = !IsWindowEnabled();
    const POINT point = ParentResizingPoint(this);

    // A disabled slider without a disabled picture falls back to the normal one; the mark below
    // does the same.
    HBITMAP channel = disabled && s.channel[3] ? s.channel[3] : s.channel[0];
    if (channel) DrawResizedBitmapAt(hdc, 0, 0, w, h, channel, point.x, point.y);

    HBITMAP mark = disabled && s.channel[2] ? s.channel[2] : s.channel[1];
    if (s.useMark && mark) {
        // The mark picture fitted as the channel is, shown from the channel's start (the left, the
        // bottom of a vertical slider) to the thumb's centre.
        HDC src = CreateCompatibleDC(hdc);
        HBITMAP fitted = CreateCompatibleBitmap(hdc, w, h);
        if (src && fitted) {
            HGDIOBJ was = SelectObject(src, fitted);
            DrawResizedBitmapAt(src, 0, 0, w, h, mark, point.x, point.y);
            if (vertical) {
                // A vertical thumb from 150 to 170 in a client 220 high shows the mark from 160
                // down to 220; a horizontal one from 50 to 70 shows it from 0 to 60.
                const int from = std::clamp<int>(thumb.top + (thumb.bottom - thumb.top) / 2, 0, h);
                BitBlt(hdc, 0, from, w, h - from, src, 0, from, SRCCOPY);
            } else {
                const int to = std::clamp<int>(thumb.left + (thumb.right - thumb.left) / 2, 0, w);
                BitBlt(hdc, 0, 0, to, h, src, 0, 0, SRCCOPY);
            }
            SelectObject(src, was);
        }
        if (fitted) DeleteObject(fitted);
        if (src) DeleteDC(src);
    }

    int look = 0;
    if (disabled) {
        look = 3;
    } else if (s.dragging && LeftButtonDown()) {
        look = s.hover ? 2 : 1;
    } else {
        look = s.hover ? 1 : 0;
    }
    HBITMAP picture = s.thumb[look] ? s.thumb[look] : s.thumb[0];
    int pw = 0, ph = 0;
    if (s.thumb[0] && picture && GetBitmapSize(picture, &pw, &ph) == 0 && pw > 0 && ph > 0) {
        HDC src = CreateCompatibleDC(hdc);
        HGDIOBJ was = SelectObject(src, picture);
        // The target has the normal picture's size in each state, so a pushed picture of 24 x 24
        // is drawn into 20 x 20 if the normal one is that large, and the thumb keeps its size.
        TransparentBlt(hdc, thumb.left, thumb.top, s.thumbWidth, s.thumbHeight, src, 0, 0, pw, ph, kThumbKey);
        SelectObject(src, was);
        DeleteDC(src);
    } else if (!s.thumb[0]) {
        // No thumb picture: a plain raised thumb.
        const int tw = thumb.right - thumb.left;
        const int th = thumb.bottom - thumb.top;
        if (tw > 0 && th > 0) {
            FillSolidRect(hdc, &thumb, GetSysColor(look == 2 ? COLOR_3DLIGHT : COLOR_BTNFACE));
            Draw3dRect(hdc, thumb.left, thumb.top, tw, th, GetSysColor(COLOR_BTNHIGHLIGHT),
                       GetSysColor(COLOR_3DDKSHADOW));
        }
    }
}

}  // namespace SkinKit
