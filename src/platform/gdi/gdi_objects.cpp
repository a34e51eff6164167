// Brushes, pens, fonts, regions, drawing state, fills, raster-operation blits and text.
#include "platform/gdi/gdi_objects.h"

#include "platform/gdi/gdi_internal.h"

#include "platform/base/files.h"
#include "platform/base/text.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// Draws in the manner of Windows GDI on Qt images. Handles are plain object pointers, and a set of
// live objects lets a device context that still holds a deleted brush, pen or font fall back to a
// stock one. Colours, selections and brush origin sit in a per-context state made on first use.
// Fills and blits turn logical coordinates into device ones, cut them by the effective clip, widen
// them to surface pixels and write between BeginAccess and EndAccess. Blits first copy their
// source into a picture matching the destination's pixels, then combine the two; text is measured
// by Qt font metrics and painted with QPainter.
std::unordered_set<const plat::GdiObject*>& LiveSet()
{
    // Being local to the function, the set is constructed on first use, so an object created
    // during another file's static initialisation already finds it.
    static std::unordered_set<const plat::GdiObject*> s;
    return s;
}

// Brushes, pens, fonts, regions and raster operations reach this layer through platform/gdi's
// own SelectObject and BitBlt.
[[maybe_unused]] const bool g_extensionsInstalled = [] {
    // Runs during static initialisation; the bool is there just to give the lambda something to
    // initialise. The order across source files is not fixed, so another file's static initialiser
    // may run before these hooks are in place.
    plat::GdiExtensions e;
    e.selectObject = &plat::SelectDcObject;
    e.bitBlt = &plat::BitBltRop;
    plat::SetGdiExtensions(e);
    return true;
}();

// A COLORREF keeps red in its lowest byte and a QRgb keeps it in bits 16 to 23, so the bytes must
// be swapped, not copied. Red, 0x0000FF as a COLORREF, becomes 0xFFFF0000; qRgb also sets the
// alpha to opaque.
inline QRgb ToRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The surface's pixels as an image of their own (at ratio 1), for a painter that places them
// itself.
QImage PixelView(QImage* surface)
{
    // Wraps the surface's own memory instead of copying it, so painting on the view changes the
    // surface. The surface must outlive the view and must not be reallocated while the view is in
    // use.
    return QImage(surface->bits(), surface->width(), surface->height(), surface->bytesPerLine(), surface->format());
}

// An empty region is tested first. One rectangle counts as simple; an L shape, which needs two,
// counts as complex.
int RegionKind(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Right and bottom are exclusive, as in a RECT, while QRect::right() is inclusive: 10 to 20 with
// no offset gives width 10 and right() 19. Both corners are converted separately and the result
// normalised, so swapped corners still give a rectangle with a positive size.
QRect DeviceRect(HDC hdc, int l, int t, int r, int b)
{
    const QPoint a = hdc->ToDeviceSpace(l, t);
    const QPoint c = hdc->ToDeviceSpace(r, b);
    return QRect(a, QSize(c.x() - a.x(), c.y() - a.y())).normalized();
}

// Monochrome is told by the type of the selected bitmap, not by its pixel format: CreateBitmap
// stores one-bit bitmaps as 32-bit black and white pixels too.
bool IsMonoSurface(HDC hdc)
{
    return hdc && hdc->IsMemory() && dynamic_cast<plat::GdiMonoBitmap*>(hdc->SelectedBitmap()) != nullptr;
}

HBRUSH ResolveBrush(HBRUSH b)
{
    const auto v = reinterpret_cast<std::uintptr_t>(b);
    // Such a value is a small number and not an address, so it must be translated before anything
    // dereferences it. The value 6 becomes index 5; values 33 to 64 give indexes past the table,
    // which GetSysColorBrush turns into the button face brush. Null passes through unchanged.
    if (v != 0 && v <= 64) {
        return GetSysColorBrush(static_cast<int>(v) - 1);  // a "COLOR_x + 1" class brush
    }
    return b;
}

// The brush's pixel at a device position (brush origin applied).
struct BrushSampler {
    // At dereferences this without a check, so whoever builds a sampler must supply a real brush
    // before sampling.
    HBRUSH brush;
    QPoint org;
    QRgb fg;  // a monochrome pattern's 0 bits
    QRgb bg;  // its 1 bits
    // Takes logical device coordinates, not surface pixels, so a pattern keeps its place and size
    // when the surface has several pixels per logical one. The result is opaque in each branch.
    QRgb At(int x, int y) const
    {
        if (!brush->IsPattern()) return ToRgb(brush->Colour()) | 0xFF000000u;
        const QImage& p = brush->Pattern();
        int px = (x - org.x()) % p.width();
        int py = (y - org.y()) % p.height();
        // In C++ the remainder of a negative number is negative, which happens left of or above
        // the brush origin. With a pattern 8 wide, offset -1 gives -1 and is moved to column 7, so
        // the tiling continues without a seam.
        if (px < 0) px += p.width();
        if (py < 0) py += p.height();
        const QRgb v = p.pixel(px, py);
        if (brush->IsMono()) return (v & 0xFFFFFF) ? bg : fg;
        return v | 0xFF000000u;
    }
};

BrushSampler SamplerFor(HDC hdc, HBRUSH brush)
{
    // The colours and origin are copied here, so a sampler is a snapshot: changing the context's
    // text or background colour afterwards does not reach it.
    const plat::DcDrawState& s = plat::DrawState(hdc);
    return BrushSampler{brush, s.brushOrg, ToRgb(s.textColour) | 0xFF000000u, ToRgb(s.bkColour) | 0xFF000000u};
}

HBRUSH CurrentBrush(HDC hdc)
{
    plat::DcDrawState& s = plat::DrawState(hdc);
    // The context holds a bare pointer and does not own the brush. If the brush was deleted while
    // still selected, the liveness test fails and the stock white brush is used instead of freed
    // memory.
    if (s.brush && plat::IsLiveUiObject(s.brush)) return s.brush;
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

HPEN CurrentPen(HDC hdc)
{
    plat::DcDrawState& s = plat::DrawState(hdc);
    // The same rule as for brushes: a deleted or never selected pen is replaced by the stock black
    // one, so callers can dereference the result.
    if (s.pen && plat::IsLiveUiObject(s.pen)) return s.pen;
    return static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

QFont CurrentFont(HDC hdc)
{
    plat::DcDrawState& s = plat::DrawState(hdc);
    // Returns the QFont by value, so the caller's copy stays valid even if the font object is
    // deleted while it is being used.
    if (s.font && plat::IsLiveUiObject(s.font)) return s.font->Font();
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))->Font();
}

// Works on 24-bit colours without alpha. The inverting operations also set the top byte, so the
// caller has to mask the result: ~0x00FFFFFF is 0xFF000000, which masks to black.
quint32 ApplyRop(DWORD rop, quint32 s, quint32 d, quint32 p)
{
    switch (rop) {
    case SRCCOPY: return s;
    case SRCAND: return s & d;
    case SRCPAINT: return s | d;
    case SRCINVERT: return s ^ d;
    case NOTSRCCOPY: return ~s;
    case PATCOPY: return p;
    case PATINVERT: return p ^ d;
    case DSTINVERT: return ~d;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFF;
    // An operation not listed leaves the destination as it is. The callers refuse such codes
    // through KnownRop first, so a newly supported operation needs a case here and an entry in the
    // predicates below.
    default: return d;
    }
}

// Decides whether a blit needs a source context at all and whether one is read. An operation whose
// result uses s but is missing here would be fed 0 for each source pixel.
bool RopNeedsSource(DWORD rop)
{
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT || rop == NOTSRCCOPY;
}
bool RopNeedsPattern(DWORD rop) { return rop == PATCOPY || rop == PATINVERT; }
// The gate for BitBltRop, StretchBlt and PatBlt: a code it rejects makes them return FALSE before
// any pixel is touched.
bool KnownRop(DWORD rop)
{
    return RopNeedsSource(rop) || RopNeedsPattern(rop) || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

// A blit's source at the destination's pixels, made for the part of the destination rectangle
// the clip lets show (so a rectangle far larger than the surface costs what is seen): `origin` is
// the destination pixel its first pixel covers.
struct SourcePicture {
    QImage image;
    QPoint origin;
};

// The part of a blit's destination rectangle (device coordinates) that may change.
QRect Shown(HDC dest, const QRect& destRect) { return dest->EffectiveClip().boundingRect() & destRect; }

// The core of every blit: `src` (at the destination's pixels) is combined into the destination
// rectangle (device coordinates) through the clip. `srcMono` / `srcBk` say how to turn a colour
// source into a monochrome destination and a monochrome source into colours.
void Combine(HDC dest, const QRect& destRect, const SourcePicture* source, bool srcMono, COLORREF srcBk, DWORD rop)
{
    // From here on nothing outside both the clip and the destination rectangle can be written. The
    // source picture covers the same visible part, so the row and column offsets below stay inside
    // it.
    const QRegion region = dest->EffectiveClip().intersected(destRect);
    if (region.isEmpty()) return;
    const qreal ratio = dest->Ratio();
    const QImage* src = source ? &source->image : nullptr;
    const QPoint origin = source ? source->origin : QPoint();
    const bool destMono = IsMonoSurface(dest);
    const plat::DcDrawState& ds = plat::DrawState(dest);
    const quint32 destFg = ToRgb(ds.textColour) & 0xFFFFFF;
    const quint32 destBg = ToRgb(ds.bkColour) & 0xFFFFFF;
    // A colour source turned monochrome compares its pixels with this background colour; alpha is
    // dropped so that only the three colour bytes count.
    const quint32 srcKey = ToRgb(srcBk) & 0xFFFFFF;
    // Starts with a null brush and is filled only for operations that use a pattern; the loop must
    // therefore not call At unless needPattern is set.
    BrushSampler pattern{};
    const bool needPattern = RopNeedsPattern(rop);
    if (needPattern) pattern = SamplerFor(dest, CurrentBrush(dest));
    QImage* d = dest->BeginAccess();
    for (const QRect& logical : region) {
        // Clip rectangles are in logical device pixels. PixelRect gives the block of surface
        // pixels each one covers, and the loops run over that block with inclusive ends.
        const QRect r = plat::PixelRect(logical, ratio);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(d->scanLine(y));
            // Source rows count from the picture's origin, not from the surface: with an origin at
            // row 40, destination row 50 reads source row 10.
            const QRgb* in = src ? reinterpret_cast<const QRgb*>(src->constScanLine(y - origin.y())) : nullptr;
            const int py = plat::LogicalOfPixel(y, ratio);
            for (int x = r.left(); x <= r.right(); ++x) {
                quint32 s = in ? (in[x - origin.x()] & 0xFFFFFF) : 0;
                // Monochrome onto colour: 0 bits take the destination's text colour and 1 bits its
                // background colour. Between two monochrome surfaces neither conversion applies
                // and the bits go through as they are.
                if (in && srcMono && !destMono) s = s ? destBg : destFg;
                // Colour onto monochrome: pixels equal to the source's background colour become
                // white, the rest black. With a magenta background colour set on the source, this
                // yields a mask that is white where the picture is magenta.
                if (in && !srcMono && destMono) s = (s == srcKey) ? 0xFFFFFF : 0;
                const quint32 p = needPattern ? (pattern.At(plat::LogicalOfPixel(x, ratio), py) & 0xFFFFFF) : 0;
                quint32 v = ApplyRop(rop, s, out[x] & 0xFFFFFF, p) & 0xFFFFFF;
                // Brings the result back to pure black or white, since a monochrome surface must
                // hold nothing else; a pattern colour, for one, may be neither.
                if (destMono) v = v ? 0xFFFFFF : 0;
                out[x] = 0xFF000000u | v;
            }
        }
    }
    dest->EndAccess(true);
}

// The source rectangle of `src`, scaled to the destination rectangle by nearest pixel (GDI's
// COLORONCOLOR), for its part `shown`, with pixels outside the source surface left black. Both
// surfaces at one pixel per logical pixel.
SourcePicture TakeLogicalSource(HDC src, int xs, int ys, int ws, int hs, const QRect& destRect, const QRect& shown)
{
    const int w = destRect.width();
    const int h = destRect.height();
    // Offsets of the visible part inside the full destination rectangle. Scaling always counts
    // from the full rectangle, so a partly clipped blit picks the same source pixels as an
    // unclipped one.
    const int left = shown.left() - destRect.left();
    const int top = shown.top() - destRect.top();
    // At least one pixel each way, so that an empty visible part still gives a usable image
    // instead of a null one.
    QImage out(std::max(1, shown.width()), std::max(1, shown.height()), QImage::Format_RGB32);
    out.fill(Qt::black);
    // The given position is the top-left corner of the source area even when an extent is
    // negative; the sign merely reverses the direction in which that area is read.
    const QPoint o = src->ToDevice(xs, ys);
    QImage* s = src->BeginAccess();
    const bool mirrorX = ws < 0;
    const bool mirrorY = hs < 0;
    const int aw = std::abs(ws);
    const int ah = std::abs(hs);
    for (int y = 0; y < shown.height(); ++y) {
        // Rounds down to the source row: 2 rows stretched over 4 give 0, 0, 1, 1, and mirrored 1,
        // 1, 0, 0. The product is computed in 64 bits because a large destination times a large
        // source would overflow an int.
        int sy = static_cast<int>((static_cast<long long>(top + y) * ah) / std::max(1, h));
        if (mirrorY) sy = ah - 1 - sy;
        sy += o.y();
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Rows outside the source surface are skipped and keep the black fill. The column test
        // below does the same for single pixels.
        if (sy < 0 || sy >= s->height()) continue;
        const auto* in = reinterpret_cast<const QRgb*>(s->constScanLine(sy));
        for (int x = 0; x < shown.width(); ++x) {
            int sx = static_cast<int>((static_cast<long long>(left + x) * aw) / std::max(1, w));
            if (mirrorX) sx = aw - 1 - sx;
            sx += o.x();
            if (sx >= 0 && sx < s->width()) line[x] = in[sx] | 0xFF000000u;
        }
    }
    src->EndAccess(false);
    return {std::move(out), shown.topLeft()};
}

// The source rectangle of `src` (ws x hs from xs, ys; a negative extent mirrors) as it covers the
// pixels of `dest` under the logical rectangle `destRect` (device coordinates), for those of its
// part the clip lets show: one pixel for each, each taking the source pixel under its middle (the
// mean of the source pixels under it where the source has more), or the source pixel for pixel
// when neither stretches. `keepAlpha`: the source's own alpha comes along (else every pixel is
// opaque); pixels outside the source surface are opaque black.
SourcePicture TakeSource(HDC src, int xs, int ys, int ws, int hs, HDC dest, const QRect& destRect,
                         bool keepAlpha = false)
{
    const qreal destRatio = dest->Ratio();
    const qreal srcRatio = src->Ratio();
    const int w = destRect.width();
    const int h = destRect.height();
    const QRect shown = Shown(dest, destRect);
    // With one pixel per logical pixel on both sides, the simpler nearest-pixel copy is enough. It
    // forces the alpha to opaque, so it cannot serve a caller that wants the source's own alpha.
    if (destRatio == 1 && srcRatio == 1 && !keepAlpha) return TakeLogicalSource(src, xs, ys, ws, hs, destRect, shown);
    const QRect pixels = dest->Pixels(shown);
    QImage out(std::max(1, pixels.width()), std::max(1, pixels.height()),
               keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Opaque black first: pixels whose source span turns out empty are skipped below and keep this
    // value.
    out.fill(0xFF000000u);
    const QPoint o = src->ToDevice(xs, ys);
    const bool mirrorX = ws < 0;
    const bool mirrorY = hs < 0;
    const int aw = std::abs(ws);
    const int ah = std::abs(hs);
    // Equal extents are not enough for a plain copy; the two ratios must match as well, otherwise
    // the same logical size covers a different number of pixels on each surface.
    const bool oneToOne = destRatio == srcRatio && aw == w && ah == h && !mirrorX && !mirrorY;
    const QSize srcSize = src->SurfaceSize();
    QImage* s = src->BeginAccess();
    // The source pixels (of the source surface) for a destination pixel along one axis; an empty
    // span outside the source.
    auto along = [&](int pixel, int destOrigin, int srcOrigin, int span, int extent, bool mirror, int logicalSize,
                     int pixelSize) -> plat::PixelSpan {
        if (oneToOne) {
            // Pixel for pixel; at a fractional ratio the two edges may round apart by a pixel, and
            // the source's edge pixel then fills in.
            const int p = pixel - plat::PixelEdge(destOrigin, destRatio) + plat::PixelEdge(srcOrigin, srcRatio);
            // The range test is made in logical pixels, so a position that rounding pushes just
            // past the surface's edge is clamped to the edge pixel, while one truly outside the
            // source gives an empty span.
            const int logical = plat::LogicalOfPixel(pixel, destRatio) - destOrigin + srcOrigin;
            if (logical < 0 || logical >= logicalSize) return {};
            const int at = std::clamp(p, 0, pixelSize - 1);
            return {at, at + 1};
        }
        // The function maps a logical destination position to a logical source position. With a
        // destination origin of 100 and extent 50, a source origin of 10 and span 25, position 110
        // gives 10 * 25 / 50 = 5 and so 15; mirrored it gives 25 - 5 = 20 and so 30.
        const plat::PixelSpan taken = plat::SourcePixels(pixel, destRatio, srcRatio, [&](double u) {
            double v = (u - destOrigin) * span / std::max(1, extent);  // logical, inside the source rectangle
            if (mirror) v = span - v;
            return srcOrigin + v;
        });
        // Cuts the span to the source surface. If nothing is left, the empty span tells the loops
        // below to keep the black fill.
        const int first = std::max(taken.first, 0);
        const int end = std::min(taken.end, pixelSize);
        return first < end ? plat::PixelSpan{first, end} : plat::PixelSpan{};
    };
    // The horizontal mapping is the same for each row, so it is worked out once per column and
    // reused; only the vertical span is computed inside the row loop.
    std::vector<plat::PixelSpan> columns(static_cast<std::size_t>(out.width()));
    for (int x = 0; x < out.width(); ++x)
        columns[x] = along(pixels.left() + x, destRect.left(), o.x(), aw, w, mirrorX, srcSize.width(), s->width());
    for (int y = 0; y < out.height(); ++y) {
        const plat::PixelSpan rows =
            along(pixels.top() + y, destRect.top(), o.y(), ah, h, mirrorY, srcSize.height(), s->height());
        if (rows.end <= rows.first) continue;
        const auto* in = reinterpret_cast<const QRgb*>(s->constScanLine(rows.first));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const plat::PixelSpan& c = columns[x];
            if (c.end <= c.first) continue;
            // One source pixel is copied as it is, several are averaged. When alpha is kept, the
            // single pixel is read through pixel(), which goes by the image's format instead of
            // taking the raw 32-bit value.
            QRgb v;
            if (c.end - c.first == 1 && rows.end - rows.first == 1)
                v = keepAlpha ? s->pixel(c.first, rows.first) : in[c.first];
            else
                v = plat::MeanOf(*s, QRect(QPoint(c.first, rows.first), QPoint(c.end - 1, rows.end - 1)));
            line[x] = keepAlpha ? v : (v | 0xFF000000u);
        }
    }
    src->EndAccess(false);
    // The origin is in surface pixels here, unlike the logical origin of the simple path; at ratio
    // 1 the two are the same, and consumers index with surface pixels in both cases.
    return {std::move(out), pixels.topLeft()};
}

}  // namespace

namespace plat {

// Compares the pointer's value alone and never dereferences it, so it may be asked about an object
// that has already been deleted. Null is not live.
bool IsLiveUiObject(const GdiObject* obj) { return obj && LiveSet().count(obj) != 0; }

// Registers the object in the live set. A constructor that left this out would make the drawing
// code treat its objects as deleted and quietly use the stock ones.
GdiBrush::GdiBrush(COLORREF colour) : GdiObject(GdiObjectType::Brush), colour_(colour) { LiveSet().insert(this); }
// The pattern is converted to 32-bit RGB once here, and the monochrome flag is stored separately
// because the converted pixels no longer tell whether 0 and 1 bits or real colours were meant.
GdiBrush::GdiBrush(const QImage& pattern, bool mono)
    : GdiObject(GdiObjectType::Brush), pattern_(pattern.convertToFormat(QImage::Format_RGB32)), mono_(mono)
{
    LiveSet().insert(this);
}
// Leaving the live set is what makes contexts that still have this brush selected fall back to the
// stock one; they are not told in any other way.
GdiBrush::~GdiBrush() { LiveSet().erase(this); }

GdiPen::GdiPen(int style, int width, COLORREF colour)
    : GdiObject(GdiObjectType::Pen), style_(style), width_(width), colour_(colour)
{
    LiveSet().insert(this);
}
GdiPen::~GdiPen() { LiveSet().erase(this); }

// The QFont is worked out once from the LOGFONT and kept beside it: drawing uses the QFont, while
// GetObjectW hands the original structure back.
GdiFont::GdiFont(const LOGFONTW& lf) : GdiObject(GdiObjectType::Font), log_(lf), font_(FontFromLogFont(lf))
{
    LiveSet().insert(this);
}
GdiFont::~GdiFont() { LiveSet().erase(this); }

GdiRegion::GdiRegion() : GdiObject(GdiObjectType::Region) { LiveSet().insert(this); }
GdiRegion::GdiRegion(const QRegion& r) : GdiObject(GdiObjectType::Region), region_(r) { LiveSet().insert(this); }
GdiRegion::~GdiRegion() { LiveSet().erase(this); }

// Maps common Windows face names to the font families used in their place. A name not in the table
// is returned as it was given and left for Qt to match.
QString SubstituteFaceName(const std::u16string& face)
{
    struct Sub {
        const char16_t* from;
        const char* to;
    };
    // Names in the first column must be in lower-case ASCII, because the wanted face is lowered
    // before the comparison; an entry with a capital letter would never match. Chinese names are
    // not affected by the lowering.
    static const Sub kTable[] = {
        {u"宋体", "Noto Serif CJK SC"},
        {u"新宋体", "Noto Serif CJK SC"},
        {u"simsun", "Noto Serif CJK SC"},
        {u"nsimsun", "Noto Serif CJK SC"},
        {u"仿宋", "Noto Serif CJK SC"},
        {u"楷体", "Noto Serif CJK SC"},
        {u"黑体", "Noto Sans CJK SC"},
        {u"simhei", "Noto Sans CJK SC"},
        {u"微软雅黑", "Noto Sans CJK SC"},
        {u"microsoft yahei", "Noto Sans CJK SC"},
        {u"幼圆", "Noto Sans CJK SC"},
        {u"tahoma", "DejaVu Sans"},
        {u"arial", "DejaVu Sans"},
        {u"verdana", "DejaVu Sans"},
        {u"ms sans serif", "DejaVu Sans"},
        {u"ms shell dlg", "DejaVu Sans"},
        {u"ms shell dlg 2", "DejaVu Sans"},
        {u"segoe ui", "DejaVu Sans"},
        {u"system", "DejaVu Sans"},
        {u"times new roman", "DejaVu Serif"},
        {u"courier new", "DejaVu Sans Mono"},
        {u"courier", "DejaVu Sans Mono"},
        {u"", "Noto Sans CJK SC"},
    };
    const std::u16string key = plat::ToLowerAscii(std::u16string_view(face));
    for (const Sub& s : kTable) {
        if (key == s.from) return QString::fromUtf8(s.to);
    }
    return QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size()));
}

QFont FontFromLogFont(const LOGFONTW& lf)
{
    // A face name may fill the whole array with no terminating zero, so the length is counted with
    // a bound instead of relying on a terminator.
    std::size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
    const QString family = SubstituteFaceName(std::u16string(lf.lfFaceName, n));
    QFont f;
    // Chinese text in a Latin face falls back to the CJK family, as Windows' font linking does.
    f.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    // A weight of 0 means that the caller does not care and is taken as 400, normal. Other values
    // are held between 100 and 900, so 1000 becomes 900.
    f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight == 0 ? 400 : lf.lfWeight, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    if (lf.lfHeight < 0) {
        // A negative height is the em size itself, so -12 gives 12 pixels. It is widened before
        // the sign change because negating the smallest int would overflow.
        f.setPixelSize(std::max(1, static_cast<int>(-static_cast<long long>(lf.lfHeight))));
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell (ascent + descent): find the em size that gives it.
        int px = std::max(1, static_cast<int>(lf.lfHeight));
        // The font is first set with the cell height as its em size, measured, then scaled by the
        // ratio found. If height 20 measures a cell of 24, the new size is (20 * 20 + 12) / 24 =
        // 17; adding half the cell rounds to the nearest pixel.
        f.setPixelSize(px);
        const int cell = QFontMetrics(f).ascent() + QFontMetrics(f).descent();
        if (cell > 0 && cell != lf.lfHeight) {
            px = std::max(1, static_cast<int>((static_cast<long long>(lf.lfHeight) * px + cell / 2) / cell));
            f.setPixelSize(px);
        }
    } else {
        f.setPixelSize(12);
    }
    return f;
}

// Returns the state by reference, creating it with defaults on first use. The context must not be
// null, and the reference goes stale once ForgetDrawState has cleared the slot. The slot must hold
// no other type: the cast would then give null, which is dereferenced here.
DcDrawState& DrawState(HDC hdc)
{
    std::any& slot = hdc->State().extension;
    if (!slot.has_value()) {
        slot = DcDrawState{};
    }
    return *std::any_cast<DcDrawState>(&slot);
}

void ForgetDrawState(HDC hdc)
{
    if (hdc) {
        // Drops colours, modes and selections together. The selected objects themselves are not
        // deleted, and the next DrawState call starts again from the defaults.
        hdc->State().extension.reset();
    }
}

// Selects by the object's type and returns what was selected before, so a caller can put it back.
// Ownership does not change hands: the context just remembers the pointer.
GdiObject* SelectDcObject(HDC hdc, GdiObject* obj)
{
    if (!hdc || !obj) return nullptr;
    DcDrawState& s = DrawState(hdc);
    switch (obj->Type()) {
    case GdiObjectType::Brush: {
        // The previous brush is returned only if it is still live, otherwise the stock white one.
        // The caller thus never gets a dangling pointer to select again later.
        GdiObject* prev = (s.brush && IsLiveUiObject(s.brush)) ? s.brush : ObjectOf(GetStockObject(WHITE_BRUSH));
        s.brush = static_cast<GdiBrush*>(obj);
        return prev;
    }
    case GdiObjectType::Pen: {
        GdiObject* prev = (s.pen && IsLiveUiObject(s.pen)) ? s.pen : ObjectOf(GetStockObject(BLACK_PEN));
        s.pen = static_cast<GdiPen*>(obj);
        return prev;
    }
    case GdiObjectType::Font: {
        GdiObject* prev = (s.font && IsLiveUiObject(s.font)) ? s.font : ObjectOf(GetStockObject(DEFAULT_GUI_FONT));
        s.font = static_cast<GdiFont*>(obj);
        return prev;
    }
    // A region does not return a previous object: the result is the region kind from SelectClipRgn
    // in the guise of a pointer, as in GDI, and must not be dereferenced or selected back.
    case GdiObjectType::Region:
        return reinterpret_cast<GdiObject*>(
            static_cast<std::uintptr_t>(SelectClipRgn(hdc, static_cast<GdiRegion*>(obj))));
    case GdiObjectType::Bitmap: return ObjectOf(::SelectObject(hdc, obj));
    default: return nullptr;
    }
}

BOOL BitBltRop(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop)
{
    if (!dest || !KnownRop(rop)) return FALSE;
    // A plain copy between two colour surfaces needs neither a colour conversion nor a raster
    // operation, so it goes to the global BitBlt. The rest is handled here.
    if (rop == SRCCOPY && src && !IsMonoSurface(src) && !IsMonoSurface(dest))
        return ::BitBlt(dest, x, y, cx, cy, src, x1, y1, rop);
    if (RopNeedsSource(rop) && !src) return FALSE;
    // An empty or negative size counts as success without drawing. Mirroring by negative extents
    // is left to StretchBlt.
    if (cx <= 0 || cy <= 0) return TRUE;
    // The range check comes before the conversion below, so that coordinates too large for device
    // space are refused instead of being used.
    if (!dest->InDeviceSpace(x, y, cx, cy) || (RopNeedsSource(rop) && !src->InDeviceSpace(x1, y1, cx, cy)))
        return FALSE;
    const QRect destRect(dest->ToDevice(x, y), QSize(cx, cy));
    if (RopNeedsSource(rop)) {
        // The source pixels are copied out before the destination is opened for writing. A blit
        // within one surface whose two rectangles overlap, such as a scroll, therefore reads the
        // pixels as they were before it.
        const SourcePicture s = TakeSource(src, x1, y1, cx, cy, dest, destRect);
        Combine(dest, destRect, &s, IsMonoSurface(src), DrawState(src).bkColour, rop);
    } else {
        Combine(dest, destRect, nullptr, false, 0, rop);
    }
    return TRUE;
}

}  // namespace plat

using plat::DrawState;

// ---- colours and modes ---------------------------------------------------------------------

COLORREF SetTextColor(HDC hdc, COLORREF c)
{
    if (!hdc) return CLR_INVALID;
    const COLORREF old = DrawState(hdc).textColour;
    // The top byte is dropped, since the drawing code expects a bare 24-bit colour. A null context
    // is answered with CLR_INVALID, which no masked colour can equal.
    DrawState(hdc).textColour = c & 0xFFFFFF;
    return old;
}
COLORREF GetTextColor(HDC hdc) { return hdc ? DrawState(hdc).textColour : CLR_INVALID; }
COLORREF SetBkColor(HDC hdc, COLORREF c)
{
    if (!hdc) return CLR_INVALID;
    const COLORREF old = DrawState(hdc).bkColour;
    DrawState(hdc).bkColour = c & 0xFFFFFF;
    return old;
}
COLORREF GetBkColor(HDC hdc) { return hdc ? DrawState(hdc).bkColour : CLR_INVALID; }
int SetBkMode(HDC hdc, int mode)
{
    // An unknown mode is refused with 0 and leaves the current mode alone; otherwise the old mode
    // is returned for the caller to restore.
    if (!hdc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int old = DrawState(hdc).bkMode;
    DrawState(hdc).bkMode = mode;
    return old;
}
int GetBkMode(HDC hdc) { return hdc ? DrawState(hdc).bkMode : 0; }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    if (!hdc) return FALSE;
    QPoint& o = DrawState(hdc).brushOrg;
    // The old origin must be written out before the assignment below, because o refers to the
    // stored value itself.
    if (previous) *previous = POINT{o.x(), o.y()};
    o = QPoint(x, y);
    return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* org)
{
    if (!hdc || !org) return FALSE;
    *org = POINT{DrawState(hdc).brushOrg.x(), DrawState(hdc).brushOrg.y()};
    return TRUE;
}

// ---- brushes, pens, stock objects ----------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF colour) { return new plat::GdiBrush(colour & 0xFFFFFF); }

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    if (!bitmap || bitmap->Image().isNull()) return nullptr;
    // Takes the picture at its logical size, since patterns are sampled by logical position.
    // Whether the bitmap is monochrome is noted now, and such a pattern later takes the text and
    // background colours of the context it is used on.
    return new plat::GdiBrush(bitmap->LogicalImage(), dynamic_cast<plat::GdiMonoBitmap*>(bitmap) != nullptr);
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    // A width of 0 means the thinnest pen in GDI, so it is raised to 1; negative widths are
    // treated the same way.
    return new plat::GdiPen(style, std::max(1, width), colour & 0xFFFFFF);
}

HGDIOBJ GetStockObject(int which)
{
    auto stock = [](plat::GdiObject* o) {
        o->MarkStock();
        return o;
    };
    // The stock objects are made together on the first call, whichever one is asked for, and are
    // kept for the life of the process. Repeated calls return the same pointers, so callers may
    // compare handles.
    static plat::GdiObject* white = stock(new plat::GdiBrush(RGB(255, 255, 255)));
    static plat::GdiObject* ltgray = stock(new plat::GdiBrush(RGB(192, 192, 192)));
    static plat::GdiObject* gray = stock(new plat::GdiBrush(RGB(128, 128, 128)));
    static plat::GdiObject* black = stock(new plat::GdiBrush(RGB(0, 0, 0)));
    static plat::GdiObject* nullBrush = [] {
        auto* b = new plat::GdiBrush(RGB(0, 0, 0));
        // FillDeviceRect returns as soon as it sees the null mark, so the black given to the
        // constructor is not used in fills.
        b->MakeNull();
        b->MarkStock();
        return b;
    }();
    static plat::GdiObject* whitePen = stock(new plat::GdiPen(PS_SOLID, 1, RGB(255, 255, 255)));
    static plat::GdiObject* blackPen = stock(new plat::GdiPen(PS_SOLID, 1, RGB(0, 0, 0)));
    static plat::GdiObject* nullPen = stock(new plat::GdiPen(PS_NULL, 1, RGB(0, 0, 0)));
    static plat::GdiObject* guiFont = [] {
        LOGFONTW lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = GB2312_CHARSET;
        std::u16string face = u"宋体";
        // The structure was zeroed above, so the short face name stays terminated after the copy.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        auto* f = new plat::GdiFont(lf);
        f->MarkStock();
        return f;
    }();
    switch (which) {
    case WHITE_BRUSH: return white;
    case LTGRAY_BRUSH: return ltgray;
    case GRAY_BRUSH: return gray;
    case BLACK_BRUSH: return black;
    case NULL_BRUSH: return nullBrush;
    case WHITE_PEN: return whitePen;
    case BLACK_PEN: return blackPen;
    case NULL_PEN: return nullPen;
    case DEFAULT_GUI_FONT:
    case SYSTEM_FONT: return guiFont;
    default: return nullptr;
    }
}

// A fixed palette, so the colours do not follow the desktop's theme. An index that is not listed
// gets the same light grey as the button face.
DWORD GetSysColor(int index)
{
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(240, 240, 240);
    }
}

HBRUSH GetSysColorBrush(int index)
{
    static std::array<plat::GdiBrush*, 32> brushes{};
    // An index outside the table is replaced before it is used, so the array below cannot be read
    // out of bounds.
    if (index < 0 || index >= 32) index = COLOR_BTNFACE;
    // Each brush is made on first request and kept, so the same index gives the same handle each
    // time. It is marked as stock because callers share it.
    if (!brushes[index]) {
        brushes[index] = new plat::GdiBrush(GetSysColor(index));
        brushes[index]->MarkStock();
    }
    return brushes[index];
}

int GetSystemMetrics(int index)
{
    // Without a primary screen, for instance before the application object exists, the size falls
    // back to 1024 by 768. The other metrics are constants and do not depend on it.
    QScreen* s = QGuiApplication::primaryScreen();
    switch (index) {
    case SM_CXSCREEN: return s ? s->geometry().width() : 1024;
    case SM_CYSCREEN: return s ? s->geometry().height() : 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

int GetDeviceCaps(HDC, int index)
{
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: {
        const char* env = std::getenv("ORMA_DPI");
        // A missing or non-numeric setting becomes 0, which falls outside the accepted range of 48
        // to 480 and gives 96. So 120 is used as it stands, while 1000 is ignored. The variable is
        // read on each call.
        const int dpi = env ? std::atoi(env) : 0;
        return dpi >= 48 && dpi <= 480 ? dpi : 96;
    }
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

// ---- fills and frames ----------------------------------------------------------------------

namespace {

// The common end of the fills and frames: takes device coordinates, applies the clip and writes
// the pixels. Nothing is drawn for a missing or null brush or an empty rectangle, and the surface
// is not opened then.
void FillDeviceRect(HDC hdc, const QRect& r, HBRUSH brush)
{
    // Must come first: the handle may be a system colour number, and calling IsNull on that would
    // read from a bogus address.
    brush = ResolveBrush(brush);
    if (!brush || brush->IsNull() || r.isEmpty()) return;
    const QRegion region = hdc->EffectiveClip().intersected(r);
    if (region.isEmpty()) return;
    const BrushSampler s = SamplerFor(hdc, brush);
    const bool mono = IsMonoSurface(hdc);
    const qreal ratio = hdc->Ratio();
    QImage* img = hdc->BeginAccess();
    // On a monochrome surface only pure white becomes a 1 bit; any other colour, however light,
    // becomes black. On a colour surface the value passes through.
    auto toSurface = [mono](QRgb v) { return mono ? ((v & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFFu : 0xFF000000u) : v; };
    // A solid brush is one colour everywhere; a pattern is sampled at each pixel's logical place.
    const QRgb solid = brush->IsPattern() ? 0 : toSurface(s.At(0, 0));
    for (const QRect& logical : region) {
        const QRect rr = plat::PixelRect(logical, ratio);
        for (int y = rr.top(); y <= rr.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(img->scanLine(y));
            if (!brush->IsPattern()) {
                // The end pointer is one past the last pixel, and right() is the last pixel
                // itself, hence the + 1.
                std::fill(out + rr.left(), out + rr.right() + 1, solid);
                continue;
            }
            const int ly = plat::LogicalOfPixel(y, ratio);
            for (int x = rr.left(); x <= rr.right(); ++x) out[x] = toSurface(s.At(plat::LogicalOfPixel(x, ratio), ly));
        }
    }
    hdc->EndAccess(true);
}

// One logical pixel (device coordinates) inside the clip: its block of the surface's pixels (a
// surface at `ratio`).
void SetDevicePixel(qreal ratio, QImage* img, const QRegion& clip, int x, int y, QRgb v)
{
    // The clip is tested by logical pixel, before scaling, so the surface pixels of one logical
    // pixel are either painted together or not at all.
    if (!clip.contains(QPoint(x, y))) return;
    if (ratio == 1) {
        reinterpret_cast<QRgb*>(img->scanLine(y))[x] = v;
        return;
    }
    const QRect block = plat::PixelRect(QRect(x, y, 1, 1), ratio);
    for (int yy = block.top(); yy <= block.bottom(); ++yy) {
        auto* out = reinterpret_cast<QRgb*>(img->scanLine(yy));
        for (int xx = block.left(); xx <= block.right(); ++xx) out[xx] = v;
    }
}

}  // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!hdc || !rect) return 0;
    FillDeviceRect(hdc, DeviceRect(hdc, rect->left, rect->top, rect->right, rect->bottom), brush);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!hdc || !rect) return 0;
    const QRect r = DeviceRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty()) return 1;
    // Four strips, each one logical pixel thick, lie inside the rectangle. They overlap at the
    // corners, which does no harm because a fill gives the same result twice; an inverting
    // operation would not.
    FillDeviceRect(hdc, QRect(r.left(), r.top(), r.width(), 1), brush);
    FillDeviceRect(hdc, QRect(r.left(), r.bottom(), r.width(), 1), brush);
    FillDeviceRect(hdc, QRect(r.left(), r.top(), 1, r.height()), brush);
    FillDeviceRect(hdc, QRect(r.right(), r.top(), 1, r.height()), brush);
    return 1;
}

BOOL FillSolidRect(HDC hdc, const RECT* rect, COLORREF colour)
{
    if (!hdc || !rect) return FALSE;
    // A temporary brush on the stack: it enters and leaves the live set within this call, so its
    // address must not be kept beyond the fill.
    plat::GdiBrush b(colour & 0xFFFFFF);
    FillDeviceRect(hdc, DeviceRect(hdc, rect->left, rect->top, rect->right, rect->bottom), &b);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    if (!hdc) return FALSE;
    const QRect r = DeviceRect(hdc, left, top, right, bottom);
    HPEN pen = CurrentPen(hdc);
    const bool hasPen = pen->Style() != PS_NULL;
    // With a pen the interior is inset by one pixel for the outline. With a null pen the right and
    // bottom edges lose one more pixel, as in GDI: corners 0,0 and 10,10 fill columns and rows 0
    // to 8.
    FillDeviceRect(hdc, hasPen ? r.adjusted(1, 1, -1, -1) : r.adjusted(0, 0, -1, -1), CurrentBrush(hdc));
    if (hasPen) {
        plat::GdiBrush edge(pen->Colour());
        const int w = pen->Width();
        // The outline is painted after the interior and grows inward from the rectangle's edge, so
        // a pen wider than one pixel covers part of the fill.
        FillDeviceRect(hdc, QRect(r.left(), r.top(), r.width(), w), &edge);
        FillDeviceRect(hdc, QRect(r.left(), r.bottom() - w + 1, r.width(), w), &edge);
        FillDeviceRect(hdc, QRect(r.left(), r.top(), w, r.height()), &edge);
        FillDeviceRect(hdc, QRect(r.right() - w + 1, r.top(), w, r.height()), &edge);
    }
    return TRUE;
}

BOOL Draw3dRect(HDC hdc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    if (!hdc) return FALSE;
    // The top and left strips stop one pixel short, so the shared corners belong to the right and
    // bottom strips. For 10 by 10 at the origin, the top covers columns 0 to 8 and the right strip
    // takes column 9 over the full height.
    RECT a{x, y, x + cx - 1, y + 1};
    RECT b{x, y, x + 1, y + cy - 1};
    RECT c{x + cx - 1, y, x + cx, y + cy};
    RECT d{x, y + cy - 1, x + cx, y + cy};
    FillSolidRect(hdc, &a, topLeft);
    FillSolidRect(hdc, &b, topLeft);
    FillSolidRect(hdc, &c, bottomRight);
    FillSolidRect(hdc, &d, bottomRight);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    if (!hdc || !rect) return FALSE;
    const QRect r = DeviceRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty()) return TRUE;
    const QRegion clip = hdc->EffectiveClip();
    const qreal ratio = hdc->Ratio();
    QImage* img = hdc->BeginAccess();
    // Inverts the colour, so drawing the same rectangle a second time removes it. That works only
    // if no pixel is flipped twice in one call, which the loops below take care to avoid.
    auto flip = [&](int x, int y) {
        if (!clip.contains(QPoint(x, y))) return;
        const QRect block = plat::PixelRect(QRect(x, y, 1, 1), ratio);
        for (int yy = block.top(); yy <= block.bottom(); ++yy) {
            for (int xx = block.left(); xx <= block.right(); ++xx) {
                auto* p = reinterpret_cast<QRgb*>(img->scanLine(yy)) + xx;
                *p = 0xFF000000u | ((*p ^ 0xFFFFFF) & 0xFFFFFF);
            }
        }
    };
    for (int x = r.left(); x <= r.right(); x += 2) {
        flip(x, r.top());
        // In a rectangle one pixel high the top and bottom rows are the same, and flipping both
        // would cancel the dots out. The check on the right column guards a width of one in the
        // same way.
        if (r.bottom() != r.top()) flip(x, r.bottom());
    }
    // Starts two below the top and ends before the bottom row, because the horizontal loop has
    // already flipped its dots in those rows, the left corners included.
    for (int y = r.top() + 2; y < r.bottom(); y += 2) {
        flip(r.left(), y);
        if (r.right() != r.left()) flip(r.right(), y);
    }
    hdc->EndAccess(true);
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    if (!hdc || RopNeedsSource(rop) || !KnownRop(rop)) return FALSE;
    if (!hdc->InDeviceSpace(x, y, w, h)) return FALSE;
    // A negative extent reaches back from the starting point: x = 10 with w = -4 becomes a width
    // of 4 moved left by 4, covering 6 to 9. A zero extent gives an empty rectangle, which Combine
    // ignores.
    const QRect r =
        QRect(hdc->ToDevice(x, y), QSize(std::abs(w), std::abs(h))).translated(w < 0 ? w : 0, h < 0 ? h : 0);
    Combine(hdc, r, nullptr, false, 0, rop);
    return TRUE;
}

namespace {
// The current line position of each context, kept in the logical coordinates the caller gave. A
// context seen for the first time starts at 0, 0.
std::unordered_map<HDC, QPoint>& Positions()
{
    static std::unordered_map<HDC, QPoint> m;
    return m;
}
}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    if (!hdc) return FALSE;
    QPoint& p = Positions()[hdc];
    if (previous) *previous = POINT{p.x(), p.y()};
    p = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    if (!hdc) return FALSE;
    QPoint& from = Positions()[hdc];
    HPEN pen = CurrentPen(hdc);
    if (pen->Style() != PS_NULL) {
        // Bresenham without the last point, as GDI draws lines.
        QPoint a = hdc->ToDevice(from.x(), from.y());
        const QPoint b = hdc->ToDevice(x, y);
        const QRegion clip = hdc->EffectiveClip();
        const qreal ratio = hdc->Ratio();
        QImage* img = hdc->BeginAccess();
        const QRgb v = ToRgb(pen->Colour()) | 0xFF000000u;
        // dy is kept negative so that one error value serves both directions. From 0,0 to 3,1 it
        // starts at 3 - 1 = 2, and the loop paints 0,0, then 1,0, then 2,1, and stops on reaching
        // 3,1 without painting it.
        int dx = std::abs(b.x() - a.x()), sx = a.x() < b.x() ? 1 : -1;
        int dy = -std::abs(b.y() - a.y()), sy = a.y() < b.y() ? 1 : -1;
        int err = dx + dy;
        while (a != b) {
            SetDevicePixel(ratio, img, clip, a.x(), a.y(), v);
            // Taken before either step, since both tests must see the same error value; with a
            // steep or diagonal line one pass may move in both directions.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                a.rx() += sx;
            }
            if (e2 <= dx) {
                err += dx;
                a.ry() += sy;
            }
        }
        hdc->EndAccess(true);
    }
    // The position advances even with a null pen, so the next segment starts in the right place
    // whether or not this one was visible.
    from = QPoint(x, y);
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    if (!hdc || !rgn) return FALSE;
    for (const QRect& r : rgn->Region()) FillDeviceRect(hdc, r, brush);
    return TRUE;
}

// ---- blits ---------------------------------------------------------------------------------

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop)
{
    if (!dest || !KnownRop(rop)) return FALSE;
    // Equal positive extents need no scaling, so the call goes to BitBltRop, which can pass a
    // plain colour copy on to the global BitBlt.
    if (w == ws && h == hs && w > 0 && h > 0) return plat::BitBltRop(dest, x, y, w, h, src, xs, ys, rop);
    if (RopNeedsSource(rop) && !src) return FALSE;
    if (w == 0 || h == 0 || ws == 0 || hs == 0) return TRUE;
    if (!dest->InDeviceSpace(x, y, w, h) || (RopNeedsSource(rop) && !src->InDeviceSpace(xs, ys, ws, hs))) return FALSE;
    // A negative destination extent mirrors: fold it into the source direction.
    if (w < 0) {
        x += w;
        w = -w;
        ws = -ws;
    }
    if (h < 0) {
        y += h;
        h = -h;
        hs = -hs;
    }
    const int sx0 = ws < 0 ? xs + ws + 1 : xs;
    const int sy0 = hs < 0 ? ys + hs + 1 : ys;
    const QRect destRect(dest->ToDevice(x, y), QSize(w, h));
    const SourcePicture s = RopNeedsSource(rop) ? TakeSource(src, sx0, sy0, ws, hs, dest, destRect) : SourcePicture{};
    // An operation without a source passes null instead of the empty picture, because Combine
    // decides by that pointer whether there are source rows to read.
    Combine(dest, destRect, RopNeedsSource(rop) ? &s : nullptr, src && IsMonoSurface(src),
            src ? DrawState(src).bkColour : 0, rop);
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, UINT key)
{
    // Unlike StretchBlt, negative extents are refused, so the source is never mirrored here.
    if (!dest || !src || w < 0 || h < 0 || ws < 0 || hs < 0) return FALSE;
    if (w == 0 || h == 0 || ws == 0 || hs == 0) return TRUE;
    if (!dest->InDeviceSpace(x, y, w, h) || !src->InDeviceSpace(xs, ys, ws, hs)) return FALSE;
    const QRect destRect(dest->ToDevice(x, y), QSize(w, h));
    const QRegion region = dest->EffectiveClip().intersected(destRect);
    if (region.isEmpty()) return TRUE;
    const SourcePicture source = TakeSource(src, xs, ys, ws, hs, dest, destRect);
    const QImage& s = source.image;
    const quint32 k = ToRgb(key) & 0xFFFFFF;
    const qreal ratio = dest->Ratio();
    const QPoint origin = source.origin;
    QImage* d = dest->BeginAccess();
    for (const QRect& logical : region) {
        const QRect r = plat::PixelRect(logical, ratio);
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* out = reinterpret_cast<QRgb*>(d->scanLine(yy));
            const auto* in = reinterpret_cast<const QRgb*>(s.constScanLine(yy - origin.y()));
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const QRgb v = in[xx - origin.x()];
                // Pixels of the key colour leave the destination untouched; alpha plays no part in
                // the comparison. Places outside the source surface arrive as black, so they are
                // transparent only when the key is black.
                if ((v & 0xFFFFFF) != k) out[xx] = v | 0xFF000000u;
            }
        }
    }
    dest->EndAccess(true);
    return TRUE;
}

BOOL AlphaBlend(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, BLENDFUNCTION blend)
{
    if (!dest || !src || w < 0 || h < 0 || ws < 0 || hs < 0 || blend.BlendOp != AC_SRC_OVER) return FALSE;
    if (w == 0 || h == 0 || ws == 0 || hs == 0) return TRUE;
    if (!dest->InDeviceSpace(x, y, w, h) || !src->InDeviceSpace(xs, ys, ws, hs)) return FALSE;
    const QRect destRect(dest->ToDevice(x, y), QSize(w, h));
    const QRegion region = dest->EffectiveClip().intersected(destRect);
    if (region.isEmpty()) return TRUE;
    // The source's own alpha is read before it is flattened for the copy.
    QImage s;
    QPoint origin;
    // At one pixel per logical pixel the source is sampled directly, nearest pixel, because the
    // simple path in TakeSource would make each pixel opaque. For other ratios TakeSource is asked
    // to keep the alpha.
    if (dest->Ratio() == 1 && src->Ratio() == 1) {
        const QRect shown = Shown(dest, destRect);
        s = QImage(shown.width(), shown.height(), QImage::Format_ARGB32);
        const QPoint o = src->ToDevice(xs, ys);
        QImage* si = src->BeginAccess();
        for (int yy = 0; yy < shown.height(); ++yy) {
            const long long row = shown.top() - destRect.top() + yy;
            // Scaled from the full destination rectangle, not from its visible part: with 5 source
            // rows over 10 destination rows, row 7 reads source row 3. The 64-bit product avoids
            // overflow.
            const int sy = o.y() + static_cast<int>((row * hs) / h);
            auto* line = reinterpret_cast<QRgb*>(s.scanLine(yy));
            for (int xx = 0; xx < shown.width(); ++xx) {
                const long long column = shown.left() - destRect.left() + xx;
                const int sx = o.x() + static_cast<int>((column * ws) / w);
                // Reads through pixel() so that the alpha follows the image's format; positions
                // outside the source surface become opaque black.
                line[xx] =
                    (sx >= 0 && sy >= 0 && sx < si->width() && sy < si->height()) ? si->pixel(sx, sy) : 0xFF000000u;
            }
        }
        src->EndAccess(false);
        origin = shown.topLeft();
    } else {
        SourcePicture taken = TakeSource(src, xs, ys, ws, hs, dest, destRect, true);
        s = std::move(taken.image);
        origin = taken.origin;
    }
    const int ca = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const qreal ratio = dest->Ratio();
    QImage* d = dest->BeginAccess();
    // A weighted mean with rounding: source 200 over destination 100 at alpha 128 gives (25600 +
    // 12700 + 127) / 255 = 150. Alpha 255 returns the source exactly and alpha 0 the destination.
    auto mix = [](int sv, int dv, int a) { return (sv * a + dv * (255 - a) + 127) / 255; };
    for (const QRect& logical : region) {
        const QRect r = plat::PixelRect(logical, ratio);
        for (int yy = r.top(); yy <= r.bottom(); ++yy) {
            auto* out = reinterpret_cast<QRgb*>(d->scanLine(yy));
            const auto* in = reinterpret_cast<const QRgb*>(s.constScanLine(yy - origin.y()));
            for (int xx = r.left(); xx <= r.right(); ++xx) {
                const QRgb sv = in[xx - origin.x()];
                const QRgb dv = out[xx];
                QRgb res;
                // Without the per-pixel flag the source's alpha is ignored and the constant alone
                // sets the mix.
                if (!perPixel) {
                    res = qRgb(mix(qRed(sv), qRed(dv), ca), mix(qGreen(sv), qGreen(dv), ca),
                               mix(qBlue(sv), qBlue(dv), ca));
                } else {
                    // Premultiplied source: d = s * ca + d * (1 - sa * ca).
                    const int sa = (qAlpha(sv) * ca + 127) / 255;
                    // The source colour already contains its own alpha, so it is scaled by the
                    // constant only. With constant 255, source 100 at alpha 128 over 200 gives 100
                    // + 100 = 200. The limit of 255 catches sources whose colours are larger than
                    // their alpha allows, which would otherwise spill into the next channel.
                    auto ch = [&](int s1, int d1) {
                        return std::min(255, (s1 * ca + 127) / 255 + (d1 * (255 - sa) + 127) / 255);
                    };
                    res = qRgb(ch(qRed(sv), qRed(dv)), ch(qGreen(sv), qGreen(dv)), ch(qBlue(sv), qBlue(dv)));
                }
                out[xx] = res | 0xFF000000u;
            }
        }
    }
    dest->EndAccess(true);
    return TRUE;
}

// ---- regions -------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    // The corners may come in either order; right and bottom are exclusive. Equal edges give an
    // empty region, not a failure, and the caller owns the object in each case.
    const QRect r = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                          QSize(std::abs(right - left), std::abs(bottom - top)));
    return new plat::GdiRegion(r.isEmpty() ? QRegion() : QRegion(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return new plat::GdiRegion(QRegion(QRect(left, top, right - left, bottom - top).normalized(), QRegion::Ellipse));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    if (!dest || !a || (mode != RGN_COPY && !b)) return RGN_ERROR;
    // The result is built apart from the operands, so dest may be the same region as a or b. An
    // unknown mode returns an error before dest has been changed.
    QRegion r;
    switch (mode) {
    case RGN_AND: r = a->Region().intersected(b->Region()); break;
    case RGN_OR: r = a->Region().united(b->Region()); break;
    case RGN_XOR: r = a->Region().xored(b->Region()); break;
    case RGN_DIFF: r = a->Region().subtracted(b->Region()); break;
    case RGN_COPY: r = a->Region(); break;
    default: return RGN_ERROR;
    }
    dest->Region() = r;
    return RegionKind(r);
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    if (!rgn) return RGN_ERROR;
    rgn->Region().translate(dx, dy);
    return RegionKind(rgn->Region());
}

int GetRgnBox(HRGN rgn, RECT* rect)
{
    if (!rgn || !rect) return RGN_ERROR;
    // QRect's right() and bottom() are inclusive while a RECT's are not, so the far edges are
    // computed from the size. An empty region reports zeros and NULLREGION.
    const QRect b = rgn->Region().boundingRect();
    *rect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return RegionKind(rgn->Region());
}

BOOL PtInRegion(HRGN rgn, int x, int y) { return rgn && rgn->Region().contains(QPoint(x, y)) ? TRUE : FALSE; }
BOOL EqualRgn(HRGN a, HRGN b) { return a && b && a->Region() == b->Region() ? TRUE : FALSE; }

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    if (!rgn) return FALSE;
    const QRect r(QPoint(left, top), QSize(right - left, bottom - top));
    rgn->Region() = r.isValid() && !r.isEmpty() ? QRegion(r) : QRegion();
    return TRUE;
}

int CopyRgn(HRGN dest, HRGN src) { return CombineRgn(dest, src, nullptr, RGN_COPY); }

HRGN CreateRegionFromBitmapKey(HBITMAP bitmap, COLORREF key)
{
    if (!bitmap || bitmap->Image().isNull()) return nullptr;
    // The 32-bit format makes each pixel's alpha opaque, matching the opaque colour ToRgb returns,
    // so the comparison comes down to the colour bytes. The region is in logical pixels because
    // the logical image is used.
    const QImage img = bitmap->LogicalImage().convertToFormat(QImage::Format_RGB32);
    const QImage mask = img.createMaskFromColor(ToRgb(key), Qt::MaskInColor);
    return new plat::GdiRegion(QRegion(QBitmap::fromImage(mask)));
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    if (!hdc) return RGN_ERROR;
    // A null region removes the clip altogether, which differs from an empty region: that one
    // stays as a clip and hides everything.
    if (!rgn) {
        hdc->State().hasClip = false;
        hdc->State().clip = QRegion();
        return SIMPLEREGION;
    }
    hdc->State().hasClip = true;
    // The region is copied into the context, so the caller may change or delete its handle
    // afterwards without affecting the clip.
    hdc->State().clip = rgn->Region();
    // Reports the kind of the effective clip, which may be smaller than the region just given.
    return RegionKind(hdc->EffectiveClip());
}

// ---- fonts and text ------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* lf) { return lf ? new plat::GdiFont(*lf) : nullptr; }

int GetObjectW(HGDIOBJ handle, int size, void* out)
{
    plat::GdiObject* obj = plat::ObjectOf(handle);
    if (!obj) return 0;
    if (obj->Type() == plat::GdiObjectType::Bitmap) {
        // A null buffer asks for the size needed. A buffer that is too small is refused with 0 and
        // nothing is written to it; the font branch follows the same rules.
        if (!out) return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        auto* b = static_cast<plat::GdiBitmap*>(obj);
        BITMAP bm{};
        const bool mono = dynamic_cast<plat::GdiMonoBitmap*>(b) != nullptr;
        bm.bmWidth = b->Width();
        bm.bmHeight = b->Height();
        bm.bmBitsPixel = mono ? 1 : 32;
        bm.bmPlanes = 1;
        // Describes the rows as GDI callers expect them, not as they are stored. One-bit rows are
        // padded to 16 bits: width 17 gives (17 + 15) / 16 = 2 words, so 4 bytes, while a colour
        // bitmap of that width gives 68.
        bm.bmWidthBytes = mono ? ((b->Width() + 15) / 16) * 2 : b->Width() * 4;
        bm.bmBits = b->IsSection() ? b->SectionBits() : nullptr;
        std::memcpy(out, &bm, sizeof(bm));
        return static_cast<int>(sizeof(BITMAP));
    }
    if (obj->Type() == plat::GdiObjectType::Font) {
        if (!out) return static_cast<int>(sizeof(LOGFONTW));
        if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
        std::memcpy(out, &static_cast<plat::GdiFont*>(obj)->Log(), sizeof(LOGFONTW));
        return static_cast<int>(sizeof(LOGFONTW));
    }
    // Brushes, pens and regions end up here and report 0, the same answer as for an invalid
    // handle.
    return 0;
}

namespace {

// '&' marks a prefix; "&&" is a literal ampersand. `underlined` receives the position in the
// result of the first prefixed character (-1: none).
QString StripPrefix(const QString& s, qsizetype* underlined = nullptr)
{
    QString out;
    out.reserve(s.size());
    if (underlined) *underlined = -1;
    // For "&File && E&xit" the result is "File & Exit" and the underlined position is 0, the F;
    // the later prefix before the x is dropped without replacing it.
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
            if (underlined && *underlined < 0 && s[i] != QLatin1Char('&')) *underlined = out.size();
        } else if (s[i] == QLatin1Char('&')) {
            // Reached only for an ampersand at the very end, which has nothing to mark and is
            // dropped.
            continue;
        }
        out.append(s[i]);
    }
    return out;
}

QString ExpandTabs(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\t')) {
            // Counts characters since the last line break. With no break lastIndexOf returns -1,
            // so the sum is the plain length: after "ab" the column is 2 and the tab becomes 6
            // spaces. A tab in column 8 adds a full 8.
            const int col = static_cast<int>(out.size() - out.lastIndexOf(QLatin1Char('\n')) - 1);
            out.append(QString(8 - col % 8, QLatin1Char(' ')));
        } else {
            out.append(c);
        }
    }
    return out;
}

struct TextLayoutResult {
    QStringList lines;
    int width = 0;
    int lineHeight = 0;
};

TextLayoutResult LayoutText(const QFont& font, QString text, UINT format, int boxWidth)
{
    TextLayoutResult res;
    const QFontMetrics fm(font);
    res.lineHeight = fm.height();
    // The pairs are replaced before the single carriage returns; in the other order each pair
    // would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (format & DT_SINGLELINE) text.replace(QLatin1Char('\n'), QString());
    // Splitting gives at least one entry, so even an empty text is laid out as one line and has a
    // line's height.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        if (!(format & DT_WORDBREAK) || boxWidth <= 0 || fm.horizontalAdvance(para) <= boxWidth) {
            res.lines << para;
            continue;
        }
        // Break at spaces where possible, else between characters (CJK text has no spaces).
        QString line;
        qsizetype i = 0;
        while (i < para.size()) {
            // Finds the next unit that may not be broken: a run of narrow characters with one
            // space after it, or a single character from 0x2E80 up. A word "ab", a space and two
            // Chinese characters give three units, the first with its space.
            qsizetype j = i;
            while (j < para.size() && para[j] != QLatin1Char(' ') && para[j].unicode() < 0x2E80) ++j;
            // A wide character or a space at the start stops the scan at once; taking one
            // character anyway guarantees that the loop moves forward.
            if (j == i) ++j;
            if (j < para.size() && para[j] == QLatin1Char(' ')) ++j;
            const QString word = para.mid(i, j - i);
            // The unit is measured without its trailing space, so a space that would stick out
            // past the edge does not force a new line.
            if (!line.isEmpty() && fm.horizontalAdvance(line + word.trimmed()) > boxWidth) {
                res.lines << line.trimmed();
                line.clear();
            }
            // A unit too wide for a whole line is cut between characters. At least one character
            // goes on each line, even in a box narrower than that, and the rest stays in the
            // current line for the units that follow.
            if (line.isEmpty() && fm.horizontalAdvance(word.trimmed()) > boxWidth) {
                QString piece;
                for (QChar c : word) {
                    if (!piece.isEmpty() && fm.horizontalAdvance(piece + c) > boxWidth) {
                        res.lines << piece;
                        piece.clear();
                    }
                    piece.append(c);
                }
                line = piece;
            } else {
                line += word;
            }
            i = j;
        }
        res.lines << line.trimmed();
    }
    for (const QString& l : res.lines) res.width = std::max(res.width, fm.horizontalAdvance(l));
    return res;
}

}  // namespace

int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, UINT format)
{
    if (!hdc || !text || !rect) return 0;
    // A negative count means that the text ends at its terminating zero; otherwise exactly count
    // characters are used.
    const std::size_t n = count < 0 ? plat::WideLength(text) : static_cast<std::size_t>(count);
    QString s = QString::fromUtf16(text, static_cast<qsizetype>(n));
    qsizetype underlined = -1;
    // Prefixes are removed before tabs are expanded and lines measured, so the marks take up no
    // width.
    if (!(format & DT_NOPREFIX)) s = StripPrefix(s, &underlined);
    if (format & DT_HIDEPREFIX) underlined = -1;
    if (format & DT_EXPANDTABS) s = ExpandTabs(s);
    const QFont font = CurrentFont(hdc);
    const QFontMetrics fm(font);
    const int boxW = rect->right - rect->left;
    TextLayoutResult lay = LayoutText(font, s, format, boxW);
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        // Each line is shortened to the box separately, and the width is measured again afterwards
        // because the earlier one was for the full text.
        for (QString& l : lay.lines) l = fm.elidedText(l, mode, std::max(0, boxW));
        lay.width = 0;
        for (const QString& l : lay.lines) lay.width = std::max(lay.width, fm.horizontalAdvance(l));
    }
    const int height = static_cast<int>(lay.lines.size()) * lay.lineHeight;
    // The prefixed character is underlined where the lines are the text's own lines (no wrapping,
    // no ellipsis, no expanded tabs moved it).
    int underlineLine = -1;
    qsizetype underlineColumn = -1;
    if (underlined >= 0 && !(format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS | DT_EXPANDTABS))) {
        QString flat = s;
        flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (format & DT_SINGLELINE) flat.replace(QLatin1Char('\n'), QString());
        if (flat.split(QLatin1Char('\n')) == lay.lines) {
            const qsizetype before = flat.left(std::min(underlined, flat.size())).count(QLatin1Char('\n'));
            const qsizetype lineStart = flat.lastIndexOf(QLatin1Char('\n'), underlined - 1) + 1;
            if (underlined < flat.size() && flat[underlined] != QLatin1Char('\n')) {
                underlineLine = static_cast<int>(before);
                underlineColumn = underlined - lineStart;
            }
        }
    }
    // In this mode only the rectangle is changed: its left and top stay, the other edges fit the
    // text, and nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + lay.width;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    // Vertical placement applies to single-line text only, as in GDI; other text starts at the
    // top. If the text is taller than the box, centring moves it above the top edge.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - height) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - height;
    }
    const plat::DcDrawState& st = DrawState(hdc);
    const qreal ratio = hdc->Ratio();
    QImage* img = hdc->BeginAccess();
    {
        // On a surface at a ratio the glyphs are drawn at its pixels (scaled from logical
        // coordinates), and the fills on the edges every other fill of the surface uses.
        QImage pixels = ratio == 1 ? QImage() : PixelView(img);
        // The painter lives in its own block so that it has finished before EndAccess is called
        // below.
        QPainter p(ratio == 1 ? img : &pixels);
        QRegion clip = hdc->EffectiveClip();
        if (!(format & DT_NOCLIP)) clip &= DeviceRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
        // The clip is given in surface pixels, so it has to be set before the painter is scaled;
        // set afterwards it would be multiplied by the ratio once more.
        p.setClipRegion(hdc->Pixels(clip));
        if (ratio != 1) p.scale(ratio, ratio);
        p.setFont(font);
        p.setPen(QColor(ToRgb(st.textColour)));
        p.setRenderHint(QPainter::TextAntialiasing, true);
        auto fill = [&](const QRect& r, QRgb colour) {
            if (ratio == 1) {
                p.fillRect(r, QColor(colour));
                return;
            }
            p.save();
            // hdc->Pixels already returns surface pixels, so the scale must be lifted for this one
            // fill; save and restore bring it back for the glyphs.
            p.resetTransform();
            p.fillRect(hdc->Pixels(r), QColor(colour));
            p.restore();
        };
        int lineNo = 0;
        for (const QString& l : lay.lines) {
            const int w = fm.horizontalAdvance(l);
            int x = rect->left;
            if (format & DT_CENTER)
                x = rect->left + (boxW - w) / 2;
            else if (format & DT_RIGHT)
                x = rect->right - w;
            const QPoint dp = hdc->ToDevice(x, y);
            if (st.bkMode == OPAQUE) fill(QRect(dp, QSize(w, lay.lineHeight)), ToRgb(st.bkColour));
            // Qt places text by its baseline while y is the top of the line, hence the ascent.
            p.drawText(QPoint(dp.x(), dp.y() + fm.ascent()), l);
            if (lineNo++ == underlineLine && underlineColumn >= 0 && underlineColumn < l.size()) {
                const int ux = dp.x() + fm.horizontalAdvance(l.left(underlineColumn));
                const int uw = std::max(1, fm.horizontalAdvance(l.mid(underlineColumn, 1)));
                fill(QRect(ux, dp.y() + fm.ascent() + 1, uw, 1), ToRgb(st.textColour));
            }
            y += lay.lineHeight;
        }
    }
    hdc->EndAccess(true);
    return height;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size)
{
    if (!hdc || !size || count < 0) return FALSE;
    const QFontMetrics fm(CurrentFont(hdc));
    const QString s = QString::fromUtf16(text, count);
    // An empty text gives width 0 but still the full line height.
    size->cx = fm.horizontalAdvance(s);
    size->cy = fm.height();
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count)
{
    if (!hdc || !text || count < 0) return FALSE;
    // The caller supplies just a starting point, so the box is made very large; with left
    // alignment and no clipping its far edges have no effect on the output.
    RECT r{x, y, x + 100000, y + 100000};
    return DrawTextW(hdc, text, count, &r, DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP) > 0 || count == 0;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm)
{
    if (!hdc || !tm) return FALSE;
    const QFontMetrics fm(CurrentFont(hdc));
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = fm.ascent() + fm.descent();
    // The part of the cell beyond the em size: ascent 11 and descent 3 with a 12 pixel font give
    // 2. It is held at 0 for fonts whose cell is smaller than their em.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - CurrentFont(hdc).pixelSize());
    tm->tmExternalLeading = fm.leading();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

// ---- bitmaps -------------------------------------------------------------------------------

HBITMAP CreateBitmapFromImage(const QImage& image)
{
    if (image.isNull()) return nullptr;
    return new plat::GdiBitmap(image.convertToFormat(QImage::Format_RGB32));
}

HBITMAP CreateBitmapFromPicture(const QImage& picture, const QSize& logical)
{
    if (picture.isNull() || logical.isEmpty()) return nullptr;
    // The grab's own pixel size may round where ours takes the ceiling: copy what both cover.
    QImage pixels = plat::MakeSurface(logical, picture.devicePixelRatio());
    if (pixels.isNull()) return nullptr;
    // Pixels the picture does not reach stay opaque black instead of holding whatever the memory
    // contained.
    pixels.fill(0xFF000000u);
    const QImage from = picture.convertToFormat(QImage::Format_RGB32);
    // Copies row by row and only as far as both images go, since their widths and row lengths may
    // differ. At 32 bits per pixel a row takes w * 4 bytes.
    const int w = std::min(from.width(), pixels.width());
    for (int y = 0; y < std::min(from.height(), pixels.height()); ++y)
        std::memcpy(pixels.scanLine(y), from.constScanLine(y), static_cast<std::size_t>(w) * 4);
    return plat::GdiBitmap::AtRatio(std::move(pixels));
}

HBITMAP LoadBitmapFromFile(const std::u16string& path)
{
    const std::string real = plat::ResolvePath(std::u16string_view(path));
    QImage img;
    if (!img.load(QString::fromStdString(real))) return nullptr;
    return CreateBitmapFromImage(img);
}

void* LoadImageW(HINSTANCE, const char16_t* name, UINT type, int cx, int cy, UINT flags)
{
    // Only bitmap files are loaded. A name whose value fits in 16 bits is a resource number, not a
    // string, and is refused before it could be read as one.
    if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) ||
        (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0) {
        return nullptr;
    }
    HBITMAP bmp = LoadBitmapFromFile(std::u16string(name));
    if (!bmp || (cx <= 0 && cy <= 0)) return bmp;
    // A requested size stretches the picture (nearest pixel); 0 keeps that dimension.
    const int w = cx > 0 ? cx : bmp->Width();
    const int h = cy > 0 ? cy : bmp->Height();
    if (w == bmp->Width() && h == bmp->Height()) return bmp;
    // The stretched copy is a new bitmap, so the loaded one is deleted here and the caller has a
    // single handle to free.
    HBITMAP sized = CreateBitmapFromImage(bmp->Image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    DeleteObject(bmp);
    return sized;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || planes != 1) return nullptr;
    if (bitsPerPixel == 1) {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::black);
        if (bits) {
            // One-bit input rows are padded to 16 bits: a width of 10 takes 2 bytes per row, a
            // width of 17 takes 4.
            const int stride = ((width + 15) / 16) * 2;
            const auto* p = static_cast<const unsigned char*>(bits);
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1,
                    // shifted right by 5. A 1 bit becomes white and a 0 bit black, the two values
                    // a monochrome surface may hold.
                    const bool one = (p[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    line[x] = one ? 0xFFFFFFFFu : 0xFF000000u;
                }
            }
        }
        return new plat::GdiMonoBitmap(img);
    }
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::black);
    if (bits && bitsPerPixel == 32) {
        for (int y = 0; y < height; ++y) {
            // Input rows follow each other without gaps, as 4-byte pixels need no padding. The
            // offset is computed as size_t so that a large bitmap does not overflow an int.
            std::memcpy(img.scanLine(y),
                        static_cast<const unsigned char*>(bits) + static_cast<std::size_t>(y) * width * 4,
                        static_cast<std::size_t>(width) * 4);
        }
    }
    return new plat::GdiBitmap(img);
}
