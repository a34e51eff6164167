// The skin's creator of "HTMLCTRL" sections: an HTML control at the record's rectangle with the
// record's browser flags. The creation pass lives below the web library, so the creator is
// installed into it (once is enough; again does no harm) before a window whose skin section has
// an HTML control is created.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_create_pass.h"

namespace SkinKit {

// WS_CHILD | WS_CLIPCHILDREN with the record's visible and disabled flags; host flags: hide
// border 4, hide scroll bars 8, hide context menu 2, each from its Is... key. None when the
// rectangle is out of range or the control cannot be made.
CreatedControl CreateHtmlCtrl(const SkinControlRecord& record, CSkinBaseWnd* parent,
                              const SkinBackgrounds& backgrounds);

// Makes the creation pass create "HTMLCTRL" sections with CreateHtmlCtrl.
void InstallHtmlCtrlCreator();

}  // namespace SkinKit
