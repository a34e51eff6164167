// The system tree view (see tree_view.h).
#include "platform/ui/controls/tree_view.h"

#include "platform/ui/controls/control_support_internal.h"
#include "platform/ui/controls/system_classes.h"

namespace plat::ui::controls {
namespace {

LRESULT TreeProc(HWND tree, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg >= TV_FIRST && msg < TV_FIRST + 0x100) return 0;
    return DefWindowProcW(tree, msg, wp, lp);
}

}  // namespace

void RegisterTreeViewClass() { RegisterControlClass(WC_TREEVIEWW, &TreeProc, IDC_ARROW); }

}  // namespace plat::ui::controls
