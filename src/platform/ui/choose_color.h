// The system colour dialog (over QColorDialog), with a hook that tests (and scripted runs)
// answer instead of a person, as the font dialog has.
//
// The dialog starts from rgbResult (with CC_RGBINIT; black otherwise); on OK it writes the chosen
// colour into rgbResult. Cancelling leaves rgbResult as it was. The custom colours (lpCustColors,
// 16 entries when given) are offered and written back.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <functional>

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    void* hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    const char16_t* lpTemplateName;
};

// Runs the dialog (or the hook); TRUE when the member chose a colour.
BOOL ChooseColorW(CHOOSECOLORW* choose);

namespace plat::ui {
// Answers ChooseColorW in place of the dialog: sets rgbResult as the dialog would and returns
// whether a colour was chosen (false: cancelled, and rgbResult goes back to what it was). An
// empty hook restores the dialog.
using ChooseColorHook = std::function<bool(CHOOSECOLORW&)>;
void SetChooseColorHook(ChooseColorHook hook);
}  // namespace plat::ui
