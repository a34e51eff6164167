/*
 * Implements GDI-style device contexts, bitmaps and pixel copies on QImage surfaces that may hold
 * several pixels per logical pixel. Drawing calls turn the caller's coordinates into device space,
 * limit them to the effective clip and only then map them to real pixels through the surface's
 * ratio. Pixel access is bracketed by BeginAccess and EndAccess, which keep a bitmap in step with
 * the section memory its user can write directly. A selected bitmap points back to its context,
 * and selection and deletion rely on that link. Objects other than bitmaps, and raster operations
 * other than SRCCOPY, go to registered extensions.
 */
#include "platform/gdi/gdi.h"

#include "platform/gdi/gdi_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {

namespace {

// One counter per object type; relaxed atomics are enough because the counts order no other
// memory.
std::array<std::atomic<long>, static_cast<int>(GdiObjectType::Count)> g_live{};
// Set once by the window layer at start-up, read by every selection and blit.
std::atomic<decltype(GdiExtensions::selectObject)> g_selectExtension{nullptr};
// While this is null, BitBlt returns FALSE for operations other than SRCCOPY.
std::atomic<decltype(GdiExtensions::bitBlt)> g_blitExtension{nullptr};

void Count(GdiObjectType type, long delta)
{
    g_live[static_cast<int>(type)].fetch_add(delta, std::memory_order_relaxed);
}

// These formats store one 32-bit QRgb per pixel, which the casts of scan lines to QRgb depend on.
bool IsDirectFormat(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Stores one 0xAARRGGBB value; RGB32 surfaces keep their alpha byte at 0xFF as Qt requires.
inline void Put(QImage* img, int x, int y, QRgb v)
{
    if (img->format() == QImage::Format_RGB32) v |= 0xFF000000u;
    reinterpret_cast<QRgb*>(img->scanLine(y))[x] = v;
}

// There is no bounds check: x and y must already lie inside the image, which callers ensure by
// testing the clip first.
inline QRgb Get(const QImage* img, int x, int y) { return reinterpret_cast<const QRgb*>(img->constScanLine(y))[x]; }

// Reads the pixels of a caller's DIB (header, colour table, rows) without trusting any of its
// numbers beyond what the header's own size implies.
class DibReader {
public:
    bool Init(const BITMAPINFO* info, const void* bits, UINT usage)
    {
        if (!info || !bits || usage != DIB_RGB_COLORS) return false;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        // A negative biHeight is valid and means rows stored from the top; biSize may exceed the
        // basic header, as it does for the later header versions.
        if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
        if (h.biCompression != BI_RGB) return false;
        bits_ = static_cast<const unsigned char*>(bits);
        width_ = h.biWidth;
        bottomUp_ = h.biHeight > 0;
        // Widened before the negation, since the smallest LONG has no positive 32-bit counterpart.
        height_ = bottomUp_ ? h.biHeight : -static_cast<long long>(h.biHeight);
        bpp_ = h.biBitCount;
        if (bpp_ != 1 && bpp_ != 4 && bpp_ != 8 && bpp_ != 24 && bpp_ != 32) return false;
        // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 +
        // 31) / 32 = 4 words, so 16 bytes.
        stride_ = ((static_cast<std::size_t>(width_) * bpp_ + 31) / 32) * 4;
        if (bpp_ <= 8) {
            std::size_t maxEntries = std::size_t{1} << bpp_;
            // A biClrUsed of 0 means a full table, and a larger count is capped: a 4-bit picture
            // reads at most 16 entries.
            std::size_t n = h.biClrUsed == 0 ? maxEntries : std::min<std::size_t>(h.biClrUsed, maxEntries);
            // The table follows the header, whose real length is biSize and not necessarily
            // sizeof(BITMAPINFOHEADER).
            const auto* table =
                reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(info) + h.biSize);
            // Pixel values beyond the supplied entries thus show as opaque black.
            palette_.fill(0xFF000000u);
            for (std::size_t i = 0; i < n; ++i)
                palette_[i] =
                    0xFF000000u | (QRgb(table[i].rgbRed) << 16) | (QRgb(table[i].rgbGreen) << 8) | table[i].rgbBlue;
        }
        return true;
    }
    long long Width() const { return width_; }
    long long Height() const { return height_; }
    bool BottomUp() const { return bottomUp_; }

    // Pixel at column x of the row stored at index `storageRow` of the caller's bits.
    QRgb Pixel(long long x, std::size_t storageRow) const
    {
        // storageRow counts rows in memory order. The caller has already resolved bottom-up order
        // and checked both coordinates, as nothing is checked here.
        const unsigned char* row = bits_ + storageRow * stride_;
        switch (bpp_) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5.
        case 1: return palette_[(row[x >> 3] >> (7 - (x & 7))) & 1];
        // Even columns sit in the high half of the byte, odd ones in the low half.
        case 4: return palette_[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
        case 8: return palette_[row[x]];
        case 24: {
            const unsigned char* p = row + x * 3;
            return 0xFF000000u | (QRgb(p[2]) << 16) | (QRgb(p[1]) << 8) | p[0];
        }
        // Only 32 bits gets here, as Init lets no other depth through. The fourth byte is ignored
        // and the pixel made opaque.
        default: {
            const unsigned char* p = row + x * 4;
            return 0xFF000000u | (QRgb(p[2]) << 16) | (QRgb(p[1]) << 8) | p[0];
        }
        }
    }

private:
    const unsigned char* bits_ = nullptr;
    long long width_ = 0;
    long long height_ = 0;
    bool bottomUp_ = true;
    int bpp_ = 0;
    std::size_t stride_ = 0;
    std::array<QRgb, 256> palette_{};
};

int RegionKind(const QRegion& r)
{
    // Emptiness is tested first, because a region without rectangles would otherwise count as
    // complex.
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// ---- surfaces at a device pixel ratio ----

QRect PixelRect(const QRect& logical, qreal ratio)
{
    // Both edges are mapped and the size is their difference, so rectangles that touch in logical
    // space also touch in pixels. Scaling the width by itself could round differently and leave a
    // gap or an overlap at fractional ratios.
    if (ratio == 1) return logical;
    const int left = PixelEdge(logical.x(), ratio);
    const int top = PixelEdge(logical.y(), ratio);
    return QRect(left, top, PixelEdge(logical.x() + logical.width(), ratio) - left,
                 PixelEdge(logical.y() + logical.height(), ratio) - top);
}

QSize PixelSize(const QSize& logical, qreal ratio)
{
    // Uses the same edge rounding as PixelRect, so the surface ends where the block of its last
    // logical pixel ends.
    return QSize(PixelEdge(logical.width(), ratio), PixelEdge(logical.height(), ratio));
}

QSize LogicalSize(const QImage& pixels)
{
    // The ratio is read from the image itself, so it must have been set before this is called.
    const qreal ratio = pixels.devicePixelRatio();
    if (ratio == 1) return pixels.size();
    return QSize(LogicalOfPixel(pixels.width(), ratio), LogicalOfPixel(pixels.height(), ratio));
}

QImage MakeSurface(const QSize& logical, qreal ratio, QImage::Format format)
{
    // The negated test catches ratios below 1 as well, so a surface never gets fewer pixels than
    // logical pixels.
    if (!(ratio > 1)) ratio = 1;  // also a NaN
    // Far beyond any screen: refused rather than overflowing the pixel size.
    if (logical.width() * ratio > (1 << 24) || logical.height() * ratio > (1 << 24)) return {};
    QImage img(PixelSize(logical, ratio), format);
    if (!img.isNull()) img.setDevicePixelRatio(ratio);
    return img;
}

QRgb MeanOf(const QImage& image, const QRect& pixels)
{
    // The rectangle may reach past the image; only the part inside counts, and opaque black is
    // returned when nothing is left.
    const QRect r = pixels.intersected(image.rect());
    if (r.isEmpty()) return 0xFF000000u;
    if (r.width() == 1 && r.height() == 1) return reinterpret_cast<const QRgb*>(image.constScanLine(r.y()))[r.x()];
    unsigned a = 0, red = 0, green = 0, blue = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            a += qAlpha(in[x]);
            red += qRed(in[x]);
            green += qGreen(in[x]);
            blue += qBlue(in[x]);
        }
    }
    const unsigned n = static_cast<unsigned>(r.width() * r.height());
    // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3,
    // where plain division gives 2.
    return qRgba(static_cast<int>((red + n / 2) / n), static_cast<int>((green + n / 2) / n),
                 static_cast<int>((blue + n / 2) / n), static_cast<int>((a + n / 2) / n));
}

QImage LogicalPixels(const QImage& pixels)
{
    const qreal ratio = pixels.devicePixelRatio();
    if (ratio == 1 || pixels.isNull()) return pixels;
    const QSize size = LogicalSize(pixels);
    // A very small picture could round to zero logical pixels, which QImage turns into a null
    // image, so at least one pixel is kept. The new image has ratio 1.
    QImage out(size.expandedTo(QSize(1, 1)), pixels.format());
    if (out.isNull()) return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) row[x] = MeanOf(pixels, PixelRect(QRect(x, y, 1, 1), ratio));
    }
    return out;
}

long GdiLiveObjects(GdiObjectType type)
{
    int i = static_cast<int>(type);
    // A value outside the enum gives 0 instead of an index past the array.
    if (i < 0 || i >= static_cast<int>(GdiObjectType::Count)) return 0;
    return g_live[i].load(std::memory_order_relaxed);
}

GdiObject::GdiObject(GdiObjectType type) : type_(type) { Count(type_, +1); }

GdiObject::~GdiObject()
{
    // StockBitmap has already taken the stock object's count back, so subtracting here would count
    // it twice.
    if (!stock_) Count(type_, -1);
}

// ---- GdiBitmap ----

GdiBitmap::GdiBitmap(QImage image) : GdiObject(GdiObjectType::Bitmap), image_(std::move(image))
{
    // Later code casts scan lines to QRgb, so other formats are converted once here; RGB32 drops
    // the alpha they may have had.
    if (!image_.isNull() && !IsDirectFormat(image_.format())) image_ = image_.convertToFormat(QImage::Format_RGB32);
    // A picture file named "...@2x" comes with a ratio of its own: here it is a plain bitmap.
    if (image_.devicePixelRatio() != 1) image_.setDevicePixelRatio(1);
    // Taken after the ratio is reset, hence in plain pixels; AtRatio replaces it with the logical
    // size.
    size_ = image_.size();
}

GdiBitmap* GdiBitmap::AtRatio(QImage pixels)
{
    // Read before the move and set again afterwards, because the constructor resets the ratio to
    // 1.
    const qreal ratio = pixels.devicePixelRatio();
    auto* bitmap = new GdiBitmap(std::move(pixels));
    if (ratio > 1 && !bitmap->image_.isNull()) {
        bitmap->image_.setDevicePixelRatio(ratio);
        bitmap->size_ = LogicalSize(bitmap->image_);
    }
    return bitmap;
}

GdiBitmap::~GdiBitmap() { std::free(sectionBits_); }

// Gives the bitmap a second copy of its pixels in DIB layout for the caller to write directly.
// From then on PullFromSection and PushToSection carry changes between that memory and image_.
bool GdiBitmap::InitSection(int bitCount, bool bottomUp)
{
    if (bitCount != 24 && bitCount != 32) return false;
    if (image_.isNull()) return false;
    sectionBitCount_ = bitCount;
    sectionBottomUp_ = bottomUp;
    // The row padding must match what callers compute for a DIB: 3 pixels of 24 bits are 72 bits,
    // (72 + 31) / 32 = 3 words, so 12 bytes.
    sectionStride_ = ((static_cast<std::size_t>(image_.width()) * bitCount + 31) / 32) * 4;
    sectionBits_ = static_cast<unsigned char*>(std::calloc(sectionStride_ * image_.height(), 1));
    if (!sectionBits_) return false;
    // Only 32-bit sections carry alpha, and the image needs a format that keeps it before the pull
    // below stores it.
    if (bitCount == 32) image_ = image_.convertToFormat(QImage::Format_ARGB32);
    // Makes the image agree with the zeroed memory: opaque black for 24 bits, alpha 0 for 32 bits.
    PullFromSection();
    return true;
}

void GdiBitmap::PullFromSection()
{
    if (!sectionBits_) return;
    const int w = image_.width();
    const int h = image_.height();
    for (int y = 0; y < h; ++y) {
        // Bottom-up memory holds the picture's last row first: with h = 10, picture row 0 is read
        // from memory row 9.
        const unsigned char* src = sectionBits_ + sectionStride_ * (sectionBottomUp_ ? h - 1 - y : y);
        auto* dst = reinterpret_cast<QRgb*>(image_.scanLine(y));
        // There is no alpha byte in 24-bit pixels, so 0xFF is supplied, as RGB32 requires.
        if (sectionBitCount_ == 24) {
            for (int x = 0; x < w; ++x, src += 3)
                dst[x] = 0xFF000000u | (QRgb(src[2]) << 16) | (QRgb(src[1]) << 8) | src[0];
        } else {
            for (int x = 0; x < w; ++x, src += 4)
                dst[x] = (QRgb(src[3]) << 24) | (QRgb(src[2]) << 16) | (QRgb(src[1]) << 8) | src[0];
        }
    }
}

// Inverse of PullFromSection. Without it the next BeginAccess would pull the old bytes over what
// was just drawn.
void GdiBitmap::PushToSection()
{
    if (!sectionBits_) return;
    const int w = image_.width();
    const int h = image_.height();
    for (int y = 0; y < h; ++y) {
        unsigned char* dst = sectionBits_ + sectionStride_ * (sectionBottomUp_ ? h - 1 - y : y);
        const auto* src = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        // Alpha is dropped here, and the padding bytes at the end of each row are left alone.
        if (sectionBitCount_ == 24) {
            for (int x = 0; x < w; ++x, dst += 3) {
                dst[0] = qBlue(src[x]);
                dst[1] = qGreen(src[x]);
                dst[2] = qRed(src[x]);
            }
        } else {
            for (int x = 0; x < w; ++x, dst += 4) {
                dst[0] = qBlue(src[x]);
                dst[1] = qGreen(src[x]);
                dst[2] = qRed(src[x]);
                dst[3] = qAlpha(src[x]);
            }
        }
    }
}

GdiBitmap* StockBitmap()
{
    // Created once on first use and never freed, since any number of memory contexts may hold it
    // at the same time.
    static GdiBitmap* stock = [] {
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(0xFF000000u);
        auto* b = new GdiBitmap(std::move(one));
        Count(GdiObjectType::Bitmap, -1);  // stock objects are not counted as live
        b->MarkStock();
        return b;
    }();
    return stock;
}

// ---- DeviceContext ----

DeviceContext::DeviceContext() : bitmap_(StockBitmap()) { Count(GdiObjectType::DeviceContext, +1); }

// Draws straight into the caller's image, which is borrowed and must outlive the context. The
// image itself may change format here.
DeviceContext::DeviceContext(QImage* target) : external_(target)
{
    Normalise(external_);
    Count(GdiObjectType::DeviceContext, +1);
}

DeviceContext::~DeviceContext()
{
    // Otherwise the bitmap would keep pointing to a dead context, and DeleteObject would go on
    // refusing it.
    if (bitmap_ && !bitmap_->IsStock()) bitmap_->SetSelectedInto(nullptr);
    Count(GdiObjectType::DeviceContext, -1);
}

void DeviceContext::Normalise(QImage* image)
{
    // The image is replaced in place: the QImage pointer stays valid, but scan-line pointers taken
    // earlier do not.
    if (image && !image->isNull() && !IsDirectFormat(image->format()))
        *image = image->convertToFormat(QImage::Format_RGB32);
}

GdiBitmap* DeviceContext::SelectBitmap(GdiBitmap* bitmap)
{
    if (!IsMemory() || !bitmap) return nullptr;
    // A bitmap belongs to one context at a time. The stock bitmap is exempt, being shared and
    // without a back pointer.
    if (!bitmap->IsStock() && bitmap->SelectedInto() && bitmap->SelectedInto() != this) return nullptr;
    GdiBitmap* previous = bitmap_;
    // The old bitmap is released before the new one is claimed. If both are the same bitmap, the
    // reverse order would leave it marked as unselected.
    if (previous && !previous->IsStock()) previous->SetSelectedInto(nullptr);
    bitmap_ = bitmap;
    if (!bitmap->IsStock()) bitmap->SetSelectedInto(this);
    return previous;
}

void DeviceContext::Retarget(QImage* target)
{
    // Only contexts on an external image can be retargeted; their clip, origins and saved states
    // carry over to the new image.
    if (IsMemory() || !target) return;
    external_ = target;
    Normalise(external_);
}

int DeviceContext::Save()
{
    // The returned depth is the level number that Restore accepts, so levels start at 1. The
    // selected bitmap is not part of state_ and is therefore neither saved nor restored.
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::Restore(int level)
{
    const int depth = static_cast<int>(saved_.size());
    // Negative levels count back from the newest: at depth 3, -1 gives 3 - 1 + 1 = 3 and -3 gives
    // 1.
    int target = level < 0 ? depth + level + 1 : level;  // the level whose state comes back
    if (level == 0 || target < 1 || target > depth) return false;
    state_ = saved_[target - 1];
    // The restored level is dropped along with those above it: restoring level 2 of 3 leaves one
    // saved state.
    saved_.resize(target - 1);
    return true;
}

QImage* DeviceContext::BeginAccess()
{
    if (external_) return external_;
    // The user may have written to the section memory since the last access, so it is read in
    // again each time.
    if (bitmap_->IsSection()) bitmap_->PullFromSection();
    return &bitmap_->Image();
}

// Pass true after drawing: for a section, unreported changes are lost at the next BeginAccess.
// Readers pass false and spare the write-back.
void DeviceContext::EndAccess(bool modified)
{
    if (!external_ && modified && bitmap_->IsSection()) bitmap_->PushToSection();
}

QSize DeviceContext::SurfaceSize() const
{
    // Both branches give logical pixels, the unit in which clips and blits are computed.
    if (external_) return LogicalSize(*external_);
    return QSize(bitmap_->Width(), bitmap_->Height());
}

qreal DeviceContext::Ratio() const { return external_ ? external_->devicePixelRatio() : bitmap_->Ratio(); }

QRegion DeviceContext::EffectiveClip() const
{
    // Intersected anew on each call, because SelectBitmap or Retarget may have changed the surface
    // since the clip was set.
    QRegion surface(QRect(QPoint(0, 0), SurfaceSize()));
    return state_.hasClip ? surface.intersected(state_.clip) : surface;
}

QRegion DeviceContext::Pixels(const QRegion& device) const
{
    const qreal ratio = Ratio();
    if (ratio == 1) return device;
    // The edges map in order, so the rectangles stay apart and those that met still meet.
    QRegion out;
    for (const QRect& r : device) out += PixelRect(r, ratio);
    return out;
}

DeviceContext* CreateImageDC(QImage* target)
{
    // The context belongs to the caller, and DeleteDC frees it without touching the image.
    if (!target) return nullptr;
    return new DeviceContext(target);
}

void SetGdiExtensions(const GdiExtensions& extensions)
{
    // Replaces both hooks; a null member switches that extension off.
    g_selectExtension.store(extensions.selectObject);
    g_blitExtension.store(extensions.bitBlt);
}

}  // namespace plat

using plat::DeviceContext;
using plat::GdiBitmap;
using plat::GdiObject;
using plat::GdiObjectType;

namespace {

QRect LogicalToDeviceRect(HDC hdc, int left, int top, int right, int bottom)
{
    const QPoint a = hdc->ToDeviceSpace(left, top);
    const QPoint b = hdc->ToDeviceSpace(right, bottom);
    // Right and bottom are exclusive, so the size is the plain difference: 10 to 15 covers columns
    // 10 through 14. Corners given in reverse order are swapped.
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y())).normalized();
}

}  // namespace

// The argument is ignored. The new context holds the 1x1 stock bitmap, so a real bitmap has to be
// selected before anything larger can be drawn.
HDC CreateCompatibleDC(HDC) { return new DeviceContext(); }

BOOL DeleteDC(HDC hdc)
{
    if (!hdc) return FALSE;
    // A bitmap still selected is only released, not deleted; it stays with its owner.
    delete hdc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle)
{
    GdiObject* obj = plat::ObjectOf(handle);
    if (!hdc || !obj) return nullptr;
    // The result is the previous bitmap, which the caller selects back before deleting its own.
    // Null means refused, and the old selection stays.
    if (obj->Type() == GdiObjectType::Bitmap) return hdc->SelectBitmap(static_cast<GdiBitmap*>(obj));
    if (auto select = plat::g_selectExtension.load()) return select(hdc, obj);
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ handle)
{
    GdiObject* obj = plat::ObjectOf(handle);
    if (!obj) return FALSE;
    // Shared stock objects report success but are kept.
    if (obj->IsStock()) return TRUE;
    // Deleting a selected bitmap would leave its context with a dangling pointer, so it must be
    // selected out first.
    if (obj->Type() == GdiObjectType::Bitmap && static_cast<GdiBitmap*>(obj)->SelectedInto()) return FALSE;
    delete obj;
    return TRUE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    // Only bitmaps are tracked here, and a context on an external image has none.
    if (!hdc || type != OBJ_BITMAP || !hdc->IsMemory()) return nullptr;
    return hdc->SelectedBitmap();
}

int SaveDC(HDC hdc) { return hdc ? hdc->Save() : 0; }

BOOL RestoreDC(HDC hdc, int level) { return hdc && hdc->Restore(level) ? TRUE : FALSE; }

int SetStretchBltMode(HDC hdc, int mode)
{
    // Returning 0 marks failure, as the previous mode is returned otherwise. In StretchDIBits only
    // HALFTONE averages; other modes take single source pixels.
    if (!hdc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int previous = hdc->State().stretchMode;
    hdc->State().stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC hdc) { return hdc ? hdc->State().stretchMode : 0; }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    if (!hdc) return FALSE;
    // Has to come before the assignment, or the caller would get the new origin back.
    if (previous) *previous = {hdc->State().viewportOrg.x(), hdc->State().viewportOrg.y()};
    hdc->State().viewportOrg = QPoint(x, y);
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* org)
{
    if (!hdc || !org) return FALSE;
    *org = {hdc->State().viewportOrg.x(), hdc->State().viewportOrg.y()};
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous)
{
    if (!hdc) return FALSE;
    QPoint o = hdc->State().viewportOrg;
    // Added in 64 bits and then saturated, so a large offset cannot overflow int. The setter also
    // reports the origin from before the move.
    return SetViewportOrgEx(hdc, plat::Saturate(static_cast<long long>(o.x()) + dx),
                            plat::Saturate(static_cast<long long>(o.y()) + dy), previous);
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    if (!hdc) return FALSE;
    if (previous) *previous = {hdc->State().windowOrg.x(), hdc->State().windowOrg.y()};
    // Together with the viewport origin this shifts logical coordinates into device space;
    // GetClipBox applies the difference of the two the other way round.
    hdc->State().windowOrg = QPoint(x, y);
    return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, POINT* org)
{
    if (!hdc || !org) return FALSE;
    *org = {hdc->State().windowOrg.x(), hdc->State().windowOrg.y()};
    return TRUE;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    if (!hdc) return RGN_ERROR;
    QRect r = LogicalToDeviceRect(hdc, left, top, right, bottom);
    plat::DcState& s = hdc->State();
    // Without a clip the whole surface is the starting region, so the first call can only narrow
    // it.
    QRegion base = s.hasClip ? s.clip : QRegion(QRect(QPoint(0, 0), hdc->SurfaceSize()));
    // Kept in device coordinates, so later changes of the origins do not move the clip.
    s.clip = base.intersected(QRegion(r));
    // Set even when the result is empty: an empty clip blocks drawing, whereas no clip allows the
    // whole surface.
    s.hasClip = true;
    return plat::RegionKind(hdc->EffectiveClip());
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    if (!hdc) return RGN_ERROR;
    QRect r = LogicalToDeviceRect(hdc, left, top, right, bottom);
    plat::DcState& s = hdc->State();
    QRegion base = s.hasClip ? s.clip : QRegion(QRect(QPoint(0, 0), hdc->SurfaceSize()));
    // Subtraction needs a finite region to start from, which is why the surface bounds stand in
    // for a missing clip.
    s.clip = base.subtracted(QRegion(r));
    s.hasClip = true;
    return plat::RegionKind(hdc->EffectiveClip());
}

int SelectClipRgnNone(HDC hdc)
{
    if (!hdc) return RGN_ERROR;
    // The flag alone decides whether a clip applies; clearing the region as well just releases its
    // data.
    hdc->State().hasClip = false;
    hdc->State().clip = QRegion();
    return SIMPLEREGION;
}

int GetClipBox(HDC hdc, RECT* rect)
{
    if (!hdc || !rect) return RGN_ERROR;
    QRegion clip = hdc->EffectiveClip();
    if (clip.isEmpty()) {
        *rect = {0, 0, 0, 0};
        return NULLREGION;
    }
    // The far edges are computed below as left + width and top + height, because RECT excludes
    // them while QRect::right() is the last column inside.
    QRect b = clip.boundingRect();
    const plat::DcState& s = hdc->State();
    // Leads from device back to logical coordinates: with window origin 100 and viewport origin
    // 20, device column 30 is logical 30 + 100 - 20 = 110.
    const long long dx = static_cast<long long>(s.windowOrg.x()) - s.viewportOrg.x();
    const long long dy = static_cast<long long>(s.windowOrg.y()) - s.viewportOrg.y();
    *rect = {plat::Saturate(b.left() + dx), plat::Saturate(b.top() + dy), plat::Saturate(b.left() + b.width() + dx),
             plat::Saturate(b.top() + b.height() + dy)};
    return plat::RegionKind(clip);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    // At the context's ratio: a picture a control composes before it copies it to its window
    // keeps its text as sharp as the window shows it.
    QImage img = plat::MakeSurface(QSize(width, height), hdc ? hdc->Ratio() : 1);
    if (img.isNull()) return nullptr;
    // A QImage made from a size has undefined contents, so it is filled before anyone can read it.
    img.fill(0xFF000000u);
    // The plain constructor would reset the ratio to 1 and report the pixel size as the bitmap's
    // size.
    return GdiBitmap::AtRatio(std::move(img));
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return nullptr;
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull()) return nullptr;
    img.fill(0xFF000000u);
    // Without CBM_INIT the bitmap stays black and neither bits nor info is needed.
    if (init & CBM_INIT) {
        if (!bits || !info) return nullptr;
        // A temporary context lets SetDIBitsToDevice do the decoding. Its scope ends before the
        // image is moved into the bitmap, so it never refers to a moved image.
        DeviceContext dc(&img);
        // The size comes from header but the pixel layout from info; where info describes a
        // smaller picture, the rest stays black.
        const int lines = SetDIBitsToDevice(&dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                            static_cast<UINT>(height), bits, info, usage);
        if (lines <= 0) return nullptr;
    }
    return new GdiBitmap(std::move(img));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared first, so that each failure below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    // Sections backed by a file mapping are not supported, so a non-null section handle is
    // refused.
    if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != BI_RGB)
        return nullptr;
    if (h.biBitCount != 24 && h.biBitCount != 32) return nullptr;
    const long long height = h.biHeight > 0 ? h.biHeight : -static_cast<long long>(h.biHeight);
    // QImage sizes are int; a section beyond 1 GB of pixels is refused rather than attempted.
    if (static_cast<long long>(h.biWidth) * height > (1LL << 28)) return nullptr;
    QImage img(h.biWidth, static_cast<int>(height), QImage::Format_RGB32);
    if (img.isNull()) return nullptr;
    img.fill(0xFF000000u);
    auto* bmp = new GdiBitmap(std::move(img));
    // The image itself always runs from the top; the sign of the height only sets the row order of
    // the section memory.
    if (!bmp->InitSection(h.biBitCount, h.biHeight > 0)) {
        delete bmp;
        return nullptr;
    }
    // This memory belongs to the bitmap and is freed with it, so the pointer ends with
    // DeleteObject.
    if (bits) *bits = bmp->SectionBits();
    return bmp;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    if (!hdc) return CLR_INVALID;
    QPoint p = hdc->ToDevice(x, y);
    // The clip never exceeds the surface, so passing this test also keeps the pixel reads below
    // within the image.
    if (!hdc->EffectiveClip().contains(p)) return CLR_INVALID;
    // On a surface at a ratio: what its pixels make of the logical pixel together.
    const QRect block = hdc->Pixels(QRect(p, QSize(1, 1)));
    QImage* img = hdc->BeginAccess();
    QRgb v = block.size() == QSize(1, 1) ? plat::Get(img, block.x(), block.y()) : plat::MeanOf(*img, block);
    hdc->EndAccess(false);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    if (!hdc) return CLR_INVALID;
    QPoint p = hdc->ToDevice(x, y);
    if (!hdc->EffectiveClip().contains(p)) return CLR_INVALID;
    const QRect block = hdc->Pixels(QRect(p, QSize(1, 1)));
    QImage* img = hdc->BeginAccess();
    // The whole block gets the colour, so the mean that GetPixel takes over it returns the same
    // colour.
    for (int yy = block.top(); yy <= block.bottom(); ++yy)
        for (int xx = block.left(); xx <= block.right(); ++xx)
            plat::Put(img, xx, yy, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
    hdc->EndAccess(true);
    return color;
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop)
{
    // Handed over before the checks below, so the extension must handle null contexts and empty
    // sizes itself.
    if (rop != SRCCOPY) {
        auto blit = plat::g_blitExtension.load();
        return blit ? blit(dest, x, y, cx, cy, src, x1, y1, rop) : FALSE;
    }
    if (!dest || !src) return FALSE;
    if (cx <= 0 || cy <= 0) return TRUE;
    if (!dest->InDeviceSpace(x, y, cx, cy) || !src->InDeviceSpace(x1, y1, cx, cy)) return FALSE;
    QPoint dp = dest->ToDevice(x, y);
    QPoint sp = src->ToDevice(x1, y1);
    QRect destRect(dp, QSize(cx, cy));
    QRect srcSurface(QPoint(0, 0), src->SurfaceSize());
    // This is the source surface in destination coordinates, and clipping to it drops pixels that
    // have no source. With sp.x = 0, dp.x = 10 and a source 50 wide, columns 10 to 59 remain.
    QRect srcInDest = srcSurface.translated(dp - sp);
    QRegion region = dest->EffectiveClip().intersected(destRect.intersected(srcInDest));
    if (region.isEmpty()) return TRUE;

    const qreal destRatio = dest->Ratio();
    const qreal srcRatio = src->Ratio();
    QImage* d = dest->BeginAccess();
    // Two contexts can also wrap one external image, where copying in place could overwrite pixels
    // before they are read.
    const bool same = src == dest || (!src->IsMemory() && !dest->IsMemory() && src->BeginAccess() == d);
    QImage* s = same ? d : src->BeginAccess();
    QImage snapshot;
    // The source pixel that the destination's pixel (0, 0) takes, when both have one ratio.
    QPoint offset = plat::PixelRect(QRect(sp, QSize(1, 1)), srcRatio).topLeft() -
                    plat::PixelRect(QRect(dp, QSize(1, 1)), destRatio).topLeft();
    if (same) {  // overlapping copy within one surface: read from a snapshot of the source
        const QRect taken = plat::PixelRect(QRect(sp, QSize(cx, cy)), srcRatio);
        snapshot = s->copy(taken);
        s = &snapshot;
        // The snapshot's (0, 0) is the corner of the taken part. Copying from column 40 to 30 at
        // ratio 1 has offset 10, and 10 - 40 = -30 turns destination column 30 into snapshot
        // column 0.
        offset -= taken.topLeft();
    }
    // RGB32 needs its alpha byte at 0xFF, while the formats with alpha take the source's value as
    // it is.
    const bool opaque = d->format() == QImage::Format_RGB32;
    const int lastColumn = s->width() - 1;
    const int lastRow = s->height() - 1;
    std::vector<plat::PixelSpan> spans;
    for (const QRect& logical : region) {
        const QRect r = plat::PixelRect(logical, destRatio);
        if (destRatio == srcRatio) {
            // Pixel for pixel. At a fractional ratio the two edges may round apart by a pixel:
            // the source's edge pixel then fills in.
            const bool exact = destRatio == 1;
            for (int row = r.top(); row <= r.bottom(); ++row) {
                const int sy = exact ? row + offset.y() : std::clamp(row + offset.y(), 0, lastRow);
                const auto* in = reinterpret_cast<const QRgb*>(s->constScanLine(sy));
                auto* out = reinterpret_cast<QRgb*>(d->scanLine(row));
                int sx = r.left() + offset.x();
                // No clamping is needed at ratio 1, because the region was already limited to the
                // source surface.
                if (exact) {
                    for (int col = r.left(); col <= r.right(); ++col, ++sx)
                        out[col] = opaque ? (in[sx] | 0xFF000000u) : in[sx];
                } else {
                    for (int col = r.left(); col <= r.right(); ++col, ++sx) {
                        const QRgb v = in[std::clamp(sx, 0, lastColumn)];
                        out[col] = opaque ? (v | 0xFF000000u) : v;
                    }
                }
            }
            continue;
        }
        // A picture at another ratio (never the same surface): each destination pixel takes the
        // source pixel under its middle, or the mean of those under it where the source has more
        // (a sharp picture read back at logical pixels keeps its thin strokes).
        auto sourceOf = [&](int pixel, int destOrigin, int srcOrigin, int last) {
            const plat::PixelSpan span =
                plat::SourcePixels(pixel, destRatio, srcRatio, [&](double u) { return u - destOrigin + srcOrigin; });
            // Keeps at least one pixel inside the source: with last = 9, a span from 10 to 12
            // becomes 9 to 10, its end being exclusive.
            return plat::PixelSpan{std::clamp(span.first, 0, last), std::clamp(span.end, 1, last + 1)};
        };
        // The column spans are the same for each row of the rectangle, so they are worked out
        // once.
        spans.resize(static_cast<std::size_t>(r.width()));
        for (int col = r.left(); col <= r.right(); ++col)
            spans[col - r.left()] = sourceOf(col, dp.x(), sp.x(), lastColumn);
        for (int row = r.top(); row <= r.bottom(); ++row) {
            const plat::PixelSpan rows = sourceOf(row, dp.y(), sp.y(), lastRow);
            auto* out = reinterpret_cast<QRgb*>(d->scanLine(row));
            for (int col = r.left(); col <= r.right(); ++col) {
                const plat::PixelSpan& c = spans[col - r.left()];
                // A QRect built from two points includes the second one, hence the end - 1.
                const QRgb v = plat::MeanOf(*s, QRect(QPoint(c.first, rows.first), QPoint(c.end - 1, rows.end - 1)));
                out[col] = opaque ? (v | 0xFF000000u) : v;
            }
        }
    }
    if (!same) src->EndAccess(false);
    dest->EndAccess(true);
    return TRUE;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!hdc) return 0;
    plat::DibReader dib;
    if (!dib.Init(info, bits, usage)) return 0;
    if (w == 0 || h == 0 || lines == 0) return 0;
    // The sizes arrive unsigned but have to fit the int QSize below.
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return 0;
    QPoint dp = hdc->ToDevice(xDest, yDest);
    QRect destRect(dp, QSize(static_cast<int>(w), static_cast<int>(h)));
    QRegion region = hdc->EffectiveClip().intersected(destRect);
    // Being fully clipped is not a failure: the result is the number of lines, as after a complete
    // copy.
    if (region.isEmpty()) return static_cast<int>(lines);
    // The DIB's pixels are logical ones: on a surface at a ratio each covers its block.
    const qreal ratio = hdc->Ratio();
    QImage* img = hdc->BeginAccess();
    const long long H = static_cast<long long>(h);
    for (const QRect& logical : region) {
        const QRect r = plat::PixelRect(logical, ratio);
        for (int row = r.top(); row <= r.bottom(); ++row) {
            const long long k = plat::LogicalOfPixel(row, ratio) - dp.y();  // 0 = top row of the destination rectangle
            // The DIB row shown there, counted from the DIB's bottom (bottom-up) or top (top-down).
            const long long dibRow = dib.BottomUp() ? ySrc + H - 1 - k : ySrc + k;
            // For a bottom-up DIB with ySrc = 0 and H = 10, the top destination row (k = 0) shows
            // DIB row 9. Rows the DIB does not have leave the destination unchanged.
            if (dibRow < 0 || dibRow >= dib.Height()) continue;
            // The bits hold just the band of rows from startScan to startScan + lines - 1; other
            // rows would be read from outside the buffer.
            if (dibRow < startScan || dibRow >= static_cast<long long>(startScan) + lines) continue;
            // The band's first row is row 0 of the buffer: with startScan = 20, DIB row 25 is
            // stored at index 5.
            const std::size_t storage = static_cast<std::size_t>(dibRow - startScan);
            auto* out = reinterpret_cast<QRgb*>(img->scanLine(row));
            for (int col = r.left(); col <= r.right(); ++col) {
                const long long sx = static_cast<long long>(xSrc) + (plat::LogicalOfPixel(col, ratio) - dp.x());
                if (sx < 0 || sx >= dib.Width()) continue;
                // Pixel returns opaque values, so no alpha has to be added for an RGB32 surface.
                out[col] = dib.Pixel(sx, storage);
            }
        }
    }
    hdc->EndAccess(true);
    return static_cast<int>(lines);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destW, int destH, int xSrc, int ySrc, int srcW, int srcH,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    if (!hdc || rop != SRCCOPY) return 0;
    plat::DibReader dib;
    if (!dib.Init(info, bits, usage)) return 0;
    if (destW == 0 || destH == 0 || srcW <= 0 || srcH <= 0) return 0;
    const bool mirrorX = destW < 0;
    const bool mirrorY = destH < 0;
    // The magnitude of the smallest int only fits in 64 bits; the range test below then refuses
    // it.
    const long long dW = mirrorX ? -static_cast<long long>(destW) : destW;
    const long long dH = mirrorY ? -static_cast<long long>(destH) : destH;
    if (dW > 0x7FFFFFFF || dH > 0x7FFFFFFF) return 0;
    // A negative size extends backwards from the given point and includes it: xDest = 100 with
    // destW = -10 covers columns 91 to 100.
    QPoint dp = hdc->ToDevice(mirrorX ? xDest - static_cast<int>(dW) + 1 : xDest,
                              mirrorY ? yDest - static_cast<int>(dH) + 1 : yDest);
    QRect destRect(dp, QSize(static_cast<int>(dW), static_cast<int>(dH)));
    QRegion region = hdc->EffectiveClip().intersected(destRect);
    if (region.isEmpty()) return srcH;
    const bool halftone = hdc->State().stretchMode == HALFTONE;
    const long long H = dib.Height();

    // Source pixel of the source rectangle's column c and row t (t = 0 at its top); false outside.
    auto sample = [&](long long c, long long t, QRgb& out) {
        const long long sx = static_cast<long long>(xSrc) + c;
        const long long dibRow =
            dib.BottomUp() ? static_cast<long long>(ySrc) + srcH - 1 - t : static_cast<long long>(ySrc) + t;
        // The source rectangle may reach past the DIB, so each sample is checked before memory is
        // read.
        if (sx < 0 || sx >= dib.Width() || dibRow < 0 || dibRow >= H) return false;
        out = dib.Pixel(sx, static_cast<std::size_t>(dibRow));
        return true;
    };

    // As SetDIBitsToDevice: a logical pixel's block shows what the logical pixel would.
    const qreal ratio = hdc->Ratio();
    QImage* img = hdc->BeginAccess();
    const bool opaque = img->format() == QImage::Format_RGB32;
    for (const QRect& logical : region) {
        const QRect r = plat::PixelRect(logical, ratio);
        for (int row = r.top(); row <= r.bottom(); ++row) {
            long long j = plat::LogicalOfPixel(row, ratio) - dp.y();
            // Counts from the opposite edge: with dH = 10, row 0 takes the source position of row
            // 9.
            if (mirrorY) j = dH - 1 - j;
            auto* out = reinterpret_cast<QRgb*>(img->scanLine(row));
            for (int col = r.left(); col <= r.right(); ++col) {
                long long i = plat::LogicalOfPixel(col, ratio) - dp.x();
                if (mirrorX) i = dW - 1 - i;
                QRgb v;
                if (!halftone) {
                    // Integer division picks one source pixel: stretching 4 columns to 8, i = 5
                    // takes column 5 * 4 / 8 = 2. The products are 64-bit, so they do not
                    // overflow.
                    if (!sample(i * srcW / dW, j * srcH / dH, v)) continue;
                } else {
                    // Average of the source pixels under this destination pixel.
                    long long c0 = i * srcW / dW, c1 = std::max(c0 + 1, ((i + 1) * srcW + dW - 1) / dW);
                    // The end is rounded up and lies at least one past the start: shrinking 10
                    // rows to 4, j = 1 gives t0 = 10 / 4 = 2 and t1 = (20 + 3) / 4 = 5, so rows 2
                    // to 4 are averaged.
                    long long t0 = j * srcH / dH, t1 = std::max(t0 + 1, ((j + 1) * srcH + dH - 1) / dH);
                    unsigned long long sr = 0, sg = 0, sb = 0, n = 0;
                    for (long long t = t0; t < t1; ++t)
                        for (long long c = c0; c < c1; ++c) {
                            QRgb p;
                            // Samples outside the DIB do not raise n, so they do not darken the
                            // average at its edges.
                            if (!sample(c, t, p)) continue;
                            sr += qRed(p);
                            sg += qGreen(p);
                            sb += qBlue(p);
                            ++n;
                        }
                    // Nothing of the DIB lies under this pixel, so it keeps its old colour; this
                    // also avoids dividing by zero.
                    if (n == 0) continue;
                    v = qRgb(static_cast<int>((sr + n / 2) / n), static_cast<int>((sg + n / 2) / n),
                             static_cast<int>((sb + n / 2) / n));
                }
                out[col] = opaque ? (v | 0xFF000000u) : v;
            }
        }
    }
    hdc->EndAccess(true);
    return srcH;
}
