// The system font dialog (over QFontDialog), with a hook that tests (and scripted runs) answer
// instead of a person: the save dialog's twin.
//
// The dialog starts from the record's font (lpLogFont, when given) and colour; on OK it writes
// the chosen font back into that record, the size in tenths of a point into iPointSize and, with
// CF_EFFECTS, the colour into rgbColors. With CF_LIMITSIZE the size stays within nSizeMin ..
// nSizeMax points. CF_SCREENFONTS and CF_FORCEFONTEXIST need nothing more here: the dialog only
// offers the fonts the screen has.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/winuser.h"

#include <functional>

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;

struct CHOOSEFONTW {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTW* lpLogFont;
    INT iPointSize;  // tenths of a point
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    void* lpfnHook;
    const char16_t* lpTemplateName;
    void* hInstance;
    char16_t* lpszStyle;
    WORD nFontType;
    INT nSizeMin;  // points
    INT nSizeMax;
};

// Runs the dialog (or the hook); TRUE when the member chose a font.
BOOL ChooseFontW(CHOOSEFONTW* choose);

namespace plat::ui {
// Answers ChooseFontW in place of the dialog: fills the record as the dialog would and returns
// whether a font was chosen. The size range still applies to what it gives. An empty hook
// restores the dialog.
using ChooseFontHook = std::function<bool(CHOOSEFONTW&)>;
void SetChooseFontHook(ChooseFontHook hook);
}  // namespace plat::ui
