// The skinned rich edit: the system rich edit, repainted as it must be inside a layered parent.
// A layered window is composed from what it paints, so a rich edit shown there paints itself
// anew, and one hidden has the parent paint the area it covered.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/rich_edit_ctrl.h"

namespace SkinKit {

class CSkinRichEditCtrl : public CRichEditCtrl {
public:
    CSkinRichEditCtrl();
    ~CSkinRichEditCtrl() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace SkinKit
