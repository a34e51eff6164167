// The creator of the skinned tree: its style from the record's flags, its fonts made before the
// window, the resize-point notice, its two backgrounds by the record's image mode, then its fonts.
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_tree_ctrl.h"

#include <memory>

namespace SkinKit {

DWORD TreeCtrlStyle(const SkinTreeCtrlRecord& r)
{
    DWORD style = WS_CHILD | CommonStyle(r) | TabStop(r.isTabStop);
    if (r.isCheckBoxed) style |= TVS_CHECKBOXES;
    if (r.isDisDragDrop) style |= TVS_DISABLEDRAGDROP;
    if (r.isEditLabels) style |= TVS_EDITLABELS;
    if (r.isFullRowSel) style |= TVS_FULLROWSELECT;
    if (r.isHasButtons) style |= TVS_HASBUTTONS;
    if (r.isHasLines) style |= TVS_HASLINES;
    if (r.isInfoTip) style |= TVS_INFOTIP;
    if (r.isLineAtRoot) style |= TVS_LINESATROOT;
    if (r.isNonEvenHeight) style |= TVS_NONEVENHEIGHT;
    // A set IsScroll and a set IsTooltips turn scrolling and tooltips off.
    if (r.isScroll) style |= TVS_NOSCROLL;
    if (r.isShowSelAlways) style |= TVS_SHOWSELALWAYS;
    if (r.isSingleExpand) style |= TVS_SINGLEEXPAND;
    if (r.isTooltips) style |= TVS_NOTOOLTIPS;
    if (r.isTrackSel) style |= TVS_TRACKSELECT;
    return style;
}

CreatedControl CreateTreeCtrl(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinTreeCtrlRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    // The fonts come first; the tree uses them but never sends them as its window font.
    HFONT normal = CreateFontIndirectW(&r->fontN);
    HFONT disabled = CreateFontIndirectW(r->isDSameNFont ? &r->fontN : &r->fontD);
    auto tree = std::make_unique<CSkinTreeCtrl>();
    if (!tree->Create(TreeCtrlStyle(*r), r->rect, parent, static_cast<UINT>(ControlIdOf(r->ids)))) {
        if (normal) DeleteObject(normal);
        if (disabled) DeleteObject(disabled);
        return {};
    }
    CreatedControl made;
    if (normal) made.owned.push_back(normal);
    if (disabled) made.owned.push_back(disabled);
    TellCrossesResizingPoint(parent, tree.get(), r->rect);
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
    tree->SetBkBitmaps(images[0], images[1]);
    tree->SetFonts(normal, disabled);
    made.control = std::move(tree);
    return made;
}

}  // namespace SkinKit
