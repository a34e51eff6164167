// The creator of the thumbnail view: its style from the record (the list style with IsListStyle),
// the grid's cell images, cell size and picture and caption rectangles (or, in the list style, only
// the row height) given before its window is made, and the part of the window's normal background
// under its rectangle as its background.
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_thumbnail_ctrl.h"

#include <memory>

namespace SkinKit {

DWORD ThumbnailStyle(const SkinThumbnailRecord& r)
{
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CommonStyle(r) | TabStop(r.isTabStop);
    if (r.isListStyle) style |= LVS_LIST;
    return style;
}

CreatedControl CreateThumbnail(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinThumbnailRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto view = std::make_unique<CThumbnailCtrl>();
    if (!r->isListStyle) {
        view->SetImages(LoadSkinImage(r->thmBkN), LoadSkinImage(r->thmBkH), LoadSkinImage(r->thmBkS),
                        LoadSkinImage(r->thmBkD));
        // A size that reads as 0 or less is kept and lays out nothing (the view never divides by it).
        view->SetCellSize(SkinTextToInt(r->totalWidth), SkinTextToInt(r->totalHeight));
        auto rect = [](const std::u16string& l, const std::u16string& t, const std::u16string& rr,
                       const std::u16string& bb) {
            return RECT{SkinTextToInt(l), SkinTextToInt(t), SkinTextToInt(rr), SkinTextToInt(bb)};
        };
        const RECT pictureN = rect(r->thmRectLeftN, r->thmRectTopN, r->thmRectRightN, r->thmRectBottomN);
        const RECT pictureH = rect(r->thmRectLeftH, r->thmRectTopH, r->thmRectRightH, r->thmRectBottomH);
        const RECT captionN = rect(r->lblRectLeftN, r->lblRectTopN, r->lblRectRightN, r->lblRectBottomN);
        const RECT captionH = rect(r->lblRectLeftH, r->lblRectTopH, r->lblRectRightH, r->lblRectBottomH);
        view->SetItemRects(&pictureN, &captionN, &pictureH, &captionH);
    } else {
        // A row height below 1 is refused: the view keeps its own.
        view->SetRowHeight(SkinTextToInt(r->totalHeight));
    }
    if (!view->Create(ThumbnailStyle(*r), r->rect, parent, static_cast<UINT>(ControlIdOf(r->ids)))) return {};
    HBITMAP background = nullptr;
    CutParentBackgrounds(&b.normal, 1, r->rect, r->rect.bottom - r->rect.top, &background);
    view->SetBkBitmap(background);
    CreatedControl made;
    made.control = std::move(view);
    return made;
}

}  // namespace SkinKit
