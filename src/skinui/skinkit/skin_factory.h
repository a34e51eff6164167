// The control factory: turns one control record of the skin into a live child control of a
// skinned window. Every creator follows one procedure: the control id from the record's IDs name
// (-1 when "Resource.h" lacks it), the window style from the record's flags, the control object
// of the type's class, its window at the record's rectangle, then the images (cut from the
// window's backgrounds, sliced from one combined bitmap, or one file per state), fonts, colours,
// text placement, tooltip and tag the record gives.
//
// Images go to the control, which owns them; the fonts made for a control are handed back with
// it (CreatedControl::owned) for the layout record, which frees them after the control's window.
//
// A record whose rectangle lies outside the window coordinate range (beyond +/-32767, where
// WM_SIZE's 16-bit sizes end) makes no control: its creator returns none and the window is
// created without it.
//
// Which thread calls: the UI thread, inside the skinned window's WM_CREATE.
#pragma once

#include "skinui/skinkit/skin_create_pass.h"
#include "skinui/skinkit/skin_records.h"

#include <string>
#include <vector>

namespace SkinKit {

class CSkinBaseWnd;

// The most a control's coordinates may be (either sign).
constexpr int kMaxControlCoordinate = 32767;
// The mask colour of MaskBmp bitmaps.
constexpr COLORREF kMaskBmpColour = RGB(255, 0, 255);

// ---- the common procedure's steps ---------------------------------------------------------
// The control id of an IDs name, -1 for a name "Resource.h" does not define.
int ControlIdOf(const std::u16string& ids);
// WS_VISIBLE and WS_DISABLED; TabStop: WS_TABSTOP for a non-zero IsTabStop.
DWORD CommonStyle(const SkinControlRecord& record);
DWORD TabStop(SkinInt isTabStop);
DWORD PushButtonStyle(const SkinPushButtonRecord& record);
DWORD CheckBoxStyle(const SkinCheckRecord& record);
DWORD RadioButtonStyle(const SkinRadioRecord& record);
DWORD EditStyle(const SkinEditRecord& record, bool richEdit = false);
DWORD ComboBoxStyle(const SkinComboBoxRecord& record);
DWORD StaticStyle(const SkinStaticRecord& record);
// WS_CHILD, the common flags and SBS_VERT for a non-zero IsVertical.
DWORD ScrollBarStyle(const SkinScrollBarRecord& record);
// The integer value of a number text ("12px" is 12, "x" is 0), as the runtime's conversion.
int SkinTextToInt(const std::u16string& text);
// The combo box's window height: the rectangle's plus DropListHeight, neither negative nor past
// the coordinate range.
int ComboBoxCreateHeight(const SkinComboBoxRecord& record);

// ---- state images -------------------------------------------------------------------------
// A bitmap of the skin folder, or null for an empty name or a file that does not load.
HBITMAP LoadSkinImage(const std::u16string& name);
// Mode 1: per state, the part of the matching window background at the rectangle's top-left
// corner, width x height; null where the background is null or the size is empty or too large.
void CutParentBackgrounds(const HBITMAP* backgrounds, int count, const RECT& rect, int height, HBITMAP* images);
// Mode 2: the combined bitmap cut into `count` slices side by side, slice i at x = i * W / count,
// W / count wide, as high as the bitmap. A bitmap too narrow to give every state a pixel, or
// one that does not load, gives null images.
void LoadCombinedImages(const std::u16string& name, int count, HBITMAP* images);
// Mode 3: one file per state.
void LoadSeparateImages(const std::vector<const std::u16string*>& names, HBITMAP* images);
// The three modes by IsSpecifyImages / IsCombineImages: 0 / any cuts from the backgrounds, 1 / 1
// slices the combined bitmap, 1 / 0 loads the separate files.
struct StateImageSource {
    SkinInt isSpecifyImages = 0;
    SkinInt isCombineImages = 0;
    const std::u16string* combined = nullptr;
    std::vector<const std::u16string*> separate;  // one name per state
    const HBITMAP* backgrounds = nullptr;         // one per state (mode 1), may be null
    RECT rect{0, 0, 0, 0};
    int cutHeight = -1;  // -1: the rectangle's height
};
void LoadStateImages(const StateImageSource& source, int count, HBITMAP* images);

// ---- creators -----------------------------------------------------------------------------
CreatedControl CreatePushButton(const SkinControlRecord& record, CSkinBaseWnd* parent,
                                const SkinBackgrounds& backgrounds);
CreatedControl CreateCheckBox(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
CreatedControl CreateRadioButton(const SkinControlRecord& record, CSkinBaseWnd* parent,
                                 const SkinBackgrounds& backgrounds);
CreatedControl CreateEdit(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& backgrounds);
CreatedControl CreateComboBox(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
CreatedControl CreateStatic(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& backgrounds);
// The self-drawn scroll bar: its eight images always from their files (the window's backgrounds
// are not used), its arrow source points from the number texts LTUPx/LTUPy and RTDNx/RTDNy.
CreatedControl CreateScrollBarEx(const SkinControlRecord& record, CSkinBaseWnd* parent,
                                 const SkinBackgrounds& backgrounds);
// The skinned list: the record's view, alignment, sorting and flags over WS_CHILD and
// WS_CLIPCHILDREN; its two backgrounds by the image mode; its header's five images always from
// their files and its height scaled to the screen (ScaleHeaderHeight); its tag.
DWORD ListCtrlStyle(const SkinListCtrlRecord& record);
CreatedControl CreateListCtrl(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
// The skinned tree: WS_CHILD, the common flags and the tree flags (a set IsScroll gives
// TVS_NOSCROLL, a set IsTooltips TVS_NOTOOLTIPS); the resize-point notice, its two backgrounds by
// the image mode, and its fonts N and D (D from FontN while IsDSameNFont is set), made before the
// window and never sent to it as its font.
DWORD TreeCtrlStyle(const SkinTreeCtrlRecord& record);
CreatedControl CreateTreeCtrl(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
// The tree list: WS_CHILD and the common flags; the skinned bar when IsVariableItemHeight is not 0;
// its two backgrounds by the image mode, cut from the window's below the header (from 24 pixels
// under the rectangle's top, 24 pixels less high).
DWORD TreeListStyle(const SkinTreeListRecord& record);
CreatedControl CreateTreeList(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
// ---- sliders, spin, progress, hot key and IP address ----------------------------------------
// WS_CHILD, the common flags and TBS_VERT: "SLIDER" for IsVertical 1, "SLIDEREX" for any other
// value than 0.
DWORD SliderStyle(const SkinSliderRecord& record);
DWORD SliderExStyle(const SkinSliderRecord& record);
// The common flags, WS_TABSTOP and the up-down flags (UDS_HORZ for IsVertical 0, the alignment).
DWORD SpinStyle(const SkinSpinRecord& record);
// WS_CHILD, the common flags and PBS_VERTICAL for IsVertical 1.
DWORD ProgressStyle(const SkinProgressRecord& record);
DWORD HotKeyStyle(const SkinHotKeyRecord& record);
// The resize-point notice: asks the window whether `rect` (its client coordinates) crosses its
// resize point (WM_RECT_CROSSES_RESIZING_POINT) and tells the control the answer
// (WM_SET_CROSSES_RESIZING_POINT), which it returns.
LRESULT TellCrossesResizingPoint(CWnd* window, CWnd* control, const RECT& rect);
// The creators of "SLIDER" (CSkinSliderCtrl, its normal and disabled channel), "SLIDEREX"
// (CSliderCtrlEx: channel, mark, disabled mark, disabled channel, cut from the window's BkN, BkH,
// BkS and BkD in mode 1, which alone also loads the thumb files), "SPIN" (CSkinSpinButtonCtrl, four
// pictures), "PROGRESS" (CSkinProgressCtrl: two backgrounds, the file Thumb twice as the normal and
// the disabled bar, IsShowText, a text font from FontN and no second one), "HOTKEY"
// (CSkinHotKeyCtrl) and "IPADDRESS" (CSkinIPAddressCtrl), two pictures each. The sliders, the
// progress bar and the hot key field get the resize-point notice.
CreatedControl CreateSlider(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& backgrounds);
CreatedControl CreateSliderEx(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
CreatedControl CreateSpin(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& backgrounds);
CreatedControl CreateProgress(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
CreatedControl CreateHotKey(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& backgrounds);
CreatedControl CreateIPAddress(const SkinControlRecord& record, CSkinBaseWnd* parent,
                               const SkinBackgrounds& backgrounds);
// The skinned rich edit: WS_CHILD and the edit flags without the alignment, created with
// WS_EX_TRANSPARENT; no images.
DWORD RichEditStyle(const SkinEditRecord& record);
CreatedControl CreateRichEdit(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);
// The thumbnail view: WS_CHILD, WS_CLIPSIBLINGS, WS_CLIPCHILDREN, the common flags and LVS_LIST for
// a non-zero IsListStyle; its cell images, cell size and rectangles (list style: its row height)
// before its window, the window's normal background under its rectangle after.
DWORD ThumbnailStyle(const SkinThumbnailRecord& record);
CreatedControl CreateThumbnail(const SkinControlRecord& record, CSkinBaseWnd* parent,
                               const SkinBackgrounds& backgrounds);
// Whether every coordinate of a record's rectangle lies within +/-kMaxControlCoordinate.
bool ControlRectInRange(const RECT& rect);

// The types whose controls come with later work: no control.
CreatedControl CreateNone(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& backgrounds);

}  // namespace SkinKit
