// One key table per control type: the table lists the type's fields in record order with key,
// value syntax and default, so one generic routine reads every section, sets every default and
// dumps every record.
#include "skinui/skinkit/skin_keys.h"

#include "platform/base/text.h"
#include "skinui/skinkit/skin_loader.h"

#include <cstring>

namespace SkinKit {
namespace {

// The syntax also decides which member pointer of a KeyDef is followed: i for Flag, Number, Colour
// and the alignments, s for Text, File, Quoted, Offset and NumberText, r for Rect, f for Font.
// Store and DumpWith follow that pointer without testing it, so a table row must pair the two
// correctly. A new syntax needs a case in Store, and one in DumpWith too unless its field is a
// string, which the default branch there handles.
enum class Syntax {
    Flag,        // decimal integer, 0 off
    Number,      // decimal integer
    // A COLORREF keeps red in its low byte, so "255" is pure red. Hexadecimal is not understood:
    // "0xFF" stops at the x and gives 0.
    Colour,      // decimal COLORREF
    Text,        // as written
    File,        // bitmap file name relative to the skin folder, as written
    Quoted,      // first and last character dropped
    // The text is normalised on the way in: "007" is kept as "7", "12px" as "12" and "abc" as "0".
    Offset,      // read as a number, kept as its decimal text
    NumberText,  // as written; converted where it is used
    Rect,        // "l,t,r,b"
    Font,        // LOGFONTW hex text with checksum
    // For the three alignments the stored number is the word's position in the list, counted from
    // 0, so the order of the words is part of the record's meaning.
    HorAlign,    // DEFAULT LEFT RIGHT CENTER
    VerAlign,    // DEFAULT TOP BOTTOM CENTER
    SpinAlign,   // UNATTACHED LEFT RIGHT
};

// One row of a key table: it ties a key in the skin file to one field of record R. The helpers
// below set exactly one of the four member pointers and leave the others null; ApplyDefaults
// relies on that to tell which kind of field the row describes.
template <class R>
struct KeyDef {
    // A view, not a copy: the text must outlive the table, which the string literals used in the
    // tables do.
    std::u16string_view key;
    Syntax syntax;
    SkinInt R::*i = nullptr;
    std::u16string R::*s = nullptr;
    LOGFONTW R::*f = nullptr;
    RECT R::*r = nullptr;
    // Used by rows with an integer field; defText below serves the string rows. Fonts and
    // rectangles have no default of their own and start zeroed.
    SkinInt defInt = 0;
    std::u16string_view defText{};
    bool anyCase = false;  // key matched without regard to ASCII case
};

// Builds a row for any field kept as a number, the alignment words included. Without a given
// default the field starts at 0.
template <class R>
KeyDef<R> Int(std::u16string_view key, Syntax syntax, SkinInt R::*field, SkinInt def = 0)
{
    KeyDef<R> k{key, syntax};
    k.i = field;
    k.defInt = def;
    return k;
}
// Builds a row for any field kept as a string, including numbers that stay text. Without a given
// default the field starts empty.
template <class R>
KeyDef<R> Str(std::u16string_view key, Syntax syntax, std::u16string R::*field, std::u16string_view def = {})
{
    KeyDef<R> k{key, syntax};
    k.s = field;
    k.defText = def;
    return k;
}
// Takes no default, since ApplyDefaults zeroes every font.
template <class R>
KeyDef<R> Font(std::u16string_view key, LOGFONTW R::*field)
{
    KeyDef<R> k{key, Syntax::Font};
    k.f = field;
    return k;
}
// Wraps a finished row, so the exception shows at the row itself; the edit and combo box tables
// use it for their upper and lower case flags.
template <class R>
KeyDef<R> AnyCase(KeyDef<R> k)
{
    k.anyCase = true;
    return k;
}

// The fields every control record begins with.
template <class R>
std::vector<KeyDef<R>> BaseKeys()
{
    // Filled by hand because no helper sets the rectangle pointer. The cast turns the base
    // record's member pointer into one of R, so the same row type serves inherited and own fields.
    KeyDef<R> rect{u"Rect", Syntax::Rect};
    rect.r = static_cast<RECT R::*>(&SkinControlRecord::rect);
    // R is named explicitly so that the pointers to base members convert to R's. Left to
    // deduction, the helpers would return rows of SkinControlRecord, which do not fit in this
    // vector.
    return {Str<R>(u"IDs", Syntax::Text, &SkinControlRecord::ids), rect,
            Int<R>(u"IsVisible", Syntax::Flag, &SkinControlRecord::isVisible, 1),
            Int<R>(u"IsDisabled", Syntax::Flag, &SkinControlRecord::isDisabled, 0)};
}

// Puts the common rows ahead of the control's own. That fixes the dump's order (IDs, Rect,
// IsVisible, IsDisabled, then the rest), and since reading stops at the first matching row, a
// common key would win over an own row with the same key.
template <class R>
std::vector<KeyDef<R>> WithBase(std::initializer_list<KeyDef<R>> own)
{
    std::vector<KeyDef<R>> all = BaseKeys<R>();
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

// Short names that keep each table row on one line.
constexpr Syntax F = Syntax::Flag;
constexpr Syntax N = Syntax::Number;
constexpr Syntax C = Syntax::Colour;
constexpr Syntax T = Syntax::Text;
constexpr Syntax B = Syntax::File;
constexpr Syntax Q = Syntax::Quoted;
constexpr Syntax O = Syntax::Offset;
constexpr Syntax NT = Syntax::NumberText;
constexpr Syntax HA = Syntax::HorAlign;
constexpr Syntax VA = Syntax::VerAlign;

// Like the other table functions, this builds its table on the first call and hands out the same
// object afterwards. Record constructors can therefore run during static initialisation of other
// files and still find a complete table.
const std::vector<KeyDef<SkinPushButtonRecord>>& PushButtonKeys()
{
    using R = SkinPushButtonRecord;
    // The nine rows for fonts and colours work by state: the SameN flags start at 1, while the
    // fonts and colours themselves start at zero. A skin that gives a state its own font or colour
    // therefore has to write the flag as 0 as well if the record is to say so.
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsDefPushButton", F, &R::isDefPushButton),
        Int<R>(u"UseToolTip", F, &R::useToolTip),
        Int<R>(u"IsR2LReadOrder", F, &R::isR2LReadOrder),
        Int<R>(u"IsMultiline", F, &R::isMultiline),
        Int<R>(u"IsTabStop", F, &R::isTabStop),
        Int<R>(u"IsEndEllipsis", F, &R::isEndEllipsis),
        Int<R>(u"IsHSameNFont", F, &R::isHSameNFont, 1),
        Int<R>(u"IsSSameNFont", F, &R::isSSameNFont, 1),
        Int<R>(u"IsDSameNFont", F, &R::isDSameNFont, 1),
        Int<R>(u"IsHSameNColor", F, &R::isHSameNColor, 1),
        Int<R>(u"IsSSameNColor", F, &R::isSSameNColor, 1),
        Int<R>(u"IsDSameNColor", F, &R::isDSameNColor, 1),
        Font<R>(u"FontN", &R::fontN),
        Font<R>(u"FontH", &R::fontH),
        Font<R>(u"FontS", &R::fontS),
        Font<R>(u"FontD", &R::fontD),
        Int<R>(u"ColorN", C, &R::colorN),
        Int<R>(u"ColorH", C, &R::colorH),
        Int<R>(u"ColorS", C, &R::colorS),
        Int<R>(u"ColorD", C, &R::colorD),
        Int<R>(u"HorAlignMode", HA, &R::horAlignMode),
        Int<R>(u"VerAlignMode", VA, &R::verAlignMode),
        Str<R>(u"HorAlig", O, &R::horAlig, u"0"),
        Str<R>(u"VerAlig", O, &R::verAlig, u"0"),
        Str<R>(u"Caption", T, &R::caption),
        Str<R>(u"ToolTips", T, &R::toolTips),
        Str<R>(u"Tag", Q, &R::tag),
        Str<R>(u"MaskBmp", B, &R::maskBmp),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkH", B, &R::bkH),
        Str<R>(u"BkS", B, &R::bkS),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// Check boxes and radio buttons share their keys; radio buttons add IsGroup after the tab stop.
template <class R>
std::vector<KeyDef<R>> CheckLikeKeys(bool withGroup)
{
    // The table is put together in three steps only to get IsGroup between the tab stop and the
    // font flags for radio buttons. Row order has no effect on which line fills which field, but
    // it is the order of the dump.
    std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"UseToolTip", F, &R::useToolTip),
        Int<R>(u"IsR2LReadOrder", F, &R::isR2LReadOrder),
        Int<R>(u"IsMultiline", F, &R::isMultiline),
        Int<R>(u"IsTabStop", F, &R::isTabStop),
    });
    // The requires test lets the template compile for a record without isGroup, where the row
    // could not even be named. The run-time argument then decides whether a record that has the
    // field gets the row.
    if constexpr (requires { &R::isGroup; }) {
        if (withGroup) keys.push_back(Int<R>(u"IsGroup", F, &R::isGroup));
    }
    const std::vector<KeyDef<R>> rest = {
        Int<R>(u"IsHSameNFont", F, &R::isHSameNFont, 1),
        Int<R>(u"IsSSameNFont", F, &R::isSSameNFont, 1),
        Int<R>(u"IsDSameNFont", F, &R::isDSameNFont, 1),
        Font<R>(u"FontN", &R::fontN),
        Font<R>(u"FontH", &R::fontH),
        Font<R>(u"FontS", &R::fontS),
        Font<R>(u"FontD", &R::fontD),
        Int<R>(u"IsHSameNColor", F, &R::isHSameNColor, 1),
        Int<R>(u"IsSSameNColor", F, &R::isSSameNColor, 1),
        Int<R>(u"IsDSameNColor", F, &R::isDSameNColor, 1),
        Int<R>(u"ColorN", C, &R::colorN),
        Int<R>(u"ColorH", C, &R::colorH),
        Int<R>(u"ColorS", C, &R::colorS),
        Int<R>(u"ColorD", C, &R::colorD),
        Int<R>(u"HorAlignMode", HA, &R::horAlignMode),
        Int<R>(u"VerAlignMode", VA, &R::verAlignMode),
        Str<R>(u"Caption", T, &R::caption),
        Str<R>(u"ToolTips", T, &R::toolTips),
        Str<R>(u"Tag", Q, &R::tag),
        Str<R>(u"BKCN", B, &R::bkCN),
        Str<R>(u"BKCH", B, &R::bkCH),
        Str<R>(u"BKCS", B, &R::bkCS),
        Str<R>(u"BKCD", B, &R::bkCD),
        Str<R>(u"HorAlig", O, &R::horAlig, u"0"),
        Str<R>(u"VerAlig", O, &R::verAlig, u"0"),
        Str<R>(u"MaskBmp", B, &R::maskBmp),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkH", B, &R::bkH),
        Str<R>(u"BkS", B, &R::bkS),
        Str<R>(u"BkD", B, &R::bkD),
    };
    // Appended last, so both kinds of button have the same order from here on.
    keys.insert(keys.end(), rest.begin(), rest.end());
    return keys;
}

// Passes false, which keeps IsGroup out of this table whatever fields the record has; an IsGroup
// line in a check box section then matches no row and is skipped.
const std::vector<KeyDef<SkinCheckRecord>>& CheckKeys()
{
    static const std::vector<KeyDef<SkinCheckRecord>> keys = CheckLikeKeys<SkinCheckRecord>(false);
    return keys;
}

// The same rows as for check boxes, with IsGroup as the one addition.
const std::vector<KeyDef<SkinRadioRecord>>& RadioKeys()
{
    static const std::vector<KeyDef<SkinRadioRecord>> keys = CheckLikeKeys<SkinRadioRecord>(true);
    return keys;
}

// A static has just the normal and the disabled state, so there are no H or S rows. Here the SameN
// flags follow the values they govern; that is harmless for reading, because each line is looked
// up by its key and not by its place.
const std::vector<KeyDef<SkinStaticRecord>>& StaticKeys()
{
    using R = SkinStaticRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"UseToolTip", F, &R::useToolTip),
        Int<R>(u"IsR2LReadOrder", F, &R::isR2LReadOrder),
        Int<R>(u"Nowrap", F, &R::nowrap),
        Int<R>(u"IsPathEllipsis", F, &R::isPathEllipsis),
        Font<R>(u"FontN", &R::fontN),
        Font<R>(u"FontD", &R::fontD),
        Int<R>(u"IsDSameNFont", F, &R::isDSameNFont, 1),
        Int<R>(u"ColorN", C, &R::colorN),
        Int<R>(u"ColorD", C, &R::colorD),
        Int<R>(u"IsDSameNColor", F, &R::isDSameNColor, 1),
        Int<R>(u"HorAlignMode", HA, &R::horAlignMode),
        Int<R>(u"VerAlignMode", VA, &R::verAlignMode),
        Str<R>(u"Caption", T, &R::caption),
        Str<R>(u"ToolTips", T, &R::toolTips),
        Str<R>(u"HorAlig", O, &R::horAlig, u"0"),
        Str<R>(u"VerAlig", O, &R::verAlig, u"0"),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// Also serves the RICHEDIT sections. HorAligMode is a plain number here, unlike HorAlignMode of
// the buttons: "HorAligMode=2" stores 2, while a word such as "CENTER" would be read as 0. The tab
// stop starts on, where the buttons start with it off.
const std::vector<KeyDef<SkinEditRecord>>& EditKeys()
{
    using R = SkinEditRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsTabStop", F, &R::isTabStop, 1),
        Int<R>(u"IsHScroll", F, &R::isHScroll),
        Int<R>(u"IsVScroll", F, &R::isVScroll),
        Int<R>(u"IsWantReturn", F, &R::isWantReturn),
        Int<R>(u"IsR2LReadOrder", F, &R::isR2LReadOrder),
        Int<R>(u"IsAutoHScroll", F, &R::isAutoHScroll, 1),
        Int<R>(u"IsAutoVScroll", F, &R::isAutoVScroll),
        AnyCase(Int<R>(u"IsLowerCase", F, &R::isLowerCase)),
        Int<R>(u"IsNumber", F, &R::isNumber),
        Int<R>(u"IsPassword", F, &R::isPassword),
        Int<R>(u"IsReadOnly", F, &R::isReadOnly),
        AnyCase(Int<R>(u"IsUpperCase", F, &R::isUpperCase)),
        Int<R>(u"IsMultiline", F, &R::isMultiline),
        Font<R>(u"FontN", &R::fontN),
        Str<R>(u"HorAlig", O, &R::horAlig, u"0"),
        Str<R>(u"VerAlig", O, &R::verAlig, u"0"),
        Str<R>(u"Tag", Q, &R::tag),
        Int<R>(u"HorAligMode", N, &R::horAligMode),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkH", B, &R::bkH),
        Str<R>(u"BkS", B, &R::bkS),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// DropListHeight and BtnWidth stay text in the record, with defaults "80" and "16", so whoever
// uses them has to convert them. An unreadable value is thus kept as written instead of turning
// into 0. ComboStyle is a number that starts at 1.
const std::vector<KeyDef<SkinComboBoxRecord>>& ComboBoxKeys()
{
    using R = SkinComboBoxRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsTabStop", F, &R::isTabStop, 1),
        Int<R>(u"IsVScroll", F, &R::isVScroll, 1),
        Int<R>(u"IsAutoHScroll", F, &R::isAutoHScroll, 1),
        Int<R>(u"IsDisableNoScroll", F, &R::isDisableNoScroll),
        Int<R>(u"IsSort", F, &R::isSort, 1),
        AnyCase(Int<R>(u"IsUpperCase", F, &R::isUpperCase)),
        AnyCase(Int<R>(u"IsLowerCase", F, &R::isLowerCase)),
        Int<R>(u"ComboStyle", N, &R::comboStyle, 1),
        Font<R>(u"FontN", &R::fontN),
        Str<R>(u"HorAlig", O, &R::horAlig, u"0"),
        Str<R>(u"VerAlig", O, &R::verAlig, u"0"),
        Str<R>(u"DropListHeight", NT, &R::dropListHeight, u"80"),
        Str<R>(u"BtnWidth", NT, &R::btnWidth, u"16"),
        Str<R>(u"Tag", Q, &R::tag),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkH", B, &R::bkH),
        Str<R>(u"BkS", B, &R::bkS),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// Alignment has its own word list, in which "LEFT" is 1 and "RIGHT" is 2 as for the buttons, but
// "CENTER" is unknown and falls back to 0, the value of UNATTACHED. Of the spin's own flags only
// IsArrowKeys starts on.
const std::vector<KeyDef<SkinSpinRecord>>& SpinKeys()
{
    using R = SkinSpinRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"Alignment", Syntax::SpinAlign, &R::alignment),
        Int<R>(u"IsVertical", F, &R::isVertical),
        Int<R>(u"IsTabStop", F, &R::isTabStop),
        Int<R>(u"IsAutoBuddy", F, &R::isAutoBuddy),
        Int<R>(u"IsSetBuddyInt", F, &R::isSetBuddyInt),
        Int<R>(u"IsNoThousands", F, &R::isNoThousands),
        Int<R>(u"IsWrap", F, &R::isWrap),
        Int<R>(u"IsArrowKeys", F, &R::isArrowKeys, 1),
        Int<R>(u"IsHotTrack", F, &R::isHotTrack),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkH", B, &R::bkH),
        Str<R>(u"BkS", B, &R::bkS),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// Thumb is a single image, while the background has a normal and a disabled one. IsShowText starts
// on, so a section has to say "IsShowText=0" to turn it off.
const std::vector<KeyDef<SkinProgressRecord>>& ProgressKeys()
{
    using R = SkinProgressRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsVertical", F, &R::isVertical),
        Int<R>(u"IsShowText", F, &R::isShowText, 1),
        Font<R>(u"FontN", &R::fontN),
        Str<R>(u"Thumb", B, &R::thumb),
        Str<R>(u"HorAlig", O, &R::horAlig, u"0"),
        Str<R>(u"VerAlig", O, &R::verAlig, u"0"),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// Shared by the SLIDER and SLIDEREX sections: a row added here is read and dumped for both. The
// thumb has four states; the background and the marks have only N and D.
const std::vector<KeyDef<SkinSliderRecord>>& SliderKeys()
{
    using R = SkinSliderRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsVertical", F, &R::isVertical),
        Int<R>(u"IsUseMark", F, &R::isUseMark, 1),
        Str<R>(u"ThumbN", B, &R::thumbN),
        Str<R>(u"ThumbH", B, &R::thumbH),
        Str<R>(u"ThumbS", B, &R::thumbS),
        Str<R>(u"ThumbD", B, &R::thumbD),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"MarkBkN", B, &R::markBkN),
        Str<R>(u"MarkBkD", B, &R::markBkD),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// Shared by the HOTKEY and IPADDRESS sections, so a change here affects both kinds of record.
const std::vector<KeyDef<SkinHotKeyRecord>>& HotKeyKeys()
{
    using R = SkinHotKeyRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Font<R>(u"FontN", &R::fontN),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// ListStyle, ListAlign and ListSort are plain numbers, not words. The Header rows name the five
// images of the column header; those of the list itself are the Bk rows at the end.
const std::vector<KeyDef<SkinListCtrlRecord>>& ListCtrlKeys()
{
    using R = SkinListCtrlRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsTabStop", F, &R::isTabStop),
        Int<R>(u"IsAutoArrange", F, &R::isAutoArrange),
        Int<R>(u"IsEditLabels", F, &R::isEditLabels),
        Int<R>(u"IsNoHeader", F, &R::isNoHeader),
        Int<R>(u"IsNoLabelWrap", F, &R::isNoLabelWrap),
        Int<R>(u"IsNoScroll", F, &R::isNoScroll),
        Int<R>(u"IsNoSortHeader", F, &R::isNoSortHeader),
        Int<R>(u"IsShowSelAlways", F, &R::isShowSelAlways),
        Int<R>(u"IsSingleSel", F, &R::isSingleSel),
        Int<R>(u"ListStyle", N, &R::listStyle),
        Int<R>(u"ListAlign", N, &R::listAlign),
        Int<R>(u"ListSort", N, &R::listSort),
        Str<R>(u"HeaderBkN", B, &R::headerBkN),
        Str<R>(u"HeaderBkH", B, &R::headerBkH),
        Str<R>(u"HeaderBkS", B, &R::headerBkS),
        Str<R>(u"HeaderBkD", B, &R::headerBkD),
        Str<R>(u"HeaderSeparatorBkN", B, &R::headerSeparatorBkN),
        Str<R>(u"Tag", Q, &R::tag),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// IsScroll and IsTooltips start on, as does IsDSameNFont; the other flags of the tree's own rows
// start off.
const std::vector<KeyDef<SkinTreeCtrlRecord>>& TreeCtrlKeys()
{
    using R = SkinTreeCtrlRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsTabStop", F, &R::isTabStop),
        Int<R>(u"IsCheckBoxed", F, &R::isCheckBoxed),
        Int<R>(u"IsDisDragDrop", F, &R::isDisDragDrop),
        Int<R>(u"IsEditLabels", F, &R::isEditLabels),
        Int<R>(u"IsFullRowSel", F, &R::isFullRowSel),
        Int<R>(u"IsHasButtons", F, &R::isHasButtons),
        Int<R>(u"IsHasLines", F, &R::isHasLines),
        Int<R>(u"IsInfoTip", F, &R::isInfoTip),
        Int<R>(u"IsLineAtRoot", F, &R::isLineAtRoot),
        Int<R>(u"IsNonEvenHeight", F, &R::isNonEvenHeight),
        Int<R>(u"IsScroll", F, &R::isScroll, 1),
        Int<R>(u"IsShowSelAlways", F, &R::isShowSelAlways),
        Int<R>(u"IsSingleExpand", F, &R::isSingleExpand),
        Int<R>(u"IsTooltips", F, &R::isTooltips, 1),
        Int<R>(u"IsTrackSel", F, &R::isTrackSel),
        Font<R>(u"FontN", &R::fontN),
        Font<R>(u"FontD", &R::fontD),
        Int<R>(u"IsDSameNFont", F, &R::isDSameNFont, 1),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// The four position keys end in a small x or y and are matched exactly, so "LTUPX" fills nothing.
// Their values stay text and start at "0". There is no IsSpecifyImages or IsCombineImages row
// here; such lines are skipped.
const std::vector<KeyDef<SkinScrollBarRecord>>& ScrollBarKeys()
{
    using R = SkinScrollBarRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsVertical", F, &R::isVertical),
        Str<R>(u"ThumbN", B, &R::thumbN),
        Str<R>(u"ThumbH", B, &R::thumbH),
        Str<R>(u"ThumbS", B, &R::thumbS),
        Str<R>(u"ThumbD", B, &R::thumbD),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkH", B, &R::bkH),
        Str<R>(u"BkS", B, &R::bkS),
        Str<R>(u"BkD", B, &R::bkD),
        Str<R>(u"LTUPx", NT, &R::ltUpX, u"0"),
        Str<R>(u"LTUPy", NT, &R::ltUpY, u"0"),
        Str<R>(u"RTDNx", NT, &R::rtDnX, u"0"),
        Str<R>(u"RTDNy", NT, &R::rtDnY, u"0"),
    });
    return keys;
}

// The layout numbers are all kept as text. The N and H rows start out equal: 4, 4, 96, 83 for the
// Thm rectangle and 4, 90, 96, 116 for the Lbl rectangle, so a skin that changes only the N rows
// leaves the H rows at these defaults.
const std::vector<KeyDef<SkinThumbnailRecord>>& ThumbnailKeys()
{
    using R = SkinThumbnailRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsListStyle", F, &R::isListStyle),
        Int<R>(u"IsTabStop", F, &R::isTabStop),
        Str<R>(u"TotalWidth", NT, &R::totalWidth, u"140"),
        Str<R>(u"TotalHeight", NT, &R::totalHeight, u"140"),
        Str<R>(u"ThmBkN", B, &R::thmBkN),
        Str<R>(u"ThmBkH", B, &R::thmBkH),
        Str<R>(u"ThmBkS", B, &R::thmBkS),
        Str<R>(u"ThmBkD", B, &R::thmBkD),
        Str<R>(u"ThmRectLeftN", NT, &R::thmRectLeftN, u"4"),
        Str<R>(u"ThmRectTopN", NT, &R::thmRectTopN, u"4"),
        Str<R>(u"ThmRectRightN", NT, &R::thmRectRightN, u"96"),
        Str<R>(u"ThmRectBottomN", NT, &R::thmRectBottomN, u"83"),
        Str<R>(u"ThmRectLeftH", NT, &R::thmRectLeftH, u"4"),
        Str<R>(u"ThmRectTopH", NT, &R::thmRectTopH, u"4"),
        Str<R>(u"ThmRectRightH", NT, &R::thmRectRightH, u"96"),
        Str<R>(u"ThmRectBottomH", NT, &R::thmRectBottomH, u"83"),
        Str<R>(u"LblRectLeftN", NT, &R::lblRectLeftN, u"4"),
        Str<R>(u"LblRectTopN", NT, &R::lblRectTopN, u"90"),
        Str<R>(u"LblRectRightN", NT, &R::lblRectRightN, u"96"),
        Str<R>(u"LblRectBottomN", NT, &R::lblRectBottomN, u"116"),
        Str<R>(u"LblRectLeftH", NT, &R::lblRectLeftH, u"4"),
        Str<R>(u"LblRectTopH", NT, &R::lblRectTopH, u"90"),
        Str<R>(u"LblRectRightH", NT, &R::lblRectRightH, u"96"),
        Str<R>(u"LblRectBottomH", NT, &R::lblRectBottomH, u"116"),
    });
    return keys;
}

// Has no header rows: a HeaderBkN line, known to the list table, would be skipped in this section.
const std::vector<KeyDef<SkinTreeListRecord>>& TreeListKeys()
{
    using R = SkinTreeListRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsTabStop", F, &R::isTabStop),
        Int<R>(u"IsVariableItemHeight", F, &R::isVariableItemHeight),
        Int<R>(u"IsSpecifyImages", F, &R::isSpecifyImages),
        Int<R>(u"IsCombineImages", F, &R::isCombineImages),
        Str<R>(u"BkCombine", B, &R::bkCombine),
        Str<R>(u"BkN", B, &R::bkN),
        Str<R>(u"BkD", B, &R::bkD),
    });
    return keys;
}

// Three flags beside the common rows, all off at first; image keys have no row and are skipped.
const std::vector<KeyDef<SkinHtmlCtrlRecord>>& HtmlCtrlKeys()
{
    using R = SkinHtmlCtrlRecord;
    static const std::vector<KeyDef<R>> keys = WithBase<R>({
        Int<R>(u"IsHideBorder", F, &R::isHideBorder),
        Int<R>(u"IsHideScrollBar", F, &R::isHideScrollBar),
        Int<R>(u"IsHideContextMenu", F, &R::isHideContextMenu),
    });
    return keys;
}

// ---- the generic parts ----------------------------------------------------------------------

SkinInt ReadNumber(const std::u16string& value) { return _wtoi(value.c_str()); }

// Gives the position of the word equal to the value: with DEFAULT, LEFT, RIGHT, CENTER the value
// "RIGHT" gives 2. The comparison is exact, so "right", an empty value or an unknown word gives 0,
// the same as the first word.
SkinInt ReadAlignment(std::u16string_view value, std::initializer_list<std::u16string_view> words)
{
    SkinInt n = 0;
    for (std::u16string_view w : words) {
        if (value == w) return n;
        ++n;
    }
    return 0;
}

// With anyCase "ISLOWERCASE" finds the row IsLowerCase; without it "rect" does not find Rect.
bool KeyMatches(std::u16string_view tableKey, const std::u16string& key, bool anyCase)
{
    return anyCase ? plat::EqualsNoCase(tableKey, key) : tableKey == key;
}

// Converts one value by the row's syntax and overwrites the field. The default is gone once the
// key occurs, whatever its value: IsVisible starts at 1, but "IsVisible=" and "IsVisible=yes" both
// store 0.
template <class R>
void Store(const KeyDef<R>& k, R& rec, const std::u16string& value)
{
    switch (k.syntax) {
    case Syntax::Flag:
    case Syntax::Number:
    case Syntax::Colour: rec.*(k.i) = ReadNumber(value); break;
    case Syntax::Text:
    case Syntax::File:
    case Syntax::NumberText: rec.*(k.s) = value; break;
    // The two characters dropped are not checked to be quotes: a value of five characters, a
    // quoted abc, gives abc, but abc without quotes gives b. The length test keeps size() - 2 from
    // wrapping round for values of none or one character.
    case Syntax::Quoted: rec.*(k.s) = value.size() < 2 ? std::u16string() : value.substr(1, value.size() - 2); break;
    // Goes through the number and back, so the record holds a clean decimal text and never the
    // original spelling.
    case Syntax::Offset: rec.*(k.s) = IntToString(ReadNumber(value)); break;
    case Syntax::Rect: rec.*(k.r) = ParseRect(value); break;
    case Syntax::Font: ReadStructValue(value, &(rec.*(k.f))); break;
    case Syntax::HorAlign: rec.*(k.i) = ReadAlignment(value, {u"DEFAULT", u"LEFT", u"RIGHT", u"CENTER"}); break;
    case Syntax::VerAlign: rec.*(k.i) = ReadAlignment(value, {u"DEFAULT", u"TOP", u"BOTTOM", u"CENTER"}); break;
    // The word list must be the same as the one for this syntax in DumpWith, or a record would be
    // dumped under another word than the one read; this goes for all three alignments.
    case Syntax::SpinAlign: rec.*(k.i) = ReadAlignment(value, {u"UNATTACHED", u"LEFT", u"RIGHT"}); break;
    }
}

// Writes the starting value of each field that has a row, found by whichever member pointer is
// set. A field without a row is not touched, so its record has to initialise it in some other way.
// The record constructors are the callers, which means a record is complete before any section is
// read into it.
template <class R>
void ApplyDefaults(R& rec, const std::vector<KeyDef<R>>& keys)
{
    for (const KeyDef<R>& k : keys) {
        if (k.i) rec.*(k.i) = k.defInt;
        if (k.s) rec.*(k.s) = std::u16string(k.defText);
        // A font of zero bytes is the mark for "none given"; FontText recognises exactly this
        // state.
        if (k.f) std::memset(&(rec.*(k.f)), 0, sizeof(LOGFONTW));
        if (k.r) rec.*(k.r) = RECT{0, 0, 0, 0};
    }
}

// The section-reading procedure shared by every control type: each key line is stored in the
// first field whose key matches.
template <class R>
int ReadSectionWith(CMemStdioFile& file, R& rec, const std::vector<KeyDef<R>>& keys)
{
    // Works on what the record already holds: keys missing from the section keep their values,
    // normally the defaults. Lines whose key has no row are passed over silently, and when a key
    // occurs twice the later line wins. hasEquals is not looked at, so a bare line "IsVisible"
    // counts as an empty value and stores 0.
    ForEachKeyLine(file, [&](const KeyLine& kl) {
        for (const KeyDef<R>& k : keys) {
            if (KeyMatches(k.key, kl.key, k.anyCase)) {
                Store(k, rec, kl.value);
                // One line fills one field; later rows with the same key would get nothing.
                break;
            }
        }
    });
    // The result does not depend on the content: an empty section or one of unknown keys gives 0
    // too.
    return 0;
}

// Dumps an all-zero font as empty text, so a font never given can be told from one that was. The
// comparison covers the whole structure, the full face name array included, so a single byte other
// than zero is enough to have it written out.
std::u16string FontText(const LOGFONTW& font)
{
    static const LOGFONTW zero{};
    return std::memcmp(&font, &zero, sizeof font) == 0 ? std::u16string() : WriteStructValue(font);
}

// The reverse of ReadAlignment: 3 becomes "CENTER" in a list of DEFAULT, LEFT, RIGHT, CENTER. A
// number outside the list, such as 7 or -1, comes out as digits, so the dump still shows what the
// record holds.
std::u16string AlignmentWord(SkinInt v, std::initializer_list<std::u16string_view> words)
{
    SkinInt n = 0;
    for (std::u16string_view w : words) {
        // Compares first and counts afterwards, so the first word belongs to 0.
        if (n++ == v) return std::u16string(w);
    }
    return IntToString(v);
}

// Lists a record as name and text pairs, one for each row in table order. The values come from the
// fields, not from the file, so defaults appear like values that were read.
template <class R>
std::vector<SkinField> DumpWith(const R& rec, const std::vector<KeyDef<R>>& keys)
{
    std::vector<SkinField> out;
    // The type comes from the record and not from the table, because two section types can share
    // one table: a SLIDEREX record shows "SLIDEREX" here although its rows are the slider's.
    out.push_back({u"Type", rec.typeKeyword});
    for (const KeyDef<R>& k : keys) {
        std::u16string v;
        switch (k.syntax) {
        case Syntax::Flag:
        case Syntax::Number:
        case Syntax::Colour: v = IntToString(rec.*(k.i)); break;
        case Syntax::HorAlign: v = AlignmentWord(rec.*(k.i), {u"DEFAULT", u"LEFT", u"RIGHT", u"CENTER"}); break;
        case Syntax::VerAlign: v = AlignmentWord(rec.*(k.i), {u"DEFAULT", u"TOP", u"BOTTOM", u"CENTER"}); break;
        case Syntax::SpinAlign: v = AlignmentWord(rec.*(k.i), {u"UNATTACHED", u"LEFT", u"RIGHT"}); break;
        case Syntax::Rect: {
            const RECT& r = rec.*(k.r);
            // The same order as in the file, so the default rectangle comes out as "0,0,0,0".
            v = IntToString(r.left) + u"," + IntToString(r.top) + u"," + IntToString(r.right) + u"," +
                IntToString(r.bottom);
            break;
        }
        case Syntax::Font: v = FontText(rec.*(k.f)); break;
        // Covers the string syntaxes: Text, File, Quoted, Offset and NumberText. A Quoted value
        // appears without the two characters dropped in Store.
        default: v = rec.*(k.s); break;
        }
        out.push_back({std::u16string(k.key), std::move(v)});
    }
    return out;
}

// Binds a record type to its table for the type list.
template <class R, const std::vector<KeyDef<R>>& (*Keys)(), int (*Reader)(CMemStdioFile&, R&)>
struct Binding {
    // These three functions give every record type the same signatures, so the type list can hold
    // them side by side. They are static and take all they need from the template arguments.
    static std::unique_ptr<SkinControlRecord> Make() { return std::make_unique<R>(); }
    // The cast is unchecked: the record has to be an R, as one made by the same list entry is.
    // Passing a record from another entry would be undefined behaviour. Dump below has the same
    // condition.
    static int Read(CMemStdioFile& file, SkinControlRecord& rec) { return Reader(file, static_cast<R&>(rec)); }
    static std::vector<SkinField> Dump(const SkinControlRecord& rec)
    {
        return DumpWith(static_cast<const R&>(rec), Keys());
    }
};

// Makes the list entry for a section whose records keep the type keyword set by their constructor.
// The two keywords may differ: a SCROLLBAREX section yields a SCROLLBAR record and a RICHEDIT
// section an EDIT record.
template <class R, const std::vector<KeyDef<R>>& (*Keys)(), int (*Reader)(CMemStdioFile&, R&)>
SkinControlType TypeOf(std::u16string_view section, std::u16string_view record)
{
    using Bnd = Binding<R, Keys, Reader>;
    return SkinControlType{section, record, &Bnd::Make, &Bnd::Read, &Bnd::Dump};
}

// Records whose type keyword is their section keyword ("SLIDEREX", "IPADDRESS").
template <class R, const std::vector<KeyDef<R>>& (*Keys)(), int (*Reader)(CMemStdioFile&, R&)>
SkinControlType RenamedTypeOf(std::u16string_view section)
{
    using Bnd = Binding<R, Keys, Reader>;
    struct Renamed {
        static std::unique_ptr<SkinControlRecord> Make(std::u16string_view kw)
        {
            auto rec = std::make_unique<R>();
            // Has to follow the construction, since the shared constructor has just written its
            // own keyword, "SLIDER" or "HOTKEY".
            rec->typeKeyword = std::u16string(kw);
            return rec;
        }
    };
    // Reading and dumping are those of the shared record; only the making differs. The maker
    // starts out null and is filled in below.
    SkinControlType t{section, section, nullptr, &Bnd::Read, &Bnd::Dump};
    // The keyword is repeated as a literal, so the lambda captures nothing and does not depend on
    // the section argument after this function returns. A further renamed section needs a line of
    // its own here, otherwise its entry keeps a null maker.
    if (section == u"SLIDEREX") t.make = [] { return Renamed::Make(u"SLIDEREX"); };
    if (section == u"IPADDRESS") t.make = [] { return Renamed::Make(u"IPADDRESS"); };
    return t;
}

}  // namespace

// ---- constructors: the table's defaults and the type keyword --------------------------------

SkinPushButtonRecord::SkinPushButtonRecord()
{
    // The table includes the inherited rows, so the one call below sets the common fields and the
    // button's own. The other record constructors follow the same pattern.
    typeKeyword = u"PUSHBUTTON";
    ApplyDefaults(*this, PushButtonKeys());
}
SkinCheckRecord::SkinCheckRecord()
{
    typeKeyword = u"CHECK";
    ApplyDefaults(*this, CheckKeys());
}
SkinRadioRecord::SkinRadioRecord()
{
    typeKeyword = u"RADIO";
    ApplyDefaults(*this, RadioKeys());
}
SkinStaticRecord::SkinStaticRecord()
{
    typeKeyword = u"STATIC";
    ApplyDefaults(*this, StaticKeys());
}
SkinEditRecord::SkinEditRecord()
{
    // This also remains the keyword of a record made for a RICHEDIT section, so the record alone
    // does not tell the two sections apart.
    typeKeyword = u"EDIT";
    ApplyDefaults(*this, EditKeys());
}
SkinComboBoxRecord::SkinComboBoxRecord()
{
    typeKeyword = u"COMBOBOX";
    ApplyDefaults(*this, ComboBoxKeys());
}
SkinSpinRecord::SkinSpinRecord()
{
    typeKeyword = u"SPIN";
    ApplyDefaults(*this, SpinKeys());
}
SkinProgressRecord::SkinProgressRecord()
{
    typeKeyword = u"PROGRESS";
    ApplyDefaults(*this, ProgressKeys());
}
SkinSliderRecord::SkinSliderRecord()
{
    // Replaced by "SLIDEREX" right after construction when the record is made for such a section.
    typeKeyword = u"SLIDER";
    ApplyDefaults(*this, SliderKeys());
}
SkinHotKeyRecord::SkinHotKeyRecord()
{
    // Replaced by "IPADDRESS" right after construction when the record is made for such a section.
    typeKeyword = u"HOTKEY";
    ApplyDefaults(*this, HotKeyKeys());
}
SkinListCtrlRecord::SkinListCtrlRecord()
{
    typeKeyword = u"LISTCTRL";
    ApplyDefaults(*this, ListCtrlKeys());
}
SkinTreeCtrlRecord::SkinTreeCtrlRecord()
{
    typeKeyword = u"TREECTRL";
    ApplyDefaults(*this, TreeCtrlKeys());
}
SkinScrollBarRecord::SkinScrollBarRecord()
{
    // The section in the file is called SCROLLBAREX; this shorter word is the record's type and
    // finds nothing in FindControlType.
    typeKeyword = u"SCROLLBAR";
    ApplyDefaults(*this, ScrollBarKeys());
}
SkinThumbnailRecord::SkinThumbnailRecord()
{
    typeKeyword = u"THUMBNAIL";
    ApplyDefaults(*this, ThumbnailKeys());
}
SkinTreeListRecord::SkinTreeListRecord()
{
    typeKeyword = u"TREELIST";
    ApplyDefaults(*this, TreeListKeys());
}
SkinHtmlCtrlRecord::SkinHtmlCtrlRecord()
{
    typeKeyword = u"HTMLCTRL";
    ApplyDefaults(*this, HtmlCtrlKeys());
}

// ---- readers ----------------------------------------------------------------------------------

int ReadPushButtonSection(CMemStdioFile& f, SkinPushButtonRecord& r) { return ReadSectionWith(f, r, PushButtonKeys()); }
// The readers fix the table for each record type, so a caller cannot combine a record with the
// wrong one. As named functions they can also serve as template arguments in the type list below.
int ReadCheckSection(CMemStdioFile& f, SkinCheckRecord& r) { return ReadSectionWith(f, r, CheckKeys()); }
int ReadRadioSection(CMemStdioFile& f, SkinRadioRecord& r) { return ReadSectionWith(f, r, RadioKeys()); }
int ReadStaticSection(CMemStdioFile& f, SkinStaticRecord& r) { return ReadSectionWith(f, r, StaticKeys()); }
int ReadEditSection(CMemStdioFile& f, SkinEditRecord& r) { return ReadSectionWith(f, r, EditKeys()); }
int ReadComboBoxSection(CMemStdioFile& f, SkinComboBoxRecord& r) { return ReadSectionWith(f, r, ComboBoxKeys()); }
int ReadSpinSection(CMemStdioFile& f, SkinSpinRecord& r) { return ReadSectionWith(f, r, SpinKeys()); }
int ReadProgressSection(CMemStdioFile& f, SkinProgressRecord& r) { return ReadSectionWith(f, r, ProgressKeys()); }
int ReadSliderSection(CMemStdioFile& f, SkinSliderRecord& r) { return ReadSectionWith(f, r, SliderKeys()); }
int ReadHotKeySection(CMemStdioFile& f, SkinHotKeyRecord& r) { return ReadSectionWith(f, r, HotKeyKeys()); }
int ReadListCtrlSection(CMemStdioFile& f, SkinListCtrlRecord& r) { return ReadSectionWith(f, r, ListCtrlKeys()); }
int ReadTreeCtrlSection(CMemStdioFile& f, SkinTreeCtrlRecord& r) { return ReadSectionWith(f, r, TreeCtrlKeys()); }
int ReadScrollBarSection(CMemStdioFile& f, SkinScrollBarRecord& r) { return ReadSectionWith(f, r, ScrollBarKeys()); }
int ReadThumbnailSection(CMemStdioFile& f, SkinThumbnailRecord& r) { return ReadSectionWith(f, r, ThumbnailKeys()); }
int ReadTreeListSection(CMemStdioFile& f, SkinTreeListRecord& r) { return ReadSectionWith(f, r, TreeListKeys()); }
int ReadHtmlCtrlSection(CMemStdioFile& f, SkinHtmlCtrlRecord& r) { return ReadSectionWith(f, r, HtmlCtrlKeys()); }

// Connects each section keyword with its way to make, read and dump a record. A new control type
// needs its table, constructor and reader, and an entry here, without which FindControlType does
// not know the section. The list is built on first use and does not change afterwards, so pointers
// to its entries stay valid.
const std::vector<SkinControlType>& ControlTypes()
{
    using P = SkinPushButtonRecord;
    static const std::vector<SkinControlType> types = {
        TypeOf<P, PushButtonKeys, ReadPushButtonSection>(u"PUSHBUTTON", u"PUSHBUTTON"),
        TypeOf<SkinCheckRecord, CheckKeys, ReadCheckSection>(u"CHECK", u"CHECK"),
        TypeOf<SkinRadioRecord, RadioKeys, ReadRadioSection>(u"RADIO", u"RADIO"),
        TypeOf<SkinStaticRecord, StaticKeys, ReadStaticSection>(u"STATIC", u"STATIC"),
        TypeOf<SkinEditRecord, EditKeys, ReadEditSection>(u"EDIT", u"EDIT"),
        TypeOf<SkinComboBoxRecord, ComboBoxKeys, ReadComboBoxSection>(u"COMBOBOX", u"COMBOBOX"),
        TypeOf<SkinSpinRecord, SpinKeys, ReadSpinSection>(u"SPIN", u"SPIN"),
        TypeOf<SkinProgressRecord, ProgressKeys, ReadProgressSection>(u"PROGRESS", u"PROGRESS"),
        TypeOf<SkinSliderRecord, SliderKeys, ReadSliderSection>(u"SLIDER", u"SLIDER"),
        TypeOf<SkinHotKeyRecord, HotKeyKeys, ReadHotKeySection>(u"HOTKEY", u"HOTKEY"),
        RenamedTypeOf<SkinHotKeyRecord, HotKeyKeys, ReadHotKeySection>(u"IPADDRESS"),
        RenamedTypeOf<SkinSliderRecord, SliderKeys, ReadSliderSection>(u"SLIDEREX"),
        TypeOf<SkinListCtrlRecord, ListCtrlKeys, ReadListCtrlSection>(u"LISTCTRL", u"LISTCTRL"),
        TypeOf<SkinTreeCtrlRecord, TreeCtrlKeys, ReadTreeCtrlSection>(u"TREECTRL", u"TREECTRL"),
        TypeOf<SkinScrollBarRecord, ScrollBarKeys, ReadScrollBarSection>(u"SCROLLBAREX", u"SCROLLBAR"),
        TypeOf<SkinThumbnailRecord, ThumbnailKeys, ReadThumbnailSection>(u"THUMBNAIL", u"THUMBNAIL"),
        TypeOf<SkinTreeListRecord, TreeListKeys, ReadTreeListSection>(u"TREELIST", u"TREELIST"),
        TypeOf<SkinEditRecord, EditKeys, ReadEditSection>(u"RICHEDIT", u"EDIT"),
        TypeOf<SkinHtmlCtrlRecord, HtmlCtrlKeys, ReadHtmlCtrlSection>(u"HTMLCTRL", u"HTMLCTRL"),
    };
    return types;
}

// Searches by the section's keyword, not the record's, and minds the case: "SCROLLBAREX" is found,
// "SCROLLBAR" and "slider" are not. The pointer leads into the static list and must not be
// deleted; an unknown keyword gives null.
const SkinControlType* FindControlType(std::u16string_view sectionKeyword)
{
    for (const SkinControlType& t : ControlTypes()) {
        if (t.sectionKeyword == sectionKeyword) return &t;
    }
    return nullptr;
}

std::u16string TrimSkinText(std::u16string_view text) { return plat::TrimWide(text); }

// Feeds the lines of one section to the callback, up to the next line that starts with a bracket
// or the end of the file. The caller must already have read past the section's own header;
// standing on it, the loop would stop at once without a single key line.
void ForEachKeyLine(CMemStdioFile& file, const std::function<void(const KeyLine&)>& onLine)
{
    std::u16string raw;
    for (;;) {
        // Taken before the read, because only the line's content tells whether it belongs to this
        // section.
        const std::size_t lineStart = file.GetPosition();
        if (!file.ReadString(raw)) return;
        const std::u16string line = TrimSkinText(raw);
        // A blank line does not end the section.
        if (line.empty()) continue;
        // Tested on the trimmed line, so an indented header ends the section as well.
        if (line[0] == u'[') {
            // Steps back to the start of the header line, so the next read gets it again. Without
            // this the header would be used up here and the section after it lost to the caller.
            file.Seek(lineStart);
            return;
        }
        onLine(SplitKeyLine(line));
    }
}

// Splits at the first equals sign: "BkN = a.bmp = old" gives the key "BkN" and the value "a.bmp".
KeyLine SplitKeyLine(std::u16string_view line)
{
    KeyLine kl;
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) {
        // Without an equals sign the whole line becomes the key and the value stays empty.
        kl.key = std::u16string(line);
        return kl;
    }
    kl.hasEquals = true;
    // Only the end of the key is trimmed here. ForEachKeyLine has already trimmed the start of the
    // line; a direct caller has to do so itself, or the spaces stay in the key and it matches no
    // row.
    std::u16string_view key = line.substr(0, eq);
    while (!key.empty() && plat::IsAsciiSpace(key.back())) key.remove_suffix(1);
    kl.key = std::u16string(key);
    std::u16string_view value = line.substr(eq + 1);
    const std::size_t second = value.find(u'=');
    // The value ends at a second equals sign: "Caption=a=b" stores "a", and "Caption==b" stores an
    // empty caption. Texts in a skin file therefore cannot contain that character.
    if (second != std::u16string_view::npos) value = value.substr(0, second);
    kl.value = TrimSkinText(value);
    return kl;
}

// Written out by hand, as the window record has no key table here; a new field of the record has
// to be added to this list to show up. Unlike the control dumps it has no Type entry.
std::vector<SkinField> DumpWindowRecord(const SkinWindowRecord& r)
{
    return {
        {u"IDs", r.ids},
        {u"BkN", r.bkN},
        {u"BkH", r.bkH},
        {u"BkS", r.bkS},
        {u"BkD", r.bkD},
        {u"BkNo", r.bkNo},
        {u"IsUseMaskColor", IntToString(r.isUseMaskColor)},
        {u"MaskColor", IntToString(static_cast<int>(r.maskColor))},
        {u"IsResizing", IntToString(r.isResizing)},
        {u"ResizingPtX", IntToString(r.resizingPtX)},
        {u"ResizingPtY", IntToString(r.resizingPtY)},
        {u"Controls", IntToString(static_cast<int>(r.controls.size()))},
    };
}

}  // namespace SkinKit
