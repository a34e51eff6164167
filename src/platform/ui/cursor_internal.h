// What cursor and icon handles hold (inside the platform layer, and for its tests and tools).
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cursor.h"

#include <QCursor>
#include <QImage>

namespace plat {
struct UiCursor {
    Qt::CursorShape shape;
};
struct UiIcon {
    QImage image;
};
}  // namespace plat

// A new icon from an image (its alpha is the icon's mask); the caller destroys it.
HICON CreateIconFromImage(const QImage& image);
