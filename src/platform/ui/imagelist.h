// Image lists: rows of equally sized pictures (list and tree icons), each with an optional mask.
// A list is made with ImageList_Create and freed with ImageList_Destroy; the lists alive are
// counted, so tests can prove a window frees the list it holds. Bitmaps given to the Add calls
// are copied (the caller keeps and frees them).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cursor.h"
#include "platform/gdi/gdi_objects.h"

namespace plat {
class ImageList;  // imagelist_internal.h
}  // namespace plat

using HIMAGELIST = plat::ImageList*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;

constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// Null for a size below 1. `initial` and `grow` are capacity hints only.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds width / cx images cut from the bitmap, left to right (a bitmap narrower than one image
// adds none: -1). The mask is a 1-bit bitmap whose white pixels are transparent (masked lists
// only). Returns the index of the first added image, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As Add, with every pixel of the key colour transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF key);
// Replaces image `index` by the icon (scaled to the list's size), or adds it when index is -1;
// returns the image's index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Removes one image (later ones move down), or all with -1.
BOOL ImageList_Remove(HIMAGELIST list, int index);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// CLR_NONE (the default) draws masked images transparently; a colour fills their transparent
// pixels when drawn with ILD_NORMAL.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Draws image `index` at (x, y): ILD_NORMAL / ILD_TRANSPARENT by the mask, ILD_IMAGE the colours
// without the mask, ILD_MASK the mask itself (black opaque, white transparent). The blend styles
// draw as ILD_NORMAL. FALSE for a bad list or index.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
// The same, cut to dx x dy (0: the image size); `bk` as the list's background colour
// (CLR_DEFAULT: the list's own).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
// A new icon of image `index`; the caller destroys it (DestroyIcon).
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);

namespace plat::ui {
// Image lists made and not yet destroyed.
int LiveImageLists();
}  // namespace plat::ui
