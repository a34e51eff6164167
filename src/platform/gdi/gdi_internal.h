// The classes behind the GDI handles, over Qt images: bitmaps, device contexts and the drawing
// objects of gdi_objects.h, with the calls that take or give Qt types. For the platform layer
// (platform/gdi, platform/ui) and for tests and tools that look at pixels; code above the platform
// uses the handles of gdi.h and gdi_objects.h only.
//
// Which thread calls: the thread that owns the context or object (see gdi.h).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace plat {

// The object behind a generic handle (every GDI class derives from GdiObject alone).
inline GdiObject* ObjectOf(HGDIOBJ handle) { return static_cast<GdiObject*>(handle); }

class DeviceContext;

// The device space: coordinates of 28 bits with the sign, as GDI's. A blit whose origin or extent
// lies beyond it fails, as it does there; within it, every sum of an origin and an extent, and
// every pixel of a surface at a ratio up to 4, fits an int.
constexpr int kDeviceLimit = (1 << 27) - 1;
inline bool InDeviceRange(long long v) { return v >= -kDeviceLimit && v <= kDeviceLimit; }
inline int Saturate(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// ---- Surfaces at a device pixel ratio ----
// On a HiDPI screen a window's pictures hold `ratio` pixels per logical pixel along each axis, and
// so does a bitmap made compatible with a context that draws on one; text and lines drawn there
// are as sharp as the screen. Everything the program sees stays logical (coordinates, clip
// regions, sizes, GetPixel). A logical edge x lies at pixel edge ceil(x * ratio): rectangles that
// meet cover pixels that meet, even at a fractional ratio, and pixel p shows logical pixel
// floor(p / ratio), where a pointer on that pixel lands. Ratios below 1 are not made.
// (The slack keeps ratios that are not binary fractions, 4/3, from putting an edge a pixel off.)
inline int PixelEdge(int x, qreal ratio) { return ratio == 1 ? x : static_cast<int>(std::ceil(x * ratio - 1e-9)); }
inline int LogicalOfPixel(int p, qreal ratio)
{
    return ratio == 1 ? p : static_cast<int>(std::floor(p / ratio + 1e-9));
}
// Where a logical position (a fraction of the way into a logical pixel) lies on the pixels: as far
// into that logical pixel's own pixels.
inline double PixelPosition(double logical, qreal ratio)
{
    if (ratio == 1) return logical;
    const double whole = std::floor(logical);
    const int x = static_cast<int>(whole);
    const int first = PixelEdge(x, ratio);
    return first + (logical - whole) * (PixelEdge(x + 1, ratio) - first);
}
// The pixels of a surface at `srcRatio` that pixel p of a surface at `destRatio` takes, when the
// logical place u on the destination shows logical place `map(u)` of the source (a linear map:
// a shift, a stretch, a mirror): [first, end). More than one pixel only where the source has more
// pixels there than the destination (it is then their mean); else the one under p's middle.
struct PixelSpan {
    int first = 0;
    int end = 0;
};
template <typename Map>
PixelSpan SourcePixels(int p, qreal destRatio, qreal srcRatio, Map map)
{
    const int x = LogicalOfPixel(p, destRatio);
    const int firstOfX = PixelEdge(x, destRatio);
    const int n = PixelEdge(x + 1, destRatio) - firstOfX;
    const double left = map(x + static_cast<double>(p - firstOfX) / n);
    const double right = map(x + static_cast<double>(p - firstOfX + 1) / n);
    const double a = PixelPosition(std::min(left, right), srcRatio);
    const double b = PixelPosition(std::max(left, right), srcRatio);
    if (srcRatio <= destRatio || b - a <= 1) {
        const int middle = static_cast<int>(std::floor(PixelPosition((left + right) / 2, srcRatio)));
        return {middle, middle + 1};
    }
    const int first = static_cast<int>(std::floor(a + 1e-9));
    return {first, std::max(first + 1, static_cast<int>(std::ceil(b - 1e-9)))};
}
// The mean of the image's pixels in `pixels` (clipped to the image; alpha included).
QRgb MeanOf(const QImage& image, const QRect& pixels);
QRect PixelRect(const QRect& logical, qreal ratio);
QSize PixelSize(const QSize& logical, qreal ratio);
// The logical size of a picture made at its devicePixelRatio by PixelSize.
QSize LogicalSize(const QImage& pixels);
// An image of `logical` size at `ratio` (its devicePixelRatio set), uninitialised; null when too
// large.
QImage MakeSurface(const QSize& logical, qreal ratio, QImage::Format format = QImage::Format_RGB32);
// The picture with one pixel per logical pixel: the mean of each logical pixel's pixels (the image
// itself at ratio 1).
QImage LogicalPixels(const QImage& pixels);

// A bitmap: a 32-bit QImage. A DIB section also keeps the caller-visible bits in the DIB
// layout it was made with; those bits and the image are kept in step around every context
// operation (the bits are current after any GDI call returns, and the caller's writes to them
// are seen by the next call).
class GdiBitmap : public GdiObject {
public:
    // One pixel per logical pixel, whatever ratio the image says.
    explicit GdiBitmap(QImage image);
    // Pixels made by MakeSurface: the logical size follows from their ratio.
    static GdiBitmap* AtRatio(QImage pixels);
    ~GdiBitmap() override;

    // The pixels, at Ratio() pixels per logical pixel.
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    qreal Ratio() const { return image_.devicePixelRatio(); }
    // The logical size (what GetObject answers).
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    // One pixel per logical pixel (a copy when Ratio() is not 1).
    QImage LogicalImage() const { return LogicalPixels(image_); }

    bool IsSection() const { return sectionBits_ != nullptr; }
    void* SectionBits() const { return sectionBits_; }

    // Made by CreateDIBSection: 24 or 32 bits, bottom-up or top-down.
    bool InitSection(int bitCount, bool bottomUp);
    void PullFromSection();  // caller's bits -> image
    void PushToSection();    // image -> caller's bits

    DeviceContext* SelectedInto() const { return selectedInto_; }
    void SetSelectedInto(DeviceContext* dc) { selectedInto_ = dc; }

private:
    QImage image_;
    QSize size_;
    unsigned char* sectionBits_ = nullptr;
    int sectionBitCount_ = 0;
    bool sectionBottomUp_ = true;
    std::size_t sectionStride_ = 0;
    DeviceContext* selectedInto_ = nullptr;
};

// The drawing state a context saves and restores.
struct DcState {
    QPoint viewportOrg{0, 0};
    QPoint windowOrg{0, 0};
    bool hasClip = false;
    QRegion clip;  // device coordinates; meaningful when hasClip
    int stretchMode = BLACKONWHITE;
    // State that the window layer keeps per context (colours, selected brush, pen and font); it is
    // saved, restored and dropped with the rest.
    std::any extension;
};

// A device context over a QImage. The target is either an image the caller keeps alive for the
// context's lifetime (a window's backing image) or the bitmap selected into a memory context.
class DeviceContext {
public:
    // A memory context: starts with a 1x1 stock bitmap selected, as GDI's do.
    DeviceContext();
    // A context that draws onto the caller's image (32-bit formats only; others are converted
    // in place to RGB32 on first use), at the image's devicePixelRatio (its size made by
    // PixelSize).
    explicit DeviceContext(QImage* target);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    bool IsMemory() const { return external_ == nullptr; }
    GdiBitmap* SelectedBitmap() const { return bitmap_; }
    // Selects a bitmap into a memory context; returns the previous one, or null when the bitmap
    // is already selected into another context or this is not a memory context.
    GdiBitmap* SelectBitmap(GdiBitmap* bitmap);
    // Points an image context at another image (a window whose backing image was replaced).
    void Retarget(QImage* target);

    DcState& State() { return state_; }
    const DcState& State() const { return state_; }
    int Save();
    bool Restore(int level);

    // Surface access: Begin pulls a DIB section's bits into its image; End(modified) pushes them
    // back. Every pixel operation brackets its work with these.
    QImage* BeginAccess();
    void EndAccess(bool modified);
    // The logical size of the surface, and how many of its pixels make one logical pixel.
    QSize SurfaceSize() const;
    qreal Ratio() const;

    // A logical point in device coordinates, held at the ends of the int range where the
    // context's origins would carry it past them.
    QPoint ToDevice(int x, int y) const
    {
        return {Saturate(static_cast<long long>(x) - state_.windowOrg.x() + state_.viewportOrg.x()),
                Saturate(static_cast<long long>(y) - state_.windowOrg.y() + state_.viewportOrg.y())};
    }
    // The same, held within the device space (kDeviceLimit): for the corners of a fill, where
    // what lies beyond is off every surface.
    QPoint ToDeviceSpace(int x, int y) const
    {
        const QPoint p = ToDevice(x, y);
        return {std::clamp(p.x(), -kDeviceLimit, kDeviceLimit), std::clamp(p.y(), -kDeviceLimit, kDeviceLimit)};
    }
    // Whether a rectangle of a logical origin and an extent (either sign) lies in the device
    // space, so that the sums a blit makes of it stay inside an int.
    bool InDeviceSpace(int x, int y, long long w, long long h) const
    {
        const QPoint p = ToDevice(x, y);
        return InDeviceRange(p.x()) && InDeviceRange(p.y()) && InDeviceRange(w) && InDeviceRange(h);
    }
    // The region that may be drawn on, in device coordinates (clip ∩ surface).
    QRegion EffectiveClip() const;
    // The surface's pixels of a rectangle or a region in device coordinates.
    QRect Pixels(const QRect& device) const { return PixelRect(device, Ratio()); }
    QRegion Pixels(const QRegion& device) const;

private:
    void Normalise(QImage* image);

    QImage* external_ = nullptr;
    GdiBitmap* bitmap_ = nullptr;
    DcState state_;
    std::vector<DcState> saved_;
};

// The drawing objects (gdi_objects.cpp) add what the contexts (gdi.cpp) leave to them: selection
// of brushes, pens, fonts and regions, and blits other than SRCCOPY.
struct GdiExtensions {
    GdiObject* (*selectObject)(DeviceContext* dc, GdiObject* obj) = nullptr;
    BOOL(*bitBlt)
    (DeviceContext* dest, int x, int y, int cx, int cy, DeviceContext* src, int x1, int y1, DWORD rop) = nullptr;
};
void SetGdiExtensions(const GdiExtensions& extensions);

// The stock 1x1 bitmap every new memory context holds.
GdiBitmap* StockBitmap();

// An image context over a caller's image; release it with DeleteDC. The image must outlive it.
DeviceContext* CreateImageDC(QImage* target);

class GdiBrush : public GdiObject {
public:
    explicit GdiBrush(COLORREF colour);
    GdiBrush(const QImage& pattern, bool mono);
    ~GdiBrush() override;
    bool IsMono() const { return mono_; }
    bool IsPattern() const { return !pattern_.isNull(); }
    COLORREF Colour() const { return colour_; }
    const QImage& Pattern() const { return pattern_; }
    bool IsNull() const { return null_; }
    void MakeNull() { null_ = true; }

private:
    COLORREF colour_ = 0;
    QImage pattern_;
    bool null_ = false;
    bool mono_ = false;
};

class GdiPen : public GdiObject {
public:
    GdiPen(int style, int width, COLORREF colour);
    ~GdiPen() override;
    int Style() const { return style_; }
    int Width() const { return width_; }
    COLORREF Colour() const { return colour_; }

private:
    int style_;
    int width_;
    COLORREF colour_;
};

class GdiFont : public GdiObject {
public:
    explicit GdiFont(const LOGFONTW& lf);
    ~GdiFont() override;
    const LOGFONTW& Log() const { return log_; }
    const QFont& Font() const { return font_; }

private:
    LOGFONTW log_;
    QFont font_;
};

class GdiRegion : public GdiObject {
public:
    GdiRegion();
    explicit GdiRegion(const QRegion& r);
    ~GdiRegion() override;
    QRegion& Region() { return region_; }
    const QRegion& Region() const { return region_; }

private:
    QRegion region_;
};

// A one-bit bitmap: its pixels are black (0) or white (1); blits convert colours to and from it
// by the contexts' background and text colours, as GDI does with monochrome bitmaps.
class GdiMonoBitmap : public GdiBitmap {
public:
    explicit GdiMonoBitmap(QImage image) : GdiBitmap(std::move(image)) { }
};

// Whether an object made by this layer is still alive (contexts keep plain pointers).
bool IsLiveUiObject(const GdiObject* obj);

// Maps a Windows face name ("宋体", "Tahoma", ...) to an installed family; unknown names are kept
// (fontconfig then picks its own fallback). Case-insensitive for ASCII names.
QString SubstituteFaceName(const std::u16string& face);
// LOGFONTW -> QFont: a negative height is the em's pixel size, a positive one the cell height
// (ascent + descent), 0 the default 12 px.
QFont FontFromLogFont(const LOGFONTW& lf);

// The selectable drawing state of a context that platform/gdi's DcState does not keep.
struct DcDrawState {
    COLORREF textColour = 0x000000;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = 2;  // OPAQUE
    QPoint brushOrg{0, 0};
    GdiBrush* brush = nullptr;  // null: the stock white brush
    GdiPen* pen = nullptr;      // null: the stock black pen
    GdiFont* font = nullptr;    // null: the system font
    int textAlign = 0;
};
// Kept in the context itself, so SaveDC/RestoreDC and DeleteDC carry it along.
DcDrawState& DrawState(HDC hdc);

// Selection of brushes, pens, fonts and regions (bitmaps go through platform/gdi's
// SelectObject). Returns the previously selected object of that kind (a stock one when none was
// selected); for a region, the region kind (SIMPLEREGION ...) cast to a handle.
GdiObject* SelectDcObject(HDC hdc, GdiObject* obj);
inline HGDIOBJ SelectDcObject(HDC hdc, HGDIOBJ obj) { return SelectDcObject(hdc, ObjectOf(obj)); }
// Raster-operation blit: SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, PATCOPY, PATINVERT, BLACKNESS,
// WHITENESS, DSTINVERT, NOTSRCCOPY. SRCCOPY goes to platform/gdi's BitBlt.
BOOL BitBltRop(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);

}  // namespace plat

// A bitmap holding a copy of the image (32 bits per pixel), one pixel per logical pixel.
HBITMAP CreateBitmapFromImage(const QImage& image);
// A bitmap of `logical` size holding a copy of a picture at its devicePixelRatio (a widget's grab).
HBITMAP CreateBitmapFromPicture(const QImage& picture, const QSize& logical);
