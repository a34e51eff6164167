// GDI over QImage: device contexts, bitmaps (including DIB sections) and the device-independent
// transfers. This header is Qt-free: the classes behind the handles, and the calls that take Qt
// types, are in gdi_internal.h (for the platform layer, its tests and tools). A device context draws onto a QImage, either one the caller owns (a window's backing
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

#include <cstddef>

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

// Bitmaps and contexts are defined in gdi_internal.h (they hold Qt images); code above the
// platform sees them only as handles.
class GdiBitmap;
class DeviceContext;

}  // namespace plat

// As on Windows, the generic object handle takes any GDI handle without a cast (HBITMAP, HBRUSH,
// ...), and a cast gives the specific handle back. The classes behind the handles derive from
// plat::GdiObject alone, so a handle and its object share their address (see ObjectOf in
// gdi_internal.h).
using HGDIOBJ = void*;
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

// A bitmap of the header's size (the context only names the device, as every bitmap here is 32
// bits per pixel); with CBM_INIT its pixels are set from `bits`, laid out as `info` says (the
// formats of SetDIBitsToDevice), otherwise it is black. Null for a header without a size or a
// layout SetDIBitsToDevice does not read.
constexpr DWORD CBM_INIT = 0x04;
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);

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
