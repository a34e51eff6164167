// The GDI objects and drawing calls of the windows: brushes, pens, fonts (the 92-byte LOGFONTW),
// regions, the per-context drawing state (text and background colours, background mode, brush
// origin, selected brush, pen and font), fills, frames, raster-operation blits, colour-key and
// constant-alpha blits, text, system colours and metrics.
//
// Built on the device contexts of gdi.h (a context over a QImage). Every object here is a
// plat::GdiObject of its kind, so the live counters of gdi.h count them too. Qt-free: the classes
// behind the handles are in gdi_internal.h.
//
// Fonts and text measure and draw with Qt's font engine, which needs the GUI application
// (QGuiApplication) to exist when they run; the other calls work without one.
//
// Which thread calls: the UI thread (objects are not shared between threads).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"

#include <cstddef>
#include <string>

// ---- the 92-byte font record ---------------------------------------------------------------
constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char16_t lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfWeight) == 16);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfCharSet) == 23);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;

namespace plat {
// The objects behind the handles (gdi_internal.h).
class GdiBrush;
class GdiPen;
class GdiFont;
class GdiRegion;

// Back to the default drawing state (text and background colours, modes, brush origin, selected
// brush, pen and font): a context handed out anew, or one whose state must not outlive it.
void ForgetDrawState(HDC hdc);
}  // namespace plat

using HBRUSH = plat::GdiBrush*;
using HPEN = plat::GdiPen*;
using HFONT = plat::GdiFont*;
using HRGN = plat::GdiRegion*;
using LPLOGFONTW = LOGFONTW*;
using HINSTANCE = void*;

// ---- raster ops ----------------------------------------------------------------------------
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// ---- colours, modes ------------------------------------------------------------------------
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC hdc, POINT* org);

// ---- brushes and pens ----------------------------------------------------------------------
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
HBRUSH CreateSolidBrush(COLORREF colour);
// A pattern brush from a bitmap: the bitmap is copied (a monochrome 8x8 pattern paints with the
// context's text colour for 0 bits and background colour for 1 bits, as GDI does).
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HPEN CreatePen(int style, int width, COLORREF colour);
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int SYSTEM_FONT = 13;
HGDIOBJ GetStockObject(int which);

// ---- system colours and metrics --------------------------------------------------------------
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
DWORD GetSysColor(int index);
// Brushes of the system colours, and the "COLOR_x + 1" class brush values, are stock objects.
HBRUSH GetSysColorBrush(int index);
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
int GetSystemMetrics(int index);
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
// 96 dots per inch unless ORMA_DPI says otherwise.
int GetDeviceCaps(HDC hdc, int index);

// ---- fills and frames ----------------------------------------------------------------------
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL FillSolidRect(HDC hdc, const RECT* rect, COLORREF colour);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Draw3dRect(HDC hdc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);

// ---- blits beyond platform/gdi's -------------------------------------------------------------
BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop);
// Copies the source rectangle (stretched when the sizes differ), leaving the destination as it
// was where the source has the key colour. Exact colour comparison.
BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, UINT key);
struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;
// Constant alpha: d = (s * a + d * (255 - a)) / 255 per channel, rounded; with AC_SRC_ALPHA the
// source is premultiplied and its own alpha is combined with the constant one.
BOOL AlphaBlend(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, BLENDFUNCTION blend);

// ---- regions -------------------------------------------------------------------------------
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, RECT* rect);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// A copy of a region into an existing one (RGN_COPY); returns the kind.
int CopyRgn(HRGN dest, HRGN src);
// Every pixel of the bitmap that is not the key colour (exactly), as a region at (0, 0).
HRGN CreateRegionFromBitmapKey(HBITMAP bitmap, COLORREF key);
// Selects a copy of the region (device coordinates) as the clip; null removes the clip.
int SelectClipRgn(HDC hdc, HRGN rgn);

// ---- fonts and text --------------------------------------------------------------------------
HFONT CreateFontIndirectW(const LOGFONTW* lf);
int GetObjectW(HGDIOBJ obj, int size, void* out);
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
// Draws or measures text in the rectangle; returns the text height (0 on failure). With
// DT_CALCRECT the rectangle's right and bottom are set and nothing is drawn. A count of -1 means
// zero-terminated. '&' marks the next character as the underlined prefix unless DT_NOPREFIX ("&&"
// is one '&'); DT_HIDEPREFIX drops the '&' without the underline.
int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, UINT format);
BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size);
BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count);
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
};
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);

// ---- bitmaps beyond platform/gdi's -----------------------------------------------------------
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
// Loads a .bmp (any depth QImage reads) from a file as a 32-bit bitmap; the name resolves like
// every program path (backslashes, case). Null when it does not load. cx / cy above 0 stretch
// the picture to that width / height (nearest pixel).
void* LoadImageW(HINSTANCE hinst, const char16_t* name, UINT type, int cx, int cy, UINT flags);
HBITMAP LoadBitmapFromFile(const std::u16string& path);
// A 1-bit-per-pixel bitmap from packed rows (word-aligned as GDI's), drawn as black (0) and white.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
