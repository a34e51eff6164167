/*
 * Takes pictures by two routes, the whole X screen through Qt or one window's client area through
 * GrabClient, and hands both to ToDib for the byte layout. GrabbableScreen gates the screen route
 * by Qt's platform name. GrabScreenArea cuts its part out of the picture at exactly the size
 * passed in, which GrabAreaSize can supply beforehand.
 */
#include "platform/ui/screen_grab.h"

#include "platform/ui/window_internal.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cstring>

namespace plat::ui {
namespace {

bool IsZero(const RECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }

QScreen* GrabbableScreen()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return QGuiApplication::primaryScreen();
}

// Rows of a 32-bit image as a bottom-up DIB.
void ToDib(const QImage& image, std::vector<std::uint8_t>& dib)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Format_RGB32 keeps each pixel as 0xffRRGGBB, which in memory is B, G, R, X: the DIB order.
    const std::size_t stride = static_cast<std::size_t>(rgb.width()) * 4;
    dib.resize(stride * static_cast<std::size_t>(rgb.height()));
    // Row y goes to height - 1 - y, so of 3 rows the top one is stored last; four-byte pixels need
    // no row padding.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(&dib[stride * static_cast<std::size_t>(rgb.height() - 1 - y)], rgb.constScanLine(y), stride);
}

}  // namespace

// The outputs are written only on success.
bool GrabScreenPixels(std::vector<std::uint8_t>& dib, int& width, int& height)
{
    QScreen* s = GrabbableScreen();
    if (!s) return false;
    const QImage shot = s->grabWindow(0).toImage();
    if (shot.isNull()) return false;
    width = shot.width();
    height = shot.height();
    ToDib(shot, dib);
    return true;
}

bool GrabAreaSize(HWND source, const RECT& area, int& width, int& height)
{
    (void)source;
    if (IsZero(area)) {
        QScreen* s = GrabbableScreen();
        if (!s) return false;
        width = s->geometry().width();
        height = s->geometry().height();
    } else {
        width = area.right - area.left;
        height = area.bottom - area.top;
    }
    // A reversed or empty area fails here, after width and height were set.
    return width > 0 && height > 0;
}

bool GrabScreenArea(HWND source, const RECT& area, int width, int height, std::vector<std::uint8_t>& dib)
{
    if (width <= 0 || height <= 0) return false;
    QImage shot;
    QPoint origin;  // where the area's top-left lies in the shot
    // Without a source, even a non-zero area is cut from the screen.
    if (source && !IsZero(area)) {
        if (!IsWindow(source)) return false;
        shot = GrabClient(source);
        // An area starting at x = 100 over a client starting at 120 gives origin x = -20, so the
        // first 20 columns stay black.
        POINT p{area.left, area.top};
        ScreenToClient(source, &p);
        origin = QPoint(p.x, p.y);
    } else {
        QScreen* s = GrabbableScreen();
        if (!s) return false;
        shot = s->grabWindow(0).toImage();
        origin = QPoint(area.left, area.top);
    }
    if (shot.isNull()) return false;
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::black);
    {
        // The scope ends the painter before `out` is read.
        QPainter p(&out);
        p.drawImage(QPoint(0, 0), shot.convertToFormat(QImage::Format_RGB32), QRect(origin, QSize(width, height)));
    }
    ToDib(out, dib);
    return true;
}

}  // namespace plat::ui
