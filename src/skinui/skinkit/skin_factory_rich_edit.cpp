// The creator of the skinned rich edit: the edit flags of the record (no alignment: a rich edit
// aligns its paragraphs itself) over WS_CHILD, and no background of its own (WS_EX_TRANSPARENT), so
// the window's picture shows where there is no text. It takes no images, fonts or colours.
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_rich_edit_ctrl.h"

#include <memory>

namespace SkinKit {

DWORD RichEditStyle(const SkinEditRecord& record) { return WS_CHILD | EditStyle(record, true); }

CreatedControl CreateRichEdit(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds&)
{
    const auto* r = dynamic_cast<const SkinEditRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto edit = std::make_unique<CSkinRichEditCtrl>();
    if (!edit->CreateEx(WS_EX_TRANSPARENT, MSFTEDIT_CLASS, u"", RichEditStyle(*r), r->rect, parent,
                        static_cast<UINT>(ControlIdOf(r->ids)))) {
        return {};
    }
    CreatedControl made;
    made.control = std::move(edit);
    return made;
}

}  // namespace SkinKit
