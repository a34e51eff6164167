// Saving a bitmap to a picture file whose extension chooses the format (".jpg" and ".jpeg" JPEG,
// ".png", ".bmp" and the other formats Qt's image writers know), reporting why a save failed.
//
// Which thread calls: the thread that owns the bitmap (see gdi.h).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"

#include <string>

namespace plat {

// Writes `bitmap` to `path` (a program path: '\' separators, case-insensitive components, see
// ResolvePath). `quality` is the JPEG quality 0-100 (-1: the writer's default). Returns 0, or
// a Windows error code (also set as the last error): ERROR_INVALID_PARAMETER for no bitmap, an
// empty path or an extension no writer knows; ERROR_PATH_NOT_FOUND when the folder does not exist;
// ERROR_DISK_FULL when the device is full; another code from the system otherwise. A file that
// could not be written whole is removed, so a failed save leaves no truncated picture.
DWORD SaveBitmapToFile(HBITMAP bitmap, const std::u16string& path, int quality = -1);

}  // namespace plat
