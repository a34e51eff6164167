#include "skinui/skinkit/skin_draw.h"

#include "platform/ui/cwnd.h"
#include "platform/ui/osversion.h"
#include "platform/ui/winuser.h"
#include "skinui/skinkit/skin_loader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace SkinKit {

namespace {

// A rectangle in 64-bit coordinates: sums of a caller's position and size never overflow here,
// and only what lies inside a context's bounds (int) is ever handed to the platform.
struct Box {
    long long left = 0;
    long long top = 0;
    long long right = 0;
    long long bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    long long Width() const { return right - left; }
    long long Height() const { return bottom - top; }
    bool operator==(const Box&) const = default;
};

Box Intersect(const Box& a, const Box& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Box BoxAt(long long x, long long y, long long width, long long height) { return {x, y, x + width, y + height}; }

// What drawing on the context can change, in its logical coordinates; empty when nothing.
Box DrawableBounds(HDC dc)
{
    RECT r{};
    if (!dc || GetClipBox(dc, &r) == RGN_ERROR) return {};
    return {r.left, r.top, r.right, r.bottom};
}

int BitmapWidthHeight(HBITMAP bitmap, int* width, int* height)
{
    BITMAP bm{};
    if (!bitmap || GetObjectW(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return -1;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return 0;
}

// What may be read from the context, in its logical coordinates: the whole surface of a memory
// context (a source's clip does not limit what is read), else its clip box.
Box ReadableBounds(HDC dc)
{
    if (!dc) return {};
    auto* bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    int width = 0;
    int height = 0;
    if (bitmap && BitmapWidthHeight(bitmap, &width, &height) == 0) {
        POINT windowOrg{};
        POINT viewportOrg{};
        GetWindowOrgEx(dc, &windowOrg);
        GetViewportOrgEx(dc, &viewportOrg);
        const long long dx = static_cast<long long>(windowOrg.x) - viewportOrg.x;
        const long long dy = static_cast<long long>(windowOrg.y) - viewportOrg.y;
        return BoxAt(dx, dy, width, height);
    }
    return DrawableBounds(dc);
}

// A memory context of our own that holds `bitmap` for its lifetime.
class MemoryDc {
public:
    explicit MemoryDc(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr))
    {
        if (dc_ && bitmap) old_ = SelectObject(dc_, bitmap);
    }
    ~MemoryDc()
    {
        if (!dc_) return;
        if (old_) SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    // False when the bitmap could not be selected (it is selected into another context).
    bool Ok() const { return dc_ && old_; }
    HDC Dc() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// A source bitmap selected into a memory context of our own, with its bounds.
class SourceBitmap {
public:
    explicit SourceBitmap(HBITMAP bitmap)
    {
        int width = 0;
        int height = 0;
        if (BitmapWidthHeight(bitmap, &width, &height) != 0 || width < 1 || height < 1) return;
        bounds_ = BoxAt(0, 0, width, height);
        dc_ = std::make_unique<MemoryDc>(bitmap);
    }
    // False without a bitmap, or when it is selected into another context.
    bool Ok() const { return dc_ && dc_->Ok(); }
    HDC Dc() const { return dc_->Dc(); }
    const Box& Bounds() const { return bounds_; }

private:
    Box bounds_;
    std::unique_ptr<MemoryDc> dc_;
};

// A new screen-compatible bitmap, or null for an empty size or one too large to be a picture.
HBITMAP NewScreenBitmap(long long width, long long height)
{
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return nullptr;
    if (width * height > kMaxSkinBitmapPixels) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int>(width), static_cast<int>(height));
    if (screen) ReleaseDC(nullptr, screen);
    return bitmap;
}

// Copies the width x height block at (srcX, srcY) of src to (x, y) of dest: only the part that
// the destination can show and that lies inside the readable source.
void CopyBlock(HDC dest, const Box& destBounds, long long x, long long y, long long width, long long height, HDC src,
               const Box& srcBounds, long long srcX, long long srcY)
{
    if (width < 1 || height < 1) return;
    const Box sourceInDest =
        BoxAt(srcBounds.left - srcX + x, srcBounds.top - srcY + y, srcBounds.Width(), srcBounds.Height());
    const Box v = Intersect(Intersect(BoxAt(x, y, width, height), destBounds), sourceInDest);
    if (v.Empty()) return;
    BitBlt(dest, static_cast<int>(v.left), static_cast<int>(v.top), static_cast<int>(v.Width()),
           static_cast<int>(v.Height()), src, static_cast<int>(v.left - x + srcX), static_cast<int>(v.top - y + srcY),
           SRCCOPY);
}

// A new bitmap of width x height holding the source's block at (srcX, srcY); what lies outside
// the readable source holds kOutsideSourceFill. Null when it cannot be made.
HBITMAP CutBlock(HDC src, const Box& srcBounds, long long srcX, long long srcY, long long width, long long height)
{
    HBITMAP part = NewScreenBitmap(width, height);
    if (!part) return nullptr;
    bool ok = false;
    {
        MemoryDc dc(part);
        if (dc.Ok()) {
            ok = true;
            const Box all = BoxAt(0, 0, width, height);
            if (Intersect(BoxAt(srcX, srcY, width, height), srcBounds) != BoxAt(srcX, srcY, width, height)) {
                RECT r{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
                FillSolidRect(dc.Dc(), &r, kOutsideSourceFill);
            }
            CopyBlock(dc.Dc(), all, 0, 0, width, height, src, srcBounds, srcX, srcY);
        }
    }
    if (!ok) {
        DeleteObject(part);
        return nullptr;
    }
    return part;
}

long long FloorMod(long long a, long long m)
{
    const long long r = a % m;
    return r < 0 ? r + m : r;
}

// TileBlt over 64-bit coordinates, limited to destBounds, with the source's readable bounds given.
int Tile(HDC dest, const Box& destBounds, long long x, long long y, long long width, long long height, HDC src,
         const Box& srcBounds, long long srcX, long long srcY, long long srcWidth, long long srcHeight)
{
    if (!dest || !src || srcX < 0 || srcY < 0 || srcWidth < 1 || srcHeight < 1) return 0;
    if (width < 1 || height < 1) return 1;
    const Box area = Intersect(BoxAt(x, y, width, height), destBounds);
    if (area.Empty()) return 1;
    // A piece wider (higher) than the rectangle is never repeated across it: its first columns
    // (rows) are all that shows.
    const long long pieceWidth = std::min(srcWidth, width);
    const long long pieceHeight = std::min(srcHeight, height);
    HBITMAP piece = CutBlock(src, srcBounds, srcX, srcY, pieceWidth, pieceHeight);
    if (!piece) return 0;
    HBRUSH brush = CreatePatternBrush(piece);
    if (!brush) {
        DeleteObject(piece);
        return 0;
    }
    // The brush origin that puts a copy's corner at (x, y), taken near the visible area so that
    // it stays a small number whatever x and y are.
    const long long orgX = area.left - FloorMod(area.left - x, pieceWidth);
    const long long orgY = area.top - FloorMod(area.top - y, pieceHeight);
    POINT previous{};
    SetBrushOrgEx(dest, static_cast<int>(orgX), static_cast<int>(orgY), &previous);
    RECT r{static_cast<LONG>(area.left), static_cast<LONG>(area.top), static_cast<LONG>(area.right),
           static_cast<LONG>(area.bottom)};
    FillRect(dest, &r, brush);
    SetBrushOrgEx(dest, previous.x, previous.y, nullptr);
    DeleteObject(brush);
    DeleteObject(piece);
    return 1;
}

// One strip of a dimension of a resize-point drawing: destination start and length, source start
// and length; a tiled strip repeats its source over the destination length.
struct Strip {
    long long dest;
    long long length;
    long long src;
    long long srcLength;
    bool tiled;
};

// The strips of one dimension: `length` the destination's, `image` the image's, `point` the
// resize point (already inside the image). A dimension the destination does not exceed is one
// strip copied from the image's start when `cutWhenNotLarger`; otherwise the part before the
// point, the point's line repeated, and the part after the point at the far end.
std::vector<Strip> Strips(long long length, long long image, long long point, bool cutWhenNotLarger)
{
    if (cutWhenNotLarger && length <= image) return {{0, length, 0, length, false}};
    const long long after = image - point - 1;
    const long long middle = length - image + 1;
    const long long afterAt = std::max(length - after, point);
    return {{0, point, 0, point, false}, {point, middle, point, 1, true}, {afterAt, after, point + 1, after, false}};
}

// Draws the cross product of the strips at (x, y), within destBounds: plain copies where neither
// strip repeats, tiles elsewhere. Parts with a width or height below 1 are left out.
void DrawStrips(HDC dest, const Box& destBounds, long long x, long long y, const std::vector<Strip>& columns,
                const std::vector<Strip>& rows, HDC src, const Box& srcBounds)
{
    for (const Strip& row : rows) {
        if (row.length < 1) continue;
        for (const Strip& column : columns) {
            if (column.length < 1) continue;
            if (!column.tiled && !row.tiled) {
                CopyBlock(dest, destBounds, x + column.dest, y + row.dest, column.length, row.length, src, srcBounds,
                          column.src, row.src);
            } else {
                Tile(dest, destBounds, x + column.dest, y + row.dest, column.length, row.length, src, srcBounds,
                     column.src, row.src, column.srcLength, row.srcLength);
            }
        }
    }
}

// The resize-point drawing of both rules. `nineParts`: DrawResizedBitmap's rule (plain copy when
// the destination is no larger, or the point lies outside it both ways); else the per-dimension
// rule.
int DrawResized(HDC dest, long long x, long long y, int width, int height, HBITMAP src, int pointX, int pointY,
                bool nineParts)
{
    if (!src || !dest) return -1;
    SourceBitmap source(src);
    if (!source.Ok()) return -1;
    const Box& srcBounds = source.Bounds();
    const int imageWidth = static_cast<int>(srcBounds.Width());
    const int imageHeight = static_cast<int>(srcBounds.Height());
    // Where the image's end parts overlap (a destination narrower than the image but higher, say),
    // the far part would reach past the asked width: nothing is drawn outside the asked area.
    const Box destBounds = Intersect(BoxAt(x, y, width, height), DrawableBounds(dest));
    if (nineParts) {
        const bool notLarger = width <= imageWidth && height <= imageHeight;
        const bool pointOutside = !(pointX >= 0 && pointX < width) && !(pointY >= 0 && pointY < height);
        if (notLarger || pointOutside) {
            CopyBlock(dest, destBounds, x, y, width, height, source.Dc(), srcBounds, 0, 0);
            return 0;
        }
    }
    const long long px = std::clamp(pointX, 0, imageWidth - 1);
    const long long py = std::clamp(pointY, 0, imageHeight - 1);
    DrawStrips(dest, destBounds, x, y, Strips(width, imageWidth, px, !nineParts),
               Strips(height, imageHeight, py, !nineParts), source.Dc(), srcBounds);
    return 0;
}

// A 32-bit top-down DIB section selected into a memory context of its own: pixels the routines
// read or compute themselves, as 0x00RRGGBB words. The platform keeps the bits and the bitmap in
// step around every call.
class PixelSection {
public:
    PixelSection(long long width, long long height)
    {
        if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap_) return;
        bits_ = static_cast<std::uint32_t*>(bits);
        dc_ = std::make_unique<MemoryDc>(bitmap_);
        width_ = width;
    }
    ~PixelSection()
    {
        dc_.reset();
        if (bitmap_) DeleteObject(bitmap_);
    }
    PixelSection(const PixelSection&) = delete;
    PixelSection& operator=(const PixelSection&) = delete;

    bool Ok() const { return bits_ && dc_ && dc_->Ok(); }
    HDC Dc() const { return dc_->Dc(); }
    std::uint32_t Get(long long x, long long y) const
    {
        return bits_[static_cast<std::size_t>(y * width_ + x)] & 0xFFFFFFu;
    }
    void Set(long long x, long long y, std::uint32_t value)
    {
        bits_[static_cast<std::size_t>(y * width_ + x)] = 0xFF000000u | value;
    }

private:
    HBITMAP bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    std::unique_ptr<MemoryDc> dc_;
    long long width_ = 0;
};

std::uint32_t Word(COLORREF c)
{
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

// The pixels of the block of a context (inside what may be read from it) into a new section.
std::unique_ptr<PixelSection> ReadBlock(HDC src, const Box& block)
{
    auto section = std::make_unique<PixelSection>(block.Width(), block.Height());
    if (!section->Ok()) return nullptr;
    if (!BitBlt(section->Dc(), 0, 0, static_cast<int>(block.Width()), static_cast<int>(block.Height()), src,
                static_cast<int>(block.left), static_cast<int>(block.top), SRCCOPY)) {
        return nullptr;
    }
    return section;
}

// The union of the rectangles as one region, merged pairwise so that each round costs the size
// of the result once (a bitmap with many runs stays fast).
HRGN UnionOf(const std::vector<RECT>& rects)
{
    std::vector<HRGN> parts;
    parts.reserve(rects.size());
    for (const RECT& r : rects) parts.push_back(CreateRectRgn(r.left, r.top, r.right, r.bottom));
    if (parts.empty()) return CreateRectRgn(0, 0, 0, 0);
    while (parts.size() > 1) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < parts.size(); i += 2) {
            if (i + 1 < parts.size()) {
                CombineRgn(parts[i], parts[i], parts[i + 1], RGN_OR);
                DeleteObject(parts[i + 1]);
            }
            parts[kept++] = parts[i];
        }
        parts.resize(kept);
    }
    return parts.front();
}

// The service-pack number of a 5.1 version text: every "Service Pack" taken out, leading white
// space skipped, then a decimal number with an optional sign (saturating; none reads as 0).
long long ServicePackNumber(std::u16string text)
{
    constexpr std::u16string_view kWords = u"Service Pack";
    std::u16string rest;
    for (std::size_t i = 0; i < text.size();) {
        if (std::u16string_view(text).substr(i, kWords.size()) == kWords) {
            i += kWords.size();
        } else {
            rest.push_back(text[i++]);
        }
    }
    std::size_t i = 0;
    auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < rest.size() && space(rest[i])) ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-')) negative = rest[i++] == u'-';
    long long value = 0;
    for (; i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9'; ++i) {
        value = std::min<long long>(value * 10 + (rest[i] - u'0'), INT_MAX);
    }
    return negative ? -value : value;
}

}  // namespace

int SetWindowRgnFromBitmapFile(CWnd* window, const std::u16string& path, COLORREF mask)
{
    HBITMAP bitmap = LoadBitmapFile(path);
    if (!bitmap) return -1;
    const int result = SetWindowRgnFromBitmap(bitmap, window, mask);
    DeleteObject(bitmap);
    return result;
}

int SetWindowRgnFromBitmap(HBITMAP bitmap, CWnd* window, COLORREF mask)
{
    if (!bitmap || !window || !window->GetSafeHwnd()) return -1;
    RECT r{};
    window->GetWindowRect(&r);
    HRGN region = CreateRgnFromBitmap(bitmap, r.right - r.left, r.bottom - r.top, mask);
    if (!region) return -1;
    const HWND hwnd = window->GetSafeHwnd();
    if (!SetWindowRgn(hwnd, region, TRUE)) {
        DeleteObject(region);
        return -1;
    }
    if (HWND parent = ::GetParent(hwnd)) UpdateWindow(parent);
    return 0;
}

HRGN CreateRgnFromBitmap(HBITMAP bitmap, int width, int height, COLORREF mask)
{
    SourceBitmap source(bitmap);
    if (!source.Ok()) return nullptr;
    if (width < 1 || height < 1) return CreateRectRgn(0, 0, 0, 0);
    // Only the bitmap's part inside the window is read; the window beyond the bitmap has no
    // pixel of the mask colour.
    const int readWidth = static_cast<int>(std::min<long long>(width, source.Bounds().Width()));
    const int readHeight = static_cast<int>(std::min<long long>(height, source.Bounds().Height()));
    const std::unique_ptr<PixelSection> pixels = ReadBlock(source.Dc(), BoxAt(0, 0, readWidth, readHeight));
    if (!pixels) return nullptr;
    const std::uint32_t key = Word(mask);

    // Cutting every vertical run of the mask colour out of the rectangle leaves the pixels of any
    // other colour; they are gathered row by row as spans, and equal neighbouring rows as bands.
    std::vector<RECT> rects;
    std::vector<std::pair<int, int>> band;
    std::vector<std::pair<int, int>> spans;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& s : band) rects.push_back(RECT{s.first, bandTop, s.second, bottom});
    };
    // The window's rows below the bitmap are all alike: they are one step, at the first of them.
    const int steps = readHeight + (height > readHeight ? 1 : 0);
    for (int y = 0; y < steps; ++y) {
        spans.clear();
        if (y < readHeight) {
            int x = 0;
            while (x < readWidth) {
                while (x < readWidth && pixels->Get(x, y) == key) ++x;
                const int start = x;
                while (x < readWidth && pixels->Get(x, y) != key) ++x;
                if (x > start) spans.emplace_back(start, x);
            }
            if (width > readWidth) {
                if (!spans.empty() && spans.back().second == readWidth)
                    spans.back().second = width;
                else
                    spans.emplace_back(readWidth, width);
            }
        } else {
            spans.emplace_back(0, width);
        }
        if (y == 0 || spans != band) {
            if (y > 0) closeBand(y);
            band.swap(spans);
            bandTop = y;
        }
    }
    closeBand(height);
    return UnionOf(rects);
}

int IsWinXPSP2OrLater()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) return 0;
    return IsWinXPSP2OrLater(version);
}

int IsWinXPSP2OrLater(const OSVERSIONINFOW& version)
{
    if (version.dwMajorVersion > 5) return 1;
    if (version.dwMajorVersion < 5) return 0;
    if (version.dwMinorVersion > 1) return 1;
    if (version.dwMinorVersion == 0) return 0;
    // The text need not end inside the record: read no further than its 128 units.
    const char16_t* text = version.szCSDVersion;
    const std::size_t capacity = sizeof version.szCSDVersion / sizeof version.szCSDVersion[0];
    std::size_t length = 0;
    while (length < capacity && text[length]) ++length;
    return ServicePackNumber(std::u16string(text, length)) >= 2 ? 1 : 0;
}

void DrawTransparentBitmap(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                           int srcHeight, COLORREF transparent)
{
    if (!dest || !src || width <= 0 || height <= 0 || srcWidth < 1 || srcHeight < 1) return;
    const Box readable = Intersect(BoxAt(srcX, srcY, srcWidth, srcHeight), ReadableBounds(src));
    if (width == srcWidth && height == srcHeight && readable.Width() == width && readable.Height() == height) {
        // Copied as it is, all of it readable: straight from the source, which keeps a picture
        // composed at a HiDPI screen's pixels (a list's text) as sharp as it was drawn.
        TransparentBlt(dest, x, y, width, height, src, srcX, srcY, width, height, transparent);
        SetBkColor(dest, RGB(255, 255, 255));
        SetTextColor(dest, RGB(0, 0, 0));
        return;
    }
    // The picture is made for the visible part of the destination only, each of its pixels from
    // the source pixel the whole stretched copy puts there (nearest pixel); source pixels outside
    // what the source holds read as the defined fill.
    const Box area = Intersect(BoxAt(x, y, width, height), DrawableBounds(dest));
    if (!area.Empty()) {
        std::unique_ptr<PixelSection> source = readable.Empty() ? nullptr : ReadBlock(src, readable);
        PixelSection colour(area.Width(), area.Height());
        if (colour.Ok() && (source || readable.Empty())) {
            const std::uint32_t fill = Word(kOutsideSourceFill);
            for (long long j = 0; j < area.Height(); ++j) {
                const long long sy = srcY + (area.top - y + j) * srcHeight / height;
                for (long long i = 0; i < area.Width(); ++i) {
                    const long long sx = srcX + (area.left - x + i) * srcWidth / width;
                    const bool inside = source && sx >= readable.left && sx < readable.right && sy >= readable.top &&
                                        sy < readable.bottom;
                    colour.Set(i, j, inside ? source->Get(sx - readable.left, sy - readable.top) : fill);
                }
            }
            TransparentBlt(dest, static_cast<int>(area.left), static_cast<int>(area.top),
                           static_cast<int>(area.Width()), static_cast<int>(area.Height()), colour.Dc(), 0, 0,
                           static_cast<int>(area.Width()), static_cast<int>(area.Height()), transparent);
        }
    }
    // The mask combination leaves these colours in the destination; callers rely on them.
    SetBkColor(dest, RGB(255, 255, 255));
    SetTextColor(dest, RGB(0, 0, 0));
}

int CopyBitmapPart(HBITMAP src, HBITMAP* part, int x, int y, int width, int height)
{
    if (part) *part = nullptr;
    if (!src || !part) return -1;
    SourceBitmap source(src);
    if (!source.Ok()) return -1;
    *part = CutBlock(source.Dc(), source.Bounds(), x, y, width, height);
    return *part ? 0 : -1;
}

int TileBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight)
{
    return Tile(dest, DrawableBounds(dest), x, y, width, height, src, ReadableBounds(src), srcX, srcY, srcWidth,
                srcHeight);
}

int CreateResizedBitmap(HBITMAP src, HBITMAP* resized, int pointX, int pointY, int width, int height)
{
    if (resized) *resized = nullptr;
    if (!src || !resized) return -1;
    HBITMAP bitmap = NewScreenBitmap(width, height);
    if (!bitmap) return -1;
    int result = -1;
    {
        MemoryDc dc(bitmap);
        if (dc.Ok()) result = DrawResizedBitmap(dc.Dc(), width, height, src, pointX, pointY);
    }
    if (result != 0) {
        DeleteObject(bitmap);
        return -1;
    }
    *resized = bitmap;
    return 0;
}

int DrawResizedBitmap(HDC dest, int width, int height, HBITMAP src, int pointX, int pointY)
{
    return DrawResized(dest, 0, 0, width, height, src, pointX, pointY, true);
}

int DrawResizedBitmapAt(HDC dest, int x, int y, int width, int height, HBITMAP src, int pointX, int pointY)
{
    return DrawResized(dest, x, y, width, height, src, pointX, pointY, false);
}

int BitBltBitmap(HDC dest, int destY, int width, int height, HBITMAP src, int srcX, int srcY)
{
    if (!src || !dest) return -1;
    SourceBitmap source(src);
    if (!source.Ok()) return -1;
    CopyBlock(dest, DrawableBounds(dest), 0, destY, width, height, source.Dc(), source.Bounds(), srcX, srcY);
    return 0;
}

}  // namespace SkinKit
