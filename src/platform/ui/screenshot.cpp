/*
 * Grabs a window's client area and saves it; a null grab writes no file.
 */
#include "platform/ui/screenshot.h"

#include "platform/ui/window_internal.h"

namespace plat::ui {

bool SaveClientShot(HWND hwnd, const std::string& path)
{
    const QImage img = GrabClient(hwnd);
    return !img.isNull() && img.save(QString::fromStdString(path));
}

}  // namespace plat::ui
