// The control factory's common procedure and image modes. The creators of the six types live
// beside their controls' set-up in skin_factory_controls.cpp.
#include "skinui/skinkit/skin_factory.h"

#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_messages.h"

#include <algorithm>
#include <climits>

namespace SkinKit {

// Turns the fields of skin records into window styles, sizes and per-state bitmaps for the control
// creators. The style functions start from CommonStyle and OR in the bits their record asks for;
// some add WS_CHILD themselves, others leave it to the creator. LoadStateImages picks one of three
// image sources and fills an array supplied by the caller, writing null for a state that has no
// picture, so the array needs no clearing beforehand. The bitmaps then belong to the caller, and
// nothing here keeps state between calls.
int ControlIdOf(const std::u16string& ids) { return GetResourceValue(ids); }

// WS_CHILD is left out on purpose of the shared part: the button, edit, combo box and static
// creators OR it in when they call Create, while ScrollBarStyle and the slider styles add it
// themselves.
DWORD CommonStyle(const SkinControlRecord& record)
{
    DWORD style = 0;
    if (record.isVisible) style |= WS_VISIBLE;
    if (record.isDisabled) style |= WS_DISABLED;
    return style;
}

DWORD TabStop(SkinInt isTabStop) { return isTabStop ? WS_TABSTOP : 0; }

DWORD PushButtonStyle(const SkinPushButtonRecord& r)
{
    DWORD style = CommonStyle(r) | TabStop(r.isTabStop);
    if (r.isDefPushButton) style |= 0x0001;  // BS_DEFPUSHBUTTON
    if (r.isMultiline) style |= 0x2000;      // BS_MULTILINE
    return style;
}

DWORD CheckBoxStyle(const SkinCheckRecord& r)
{
    // The button type is a number in the low four bits, not a set of flags, so no second type
    // value may be ORed in. With the automatic type the system toggles the check on a click by
    // itself.
    DWORD style = 0x0003 | CommonStyle(r) | TabStop(r.isTabStop);  // BS_AUTOCHECKBOX
    if (r.isMultiline) style |= 0x2000;
    return style;
}

DWORD RadioButtonStyle(const SkinRadioRecord& r)
{
    DWORD style = 0x0009 | CommonStyle(r) | TabStop(r.isTabStop);  // BS_AUTORADIOBUTTON
    // WS_GROUP marks the first radio button of a group. The automatic type clears the other
    // buttons of the same group, so a missing mark joins two groups into one.
    if (r.isGroup) style |= WS_GROUP;
    if (r.isMultiline) style |= 0x2000;
    return style;
}

DWORD EditStyle(const SkinEditRecord& r, bool richEdit)
{
    DWORD style = CommonStyle(r) | TabStop(r.isTabStop);
    if (r.isHScroll) style |= WS_HSCROLL;
    if (r.isVScroll) style |= WS_VSCROLL;
    if (r.isWantReturn) style |= 0x1000;   // ES_WANTRETURN
    if (r.isAutoHScroll) style |= 0x0080;  // ES_AUTOHSCROLL
    if (r.isAutoVScroll) style |= 0x0040;  // ES_AUTOVSCROLL
    if (r.isLowerCase) style |= 0x0010;    // ES_LOWERCASE
    if (r.isUpperCase) style |= 0x0008;    // ES_UPPERCASE
    if (r.isNumber) style |= 0x2000;       // ES_NUMBER
    if (r.isPassword) style |= 0x0020;     // ES_PASSWORD
    if (r.isReadOnly) style |= 0x0800;     // ES_READONLY
    if (r.isMultiline) style |= 0x0004;    // ES_MULTILINE
    // Left alignment has the value 0, so a horAligMode other than 1 or 2 adds nothing and leaves
    // the text on the left.
    if (!richEdit) {
        if (r.horAligMode == 1) style |= 0x0001;  // ES_CENTER
        if (r.horAligMode == 2) style |= 0x0002;  // ES_RIGHT
    }
    return style;
}

DWORD ComboBoxStyle(const SkinComboBoxRecord& r)
{
    DWORD style = CommonStyle(r) | TabStop(r.isTabStop);
    // The type is a number in the two low bits: CBS_DROPDOWNLIST (3) equals the other two ORed
    // together, so at most one case may apply. An unlisted comboStyle adds no type bits.
    switch (r.comboStyle) {
    case 0: style |= 0x0001; break;  // CBS_SIMPLE
    case 1: style |= 0x0002; break;  // CBS_DROPDOWN
    case 2: style |= 0x0003; break;  // CBS_DROPDOWNLIST
    default: break;
    }
    if (r.isVScroll) style |= WS_VSCROLL;
    if (r.isAutoHScroll) style |= 0x0040;      // CBS_AUTOHSCROLL
    if (r.isDisableNoScroll) style |= 0x0800;  // CBS_DISABLENOSCROLL
    if (r.isSort) style |= 0x0100;             // CBS_SORT
    if (r.isUpperCase) style |= 0x2000;        // CBS_UPPERCASE
    if (r.isLowerCase) style |= 0x4000;        // CBS_LOWERCASE
    return style;
}

DWORD StaticStyle(const SkinStaticRecord& r) { return 0x0100 | CommonStyle(r); }  // SS_NOTIFY

DWORD ScrollBarStyle(const SkinScrollBarRecord& r)
{
    return WS_CHILD | CommonStyle(r) | (r.isVertical ? SBS_VERT : SBS_HORZ);
}

// Skips leading blanks, takes at most one sign, then reads digits up to the first other character.
// " -12px" gives -12, while "- 5" gives 0 because the blank after the sign ends the number at
// once; an empty text gives 0 too.
int SkinTextToInt(const std::u16string& text)
{
    std::size_t i = 0;
    auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The value sticks at 2147483648, one past INT_MAX, so that "-2147483648" still negates to
        // exactly INT_MIN. The cap in each round also keeps value * 10 far inside long long,
        // however many digits follow.
        value = std::min<long long>(value * 10 + (text[i] - u'0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The sum is made in long long so that extreme edges cannot overflow. A rectangle from 100 to 124
// with "120" gives 24 + 120 = 144; with "40000" the result is held at 32767. An upside-down
// rectangle or a negative list height counts as 0.
int ComboBoxCreateHeight(const SkinComboBoxRecord& r)
{
    const long long closed = std::max<long long>(0, static_cast<long long>(r.rect.bottom) - r.rect.top);
    const long long list = std::max(0, SkinTextToInt(r.dropListHeight));
    return static_cast<int>(std::min<long long>(closed + list, kMaxControlCoordinate));
}

// ---- state images -------------------------------------------------------------------------

HBITMAP LoadSkinImage(const std::u16string& name)
{
    if (name.empty()) return nullptr;
    return LoadBitmapFile(GetSkinFolder() + name);
}

void CutParentBackgrounds(const HBITMAP* backgrounds, int count, const RECT& rect, int height, HBITMAP* images)
{
    // Widened before subtracting, since right - left can exceed a LONG. The loop's INT_MAX test
    // then makes the narrowing cast valid.
    const long long width = static_cast<long long>(rect.right) - rect.left;
    for (int i = 0; i < count; ++i) {
        images[i] = nullptr;
        if (!backgrounds || !backgrounds[i] || width < 1 || height < 1 || width > INT_MAX) continue;
        CopyBitmapPart(backgrounds[i], &images[i], rect.left, rect.top, static_cast<int>(width), height);
    }
}

void LoadCombinedImages(const std::u16string& name, int count, HBITMAP* images)
{
    for (int i = 0; i < count; ++i) images[i] = nullptr;
    HBITMAP combined = LoadSkinImage(name);
    if (!combined) return;
    int width = 0;
    int height = 0;
    GetBitmapSize(combined, &width, &height);
    // Fewer columns than states would make empty slices: every state is null then.
    if (count > 0 && width / count >= 1 && height >= 1) {
        for (int i = 0; i < count; ++i) {
            // The start is computed from the full width while the slice width is rounded down. A
            // bitmap 10 wide with 4 states gives slices 2 wide at x = 0, 2, 5 and 7, so columns 4
            // and 9 belong to no state.
            const int x = static_cast<int>(static_cast<long long>(i) * width / count);
            CopyBitmapPart(combined, &images[i], x, 0, width / count, height);
        }
    }
    DeleteObject(combined);
}

// The length of `names` alone decides how many entries are written, so `images` must have at least
// that many. A null name pointer gives a null image.
void LoadSeparateImages(const std::vector<const std::u16string*>& names, HBITMAP* images)
{
    for (std::size_t i = 0; i < names.size(); ++i) images[i] = names[i] ? LoadSkinImage(*names[i]) : nullptr;
}

void LoadStateImages(const StateImageSource& source, int count, HBITMAP* images)
{
    if (!source.isSpecifyImages) {
        // Only a negative cutHeight means the rectangle's height. A height of 0 is taken as given
        // and leads to null images.
        const int height = source.cutHeight >= 0 ? source.cutHeight : source.rect.bottom - source.rect.top;
        CutParentBackgrounds(source.backgrounds, count, source.rect, height, images);
    } else if (source.isCombineImages) {
        LoadCombinedImages(source.combined ? *source.combined : std::u16string(), count, images);
    } else {
        std::vector<const std::u16string*> names = source.separate;
        // Pads a short list with null pointers and cuts a long one, so that exactly `count`
        // entries of the caller's array are written.
        names.resize(static_cast<std::size_t>(count), nullptr);
        LoadSeparateImages(names, images);
    }
}

DWORD SliderStyle(const SkinSliderRecord& r) { return WS_CHILD | CommonStyle(r) | (r.isVertical == 1 ? TBS_VERT : 0); }

DWORD SliderExStyle(const SkinSliderRecord& r) { return WS_CHILD | CommonStyle(r) | (r.isVertical ? TBS_VERT : 0); }

DWORD SpinStyle(const SkinSpinRecord& r)
{
    DWORD style = CommonStyle(r) | TabStop(r.isTabStop);
    if (r.isVertical == 0) style |= UDS_HORZ;
    if (r.isAutoBuddy) style |= UDS_AUTOBUDDY;
    if (r.isSetBuddyInt) style |= UDS_SETBUDDYINT;
    if (r.isNoThousands) style |= UDS_NOTHOUSANDS;
    if (r.isWrap) style |= UDS_WRAP;
    if (r.isArrowKeys) style |= UDS_ARROWKEYS;
    if (r.isHotTrack) style |= UDS_HOTTRACK;
    // Any other alignment sets neither flag, and the spin then stays at its own rectangle instead
    // of attaching to an edge of its buddy.
    if (r.alignment == 1) style |= UDS_ALIGNLEFT;
    if (r.alignment == 2) style |= UDS_ALIGNRIGHT;
    return style;
}

DWORD ProgressStyle(const SkinProgressRecord& r)
{
    return WS_CHILD | CommonStyle(r) | (r.isVertical == 1 ? PBS_VERTICAL : 0);
}

DWORD HotKeyStyle(const SkinHotKeyRecord& r) { return WS_CHILD | CommonStyle(r); }

LRESULT TellCrossesResizingPoint(CWnd* window, CWnd* control, const RECT& rect)
{
    // The message carries a pointer to a writable copy, because `rect` is const. SendMessage
    // returns only after the window has handled it, so a local copy lives long enough.
    RECT asked = rect;
    const LRESULT crosses = window->SendMessage(WM_RECT_CROSSES_RESIZING_POINT, reinterpret_cast<WPARAM>(&asked), 0);
    if (control->GetSafeHwnd()) control->SendMessage(WM_SET_CROSSES_RESIZING_POINT, static_cast<WPARAM>(crosses), 0);
    return crosses;
}

// Tests each edge by itself, not their order: 32767 passes, 32768 fails, and a rectangle with
// right less than left passes.
bool ControlRectInRange(const RECT& r)
{
    for (LONG v : {r.left, r.top, r.right, r.bottom}) {
        if (v < -kMaxControlCoordinate || v > kMaxControlCoordinate) return false;
    }
    return true;
}

CreatedControl CreateNone(const SkinControlRecord&, CSkinBaseWnd*, const SkinBackgrounds&) { return {}; }

}  // namespace SkinKit
