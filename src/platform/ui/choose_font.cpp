/*
 * Asks for a font through the installed hook or a modal QFontDialog and writes the answer back as
 * a point size and a LOGFONTW. Both ways join before the size limit, so a hook's answer is clamped
 * like the dialog's. The hook is copied under the mutex and called without it.
 */
#include "platform/ui/choose_font.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/window_internal.h"

#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace plat::ui {
namespace {

std::mutex g_m;
ChooseFontHook g_hook;

}  // namespace

void SetChooseFontHook(ChooseFontHook hook)
{
    std::lock_guard<std::mutex> lk(g_m);
    g_hook = std::move(hook);
}

}  // namespace plat::ui

BOOL ChooseFontW(CHOOSEFONTW* choose)
{
    if (!choose) return FALSE;
    plat::ui::ChooseFontHook hook;
    {
        std::lock_guard<std::mutex> lk(plat::ui::g_m);
        hook = plat::ui::g_hook;
    }
    bool chosen = false;
    if (hook) {
        chosen = hook(*choose);
    } else {
        QFont initial = choose->lpLogFont ? plat::FontFromLogFont(*choose->lpLogFont) : QFont();
        if (choose->iPointSize > 0) initial.setPointSizeF(choose->iPointSize / 10.0);
        bool ok = false;
        const QFont got = QFontDialog::getFont(&ok, initial, plat::ui::WidgetForWindow(choose->hwndOwner));
        chosen = ok;
        if (ok) {
            // pointSizeF is -1 for a font sized in pixels; QFontInfo then gives the size of the
            // font really used.
            const double points = got.pointSizeF() > 0 ? got.pointSizeF() : QFontInfo(got).pointSizeF();
            choose->iPointSize = static_cast<INT>(std::lround(points * 10));
            if (LOGFONTW* lf = choose->lpLogFont) {
                *lf = LOGFONTW{};
                // A negative lfHeight means character height rather than cell height. At 96 pixels
                // per inch 12 points give -16.
                lf->lfHeight = -static_cast<LONG>(std::lround(points * 96.0 / 72.0));
                lf->lfWeight = got.bold() ? 700 : 400;
                lf->lfItalic = got.italic() ? 1 : 0;
                lf->lfUnderline = got.underline() ? 1 : 0;
                lf->lfStrikeOut = got.strikeOut() ? 1 : 0;
                // One place stays free for the ending zero that the cleared record already holds.
                const QString family = got.family().left(LF_FACESIZE - 1);
                std::copy(family.utf16(), family.utf16() + family.size(), lf->lfFaceName);
            }
        }
    }
    if (!chosen) return FALSE;
    // std::clamp needs its lower bound not above the upper, so a reversed range is ignored. A
    // range of 8 to 72 points clamps to 80 to 720.
    if ((choose->Flags & CF_LIMITSIZE) && choose->nSizeMax >= choose->nSizeMin) {
        choose->iPointSize = std::clamp(choose->iPointSize, choose->nSizeMin * 10, choose->nSizeMax * 10);
    }
    return TRUE;
}
