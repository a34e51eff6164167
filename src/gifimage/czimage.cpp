/*
 * Manages the memory of a bitmap image and draws it. The pixels live in one block, pDib, holding
 * header, palette and rows; `head` mirrors its header and info.pImage points at its rows.
 * CreateImpl builds that block for both Create and Copy, Destroy frees it, Transfer moves it
 * between objects, and Ghost borrows it, after which the borrower must never free anything. While
 * a CzDecodeScope is open on a thread, each new block is charged to that thread's budget and
 * credited back when destroyed. Draw reads the same block and scales, clips and blends it into a
 * device context.
 */
#include "gifimage/czimage.h"
#include "gifimage/czimage_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The limit is shared by all threads, hence atomic; the amount used is counted per thread in
// t_account.
std::atomic<std::size_t> g_decodeBudget{CZIMAGE_DEFAULT_DECODE_BUDGET};

}  // namespace

// ---- construction ----

CzImage::CzImage(std::uint32_t imagetype) { Startup(imagetype); }

CzImage::CzImage(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, std::uint32_t imagetype)
{
    // Startup has to come first: Create begins with Destroy, which reads and frees the pointers
    // that Startup sets to null.
    Startup(imagetype);
    Create(width, height, bpp, imagetype);
}

CzImage::CzImage(const CzImage& src, bool copypixels, bool copyselection, bool copyalpha)
{
    Startup(src.GetType());
    Copy(src, copypixels, copyselection, copyalpha);
}

// For a ghost both calls return without freeing, since the pointers belong to the object it was
// made from.
CzImage::~CzImage()
{
    DestroyFrames();
    Destroy();
}

// Sets every pointer without freeing, so it is for raw, newly constructed objects; on a live image
// it would leak. pDib must be null before SetXDPI and SetYDPI run, because they write into the
// block when there is one.
void CzImage::Startup(std::uint32_t imagetype)
{
    pDib = nullptr;
    std::memset(&head, 0, sizeof(head));
    std::memset(&info, 0, sizeof(info));
    pSelection = nullptr;
    pAlpha = nullptr;
    ppLayers = nullptr;
    ppFrames = nullptr;
    nFramesAlloc = 0;
    nCharged = 0;
    nChargeGen = 0;
    info.dwType = imagetype;
    info.nAlphaMax = 255;
    // A negative index means no transparent colour; Draw tests for exactly that.
    info.nBkgndIndex = -1;
    info.bEnabled = true;
    SetXDPI(96);
    SetYDPI(96);
    info.bLittleEndianHost = true;
}

void CzImage::SetLastError(const char* text)
{
    std::strncpy(info.szLastError, text ? text : "", sizeof(info.szLastError) - 1);
    // strncpy writes no terminator when the text fills the buffer.
    info.szLastError[sizeof(info.szLastError) - 1] = 0;
}

// Returns false for a ghost and changes nothing, which also makes Create and Transfer fail on one.
// Frames are left alone; DestroyFrames handles those.
bool CzImage::Destroy()
{
    if (info.pGhost) return false;
    if (ppLayers) {
        for (long n = 0; n < info.nNumLayers; ++n) delete ppLayers[n];
        delete[] ppLayers;
        ppLayers = nullptr;
    }
    info.nNumLayers = 0;
    std::free(pSelection);
    pSelection = nullptr;
    std::free(pAlpha);
    pAlpha = nullptr;
    ReleaseCharge();
    std::free(pDib);
    pDib = nullptr;
    info.pImage = nullptr;
    return true;
}

bool CzImage::DestroyFrames()
{
    if (info.pGhost) return false;
    if (ppFrames) {
        // Runs over the allocated slots, not nNumFrames, because the two can differ after
        // Transfer. Deleting an empty slot has no effect.
        for (long n = 0; n < nFramesAlloc; ++n) delete ppFrames[n];
        delete[] ppFrames;
        ppFrames = nullptr;
    }
    nFramesAlloc = 0;
    info.nNumFrames = 0;
    return true;
}

// ---- decode budget ----

namespace {
// Budget state of one thread: how deeply scopes are nested, the bytes charged, and a generation
// number that tells one outermost scope from the next.
struct DecodeAccount {
    int depth = 0;
    std::size_t used = 0;
    unsigned gen = 0;
};
thread_local DecodeAccount t_account;
}  // namespace

// Zero restores the default instead of forbidding every allocation.
void CzImage::SetDecodeBudget(std::size_t bytes) { g_decodeBudget = bytes ? bytes : CZIMAGE_DEFAULT_DECODE_BUDGET; }

std::size_t CzImage::GetDecodeBudget() { return g_decodeBudget; }

// Credits the block only within the scope generation that charged it. An image that outlives its
// scope and dies during a later one would otherwise lower a total it was never part of.
void CzImage::ReleaseCharge()
{
    if (nCharged && t_account.depth > 0 && nChargeGen == t_account.gen)
        t_account.used -= std::min(nCharged, t_account.used);
    nCharged = 0;
}

bool CzImage::ChargeDecodeBudget(std::size_t bytes)
{
    if (t_account.depth == 0) return true;
    // The limit is read once, since another thread may change it between two reads. Subtracting
    // from the limit avoids a wrapping sum: with a limit of 100 and 70 used, a request for 40
    // fails because 70 > 60.
    std::size_t cap = g_decodeBudget;
    if (bytes > cap || t_account.used > cap - bytes) return false;
    t_account.used += bytes;
    return true;
}

// Only the outermost scope resets the total, so a nested decode draws on the same budget as the
// one around it. Scopes must end on the thread that opened them.
CzDecodeScope::CzDecodeScope()
{
    if (t_account.depth++ == 0) {
        t_account.used = 0;
        ++t_account.gen;
    }
}

CzDecodeScope::~CzDecodeScope() { --t_account.depth; }

// ---- creation and copying ----

void* CzImage::Create(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, std::uint32_t imagetype)
{
    return CreateImpl(width, height, bpp, imagetype, true);
}

// Any old image is gone before the arguments are checked, so every failure leaves the object
// without pixels. Depths are rounded up to 1, 4, 8 or 24: 2 becomes 4, and 16 becomes 24. With
// `zero` false the block is uninitialised and the caller must fill all of it.
void* CzImage::CreateImpl(std::uint32_t width, std::uint32_t height, std::uint32_t bpp, std::uint32_t imagetype,
                          bool zero)
{
    if (!Destroy()) return nullptr;
    if (width == 0 || height == 0) {
        SetLastError("CzImage::Create : width and height must be greater than zero");
        return nullptr;
    }
    if (bpp <= 1)
        bpp = 1;
    else if (bpp <= 4)
        bpp = 4;
    else if (bpp <= 8)
        bpp = 8;
    else
        bpp = 24;
    // Checked in 64 bits: a 32-bit product of width and height can wrap to a small number.
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * height * bpp;
    if ((bits & ~std::uint64_t{7}) > CZIMAGE_MAX_MEMORY) {
        SetLastError("CZIMAGE_MAX_MEMORY exceeded");
        return nullptr;
    }
    switch (bpp) {
    case 1: head.biClrUsed = 2; break;
    case 4: head.biClrUsed = 16; break;
    case 8: head.biClrUsed = 256; break;
    default: head.biClrUsed = 0; break;
    }
    // Rows are padded to a multiple of four bytes, as the DIB format requires: 5 pixels at 24 bits
    // are 15 bytes, so (120 + 31) / 32 * 4 = 16.
    info.dwEffWidth = ((width * bpp + 31) / 32) * 4;
    info.dwType = imagetype;
    head.biSize = sizeof(BITMAPINFOHEADER);
    head.biWidth = static_cast<LONG>(width);
    head.biHeight = static_cast<LONG>(height);
    head.biPlanes = 1;
    head.biBitCount = static_cast<WORD>(bpp);
    head.biCompression = BI_RGB;
    head.biSizeImage = info.dwEffWidth * height;
    head.biClrImportant = 0;

    // GetSize adds up fields of `head`, so all of them must be set by now.
    const std::size_t total = GetSize();
    if (!ChargeDecodeBudget(total)) {
        // Without a block the image must not go on reporting the requested dimensions.
        head.biWidth = head.biHeight = 0;
        SetLastError("CzImage::Decode : decoded images exceed the memory budget");
        return nullptr;
    }
    // Zeroed, so no pixel of a new image shows stale heap bytes before it is written.
    pDib = zero ? std::calloc(total, 1) : std::malloc(total);
    if (!pDib) {
        SetLastError("CzImage::Create can't allocate memory");
        return nullptr;
    }
    // Records what was charged, and in which generation, for ReleaseCharge.
    if (t_account.depth > 0) {
        nCharged = total;
        nChargeGen = t_account.gen;
    }
    if (pSelection) SelectionDelete();
    if (pAlpha) AlphaDelete();
    std::memcpy(pDib, &head, sizeof(BITMAPINFOHEADER));
    // The rows follow the header and the palette in the same block.
    info.pImage = static_cast<std::uint8_t*>(pDib) + sizeof(BITMAPINFOHEADER) + GetPaletteSize();
    return pDib;
}

void CzImage::Copy(const CzImage& src, bool copypixels, bool copyselection, bool copyalpha)
{
    if (&src == this) return;
    // Copying a ghost makes another ghost, not an independent image, so it depends on the same
    // memory.
    if (src.info.pGhost) {
        Ghost(&src);
        return;
    }
    std::memcpy(&info, &src.info, sizeof(CzImageInfo));
    // The copied pointer refers to the source's rows; CreateImpl sets the one for the new block.
    info.pImage = nullptr;
    info.pGhost = nullptr;
    std::memcpy(&head, &src.head, sizeof(BITMAPINFOHEADER));
    // A full copy overwrites the entire block, so zeroing it first would be wasted work.
    const bool whole = copypixels && src.pDib;
    if (!CreateImpl(src.GetWidth(), src.GetHeight(), src.GetBpp(), src.GetType(), !whole)) return;
    if (whole) {
        std::memcpy(pDib, src.pDib, GetSize());
    } else if (src.GetPalette()) {
        SetPalette(src.GetPalette(), std::min<std::uint32_t>(src.GetNumColors(), 256));
    }
    // Selection and alpha hold one byte per pixel without row padding. If the budget or the
    // allocation refuses one, the copy simply goes without it.
    const std::size_t plane = static_cast<std::size_t>(GetWidth()) * GetHeight();
    if (copyselection && src.pSelection && ChargeDecodeBudget(plane)) {
        pSelection = static_cast<std::uint8_t*>(std::malloc(plane));
        if (pSelection) std::memcpy(pSelection, src.pSelection, plane);
    }
    if (copyalpha && src.pAlpha && ChargeDecodeBudget(plane)) {
        pAlpha = static_cast<std::uint8_t*>(std::malloc(plane));
        if (pAlpha) std::memcpy(pAlpha, src.pAlpha, plane);
    }
}

void CzImage::CopyInfo(const CzImage& src)
{
    // With pixels present, the copy would replace info.pImage and leave this image pointing at
    // another's rows.
    if (pDib == nullptr) std::memcpy(&info, &src.info, sizeof(CzImageInfo));
}

// Moves the block, the planes and the layers without copying pixels, and leaves the source empty
// so that its destructor frees none of them. It fails when the target is a ghost.
bool CzImage::Transfer(CzImage& from, bool bTransferFrames)
{
    if (&from == this) return true;
    if (!Destroy()) return false;
    std::memcpy(&head, &from.head, sizeof(BITMAPINFOHEADER));
    std::memcpy(&info, &from.info, sizeof(CzImageInfo));
    pDib = from.pDib;
    pSelection = from.pSelection;
    pAlpha = from.pAlpha;
    ppLayers = from.ppLayers;
    // The charge travels with the block and is cleared in the source, so it is credited only once.
    nCharged = from.nCharged;
    nChargeGen = from.nChargeGen;
    from.nCharged = 0;
    std::memset(&from.head, 0, sizeof(BITMAPINFOHEADER));
    std::memset(&from.info, 0, sizeof(CzImageInfo));
    from.pDib = nullptr;
    from.pSelection = nullptr;
    from.pAlpha = nullptr;
    from.ppLayers = nullptr;
    if (bTransferFrames) {
        // DestroyFrames resets nNumFrames, which by now holds the source's count, so the count is
        // saved around the call.
        long count = info.nNumFrames;
        DestroyFrames();
        info.nNumFrames = count;
        ppFrames = from.ppFrames;
        nFramesAlloc = from.nFramesAlloc;
        from.ppFrames = nullptr;
        from.nFramesAlloc = 0;
    }
    return true;
}

// Makes this object a view of another one. It shares the pointers as they are now, so the source
// must outlive the view and keep its memory unchanged.
void CzImage::Ghost(const CzImage* from)
{
    if (!from || from == this) return;
    // An object that is already a ghost owns nothing, so it can be redirected without freeing.
    if (!info.pGhost) {
        DestroyFrames();
        Destroy();
    }
    std::memcpy(&head, &from->head, sizeof(BITMAPINFOHEADER));
    std::memcpy(&info, &from->info, sizeof(CzImageInfo));
    pDib = from->pDib;
    pSelection = from->pSelection;
    pAlpha = from->pAlpha;
    ppLayers = from->ppLayers;
    // Frames are not shared: GetFrameImage returns null on a ghost. The charge stays with the
    // owner too.
    ppFrames = nullptr;
    nFramesAlloc = 0;
    nCharged = 0;
    info.pGhost = const_cast<CzImage*>(from);
}

// ---- accessors ----

std::uint8_t* CzImage::GetBits(std::uint32_t row) const
{
    if (!pDib || !info.pImage) return nullptr;
    if (row >= GetHeight()) return nullptr;
    // Row 0 comes first in memory, which is the bottom line of the picture in a bottom-up DIB.
    return info.pImage + static_cast<std::size_t>(row) * info.dwEffWidth;
}

std::uint32_t CzImage::GetSize() const { return head.biSize + head.biSizeImage + GetPaletteSize(); }

bool CzImage::IsInside(long x, long y) const
{
    return 0 <= y && y < static_cast<long>(GetHeight()) && 0 <= x && x < static_cast<long>(GetWidth());
}

void CzImage::SetXDPI(long dpi)
{
    if (dpi <= 0) dpi = 96;
    info.xDPI = dpi;
    // Converts dots per inch to pixels per metre, rounded: 96 * 10000 / 254 is 3779.5, stored as
    // 3780. The header inside the block is updated as well, since that is what GDI receives.
    head.biXPelsPerMeter = static_cast<LONG>(std::floor(dpi * 10000.0 / 254.0 + 0.5));
    if (pDib) static_cast<BITMAPINFOHEADER*>(pDib)->biXPelsPerMeter = head.biXPelsPerMeter;
}

void CzImage::SetYDPI(long dpi)
{
    if (dpi <= 0) dpi = 96;
    info.yDPI = dpi;
    head.biYPelsPerMeter = static_cast<LONG>(std::floor(dpi * 10000.0 / 254.0 + 0.5));
    if (pDib) static_cast<BITMAPINFOHEADER*>(pDib)->biYPelsPerMeter = head.biYPelsPerMeter;
}

CzImage* CzImage::GetFrameImage(long nFrame) const
{
    if (!ppFrames) return nullptr;
    // After a Transfer without frames, nNumFrames may promise more than there are slots, so the
    // smaller number counts. A negative index asks for the last frame.
    const long count = std::min(info.nNumFrames, nFramesAlloc);
    if (count <= 0) return nullptr;
    if (nFrame < 0) nFrame = count - 1;
    if (nFrame >= count) return nullptr;
    return ppFrames[nFrame];
}

void CzImage::SetTransIndex(long idx)
{
    // An index beyond the palette falls back to entry 0. A 24-bit image has no palette entries, so
    // any index from 0 up becomes 0 and just switches transparency on; negative values switch it
    // off.
    if (idx >= static_cast<long>(head.biClrUsed)) idx = 0;
    info.nBkgndIndex = idx;
}

RGBQUAD CzImage::GetTransColor() const
{
    if (head.biBitCount < 24 && info.nBkgndIndex >= 0) {
        // The cast below would otherwise wrap a larger index onto a different entry.
        if (info.nBkgndIndex > 255) return RGBQUAD{0, 0, 0, 0};
        return GetPaletteColor(static_cast<std::uint8_t>(info.nBkgndIndex));
    }
    return info.nBkgndColor;
}

void CzImage::SetTransColor(RGBQUAD rgb)
{
    rgb.rgbReserved = 0;
    info.nBkgndColor = rgb;
}

void CzImage::Clear(std::uint8_t bval)
{
    if (!pDib || !info.pImage) return;
    if (GetBpp() == 1) {
        if (bval > 0) bval = 255;
    } else if (GetBpp() == 4) {
        // Repeats the low four bits in both halves of the byte: 5 becomes 85, or 0x55, two pixels
        // of index 5. For one bit per pixel, any nonzero value sets all eight.
        bval = static_cast<std::uint8_t>(17 * (bval & 0x0F));
    }
    std::memset(info.pImage, bval, head.biSizeImage);
}

// ---- loading ----

bool CzImage::Load(const char16_t* filename, std::uint32_t imagetype)
{
    // First tries the type the caller named. If that fails, the file is opened afresh, so the
    // second attempt starts at the beginning, and its type is left to detection.
    if (IsTypeSupported(imagetype)) {
        std::FILE* f = CzOpenFileW(filename, u"rb");
        if (!f) return false;
        bool ok = Decode(f, imagetype);
        std::fclose(f);
        if (ok) return true;
    }
    char firstError[256];
    std::memcpy(firstError, info.szLastError, sizeof(firstError));
    std::FILE* f = CzOpenFileW(filename, u"rb");
    if (!f) return false;
    bool ok = Decode(f, CZIMAGE_FORMAT_UNKNOWN);
    std::fclose(f);
    // The error of the first attempt is put back, as it concerns the type the caller asked for.
    if (!ok && imagetype != CZIMAGE_FORMAT_UNKNOWN) std::memcpy(info.szLastError, firstError, sizeof(firstError));
    return ok;
}

bool CzImage::Decode(std::FILE* hFile, std::uint32_t imagetype)
{
    // The wrapper does not own the stream, so closing it remains the caller's job.
    CzIOFile file(hFile);
    return Decode(&file, imagetype);
}

// ---- drawing ----

bool CzImage::Draw(HDC hdc, long x, long y, long cx, long cy, RECT* pClipRect, bool bSmooth)
{
    if (!pDib || !hdc || cx == 0 || cy == 0 || !info.bEnabled) return false;
    const long width = static_cast<long>(GetWidth());
    const long height = static_cast<long>(GetHeight());
    // A negative width or height stands for the image's own size on that axis; it does not mirror.
    if (cx < 0) cx = width;
    if (cy < 0) cy = height;
    const bool bTransparent = info.nBkgndIndex >= 0;
    const bool bAlpha = pAlpha != nullptr || info.bAlphaPaletteEnabled;

    // The clip region and stretch mode change below, so every later exit restores this saved
    // state.
    const int saved = SaveDC(hdc);
    if (!saved) return false;
    if (pClipRect) IntersectClipRect(hdc, pClipRect->left, pClipRect->top, pClipRect->right, pClipRect->bottom);

    RECT clipbox{};
    GetClipBox(hdc, &clipbox);
    // Intersects the target with the clip box, in 64 bits because x + cx may exceed a long. With x
    // = -10, cx = 100 and a clip box starting at 0, xx0 is 0 and destw is 90.
    const long long xx0 = std::max<long long>(x, clipbox.left);
    const long long yy0 = std::max<long long>(y, clipbox.top);
    const long long xx1 = std::min<long long>(static_cast<long long>(x) + cx, clipbox.right);
    const long long yy1 = std::min<long long>(static_cast<long long>(y) + cy, clipbox.bottom);
    // Being entirely clipped away counts as success.
    if (xx1 <= xx0 || yy1 <= yy0) {
        RestoreDC(hdc, saved);
        return true;
    }
    const long destw = static_cast<long>(xx1 - xx0);
    const long desth = static_cast<long>(yy1 - yy0);

    // At natural size and fully opaque, GDI can take the block directly and do the clipping
    // itself.
    if (!bTransparent && !bAlpha && cx == width && cy == height) {
        SetStretchBltMode(hdc, COLORONCOLOR);
        StretchDIBits(hdc, x, y, cx, cy, 0, 0, cx, cy, info.pImage, reinterpret_cast<const BITMAPINFO*>(pDib),
                      DIB_RGB_COLORS, SRCCOPY);
        RestoreDC(hdc, saved);
        return true;
    }

    // Source pixels per target pixel: an image 100 wide drawn 50 wide gives 2. Area averaging is
    // used only when both axes shrink.
    const float fx = static_cast<float>(width) / static_cast<float>(cx);
    const float fy = static_cast<float>(height) / static_cast<float>(cy);
    const bool reduced = fx > 1.0f && fy > 1.0f;
    const std::size_t stride = ((static_cast<std::size_t>(destw) * 24 + 31) / 32) * 4;

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = destw;
    // A positive height declares a bottom-up bitmap, which is why both loops below fill their rows
    // in reverse.
    bmi.bmiHeader.biHeight = desth;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = static_cast<DWORD>(stride * desth);

    // Source sample of the target pixel at (xx0 + c, yy0 + t); also its nearest pixel position.
    auto sourceAt = [&](long c, long t, long& sx, long& sy) {
        const long i = static_cast<long>(xx0 - x) + c;
        const long jrow = static_cast<long>(yy0 - y) + t;  // rows of the drawn rectangle, 0 at its top
        const float dx = static_cast<float>(i) * fx;
        // Turns top-down target rows into bottom-up source rows. With height 100 and fy = 2, row 0
        // reads source row 98 and row 49 reads row 0.
        const float dy = static_cast<float>(height) - static_cast<float>(jrow + 1) * fy;
        // Set in smooth mode too, because the blending loop looks up the palette index and alpha
        // at this nearest pixel. Clamping keeps rounding from stepping outside the image.
        sx = std::clamp(static_cast<long>(std::floor(dx)), 0L, width - 1);
        sy = std::clamp(static_cast<long>(std::floor(dy)), 0L, height - 1);
        if (!bSmooth) return BlindGetPixelColor(sx, sy, false);
        if (reduced) return GetAreaColorInterpolated(dx - 0.5f, dy - 0.5f, fx, fy, IM_BILINEAR, OM_REPEAT);
        return GetPixelColorInterpolated(dx - 0.5f, dy - 0.5f, IM_BILINEAR, OM_REPEAT);
    };

    if (!bTransparent && !bAlpha) {
        std::vector<std::uint8_t> buf(stride * desth);
        for (long t = 0; t < desth; ++t) {
            std::uint8_t* out = buf.data() + static_cast<std::size_t>(desth - 1 - t) * stride;
            for (long c = 0; c < destw; ++c, out += 3) {
                long sx, sy;
                RGBQUAD col = sourceAt(c, t, sx, sy);
                out[0] = col.rgbBlue;
                out[1] = col.rgbGreen;
                out[2] = col.rgbRed;
            }
        }
        SetDIBitsToDevice(hdc, static_cast<int>(xx0), static_cast<int>(yy0), destw, desth, 0, 0, 0, desth, buf.data(),
                          &bmi, DIB_RGB_COLORS);
        RestoreDC(hdc, saved);
        return true;
    }

    // Transparency or alpha: blend over what the context already shows.
    void* pbase = nullptr;
    HDC tmpDC = CreateCompatibleDC(hdc);
    HBITMAP tmpBmp = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pbase, nullptr, 0);
    if (!tmpDC || !tmpBmp || !pbase) {
        if (tmpBmp) DeleteObject(tmpBmp);
        if (tmpDC) DeleteDC(tmpDC);
        RestoreDC(hdc, saved);
        return false;
    }
    HGDIOBJ oldObj = SelectObject(tmpDC, tmpBmp);
    // Fetches the current background first, so skipped pixels keep it when the finished bitmap is
    // copied back.
    BitBlt(tmpDC, 0, 0, destw, desth, hdc, static_cast<int>(xx0), static_cast<int>(yy0), SRCCOPY);
    auto* base = static_cast<std::uint8_t*>(pbase);
    const bool indexed = head.biClrUsed != 0;
    const RGBQUAD* pal = GetPalette();
    const std::uint32_t nColors = head.biClrUsed;
    for (long t = 0; t < desth; ++t) {
        std::uint8_t* out = base + static_cast<std::size_t>(desth - 1 - t) * stride;
        for (long c = 0; c < destw; ++c, out += 3) {
            long sx, sy;
            RGBQUAD col = sourceAt(c, t, sx, sy);
            std::uint8_t idx = indexed ? BlindGetPixelIndex(sx, sy) : 0;
            if (bTransparent) {
                // Palette images compare the index, so another entry of the same colour stays
                // visible; 24-bit images compare the colour.
                if (indexed) {
                    if (static_cast<long>(idx) == info.nBkgndIndex) continue;
                } else if (col.rgbBlue == info.nBkgndColor.rgbBlue && col.rgbGreen == info.nBkgndColor.rgbGreen &&
                           col.rgbRed == info.nBkgndColor.rgbRed) {
                    continue;
                }
            }
            int a = pAlpha ? BlindAlphaGet(sx, sy) : 255;
            // Scales by the overall maximum: with nAlphaMax 255 the value is unchanged, with 127
            // an opaque 255 becomes 128 * 255 >> 8 = 127. Palette alpha is multiplied in the same
            // way.
            a = (info.nAlphaMax + 1) * a >> 8;
            if (info.bAlphaPaletteEnabled && indexed) {
                const int pa = idx < nColors && pal ? pal[idx].rgbReserved : 0;
                a = (pa + 1) * a >> 8;
            }
            if (a == 0) continue;
            if (a > 254) {
                out[0] = col.rgbBlue;
                out[1] = col.rgbGreen;
                out[2] = col.rgbRed;
            } else {
                const int ia = 255 - a;
                out[0] = static_cast<std::uint8_t>((col.rgbBlue * a + out[0] * ia) >> 8);
                out[1] = static_cast<std::uint8_t>((col.rgbGreen * a + out[1] * ia) >> 8);
                out[2] = static_cast<std::uint8_t>((col.rgbRed * a + out[2] * ia) >> 8);
            }
        }
    }
    BitBlt(hdc, static_cast<int>(xx0), static_cast<int>(yy0), destw, desth, tmpDC, 0, 0, SRCCOPY);
    // A bitmap must be deselected from its context before it can be deleted.
    SelectObject(tmpDC, oldObj);
    DeleteObject(tmpBmp);
    DeleteDC(tmpDC);
    RestoreDC(hdc, saved);
    return true;
}

// ---- row iterator ----

CzRowIterator::CzRowIterator(CzImage* image)
    : ima(image), IterImage(image ? image->GetBits(0) : nullptr), Itx(0), Ity(0)
{ }

// Places the iterator on the last row in memory, the top line of a bottom-up image, from where
// PrevRow walks down to row 0.
void CzRowIterator::Upset()
{
    Itx = 0;
    Ity = ima ? static_cast<long>(ima->GetHeight()) - 1 : -1;
    IterImage = ima && Ity >= 0 ? ima->GetBits(static_cast<std::uint32_t>(Ity)) : nullptr;
}

void CzRowIterator::SetRow(const std::uint8_t* buf, int n)
{
    if (!ItOK() || !IterImage || !buf) return;
    const std::uint32_t stride = ima->GetEffWidth();
    // A negative or oversized n means the full padded row, so `buf` must then hold that many
    // bytes. The iterator does not move.
    std::size_t count = (n < 0 || static_cast<std::uint32_t>(n) > stride) ? stride : static_cast<std::size_t>(n);
    std::memcpy(IterImage, buf, count);
}

bool CzRowIterator::PrevRow()
{
    // Stepping below row 0 clears the row pointer, which makes a later SetRow do nothing.
    if (--Ity < 0) {
        IterImage = nullptr;
        return false;
    }
    IterImage = ima->GetBits(static_cast<std::uint32_t>(Ity));
    return IterImage != nullptr;
}
