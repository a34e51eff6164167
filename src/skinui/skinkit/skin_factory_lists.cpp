// The creator of the skinned list: its style from the record's view, alignment, sorting and flags,
// its two backgrounds by the record's image mode, its header's five images (always from files)
// and height (scaled from the skin's resolution to the screen's), and its tag.
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_header_ctrl.h"
#include "skinui/skinkit/skin_list_ctrl.h"
#include "skinui/skinkit/skin_loader.h"

#include <memory>

namespace SkinKit {

namespace {

bool InRange(const RECT& r)
{
    for (LONG v : {r.left, r.top, r.right, r.bottom}) {
        if (v < -kMaxControlCoordinate || v > kMaxControlCoordinate) return false;
    }
    return true;
}

}  // namespace

DWORD ListCtrlStyle(const SkinListCtrlRecord& r)
{
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | CommonStyle(r) | TabStop(r.isTabStop);
    switch (r.listStyle) {
    case 1: style |= LVS_SMALLICON; break;
    case 2: style |= LVS_LIST; break;
    case 3: style |= LVS_REPORT; break;
    default: style |= LVS_ICON; break;
    }
    if (r.listAlign == 1) style |= LVS_ALIGNLEFT;
    if (r.listSort == 1) style |= LVS_SORTASCENDING;
    if (r.listSort == 2) style |= LVS_SORTDESCENDING;
    if (r.isAutoArrange) style |= LVS_AUTOARRANGE;
    if (r.isEditLabels) style |= LVS_EDITLABELS;
    if (r.isNoHeader) style |= LVS_NOCOLUMNHEADER;
    if (r.isNoLabelWrap) style |= LVS_NOLABELWRAP;
    if (r.isNoScroll) style |= LVS_NOSCROLL;
    if (r.isNoSortHeader) style |= LVS_NOSORTHEADER;
    if (r.isShowSelAlways) style |= LVS_SHOWSELALWAYS;
    if (r.isSingleSel) style |= LVS_SINGLESEL;
    return style;
}

CreatedControl CreateListCtrl(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinListCtrlRecord*>(&record);
    if (!r || !InRange(r->rect)) return {};
    CreatedControl made;
    auto list = std::make_unique<CSkinListCtrl>();
    if (!list->Create(ListCtrlStyle(*r), r->rect, parent, static_cast<UINT>(ControlIdOf(r->ids)))) return {};
    const HBITMAP backgrounds[2] = {b.normal, b.disabled};
    StateImageSource source;
    source.isSpecifyImages = r->isSpecifyImages;
    source.isCombineImages = r->isCombineImages;
    source.combined = &r->bkCombine;
    source.separate = {&r->bkN, &r->bkD};
    source.backgrounds = backgrounds;
    source.rect = r->rect;
    HBITMAP images[2] = {};
    LoadStateImages(source, 2, images);
    list->SetBkBitmaps(images[0], images[1]);

    HBITMAP header[5] = {};
    const std::u16string* names[5] = {&r->headerBkN, &r->headerBkH, &r->headerBkS, &r->headerBkD,
                                      &r->headerSeparatorBkN};
    for (int i = 0; i < 5; ++i) header[i] = LoadSkinImage(*names[i]);
    CSkinHeaderCtrl& skinHeader = list->GetSkinHeader();
    if (list->SendMessage(LVM_GETHEADER)) {
        // The header's own height, from the skin's resolution to the screen's.
        skinHeader.SetHeight(
            ScaleHeaderHeight(skinHeader.GetHeight(), GetDeviceCaps(nullptr, LOGPIXELSY), GetDesignResolutionY()));
    }
    // The header object keeps the images whether or not the list made a header window.
    skinHeader.SetBitmaps(header[0], header[1], header[2], header[3], header[4]);
    list->SetTag(r->tag);
    made.control = std::move(list);
    return made;
}

}  // namespace SkinKit
