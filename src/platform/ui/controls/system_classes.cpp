// The table of standard controls. Adding a control: its file in this folder (a procedure, a
// widget factory when it needs a Qt widget of its own, and a Register...Class function calling
// RegisterSystemClass), its Register...Class in system_classes.h, and one line here.
#include "platform/ui/controls/system_classes.h"

namespace plat::ui::controls {

namespace {
using RegisterFn = void (*)();
constexpr RegisterFn kControls[] = {
    &RegisterButtonClass,     // "Button"
    &RegisterStaticClass,     // "Static"
    &RegisterEditClass,       // "Edit"
    &RegisterComboBoxClass,   // "ComboBox", "ComboLBox"
    &RegisterTooltipClass,    // "tooltips_class32"
    &RegisterVideoViewClass,  // the video view
    &RegisterRichEditClass,   // "RichEdit50W"
    &RegisterTrackbarClass,   // "msctls_trackbar32"
    &RegisterUpDownClass,     // "msctls_updown32"
    &RegisterProgressClass,   // "msctls_progress32"
    &RegisterHotKeyClass,     // "msctls_hotkey32"
    &RegisterIpAddressClass,  // "SysIPAddress32"
    &RegisterHeaderClass,     // "SysHeader32"
    &RegisterListViewClass,   // "SysListView32"
    &RegisterTreeViewClass,   // "SysTreeView32"
};
}  // namespace

void EnsureSystemClasses()
{
    static bool done = false;  // the UI thread's
    if (done) return;
    done = true;
    for (RegisterFn reg : kControls) reg();
}

}  // namespace plat::ui::controls
