/*
 * Forwards id lookups to one replaceable reader; a negative id, like a null window, becomes 0.
 */
#include "platform/ui/skin_id_hook.h"

namespace plat::ui {

namespace {
SkinIdReader g_reader = nullptr;
}

void SetSkinIdReader(SkinIdReader reader) { g_reader = reader; }

int SkinIdOf(HWND window)
{
    if (!g_reader || !window) return 0;
    const int id = g_reader(window);
    return id > 0 ? id : 0;
}

}  // namespace plat::ui
