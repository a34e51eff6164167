/*
 * Fills a colour record either by calling the installed hook or by running a modal QColorDialog.
 * Colours pass through the two converters on the way in and out, and the record is changed only
 * when the run ends in a choice. The hook is shared state behind a mutex, and each call works on
 * its own copy.
 */
#include "platform/ui/choose_color.h"

#include "platform/ui/window_internal.h"

#include <QColor>
#include <QColorDialog>

#include <mutex>

namespace plat::ui {
namespace {

std::mutex g_m;
ChooseColorHook g_hook;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

}  // namespace

void SetChooseColorHook(ChooseColorHook hook)
{
    std::lock_guard<std::mutex> lk(g_m);
    g_hook = std::move(hook);
}

}  // namespace plat::ui

BOOL ChooseColorW(CHOOSECOLORW* choose)
{
    if (!choose) return FALSE;
    plat::ui::ChooseColorHook hook;
    {
        // The lock ends before the hook runs, so a hook that calls SetChooseColorHook itself does
        // not deadlock on g_m.
        std::lock_guard<std::mutex> lk(plat::ui::g_m);
        hook = plat::ui::g_hook;
    }
    const COLORREF before = choose->rgbResult;
    if (hook) {
        if (hook(*choose)) return TRUE;
        // A cancelled dialog changes nothing, whatever the hook wrote.
        choose->rgbResult = before;
        return FALSE;
    }
    QColorDialog dialog(plat::ui::WidgetForWindow(choose->hwndOwner));
    if (choose->lpCustColors) {
        // QColorDialog keeps its custom colours for the whole process, so they are loaded before
        // the dialog opens.
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, plat::ui::ToQColor(choose->lpCustColors[i]));
    }
    dialog.setCurrentColor(plat::ui::ToQColor((choose->Flags & CC_RGBINIT) ? choose->rgbResult : 0));
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    choose->rgbResult = plat::ui::FromQColor(dialog.selectedColor());
    if (choose->lpCustColors) {
        for (int i = 0; i < 16; ++i) choose->lpCustColors[i] = plat::ui::FromQColor(QColorDialog::customColor(i));
    }
    return TRUE;
}
