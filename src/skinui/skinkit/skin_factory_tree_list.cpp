// The creator of the tree list: the container with or without the skinned bar, and the tree's two
// backgrounds by the record's image mode. Cut from the window's backgrounds, they are the part
// below the header: from the header's height under the rectangle's top, that much less high.
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_tree_list_ctrl.h"

#include <memory>

namespace SkinKit {

DWORD TreeListStyle(const SkinTreeListRecord& r) { return WS_CHILD | CommonStyle(r) | TabStop(r.isTabStop); }

CreatedControl CreateTreeList(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinTreeListRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto control = std::make_unique<CTreeListCtrl>();
    if (!control->Create(r->isVariableItemHeight ? TRUE : FALSE, TreeListStyle(*r), r->rect, parent,
                         static_cast<UINT>(ControlIdOf(r->ids))))
        return {};
    const HBITMAP backgrounds[2] = {b.normal, b.disabled};
    StateImageSource source;
    source.isSpecifyImages = r->isSpecifyImages;
    source.isCombineImages = r->isCombineImages;
    source.combined = &r->bkCombine;
    source.separate = {&r->bkN, &r->bkD};
    source.backgrounds = backgrounds;
    const int header = CTreeListCtrl::kHeaderHeight;
    source.rect = r->rect;
    source.rect.top += header;
    const long long height = static_cast<long long>(r->rect.bottom) - r->rect.top - header;
    source.cutHeight = height > 0 ? static_cast<int>(height) : 0;
    HBITMAP images[2] = {};
    LoadStateImages(source, 2, images);
    control->GetTreeList().SetBkBitmaps(images[0], images[1]);
    CreatedControl made;
    made.control = std::move(control);
    return made;
}

}  // namespace SkinKit
