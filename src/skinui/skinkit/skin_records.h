// The records the skin loader builds from "main.skin" and "Resource.h": one per window section,
// one per control section (a property record of the control's type), one per #define.
//
// Every control record begins with the SkinControlRecord fields; the type's own fields follow
// in the order of its key table (skin_keys.cpp), which also gives every default. A record is
// made and filled while the skin loads, read by the control factory, and freed by
// SkinKit::ReleaseSkin.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi_objects.h"

#include <memory>
#include <string>
#include <vector>

namespace SkinKit {

// Flags, numbers, colours and alignments of the records are signed 32-bit.
using SkinInt = std::int32_t;

struct SkinControlRecord {
    SkinControlRecord() = default;
    virtual ~SkinControlRecord() = default;
    SkinControlRecord(const SkinControlRecord&) = default;
    SkinControlRecord& operator=(const SkinControlRecord&) = default;

    std::u16string typeKeyword;
    std::u16string ids;
    RECT rect{0, 0, 0, 0};
    SkinInt isVisible = 1;
    SkinInt isDisabled = 0;
};

struct SkinPushButtonRecord : SkinControlRecord {
    SkinPushButtonRecord();
    SkinInt isDefPushButton{}, useToolTip{}, isR2LReadOrder{}, isMultiline{}, isTabStop{}, isEndEllipsis{};
    SkinInt isHSameNFont{}, isSSameNFont{}, isDSameNFont{}, isHSameNColor{}, isSSameNColor{}, isDSameNColor{};
    LOGFONTW fontN{}, fontH{}, fontS{}, fontD{};
    SkinInt colorN{}, colorH{}, colorS{}, colorD{};
    SkinInt horAlignMode{}, verAlignMode{};
    std::u16string horAlig, verAlig, caption, toolTips, tag, maskBmp;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkH, bkS, bkD;
};

struct SkinCheckRecord : SkinControlRecord {
    SkinCheckRecord();
    SkinInt useToolTip{}, isR2LReadOrder{}, isMultiline{}, isTabStop{};
    SkinInt isHSameNFont{}, isSSameNFont{}, isDSameNFont{};
    LOGFONTW fontN{}, fontH{}, fontS{}, fontD{};
    SkinInt isHSameNColor{}, isSSameNColor{}, isDSameNColor{};
    SkinInt colorN{}, colorH{}, colorS{}, colorD{};
    SkinInt horAlignMode{}, verAlignMode{};
    std::u16string caption, toolTips, tag;
    std::u16string bkCN, bkCH, bkCS, bkCD;
    std::u16string horAlig, verAlig, maskBmp;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkH, bkS, bkD;
};

// A radio button's record: the check box's fields with the group flag after the tab stop.
struct SkinRadioRecord : SkinControlRecord {
    SkinRadioRecord();
    SkinInt useToolTip{}, isR2LReadOrder{}, isMultiline{}, isTabStop{}, isGroup{};
    SkinInt isHSameNFont{}, isSSameNFont{}, isDSameNFont{};
    LOGFONTW fontN{}, fontH{}, fontS{}, fontD{};
    SkinInt isHSameNColor{}, isSSameNColor{}, isDSameNColor{};
    SkinInt colorN{}, colorH{}, colorS{}, colorD{};
    SkinInt horAlignMode{}, verAlignMode{};
    std::u16string caption, toolTips, tag;
    std::u16string bkCN, bkCH, bkCS, bkCD;
    std::u16string horAlig, verAlig, maskBmp;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkH, bkS, bkD;
};

struct SkinStaticRecord : SkinControlRecord {
    SkinStaticRecord();
    SkinInt useToolTip{}, isR2LReadOrder{}, nowrap{}, isPathEllipsis{};
    LOGFONTW fontN{}, fontD{};
    SkinInt isDSameNFont{}, colorN{}, colorD{}, isDSameNColor{}, horAlignMode{}, verAlignMode{};
    std::u16string caption, toolTips, horAlig, verAlig;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkD;
};

// Sections "EDIT" and "RICHEDIT"; the record's type keyword is "EDIT" for both.
struct SkinEditRecord : SkinControlRecord {
    SkinEditRecord();
    SkinInt isTabStop{}, isHScroll{}, isVScroll{}, isWantReturn{}, isR2LReadOrder{}, isAutoHScroll{}, isAutoVScroll{};
    SkinInt isLowerCase{}, isNumber{}, isPassword{}, isReadOnly{}, isUpperCase{}, isMultiline{};
    LOGFONTW fontN{};
    std::u16string horAlig, verAlig, tag;
    SkinInt horAligMode{};  // a number: 1 centred, 2 right, else left
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkH, bkS, bkD;
};

struct SkinComboBoxRecord : SkinControlRecord {
    SkinComboBoxRecord();
    SkinInt isTabStop{}, isVScroll{}, isAutoHScroll{}, isDisableNoScroll{}, isSort{}, isUpperCase{}, isLowerCase{};
    SkinInt comboStyle{};
    LOGFONTW fontN{};
    std::u16string horAlig, verAlig, dropListHeight, btnWidth, tag;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkH, bkS, bkD;
};

struct SkinSpinRecord : SkinControlRecord {
    SkinSpinRecord();
    SkinInt alignment{}, isVertical{}, isTabStop{}, isAutoBuddy{}, isSetBuddyInt{}, isNoThousands{}, isWrap{};
    SkinInt isArrowKeys{}, isHotTrack{}, isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkH, bkS, bkD;
};

struct SkinProgressRecord : SkinControlRecord {
    SkinProgressRecord();
    SkinInt isVertical{}, isShowText{};
    LOGFONTW fontN{};
    std::u16string thumb, horAlig, verAlig;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkD;
};

// Sections "SLIDER" and "SLIDEREX"; the record's type keyword is the section keyword.
struct SkinSliderRecord : SkinControlRecord {
    SkinSliderRecord();
    SkinInt isVertical{}, isUseMark{};
    std::u16string thumbN, thumbH, thumbS, thumbD;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, markBkN, markBkD, bkD;
};

// Sections "HOTKEY" and "IPADDRESS"; the record's type keyword is the section keyword.
struct SkinHotKeyRecord : SkinControlRecord {
    SkinHotKeyRecord();
    LOGFONTW fontN{};
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkD;
};

struct SkinListCtrlRecord : SkinControlRecord {
    SkinListCtrlRecord();
    SkinInt isTabStop{}, isAutoArrange{}, isEditLabels{}, isNoHeader{}, isNoLabelWrap{}, isNoScroll{}, isNoSortHeader{};
    SkinInt isShowSelAlways{}, isSingleSel{}, listStyle{}, listAlign{}, listSort{};
    std::u16string headerBkN, headerBkH, headerBkS, headerBkD, headerSeparatorBkN, tag;
    SkinInt isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkD;
};

struct SkinTreeCtrlRecord : SkinControlRecord {
    SkinTreeCtrlRecord();
    SkinInt isTabStop{}, isCheckBoxed{}, isDisDragDrop{}, isEditLabels{}, isFullRowSel{}, isHasButtons{}, isHasLines{};
    SkinInt isInfoTip{}, isLineAtRoot{}, isNonEvenHeight{}, isScroll{}, isShowSelAlways{}, isSingleExpand{},
        isTooltips{};
    SkinInt isTrackSel{};
    LOGFONTW fontN{}, fontD{};
    SkinInt isDSameNFont{}, isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkD;
};

// Section "SCROLLBAREX"; the record's type keyword is "SCROLLBAR".
struct SkinScrollBarRecord : SkinControlRecord {
    SkinScrollBarRecord();
    SkinInt isVertical{};
    std::u16string thumbN, thumbH, thumbS, thumbD, bkN, bkH, bkS, bkD;
    std::u16string ltUpX, ltUpY, rtDnX, rtDnY;  // number texts, kept as written
};

struct SkinThumbnailRecord : SkinControlRecord {
    SkinThumbnailRecord();
    SkinInt isListStyle{}, isTabStop{};
    std::u16string totalWidth, totalHeight;
    std::u16string thmBkN, thmBkH, thmBkS, thmBkD;
    std::u16string thmRectLeftN, thmRectTopN, thmRectRightN, thmRectBottomN;
    std::u16string thmRectLeftH, thmRectTopH, thmRectRightH, thmRectBottomH;
    std::u16string lblRectLeftN, lblRectTopN, lblRectRightN, lblRectBottomN;
    std::u16string lblRectLeftH, lblRectTopH, lblRectRightH, lblRectBottomH;
};

struct SkinTreeListRecord : SkinControlRecord {
    SkinTreeListRecord();
    SkinInt isTabStop{}, isVariableItemHeight{}, isSpecifyImages{}, isCombineImages{};
    std::u16string bkCombine, bkN, bkD;
};

struct SkinHtmlCtrlRecord : SkinControlRecord {
    SkinHtmlCtrlRecord();
    SkinInt isHideBorder{}, isHideScrollBar{}, isHideContextMenu{};
};

// A control section filed under its window: the keyword written after "Type=" and the record
// it made (null after SkinKit::ReleaseSkin).
struct SkinControlEntry {
    std::u16string keyword;
    std::unique_ptr<SkinControlRecord> record;
};

struct SkinWindowRecord {
    std::u16string ids;
    std::u16string bkN, bkH, bkS, bkD, bkNo;
    SkinInt isUseMaskColor = 0;
    COLORREF maskColor = RGB(255, 0, 255);
    SkinInt isResizing = 0;
    SkinInt resizingPtX = 0;
    SkinInt resizingPtY = 0;
    // Shared so that a window copies its record cheaply; the entries stay owned by the loader.
    std::vector<std::shared_ptr<SkinControlEntry>> controls;
};

struct ResourceDefine {
    std::u16string name;
    SkinInt value = 0;
};

}  // namespace SkinKit
