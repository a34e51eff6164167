// Paths over QPainterPath, regions by rasterising a path at pixel centres, and a surface that
// paints on a device context's image with QPainter.
#include "platform/gdi/gdiplus.h"

#include "platform/base/text.h"
#include "platform/gdi/gdi_internal.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <utility>
#include <vector>

namespace Gdiplus {

// The Qt side of a path. Every Add call appends to the one QPainterPath, whose fill rule also
// serves as the stored fill mode.
struct GraphicsPath::Impl {
    QPainterPath path;
    // True while AddLines may continue the current figure. When false, the next AddLines starts
    // with a moveTo instead of a line from the last point.
    bool figureOpen = false;
};

struct Region::Impl {
    QRegion region;
};

namespace {

Qt::FillRule RuleOf(FillMode mode) { return mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill; }

QColor QColorOf(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }

// The faces of the Windows machines the effects were drawn for, on the faces installed here.
QFont FontOf(const FontFamily& family, INT style, REAL emSize)
{
    // The lowered name serves only the comparison with "arial black"; the substitution below gets
    // the name as the caller wrote it.
    const std::u16string key = plat::ToLowerAscii(std::u16string_view(family.Name()));
    QFont font;
    int weight = (style & FontStyleBold) ? 700 : 400;
    if (key == u"arial black") {
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
        // Replaces the weight chosen from the style, so this face comes out equally heavy with or
        // without FontStyleBold.
        weight = 900;
    } else {
        font.setFamilies({plat::SubstituteFaceName(family.Name()), QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("DejaVu Sans")});
    }
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic((style & FontStyleItalic) != 0);
    font.setUnderline((style & FontStyleUnderline) != 0);
    font.setStrikeOut((style & FontStyleStrikeout) != 0);
    // Pixel sizes are whole numbers of at least 1: 12.4 gives 12, 12.5 gives 13, and 0.3 is raised
    // from 0 to 1.
    font.setPixelSize(std::max(1, static_cast<int>(emSize + 0.5f)));
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// The pixels whose centres lie inside the path, as horizontal runs, row by row.
QRegion Rasterise(const QPainterPath& path)
{
    // Control points enclose their curves, so this box holds the whole outline, with one spare
    // pixel on each side. An empty path still gives a 2 by 2 box, whose blank mask ends as an
    // empty region.
    const QRect box = path.controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.isEmpty()) return {};
    QImage mask(box.size(), QImage::Format_ARGB32);
    mask.fill(0);
    {
        QPainter p(&mask);
        // Without antialiasing a pixel is either painted opaque or left at alpha 0, which is what
        // the alpha tests below rely on.
        p.setRenderHint(QPainter::Antialiasing, false);
        // The shift is by whole pixels, so pixel centres keep their place relative to the path.
        p.translate(-box.left(), -box.top());
        p.fillPath(path, QColor(0, 0, 0));
    }
    // Rows with the same runs make one band, so the region has the canonical banded form.
    std::vector<QRect> rects;
    // Runs are half-open pairs of mask columns, start included and end excluded. `band` holds the
    // runs shared by the rows since bandTop, `row` those of the current row.
    std::vector<std::pair<int, int>> band, row;
    int bandTop = 0;
    // Emits one rectangle per run for the rows from bandTop up to but excluding `bottom`, moved
    // back from mask to path coordinates. A blank band emits nothing.
    auto flush = [&](int bottom) {
        for (const auto& r : band)
            rects.emplace_back(box.left() + r.first, box.top() + bandTop, r.second - r.first, bottom - bandTop);
    };
    // Runs one step past the last row: that extra row has no runs, so it differs from a band still
    // pending and flushes it. With the run (1, 4) in rows 1 and 2 of a 4-row mask, row 3 triggers
    // flush(3), giving a rectangle 3 wide and 2 high.
    for (int y = 0; y <= mask.height(); ++y) {
        row.clear();
        if (y < mask.height()) {
            const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            int x = 0;
            while (x < mask.width()) {
                if (qAlpha(line[x]) == 0) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < mask.width() && qAlpha(line[x]) != 0) ++x;
                row.emplace_back(start, x);
            }
        }
        if (y == 0) {
            band = row;
            continue;
        }
        if (row != band) {
            flush(y);
            band = row;
            bandTop = y;
        }
    }
    QRegion region;
    // setRects does not sort or merge; it needs rectangles ordered by top, then left, with equal
    // heights within a band and no horizontal neighbours touching. The scan order and maximal runs
    // provide this.
    if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void*)
{
    if (!token || !input) return InvalidParameter;
    *token = 1;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) { }

// A std::u16string must not be built from a null pointer, so null is replaced first.
FontFamily::FontFamily(const char16_t* name) : name_(name ? name : u"") { }

GraphicsPath::GraphicsPath(FillMode mode) : impl_(std::make_unique<Impl>()) { impl_->path.setFillRule(RuleOf(mode)); }

GraphicsPath::~GraphicsPath() = default;

// Appends the glyph outlines to whatever the path already holds. The string format is ignored.
Status GraphicsPath::AddString(const char16_t* text, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat*)
{
    if (!text || !family || emSize <= 0) return InvalidParameter;
    // This catches only an empty family name; a face that is not installed passes and gets a
    // substitute in FontOf.
    if (family->GetLastStatus() != Ok) return FontFamilyNotFound;
    // A non-negative length counts UTF-16 units and is copied without looking for a terminator, so
    // `text` must hold at least that many.
    std::u16string s = length < 0 ? std::u16string(text) : std::u16string(text, static_cast<std::size_t>(length));
    const QFont font = FontOf(*family, style, emSize);
    const QFontMetricsF metrics(font);
    QPainterPath glyphs;
    // The layout box's top left is the origin: the first line's baseline lies one ascent below.
    glyphs.addText(QPointF(origin.X, origin.Y + metrics.ascent()), font, QString::fromStdU16String(s));
    // Saved and set again around the merge, so the path keeps its own fill mode rather than
    // depending on that of `glyphs`.
    const Qt::FillRule rule = impl_->path.fillRule();
    impl_->path.addPath(glyphs);
    impl_->path.setFillRule(rule);
    // A following AddLines must start a new figure, not draw a line from the last glyph.
    impl_->figureOpen = false;
    return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count < 1) return InvalidParameter;
    QPainterPath& p = impl_->path;
    int i = 0;
    // In an open figure the first point is joined on as well: (0,0),(10,0) followed by
    // (10,10),(0,10) gives one moveTo and three lineTo calls.
    if (!impl_->figureOpen) {
        p.moveTo(points[0].X, points[0].Y);
        impl_->figureOpen = true;
        i = 1;
    }
    for (; i < count; ++i) p.lineTo(points[i].X, points[i].Y);
    return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count < 1) return InvalidParameter;
    std::vector<PointF> f;
    f.reserve(static_cast<std::size_t>(count));
    for (INT i = 0; i < count; ++i) f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return AddLines(f.data(), count);
}

Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points || count < 3) return InvalidParameter;
    // Without this the polygon's first point would be joined to a figure left open by AddLines.
    // That earlier figure stays unclosed.
    impl_->figureOpen = false;
    AddLines(points, count);
    return CloseFigure();
}

Status GraphicsPath::CloseFigure()
{
    // With no open figure this does nothing and still reports Ok, so a second call is harmless.
    if (impl_->figureOpen) impl_->path.closeSubpath();
    impl_->figureOpen = false;
    return Ok;
}

Status GraphicsPath::StartFigure()
{
    impl_->figureOpen = false;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode)
{
    // The rule belongs to the whole path, so it also governs figures added earlier.
    impl_->path.setFillRule(RuleOf(mode));
    return Ok;
}

FillMode GraphicsPath::GetFillMode() const
{
    return impl_->path.fillRule() == Qt::WindingFill ? FillModeWinding : FillModeAlternate;
}

Status GraphicsPath::GetBounds(RectF* bounds) const
{
    if (!bounds) return InvalidParameter;
    const QRectF r = impl_->path.boundingRect();
    *bounds = RectF{static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                    static_cast<REAL>(r.height())};
    return Ok;
}

// Counts path elements: a cubic curve takes three, and the moveTo that starts a figure counts too.
INT GraphicsPath::GetPointCount() const { return impl_->path.elementCount(); }

// The pixels are computed once, here; later changes to the path do not reach the region. A null
// path leaves it empty with an error status.
Region::Region(const GraphicsPath* path) : impl_(std::make_unique<Impl>())
{
    if (!path) {
        status_ = InvalidParameter;
        return;
    }
    impl_->region = Rasterise(path->GetImpl()->path);
}

Region::~Region() = default;

HRGN Region::GetHRGN(const Graphics*) const
{
    // Null reports only a failed construction. A path that covers no pixels still yields a region
    // object, an empty one.
    if (status_ != Ok) return nullptr;
    return new plat::GdiRegion(impl_->region);
}

BOOL Region::IsVisible(INT x, INT y) const { return impl_->region.contains(QPoint(x, y)) ? TRUE : FALSE; }

// Keeps the handle without taking ownership, so the context must stay valid while this object
// draws.
Graphics::Graphics(HDC hdc) : hdc_(hdc) { }

Graphics::~Graphics() = default;

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    smoothing_ = mode;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    interpolation_ = mode;
    return Ok;
}

namespace {

// Paints on the context's surface in its logical coordinates and inside its clip.
template <typename Fn>
Status PaintOn(HDC hdc, SmoothingMode smoothing, InterpolationMode interpolation, Fn&& fn)
{
    if (!hdc) return InvalidParameter;
    // From here to EndAccess there must be no early return, or the access would stay open. The
    // inner block ends the painter before EndAccess runs.
    QImage* image = hdc->BeginAccess();
    if (!image) return GenericError;
    {
        // At the surface's own pixels: outlines on a HiDPI window are as fine as its screen.
        const qreal ratio = hdc->Ratio();
        // Wraps the same pixel memory without copying it. The wrapper has a device pixel ratio of
        // 1, so the painter addresses single pixels and the scale below is applied just once.
        QImage pixels =
            ratio == 1 ? QImage()
                       : QImage(image->bits(), image->width(), image->height(), image->bytesPerLine(), image->format());
        QPainter p(ratio == 1 ? image : &pixels);
        // Set before the scale and translation, because the clip is already in surface pixels and
        // would otherwise be transformed again.
        p.setClipRegion(hdc->Pixels(hdc->EffectiveClip()));
        if (ratio != 1) p.scale(ratio, ratio);
        // The origin is in unscaled device units, so it is applied inside the scale. With ratio 2
        // and origin (10,5), logical (1,1) lands on pixel (22,12).
        const QPoint o = hdc->ToDevice(0, 0);
        p.translate(o);
        const bool smooth = smoothing == SmoothingModeAntiAlias || smoothing == SmoothingModeHighQuality;
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setRenderHint(QPainter::SmoothPixmapTransform, interpolation != InterpolationModeNearestNeighbor &&
                                                             interpolation != InterpolationModeLowQuality);
        fn(p);
    }
    hdc->EndAccess(true);
    return Ok;
}

}  // namespace

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!pen || !path) return InvalidParameter;
    return PaintOn(hdc_, smoothing_, interpolation_, [&](QPainter& p) {
        QPen qpen(QColorOf(pen->GetColor()));
        // The width is in logical units and grows with the surface's ratio: 1 covers 2 pixels at
        // ratio 2. Qt draws a width of 0 as a one-pixel line.
        qpen.setWidthF(pen->GetWidth());
        // QPen's own default is a bevel join, while GDI+ pens default to miter.
        qpen.setJoinStyle(Qt::MiterJoin);
        p.strokePath(path->GetImpl()->path, qpen);
    });
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!brush || !path) return InvalidParameter;
    return PaintOn(hdc_, smoothing_, interpolation_,
                   [&](QPainter& p) { p.fillPath(path->GetImpl()->path, QColorOf(brush->GetColor())); });
}

}  // namespace Gdiplus
