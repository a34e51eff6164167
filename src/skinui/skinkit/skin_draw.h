// The skin drawing routines: a window's shape cut out of a bitmap by a mask colour, a bitmap drawn
// with one transparent colour, a part of a bitmap cut into a new one, a rectangle tiled with a
// piece of a picture, and the resize-point stretch by which every skin image is fitted to a size
// larger than itself. Also the one operating-system version test of the library.
//
// The routines keep no state. Device contexts are borrowed: whatever a routine selects, it selects
// into memory contexts of its own, which it restores and deletes before returning. Bitmaps and
// regions that a routine hands over belong to the caller.
//
// Every routine limits its work to what the destination can show and what the source holds: a
// rectangle reaching past a bitmap is never read beyond the bitmap, and a size too large to be
// a picture (more than kMaxSkinBitmapPixels) makes no bitmap instead of exhausting memory.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <string>

class CWnd;
struct OSVERSIONINFOW;

namespace SkinKit {

// The largest picture (width x height) the routines make: 64 MB at 32 bits per pixel, room for a
// 4K screen, far below what would exhaust the machine.
constexpr long long kMaxSkinBitmapPixels = 1LL << 24;

// What a part cut from a source holds where the asked rectangle lies outside the source (a
// control placed past its window's bitmap): CopyBitmapPart, TileBlt's piece, DrawTransparentBitmap.
constexpr COLORREF kOutsideSourceFill = RGB(0, 0, 0);

// Loads the bitmap file at its own size, shapes the window by it (SetWindowRgnFromBitmap) and
// frees it. -1 when the file does not load (the window's region stays as it was).
int SetWindowRgnFromBitmapFile(CWnd* window, const std::u16string& path, COLORREF mask);
// The window's region becomes its rectangle (0, 0, window width, window height) less every pixel
// of the bitmap that has exactly the mask colour; the bitmap is read in window coordinates, and
// the window's area beyond the bitmap stays in the region. The window owns the region; its parent
// is updated at once. 0; -1 without a bitmap or a window, or when the bitmap cannot be read.
int SetWindowRgnFromBitmap(HBITMAP bitmap, CWnd* window, COLORREF mask);
// The region SetWindowRgnFromBitmap gives a window of width x height: the rectangle less the
// vertical runs of the mask colour in the bitmap's top-left width x height corner. The caller owns
// the region; null without a bitmap or when it cannot be read. An empty size gives an empty region.
HRGN CreateRgnFromBitmap(HBITMAP bitmap, int width, int height, COLORREF mask);

// 1 when the system reports Windows XP with service pack 2 or a later version, else 0. This
// system reports a modern version, so the answer here is 1.
int IsWinXPSP2OrLater();
// The same test over a version record: major above 5, or 5.2 and up, or 5.1 whose service-pack
// text (less every "Service Pack", less leading white space) reads as a number of at least 2.
int IsWinXPSP2OrLater(const OSVERSIONINFOW& version);

// Copies the source rectangle to the destination rectangle (stretched by nearest pixel when the
// sizes differ), leaving the destination as it was where the source has the transparent colour.
// Nothing is drawn unless width and height are above 0 and the source width and height at least 1;
// then the destination's background colour is left white and its text colour black.
void DrawTransparentBitmap(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                           int srcHeight, COLORREF transparent);

// A new screen-compatible bitmap of width x height holding the source's rectangle at (x, y); the
// part of the rectangle outside the source holds kOutsideSourceFill. The caller owns *part.
// 0; -1 (and *part null) without a source, for an empty or too large size, or when the source
// cannot be read (it is selected into another context).
int CopyBitmapPart(HBITMAP src, HBITMAP* part, int x, int y, int width, int height);

// Fills the destination rectangle with copies of the source piece, the first copy at the
// rectangle's top-left corner whatever the destination's brush origin (which it restores).
// 1 done (also for a width or height below 1, with nothing drawn); 0 refused: a missing context,
// a negative source x or y, a source width or height below 1, or a piece too large to be made.
int TileBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight);

// A new screen-compatible bitmap of width x height holding the source drawn by DrawResizedBitmap
// around the resize point. The caller owns *resized. 0; -1 (and *resized null) without a source,
// for an empty or too large size, or when the source cannot be read.
int CreateResizedBitmap(HBITMAP src, HBITMAP* resized, int pointX, int pointY, int width, int height);

// Draws the source fitted to width x height at (0, 0) by the nine-part rule: a destination no
// larger than the image, or a resize point outside the destination in both directions, gets a
// plain copy from the image's corner; otherwise the column and the row through the point (clamped
// into the image) are repeated to fill the extra width and height. 0; -1 without a source or
// when it cannot be read.
int DrawResizedBitmap(HDC dest, int width, int height, HBITMAP src, int pointX, int pointY);

// Draws the source fitted to width x height at (x, y), each dimension on its own: one in which the
// destination is not larger than the image is copied from the image's start and cut; one in which
// it is larger repeats the point's column (row). 0; -1 without a source or when it cannot be read.
int DrawResizedBitmapAt(HDC dest, int x, int y, int width, int height, HBITMAP src, int pointX, int pointY);

// Copies width x height pixels of the bitmap from (srcX, srcY) to (0, destY); nothing is read
// beyond the bitmap. 0; -1 without a source or when it cannot be read.
int BitBltBitmap(HDC dest, int destY, int width, int height, HBITMAP src, int srcX, int srcY);

}  // namespace SkinKit
