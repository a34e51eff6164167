// DrawState by shapes: the item is rendered once into a coverage mask, which is then painted in
// the state's colours.
#include "platform/ui/drawstate.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/cursor_internal.h"
#include "platform/base/text.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// At the pixels of the context the item is drawn on (w x h of them, for a logical size of
// logicalW x logicalH).
struct Coverage {
    // Size in pixels of the surface, which can differ from the logical size below; PaintCoverage
    // needs the logical size to clip in the target's units.
    int w = 0;
    int h = 0;
    int logicalW = 0;
    int logicalH = 0;
    // Stored row by row: with w = 10, pixel (3, 2) is entry 2 * 10 + 3 = 23.
    std::vector<unsigned char> bits;  // 1: the item covers the pixel
    bool At(int x, int y) const
    {
        // Points outside the mask read as uncovered, so callers need no range check of their own.
        return x >= 0 && y >= 0 && x < w && y < h && bits[static_cast<std::size_t>(y) * w + x];
    }
};

// A white w x h memory surface with the caller's font (and pixels), for rendering an item's shape.
struct Scratch {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    // The bitmap the context held at first, put back before the context is deleted.
    HGDIOBJ old = nullptr;
    Scratch(HDC like, int w, int h)
    {
        dc = CreateCompatibleDC(like);
        bmp = CreateCompatibleBitmap(like, w, h);
        old = SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        // Dark and NotWhite both measure against white, so the ground must be filled before
        // anything is drawn.
        FillSolidRect(dc, &r, RGB(255, 255, 255));
        if (like) {
            // The caller's context may still name a font that has been deleted, so only a live one
            // is taken over.
            if (HFONT f = plat::DrawState(like).font; f && plat::IsLiveUiObject(f)) plat::DrawState(dc).font = f;
        }
    }
    ~Scratch()
    {
        // Order matters: the bitmap is deselected first, then the context's state and the context
        // go, and the bitmap is deleted last.
        SelectObject(dc, old);
        plat::ForgetDrawState(dc);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // A copy would release the same context and bitmap twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    // Pixels darker than middle grey are covered (glyph edges are anti-aliased).
    Coverage Dark() const
    {
        Coverage c = Sized();
        const QImage& img = bmp->Image();
        // For black text on white, an edge pixel covered 60% has grey 102 and counts; one covered
        // 40% has grey 153 and does not.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) c.bits[static_cast<std::size_t>(y) * c.w + x] = qGray(img.pixel(x, y)) < 128;
        return c;
    }
    // Marks each pixel whose colour differs from pure white, however slightly; the alpha byte is
    // masked out of the comparison.
    Coverage NotWhite() const
    {
        Coverage c = Sized();
        const QImage& img = bmp->Image();
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                c.bits[static_cast<std::size_t>(y) * c.w + x] = (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return c;
    }
    // An empty coverage of the surface's pixels.
    Coverage Sized() const
    {
        Coverage c;
        c.w = bmp->Image().width();
        c.h = bmp->Image().height();
        c.logicalW = bmp->Width();
        c.logicalH = bmp->Height();
        c.bits.assign(static_cast<std::size_t>(c.w) * c.h, 0);
        return c;
    }
};

// Writes the colour into the target image wherever the mask is set and the clip allows. Pixels are
// replaced, not blended, so a later call covers an earlier one.
void PaintCoverage(HDC hdc, const Coverage& c, int x, int y, COLORREF colour)
{
    const QPoint at = hdc->ToDevice(x, y);
    const QRegion clip = hdc->EffectiveClip().intersected(QRect(at, QSize(c.logicalW, c.logicalH)));
    const QRgb v = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) | 0xFF000000u;
    // The item's top left corner in pixels; subtracting it turns a target pixel into a mask
    // position.
    const QPoint origin = hdc->Pixels(QRect(at, QSize(1, 1))).topLeft();
    QImage* img = hdc->BeginAccess();
    for (const QRect& r : hdc->Pixels(clip)) {
        // QRect's bottom() and right() are the last pixels inside, hence <= in both loops.
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* out = reinterpret_cast<QRgb*>(img->scanLine(yy));
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                if (c.At(xx - origin.x(), yy - origin.y())) out[xx] = v;
            }
        }
    }
    hdc->EndAccess(true);
}

// Measuring and drawing share these flags, so the size found with DT_CALCRECT fits the text drawn
// later. Only DST_TEXT adds DT_NOPREFIX, which leaves '&' as an ordinary character.
UINT TextFormat(UINT type, UINT flags)
{
    return DT_LEFT | DT_TOP | (type == DST_TEXT ? DT_NOPREFIX : 0) | ((flags & DSS_RIGHT) ? DT_RIGHT : 0);
}

}  // namespace

// Works in three steps: check the item and settle its size, draw directly if no state bit is set,
// otherwise render the shape on a Scratch surface and paint it through PaintCoverage.
BOOL DrawStateW(HDC hdc, HBRUSH fore, DRAWSTATEPROC proc, LPARAM lData, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags)
{
    if (!hdc) return FALSE;
    // DSS_RIGHT lies outside both masks: flags 0x8021 give type 1 (DST_TEXT) and state 0x0020
    // (DSS_DISABLED), and TextFormat reads the remaining 0x8000.
    const UINT type = flags & 0x000F;
    const UINT state = flags & 0x0FF0;
    const char16_t* text = nullptr;
    int length = 0;
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
    switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        text = reinterpret_cast<const char16_t*>(lData);
        if (!text) return FALSE;
        length = wData ? static_cast<int>(wData) : static_cast<int>(plat::WideLength(text));
        // Only a missing dimension is replaced; one given by the caller stays.
        if (cx <= 0 || cy <= 0) {
            RECT calc{0, 0, 0, 0};
            DrawTextW(hdc, text, length, &calc, TextFormat(type, flags) | DT_CALCRECT);
            if (cx <= 0) cx = calc.right;
            if (cy <= 0) cy = calc.bottom;
        }
        break;
    }
    case DST_ICON:
        icon = reinterpret_cast<HICON>(lData);
        if (!icon || icon->image.isNull()) return FALSE;
        if (cx <= 0) cx = icon->image.width();
        if (cy <= 0) cy = icon->image.height();
        break;
    case DST_BITMAP:
        bitmap = reinterpret_cast<HBITMAP>(lData);
        if (!bitmap || bitmap->Image().isNull()) return FALSE;
        if (cx <= 0) cx = bitmap->Width();
        if (cy <= 0) cy = bitmap->Height();
        break;
    case DST_COMPLEX:
        // A callback has no size of its own to fall back on, so both dimensions are required.
        if (!proc || cx <= 0 || cy <= 0) return FALSE;
        break;
    default: return FALSE;
    }
    if (cx <= 0 || cy <= 0) return TRUE;  // nothing to draw (an empty text)
    // The disabled look draws a pixel further right and down.
    if (!hdc->InDeviceSpace(x, y, cx + 1LL, cy + 1LL)) return FALSE;

    if (state == DSS_NORMAL) {
        switch (type) {
        case DST_TEXT:
        case DST_PREFIXTEXT: {
            const int mode = SetBkMode(hdc, TRANSPARENT);
            RECT r{x, y, x + cx, y + cy};
            DrawTextW(hdc, text, length, &r, TextFormat(type, flags));
            SetBkMode(hdc, mode);
            return TRUE;
        }
        case DST_ICON: return DrawIconEx(hdc, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
        case DST_BITMAP: {
            // BitBlt copies between contexts, so the bitmap is selected into a temporary one. It
            // belongs to the caller and is deselected again before that context is deleted.
            HDC mem = CreateCompatibleDC(hdc);
            HGDIOBJ old = SelectObject(mem, bitmap);
            const BOOL ok = BitBlt(hdc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            plat::ForgetDrawState(mem);
            DeleteDC(mem);
            return ok;
        }
        default: {
            // Moving the origin lets the callback draw at (0, 0); RestoreDC undoes the move
            // together with context state the callback changed.
            const int saved = SaveDC(hdc);
            OffsetViewportOrgEx(hdc, x, y, nullptr);
            const BOOL ok = proc(hdc, lData, wData, cx, cy);
            RestoreDC(hdc, saved);
            return ok;
        }
        }
    }

    // The item's shape.
    Coverage shape;
    {
        // The inner block releases the surface before painting starts; shape keeps its own copy of
        // the bits.
        Scratch s(hdc, cx, cy);
        switch (type) {
        case DST_TEXT:
        case DST_PREFIXTEXT: {
            // Dark needs black on white, whatever text colour the caller's context has.
            SetTextColor(s.dc, RGB(0, 0, 0));
            SetBkMode(s.dc, TRANSPARENT);
            RECT r{0, 0, cx, cy};
            DrawTextW(s.dc, text, length, &r, TextFormat(type, flags));
            shape = s.Dark();
            break;
        }
        case DST_ICON: {
            shape = s.Sized();
            const QSize size(shape.w, shape.h);
            // Scaled to the surface's pixels, not to cx by cy, so that each mask entry has exactly
            // one icon pixel. Alpha of 128 or more counts as covered.
            const QImage img = size == icon->image.size()
                                   ? icon->image
                                   : icon->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            for (int yy = 0; yy < shape.h; ++yy)
                for (int xx = 0; xx < shape.w; ++xx)
                    shape.bits[static_cast<std::size_t>(yy) * shape.w + xx] = qAlpha(img.pixel(xx, yy)) >= 128;
            break;
        }
        case DST_BITMAP: {
            HDC mem = CreateCompatibleDC(hdc);
            HGDIOBJ old = SelectObject(mem, bitmap);
            BitBlt(s.dc, 0, 0, cx, cy, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            plat::ForgetDrawState(mem);
            DeleteDC(mem);
            shape = s.NotWhite();
            break;
        }
        default:
            // The surface already starts at (0, 0), so no origin is moved; the callback's result
            // is not used here.
            proc(s.dc, lData, wData, cx, cy);
            shape = s.NotWhite();
            break;
        }
    }
    // Tested first, so it wins over DSS_MONO when both are set, and `fore` plays no part. The
    // highlight goes first because the shadow must cover it where the two overlap.
    if (state & DSS_DISABLED) {
        PaintCoverage(hdc, shape, x + 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        PaintCoverage(hdc, shape, x, y, GetSysColor(COLOR_BTNSHADOW));
    } else {
        COLORREF colour = GetTextColor(hdc);
        if (fore) {
            // A brush argument may be a system colour index plus one instead of a pointer, so
            // small values must be caught before `fore` is dereferenced: 16 means index 15,
            // COLOR_BTNFACE.
            if (const auto v = reinterpret_cast<std::uintptr_t>(fore); v != 0 && v <= 64) {
                colour = GetSysColor(static_cast<int>(v) - 1);
            } else if (!fore->IsPattern()) {
                // A pattern brush has no single colour; the text colour then stays.
                colour = fore->Colour();
            }
        }
        PaintCoverage(hdc, shape, x, y, colour);
    }
    return TRUE;
}
