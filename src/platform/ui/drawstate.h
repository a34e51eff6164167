// DrawState: text, prefix text, icons and bitmaps drawn normal, disabled (embossed) or mono, as
// owner-drawn menus and trees draw their grayed items.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cursor.h"
#include "platform/gdi/gdi_objects.h"

constexpr UINT DST_COMPLEX = 0x0000;
constexpr UINT DST_TEXT = 0x0001;
constexpr UINT DST_PREFIXTEXT = 0x0002;
constexpr UINT DST_ICON = 0x0003;
constexpr UINT DST_BITMAP = 0x0004;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_DISABLED = 0x0020;
constexpr UINT DSS_MONO = 0x0080;
constexpr UINT DSS_RIGHT = 0x8000;

// Draws a complex item into the context given, at (0, 0), cx x cy.
using DRAWSTATEPROC = BOOL (*)(HDC hdc, LPARAM data, WPARAM wData, int cx, int cy);

// lData: the text (DST_TEXT, DST_PREFIXTEXT; wData its length, 0 for zero-terminated), the icon
// (DST_ICON), the bitmap (DST_BITMAP) or the caller's value for `proc` (DST_COMPLEX). cx, cy of 0
// take the item's own size (text: its extent in the context's font). The item is drawn at (x, y):
// - DSS_NORMAL: text in the context's text colour on a transparent background (prefix text
//   underlines the '&' character), the icon by its mask, the bitmap copied;
// - DSS_DISABLED: embossed: the item's shape in COLOR_BTNHIGHLIGHT one pixel right and down,
//   then in COLOR_BTNSHADOW at (x, y);
// - DSS_MONO: the item's shape in the colour of `fore` (the text colour when null).
// The shape of text is its glyphs, of an icon its opaque pixels, of a bitmap or a complex item
// every pixel that is not white. The context's colours and modes are unchanged afterwards.
BOOL DrawStateW(HDC hdc, HBRUSH fore, DRAWSTATEPROC proc, LPARAM lData, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags);
