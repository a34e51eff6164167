// Painting: the update region and invalidation, WM_NCPAINT and WM_PAINT sent when Qt asks the
// layer's widget to paint, BeginPaint/EndPaint over the window's backing image (or a caller's
// context), the window's device contexts (GetDC, GetWindowDC, GetDCEx including contexts that
// draw over the children), shapes (window regions, the layered colour key), and pictures of a
// window's client area.
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPaintEvent>

#include <memory>
#include <unordered_map>

namespace plat::ui::detail {

// Shows what was drawn over a window and its children; the mouse goes through it.
class OverlayWidget : public QWidget {
public:
    explicit OverlayWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage image;                       // ARGB32 premultiplied, client coordinates
    static inline bool hidden = false;  // while the picture under it is taken

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (hidden || image.isNull()) return;
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};

void NcPaintNow(Window* w)
{
    if (!w || !w->ncDirty || w->inPaint || !w->redraw) {
        return;
    }
    w->ncDirty = false;
    if (!w->HasNonClient()) {
        return;
    }
    ResizeFrame(w);
    // wParam 1: the whole frame is to be painted.
    SendMessageW(w->hwnd, WM_NCPAINT, 1, 0);
}

void PaintNow(Window* w)
{
    if (!w) {
        return;
    }
    HWND h = w->hwnd;
    NcPaintNow(w);
    w = Find(h);
    if (!w || w->inPaint || !w->redraw || w->update.isEmpty()) {
        return;
    }
    const QRegion painted = w->update;
    SendMessageW(h, WM_PAINT, 0, 0);
    if (Window* again = Find(h)) {
        // The window's paint covers what was drawn over it there.
        if (auto* ov = static_cast<OverlayWidget*>(again->overlay.data()); ov && !ov->image.isNull()) {
            QImage& img = ov->image;
            QImage pixels(img.bits(), img.width(), img.height(), img.bytesPerLine(), img.format());
            QPainter p(&pixels);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const QRect& r : painted) p.fillRect(plat::PixelRect(r, img.devicePixelRatio()), Qt::transparent);
            p.end();
            ov->update();
        }
        // A procedure that does not paint leaves the area valid, as DefWindowProc would.
        again->update = QRegion();
        again->erase = false;
    }
}

void RefreshColourKeyShape(Window* w)
{
    if (!w->widget || !w->colourKey || w->shape) {
        return;
    }
    const QRgb key = qRgb(GetRValue(w->key), GetGValue(w->key), GetBValue(w->key));
    QImage img = plat::LogicalPixels(w->backing).convertToFormat(QImage::Format_RGB32);
    QRegion keep(QBitmap::fromImage(img.createMaskFromColor(key, Qt::MaskInColor)));
    keep.translate(w->Border(), w->Border());
    if (w->HasNonClient()) {
        keep += QRegion(QRect(0, 0, w->rect.width(), w->rect.height())) - QRegion(w->ClientRectLocal());
    }
    w->widget->setMask(keep);
}

qreal SurfaceRatio(const Window* w)
{
    const qreal ratio = w->widget ? w->widget->devicePixelRatioF() : qApp->devicePixelRatio();
    return ratio > 1 ? ratio : 1;
}

void PaintWidgetInto(HDC dc, QWidget* widget, const QRect& area)
{
    if (!dc || !widget) return;
    // The grab holds the screen's pixels; the copy takes them to the context's.
    const QRect taken = area.isNull() ? widget->rect() : area;
    const QImage picture = widget->grab(taken).toImage();
    HBITMAP bmp = CreateBitmapFromPicture(picture, taken.size());
    if (!bmp) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, 0, 0, taken.width(), taken.height(), mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

void WindowWidget::paintEvent(QPaintEvent* e)
{
    Window* w = Find(hwnd);
    QPainter p(this);
    if (!w) {
        p.fillRect(e->rect(), Qt::white);
        return;
    }
    if (w->backing.devicePixelRatio() != SurfaceRatio(w)) {
        // On a screen of another ratio: pictures at its pixels, painted anew.
        ResizeBacking(w);
        w->update = QRegion(QRect(QPoint(0, 0), w->ClientRectLocal().size()));
        w->ncDirty = true;
    }
    PaintNow(w);
    w = Find(hwnd);
    if (!w) return;
    const QRect client = w->ClientRectLocal();
    if (w->HasNonClient() && !w->frame.isNull()) {
        p.setClipRegion(e->region().intersected(FrameRing(w)));
        p.drawImage(0, 0, w->frame);
    }
    p.setClipRegion(e->region().intersected(client));
    p.drawImage(client.topLeft(), w->backing);
}

}  // namespace plat::ui::detail

using plat::ui::detail::FrameRing;
using plat::ui::detail::OverlayWidget;
using plat::ui::detail::ResizeFrame;
using plat::ui::detail::Window;

namespace {
Window* W(HWND h) { return plat::ui::detail::Find(h); }
}  // namespace

// =============================================================================================
// Painting

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    const QRect client(QPoint(0, 0), w->ClientRectLocal().size());
    const QRect r =
        rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)).intersected(client)
             : client;
    if (r.isEmpty()) return TRUE;
    w->update += r;
    if (erase) w->erase = true;
    if (w->widget && w->redraw) w->widget->update(r.translated(w->Border(), w->Border()));
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        w->update = QRegion();
        w->erase = false;
    } else {
        w->update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    const QRect client(QPoint(0, 0), w->ClientRectLocal().size());
    const QRegion r = rgn->Region().intersected(client);
    w->update += r;
    if (erase) w->erase = true;
    if (w->widget && w->redraw) w->widget->update(r.translated(w->Border(), w->Border()));
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (IsWindowVisible(hwnd)) {
        plat::ui::detail::PaintNow(w);
        if (Window* again = W(hwnd); again && again->widget) again->widget->update();
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (rgn)
            InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        if (flags & RDW_ALLCHILDREN) {
            for (HWND c : std::vector<HWND>(w->children)) {
                if (Window* cw = W(c); cw && cw->IsChild()) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
            }
        }
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) {
        if (Window* again = W(hwnd)) {
            again->ncDirty = true;
            if (again->widget) again->widget->update();
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow(hwnd);
        if (flags & RDW_ALLCHILDREN) {
            if (Window* again = W(hwnd)) {
                for (HWND c : std::vector<HWND>(again->children)) {
                    if (Window* cw = W(c); cw && cw->IsChild()) UpdateWindow(c);
                }
            }
        }
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    const QRect b = w->update.boundingRect();
    if (rect)
        *rect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return b.isEmpty() ? FALSE : TRUE;
}

namespace {
// Contexts GetDC and GetWindowDC handed out (ReleaseDC frees them), and those BeginPaint did
// (EndPaint frees them; ReleaseDC leaves them alone, as it does every context it did not hand
// out).
std::unordered_map<HDC, HWND> g_windowDcs;
std::unordered_map<HDC, HWND> g_paintDcs;
}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* w = W(hwnd);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    const QRect client(QPoint(0, 0), w->ClientRectLocal().size());
    if (w->printDc) {
        // Painting into a caller's context: the whole client area, drawn there and confined to
        // it; the caller's drawing state comes back unchanged at EndPaint. The window's own
        // update region is left as it is.
        HDC dc = w->printDc;
        w->printSave = SaveDC(dc);
        IntersectClipRect(dc, 0, 0, client.width(), client.height());
        ps->hdc = dc;
        ps->rcPaint = RECT{0, 0, client.width(), client.height()};
        return dc;
    }
    const QRegion region = w->update.intersected(client);
    HDC dc = plat::CreateImageDC(&w->backing);
    dc->State().hasClip = true;
    dc->State().clip = region;
    w->inPaint = true;
    ps->hdc = dc;
    const bool erase = w->erase;
    w->update = QRegion();
    w->erase = false;
    if (erase) {
        ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    const QRect b = region.boundingRect();
    ps->rcPaint = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    g_paintDcs[dc] = hwnd;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc) return FALSE;
    Window* w = W(hwnd);
    if (w && w->printDc && ps->hdc == w->printDc) {
        if (w->printSave > 0) RestoreDC(ps->hdc, w->printSave);
        w->printSave = 0;
        return TRUE;
    }
    // Only a context that BeginPaint made is ours to delete.
    if (g_paintDcs.erase(ps->hdc) == 0) return FALSE;
    plat::ForgetDrawState(ps->hdc);
    DeleteDC(ps->hdc);
    if (!w) return TRUE;
    w->inPaint = false;
    if (w->widget) {
        const RECT& r = ps->rcPaint;
        w->widget->update(
            QRect(r.left, r.top, r.right - r.left, r.bottom - r.top).translated(w->Border(), w->Border()));
    }
    if (w->colourKey) plat::ui::detail::RefreshColourKeyShape(w);
    return TRUE;
}

namespace {
QImage& ScreenScratch()
{
    static QImage img(1, 1, QImage::Format_RGB32);
    return img;
}
}  // namespace

HDC GetDC(HWND hwnd)
{
    if (!hwnd) {
        HDC dc = plat::CreateImageDC(&ScreenScratch());
        g_windowDcs[dc] = nullptr;
        return dc;
    }
    Window* w = W(hwnd);
    if (!w) return nullptr;
    HDC dc = plat::CreateImageDC(&w->backing);
    g_windowDcs[dc] = hwnd;
    return dc;
}

int ScreenTextWidth(const char16_t* text, int count)
{
    if (!text || count <= 0) return 0;
    HDC dc = GetDC(nullptr);
    SIZE size{};
    const BOOL ok = GetTextExtentPoint32W(dc, text, count, &size);
    ReleaseDC(nullptr, dc);
    return ok ? static_cast<int>(size.cx) : 0;
}

HDC GetWindowDC(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w || !w->HasNonClient()) return GetDC(hwnd);
    // Window coordinates, (0, 0) at the frame's outer corner. What is drawn over the client
    // area is left out: the client shows what the window paints there.
    ResizeFrame(w);
    HDC dc = plat::CreateImageDC(&w->frame);
    dc->State().hasClip = true;
    dc->State().clip = FrameRing(w);
    g_windowDcs[dc] = hwnd;
    return dc;
}

namespace {
// Contexts that draw over a window and its children: the picture they started from and the
// surface they draw on, client-sized.
struct OverChildrenDc {
    HWND hwnd = nullptr;
    std::unique_ptr<QImage> base;
    std::unique_ptr<QImage> work;
};
std::unordered_map<HDC, OverChildrenDc> g_overChildrenDcs;

HDC GetOverChildrenDC(HWND hwnd, DWORD flags)
{
    Window* w = W(hwnd);
    if (!w || !w->widget) return nullptr;
    OverChildrenDc rec;
    rec.hwnd = hwnd;
    OverlayWidget::hidden = true;
    rec.base = std::make_unique<QImage>(plat::ui::GrabClient(hwnd, plat::ui::detail::SurfaceRatio(w)));
    OverlayWidget::hidden = false;
    w = W(hwnd);
    if (!w || rec.base->isNull()) return nullptr;
    rec.work = std::make_unique<QImage>(*rec.base);
    // What earlier contexts drew shows in the picture this one draws on (an inverting tracker
    // drawn again at its place takes itself away).
    if (auto* ov = static_cast<OverlayWidget*>(w->overlay.data()); ov && !ov->image.isNull()) {
        QPainter p(rec.work.get());
        p.drawImage(0, 0, ov->image);
    }
    HDC dc = plat::CreateImageDC(rec.work.get());
    if (flags & DCX_WINDOW) {
        // Window coordinates: (0, 0) is the frame's outer corner.
        SetViewportOrgEx(dc, -w->Border(), -w->Border(), nullptr);
    }
    g_overChildrenDcs[dc] = std::move(rec);
    return dc;
}

void ReleaseOverChildrenDC(HDC dc, OverChildrenDc& rec)
{
    Window* w = W(rec.hwnd);
    if (!w || !w->widget) return;
    const QImage& base = *rec.base;
    const QImage& work = *rec.work;
    QImage over(base.size(), QImage::Format_ARGB32_Premultiplied);
    over.setDevicePixelRatio(base.devicePixelRatio());
    over.fill(Qt::transparent);
    bool any = false;
    for (int y = 0; y < base.height(); ++y) {
        const auto* b = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        const auto* d = reinterpret_cast<const QRgb*>(work.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(over.scanLine(y));
        for (int x = 0; x < base.width(); ++x) {
            if ((b[x] & 0xFFFFFF) != (d[x] & 0xFFFFFF)) {
                o[x] = 0xFF000000u | d[x];
                any = true;
            }
        }
    }
    auto* ov = static_cast<OverlayWidget*>(w->overlay.data());
    if (!any) {
        if (ov) {
            ov->image = QImage();
            ov->hide();
        }
        return;
    }
    if (!ov) {
        ov = new OverlayWidget(w->widget);
        w->overlay = ov;
    }
    ov->image = std::move(over);
    ov->setGeometry(QRect(w->ClientRectLocal().topLeft(), plat::LogicalSize(base)));
    ov->show();
    ov->raise();
    ov->update();
    (void)dc;
}
}  // namespace

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    // A cache context without DCX_CLIPCHILDREN draws over the children too (the split bar's
    // tracker): it draws on a picture of the window as shown, and what it changes there is kept
    // over the children when it is released.
    const bool overChildren =
        hwnd && (flags & DCX_CACHE) && !(flags & DCX_CLIPCHILDREN) && W(hwnd) && !W(hwnd)->children.empty();
    HDC dc = overChildren ? GetOverChildrenDC(hwnd, flags) : nullptr;
    if (!dc) dc = (flags & DCX_WINDOW) ? GetWindowDC(hwnd) : GetDC(hwnd);
    if (dc && clip) {
        HRGN both = CreateRectRgn(0, 0, 0, 0);
        const QRegion base = dc->State().hasClip ? dc->State().clip : QRegion(QRect(QPoint(0, 0), dc->SurfaceSize()));
        both->Region() = base.intersected(clip->Region());
        SelectClipRgn(dc, both);
        DeleteObject(both);
    }
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    if (auto over = g_overChildrenDcs.find(dc); over != g_overChildrenDcs.end()) {
        OverChildrenDc rec = std::move(over->second);
        g_overChildrenDcs.erase(over);
        plat::ForgetDrawState(dc);
        DeleteDC(dc);
        ReleaseOverChildrenDC(dc, rec);
        return 1;
    }
    auto it = g_windowDcs.find(dc);
    if (it == g_windowDcs.end()) return 0;
    HWND hwnd = it->second;
    g_windowDcs.erase(it);
    plat::ForgetDrawState(dc);
    DeleteDC(dc);
    if (Window* w = W(hwnd)) {
        if (w->widget) w->widget->update();
        if (w->colourKey) plat::ui::detail::RefreshColourKeyShape(w);
    }
    return 1;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    if (w->shape && w->shape != rgn) DeleteObject(w->shape);
    w->shape = rgn;
    if (w->widget) {
        if (rgn)
            w->widget->setMask(rgn->Region().isEmpty() ? QRegion(0, 0, 1, 1) - QRegion(0, 0, 1, 1) : rgn->Region());
        else if (w->colourKey)
            plat::ui::detail::RefreshColourKeyShape(w);
        else
            w->widget->clearMask();
        if (rgn && rgn->Region().isEmpty()) w->widget->setMask(QRegion(-1, -1, 1, 1));
        if (redraw) w->widget->update();
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN into)
{
    Window* w = W(hwnd);
    if (!w || !into || !w->shape) return RGN_ERROR;
    return CopyRgn(into, w->shape);
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    Window* w = W(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    w->layeredFlags = flags;
    w->alpha = alpha;
    w->colourKey = (flags & LWA_COLORKEY) != 0;
    w->key = key;
    if (w->colourKey)
        plat::ui::detail::RefreshColourKeyShape(w);
    else if (w->widget && !w->shape)
        w->widget->clearMask();
    return TRUE;
}

// =============================================================================================

namespace plat::ui {

QImage GrabClient(HWND hwnd, qreal ratio)
{
    detail::Window* w = detail::Find(hwnd);
    if (!w || !w->widget) return {};
    // Paint everything that is invalid first, children included.
    std::vector<HWND> stack{hwnd};
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        if (detail::Window* x = detail::Find(h)) {
            detail::PaintNow(x);
            for (HWND c : x->children) stack.push_back(c);
        }
    }
    w = detail::Find(hwnd);
    if (!w) return {};
    QImage out = plat::MakeSurface(w->ClientRectLocal().size().expandedTo(QSize(1, 1)), ratio);
    if (out.isNull()) return {};
    out.fill(Qt::white);
    w->widget->render(&out, QPoint(), QRegion(w->ClientRectLocal()), QWidget::DrawChildren);
    return out;
}

QRegion WindowShape(HWND hwnd)
{
    QWidget* w = detail::WidgetOf(hwnd);
    return w ? w->mask() : QRegion();
}

}  // namespace plat::ui
