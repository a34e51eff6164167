/*
 * Paints the system trackbar from skin pictures in two steps that share one off-screen bitmap.
 * When the trackbar asks for its background, CtlColor measures the thumb, Compose builds a
 * client-sized picture of channel and mark, and a pattern brush made from it is handed back.
 * OnCustomDraw then copies the channel's part out of that same picture and draws the thumb.
 * WindowProc fills empty thumb slots at creation and holds redrawing back during the thumb request
 * that each measurement sends. The setters work with or without a window and ask for a repaint
 * only when there is one.
 */
#include "skinui/skinkit/skin_slider_ctrl.h"

#include "platform/base/ini.h"
#include "skinui/skinkit/skin_control_util.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>

namespace SkinKit {

namespace {
// TransparentBlt leaves pixels of exactly this colour unpainted; a shade one step off is drawn.
constexpr COLORREF kThumbKey = RGB(255, 0, 255);
}  // namespace

// brush and composed are replaced together in Compose, and both are null when there is nothing to
// show. The order of thumb is relied on by the setter, the getter, the skin keys and OnCustomDraw.
struct CSkinSliderCtrl::State {
    HBRUSH brush = nullptr;
    HBITMAP composed = nullptr;  // what the brush is made of: the client's picture
    HBITMAP channel = nullptr;
    HBITMAP mark = nullptr;
    HBITMAP thumb[4] = {};   // normal, highlighted, pushed, disabled
    std::u16string section;  // the skin section the thumb pictures are looked for in
    bool useMark = false;
    bool vertical = false;
    WPARAM crosses = 0;
    int markPosition = 0;
    HBITMAP disabledChannel = nullptr;
};

BEGIN_MESSAGE_MAP(CSkinSliderCtrl, CSliderCtrl)
ON_WM_CTLCOLOR_REFLECT()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CSkinSliderCtrl::CSkinSliderCtrl() : m_state(std::make_unique<State>()) { }

// DestroyWindow sends messages that still reach WindowProc and read m_state, so the state has to
// outlive the window.
CSkinSliderCtrl::~CSkinSliderCtrl()
{
    // The window goes before the brush and the pictures it paints with.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    State& s = *m_state;
    if (s.brush) DeleteObject(s.brush);
    for (HBITMAP* image : {&s.composed, &s.channel, &s.mark, &s.disabledChannel}) ReplaceBitmap(*image, nullptr);
    for (HBITMAP& image : s.thumb) ReplaceBitmap(image, nullptr);
}

void CSkinSliderCtrl::SetBitmaps(HBITMAP normal, HBITMAP disabled)
{
    ReplaceBitmap(m_state->channel, normal);
    ReplaceBitmap(m_state->disabledChannel, disabled);
    if (m_hWnd) Invalidate(TRUE);
}

// Hands out the stored handles themselves: they stay the slider's and are good only until the next
// SetBitmaps. A null argument skips that picture.
void CSkinSliderCtrl::GetBitmaps(HBITMAP* normal, HBITMAP* disabled) const
{
    if (normal) *normal = m_state->channel;
    if (disabled) *disabled = m_state->disabledChannel;
}

void CSkinSliderCtrl::SetMarkBitmap(HBITMAP mark)
{
    ReplaceBitmap(m_state->mark, mark);
    if (m_hWnd) Invalidate(TRUE);
}

void CSkinSliderCtrl::SetUseMark(BOOL on)
{
    m_state->useMark = on != FALSE;
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CSkinSliderCtrl::GetUseMark() const { return m_state->useMark ? TRUE : FALSE; }

void CSkinSliderCtrl::SetThumbBitmaps(HBITMAP normal, HBITMAP highlight, HBITMAP pushed, HBITMAP disabled)
{
    HBITMAP next[4] = {normal, highlight, pushed, disabled};
    for (int i = 0; i < 4; ++i) ReplaceBitmap(m_state->thumb[i], next[i]);
    if (m_hWnd) Invalidate(TRUE);
}

void CSkinSliderCtrl::GetThumbBitmaps(HBITMAP* normal, HBITMAP* highlight, HBITMAP* pushed, HBITMAP* disabled) const
{
    HBITMAP* out[4] = {normal, highlight, pushed, disabled};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = m_state->thumb[i];
}

BOOL CSkinSliderCtrl::CrossesResizingPoint() const { return m_state->crosses ? TRUE : FALSE; }
int CSkinSliderCtrl::MarkPosition() const { return m_state->markPosition; }

void CSkinSliderCtrl::LoadThumbsFromSkin()
{
    static constexpr const char16_t* kKeys[4] = {u"ThumbN", u"ThumbH", u"ThumbS", u"ThumbD"};
    const std::u16string skin = GetSkinPath();
    for (int i = 0; i < 4; ++i) {
        // Each slot is decided on its own: with only the normal picture set beforehand, the other
        // three are still read from the skin.
        if (m_state->thumb[i]) continue;
        char16_t name[260] = {};
        GetPrivateProfileStringW(m_state->section.c_str(), kKeys[i], u"", name, 260, skin.c_str());
        m_state->thumb[i] = LoadSkinImage(name);
    }
}

// Halves the thumb's extent along the axis, rounding down: a thumb from 40 to 51 gives 40 + 11 / 2
// = 45.
void CSkinSliderCtrl::UpdateMarkPosition()
{
    RECT thumb{};
    GetThumbRect(&thumb);
    m_state->markPosition =
        m_state->vertical ? thumb.top + (thumb.bottom - thumb.top) / 2 : thumb.left + (thumb.right - thumb.left) / 2;
}

// Rebuilds the picture and its brush from scratch for the current size, enabled state and
// markPosition, so UpdateMarkPosition has to run first. With no picture or an empty client, the
// old pair is still released and the slider is left without a brush.
void CSkinSliderCtrl::Compose()
{
    State& s = *m_state;
    RECT client{};
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    HBITMAP channel = !IsWindowEnabled() && s.disabledChannel ? s.disabledChannel : s.channel;
    HBITMAP mark = s.useMark ? s.mark : nullptr;
    HBITMAP next = nullptr;
    if ((channel || mark) && w > 0 && h > 0) next = CreateCompatibleBitmap(nullptr, w, h);
    if (next) {
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ was = SelectObject(mem, next);
        FillSolidRect(mem, &client, GetSysColor(COLOR_BTNFACE));
        const POINT point = ParentResizingPoint(this);
        // Copies `part` of the picture (stretched around the resize point when the slider
        // crosses it) to the same place; nothing is read beyond the picture.
        auto place = [&](HBITMAP picture, RECT part) {
            if (!picture) return;
            HBITMAP fitted = nullptr;
            HBITMAP use = picture;
            if (s.crosses && CreateResizedBitmap(picture, &fitted, point.x, point.y, w, h) == 0) use = fitted;
            int pw = 0, ph = 0;
            if (GetBitmapSize(use, &pw, &ph) == 0) {
                // Cutting the part to the picture keeps pixels in place instead of scaling them.
                // In a 200 x 30 client with 150 x 20 pictures and the mark ending at 80, the mark
                // fills 0 to 80 and the channel 80 to 150, both 20 high; the rest keeps the button
                // face colour.
                part.right = std::min<LONG>(part.right, pw);
                part.bottom = std::min<LONG>(part.bottom, ph);
                if (part.right > part.left && part.bottom > part.top) {
                    HDC src = CreateCompatibleDC(mem);
                    HGDIOBJ old = SelectObject(src, use);
                    BitBlt(mem, part.left, part.top, part.right - part.left, part.bottom - part.top, src, part.left,
                           part.top, SRCCOPY);
                    SelectObject(src, old);
                    DeleteDC(src);
                }
            }
            if (fitted) DeleteObject(fitted);
        };
        if (mark) {
            // The clamp keeps both parts inside the client when the thumb's centre lies outside
            // it, and they share this edge, so they never overlap.
            const int at = std::clamp(s.markPosition, 0, s.vertical ? h : w);
            if (s.vertical) {
                place(mark, RECT{0, 0, w, at});
                place(channel, RECT{0, at, w, h});
            } else {
                place(mark, RECT{0, 0, at, h});
                place(channel, RECT{at, 0, w, h});
            }
        } else {
            place(channel, client);
        }
        // A bitmap can be selected into one DC at a time, and OnCustomDraw selects this one again
        // later.
        SelectObject(mem, was);
        DeleteDC(mem);
    }
    if (s.brush) DeleteObject(s.brush);
    s.brush = next ? CreatePatternBrush(next) : nullptr;
    // The state takes over the new bitmap here, so it is not deleted in this method.
    ReplaceBitmap(s.composed, next);
}

HBRUSH CSkinSliderCtrl::CtlColor(CDC* dc, UINT)
{
    // The mark follows the thumb of this paint, not of the one before.
    UpdateMarkPosition();
    Compose();
    if (!m_state->brush) return nullptr;
    // The brush is as large as the client, so with its origin at 0,0 the pattern lines up with the
    // window and does not repeat inside it.
    SetBrushOrgEx(dc->GetSafeHdc(), 0, 0, nullptr);
    return m_state->brush;
}

void CSkinSliderCtrl::OnCustomDraw(NMHDR* nm, LRESULT* result)
{
    State& s = *m_state;
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(nm);
    *result = CDRF_DODEFAULT;
    // Without this answer the trackbar would not report its parts one by one, and the thumb and
    // channel branches below would not be reached.
    if (cd->dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (cd->dwDrawStage != CDDS_ITEMPREPAINT) return;
    const RECT& rc = cd->rc;
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    // The normal picture decides: without it the trackbar draws its own thumb even if other states
    // have pictures.
    if (cd->dwItemSpec == TBCD_THUMB && s.thumb[0]) {
        UpdateMarkPosition();
        // The order is a priority: a disabled slider looks disabled even under the pointer, and a
        // held one stays pushed when it is also hot.
        int look = 0;
        if (!IsWindowEnabled()) {
            look = 3;
        } else if (::GetCapture() == m_hWnd) {
            look = 2;
        } else if (cd->uItemState & CDIS_HOT) {
            look = 1;
        }
        HBITMAP picture = s.thumb[look] ? s.thumb[look] : s.thumb[0];
        int pw = 0, ph = 0;
        if (w > 0 && h > 0 && GetBitmapSize(picture, &pw, &ph) == 0 && pw > 0 && ph > 0) {
            HDC src = CreateCompatibleDC(cd->hdc);
            HGDIOBJ was = SelectObject(src, picture);
            TransparentBlt(cd->hdc, rc.left, rc.top, w, h, src, 0, 0, pw, ph, kThumbKey);
            SelectObject(src, was);
            DeleteDC(src);
        }
        *result = CDRF_SKIPDEFAULT;
    } else if (cd->dwItemSpec == TBCD_CHANNEL && s.composed) {
        // The channel shows the skin's picture, as the background around it does.
        if (w > 0 && h > 0) {
            HDC src = CreateCompatibleDC(cd->hdc);
            HGDIOBJ was = SelectObject(src, s.composed);
            // Source and target use the same client coordinates, so the channel joins the
            // brush-painted background without a seam.
            BitBlt(cd->hdc, rc.left, rc.top, w, h, src, rc.left, rc.top, SRCCOPY);
            SelectObject(src, was);
            DeleteDC(src);
        }
        *result = CDRF_SKIPDEFAULT;
    }
}

LRESULT CSkinSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CSliderCtrl::WindowProc(message, wParam, lParam);
        // A refused creation leaves no window to read the style from, so nothing is loaded.
        if (r == -1) return r;
        LoadThumbsFromSkin();
        // Read once; a later change of the TBS_VERT style is not noticed.
        m_state->vertical = (GetStyle() & TBS_VERT) != 0;
        return r;
    }
    case TBM_GETTHUMBRECT:
        // The request repaints the slider (the mark follows the thumb), the trackbar's own
        // drawing held back meanwhile.
        if (!IsWindowVisible()) break;
        {
            // WM_SETREDRAW with TRUE makes a window visible, which is why a hidden slider has left
            // by the test above. With FALSE the window counts as invisible, so a nested request
            // takes the plain path.
            SendMessage(WM_SETREDRAW, FALSE);
            const LRESULT r = CSliderCtrl::WindowProc(message, wParam, lParam);
            if (!IsWindow(m_hWnd)) return r;
            SendMessage(WM_SETREDRAW, TRUE);
            Invalidate(TRUE);
            return r;
        }
    case WM_SET_CROSSES_RESIZING_POINT: m_state->crosses = wParam; return 0;
    case WM_WINDOWPOSCHANGED: AfterPosChangedInLayeredParent(this, reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    default: break;
    }
    return CSliderCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace SkinKit
