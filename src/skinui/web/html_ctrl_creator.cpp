/*
 * Turns a skin record into a live child window. The record's type and rectangle are checked first,
 * then the window is created, and only then are its host flags adjusted and ownership moved into
 * the result. A failure at any of these steps returns an empty CreatedControl, so the caller gets
 * no half-made control.
 */
#include "skinui/web/html_ctrl_creator.h"

#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/web/html_ctrl.h"

#include <memory>

namespace SkinKit {

CreatedControl CreateHtmlCtrl(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds&)
{
    const auto* r = dynamic_cast<const SkinHtmlCtrlRecord*>(&record);
    if (!r) return {};
    for (LONG v : {r->rect.left, r->rect.top, r->rect.right, r->rect.bottom}) {
        if (v < -kMaxControlCoordinate || v > kMaxControlCoordinate) return {};
    }
    auto control = std::make_unique<CHtmlCtrl>();
    if (!control->Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN | CommonStyle(*r), r->rect, parent,
                         static_cast<UINT>(ControlIdOf(r->ids)), nullptr)) {
        return {};
    }
    DWORD flags = control->GetHostFlags();
    // Clears the bit as well as setting it, so the record overrides the control's default: flags
    // 12 with on 0 and bit 8 becomes 4.
    const auto apply = [&flags](SkinInt on, DWORD bit) { flags = on ? (flags | bit) : (flags & ~bit); };
    apply(r->isHideBorder, DOCHOSTUIFLAG_NO3DBORDER);
    apply(r->isHideScrollBar, DOCHOSTUIFLAG_SCROLL_NO);
    apply(r->isHideContextMenu, HOST_HIDE_CONTEXTMENU);
    control->SetHostFlags(flags);
    CreatedControl made;
    made.control = std::move(control);
    return made;
}

void InstallHtmlCtrlCreator() { SetSkinCreator(u"HTMLCTRL", &CreateHtmlCtrl); }

}  // namespace SkinKit
