// GDI over QImage: device contexts, bitmaps (including DIB sections) and the device-independent
// transfers. A device context draws onto a QImage, either one the caller owns (a window's backing
// image, a test's image) or the bitmap selected into a memory context. Every surface a context
// draws on is 32 bits per pixel (QImage::Format_RGB32 or Format_ARGB32), so pixel operations are
// exact and need no colour management.
//
// Coordinates are logical (MM_TEXT): device = logical - window origin + viewport origin. The clip
// region is kept in device coordinates, as GDI keeps it.
//
// GDI objects are counted per type while alive (GdiLiveObjects), so tests can prove that code
// frees every handle it makes. All functions are for the thread that owns the context; no
// context or object is shared between threads without the caller's own lock.
#pragma once

#include "platform/base/wintypes.h"

#include <QImage>
#include <QRegion>

#include <any>
#include <cstddef>
#include <vector>

// ---- Fixed layouts of the device-independent bitmap format ----

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows bottom-up; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];  // colour table follows the header (biClrUsed entries, 2^bits when 0)
};
static_assert(sizeof(BITMAPINFO) == 44);

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// Region complexity codes of the clip functions.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr int GDI_ERROR = -1;

namespace plat {

// Kinds of GDI objects; counted separately so a leak of one kind is visible.
enum class GdiObjectType : int {
    Bitmap = 0,
    Brush,
    Pen,
    Font,
    Region,
    Palette,
    DeviceContext,  // memory and image contexts (not deleted through DeleteObject)
    Count
};

// Objects of this kind alive right now (made and not yet deleted). Thread-safe.
long GdiLiveObjects(GdiObjectType type);

class GdiObject {
public:
    explicit GdiObject(GdiObjectType type);
    virtual ~GdiObject();
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    GdiObjectType Type() const { return type_; }
    // Stock objects live for the process and ignore DeleteObject.
    bool IsStock() const { return stock_; }
    void MarkStock() { stock_ = true; }

private:
    GdiObjectType type_;
    bool stock_ = false;
};

class DeviceContext;

// A bitmap: a 32-bit QImage. A DIB section also keeps the caller-visible bits in the DIB
// layout it was made with; those bits and the image are kept in step around every context
// operation (the bits are current after any GDI call returns, and the caller's writes to them
// are seen by the next call).
class GdiBitmap : public GdiObject {
public:
    explicit GdiBitmap(QImage image);
    ~GdiBitmap() override;

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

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
    // in place to RGB32 on first use).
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
    QSize SurfaceSize() const;

    QPoint ToDevice(int x, int y) const
    {
        return {x - state_.windowOrg.x() + state_.viewportOrg.x(), y - state_.windowOrg.y() + state_.viewportOrg.y()};
    }
    // The region that may be drawn on, in device coordinates (clip ∩ surface).
    QRegion EffectiveClip() const;

private:
    void Normalise(QImage* image);

    QImage* external_ = nullptr;
    GdiBitmap* bitmap_ = nullptr;
    DcState state_;
    std::vector<DcState> saved_;
};

// The window layer handles the objects and raster operations this library leaves to it:
// selection of brushes, pens, fonts and regions, and blits other than SRCCOPY.
struct GdiExtensions {
    GdiObject* (*selectObject)(DeviceContext* dc, GdiObject* obj) = nullptr;
    BOOL (*bitBlt)
    (DeviceContext* dest, int x, int y, int cx, int cy, DeviceContext* src, int x1, int y1, DWORD rop) = nullptr;
};
void SetGdiExtensions(const GdiExtensions& extensions);

// The stock 1x1 bitmap every new memory context holds.
GdiBitmap* StockBitmap();

// An image context over a caller's image; release it with DeleteDC. The image must outlive it.
DeviceContext* CreateImageDC(QImage* target);

}  // namespace plat

using HGDIOBJ = plat::GdiObject*;
using HBITMAP = plat::GdiBitmap*;
using HDC = plat::DeviceContext*;

// ---- Contexts and objects ----
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Fails (FALSE, object kept) for an object still selected into a context.
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
constexpr UINT OBJ_BITMAP = 7;

int SaveDC(HDC hdc);
// level > 0: back to that saved state (dropping later ones); level < 0: relative to the top.
BOOL RestoreDC(HDC hdc, int level);

int SetStretchBltMode(HDC hdc, int mode);  // returns the previous mode, 0 on failure
int GetStretchBltMode(HDC hdc);

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC hdc, POINT* org);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC hdc, POINT* org);

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, RECT* rect);
// Removes the clip region (the whole surface may be drawn on).
int SelectClipRgnNone(HDC hdc);

// ---- Bitmaps ----
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// 24- and 32-bit sections (BI_RGB); *bits receives the caller-visible pixel memory, laid out as
// the header says (rows padded to 4 bytes, bottom-up for a positive height).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// ---- Pixels and transfers ----
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// SRCCOPY only. The destination's clip applies; source pixels outside the source surface are not
// copied.
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
// DIB transfers of 1, 4 and 8 bits with a colour table and of 24 (BGR) and 32 (BGRX) bits, rows
// bottom-up (positive height) or top-down. Palette indices at or past the table's size read as
// black. As in GDI, a bottom-up source's ySrc counts from its bottom row.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
// Stretches with the context's stretch mode: HALFTONE averages the covered source pixels, every
// other mode takes the nearest source pixel (column xSrc + floor(i * srcW / destW)). A negative
// destination width or height mirrors. SRCCOPY only.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destW, int destH, int xSrc, int ySrc, int srcW, int srcH,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
