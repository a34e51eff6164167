// Stock cursors over Qt cursor shapes, and icons as small images.
#include "platform/ui/cursor.h"

#include "platform/base/files.h"
#include "platform/ui/cursor_internal.h"
#include "platform/ui/window_internal.h"

#include <QPainter>
#include <QWidget>

#include <map>

namespace {

HCURSOR g_current = nullptr;

plat::UiCursor* Stock(Qt::CursorShape shape)
{
    // Stock cursors live for the process, and so does their table (a destroyed table would leave
    // them unreachable at exit).
    static auto* cursors = new std::map<int, plat::UiCursor*>;
    auto& c = (*cursors)[shape];
    if (!c) c = new plat::UiCursor{shape};
    return c;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE, const char16_t* name)
{
    if (!IS_INTRESOURCE(name)) return nullptr;
    switch (reinterpret_cast<std::uintptr_t>(name)) {
    case 32512: return Stock(Qt::ArrowCursor);
    case 32513: return Stock(Qt::IBeamCursor);
    case 32514: return Stock(Qt::WaitCursor);
    case 32515: return Stock(Qt::CrossCursor);
    case 32642: return Stock(Qt::SizeFDiagCursor);
    case 32643: return Stock(Qt::SizeBDiagCursor);
    case 32644: return Stock(Qt::SizeHorCursor);
    case 32645: return Stock(Qt::SizeVerCursor);
    case 32646: return Stock(Qt::SizeAllCursor);
    case 32648: return Stock(Qt::ForbiddenCursor);
    case 32649: return Stock(Qt::PointingHandCursor);
    default: return nullptr;
    }
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_current;
    g_current = cursor;
    // The cursor shows over the window under the mouse (or the capture window).
    POINT pt;
    GetCursorPos(&pt);
    HWND target = GetCapture();
    if (!target) target = WindowFromPoint(pt);
    if (QWidget* w = plat::ui::WidgetForWindow(target)) {
        if (cursor)
            w->setCursor(QCursor(cursor->shape));
        else
            w->setCursor(QCursor(Qt::BlankCursor));
    }
    return old;
}

HCURSOR GetCursor() { return g_current; }

HICON LoadIconW(HINSTANCE, const char16_t* name)
{
    if (!IS_INTRESOURCE(name)) return nullptr;
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (id != 128 && id != 32512) return nullptr;
    static plat::UiIcon* icon = [] {
        // The program's icon, generated into the run folder at build time (tools/gen_icon.py).
        QImage img(QString::fromStdString(plat::ResolvePath(std::string_view("icons/128.png"))));
        if (!img.isNull()) return new plat::UiIcon{img.convertToFormat(QImage::Format_ARGB32)};
        // Without the file (a program copied without its data): a plain round blue badge.
        img = QImage(32, 32, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 120, 215));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 30, 30);
        p.setBrush(Qt::white);
        p.drawEllipse(10, 10, 12, 12);
        return new plat::UiIcon{img};
    }();
    return icon;
}

namespace {
int g_liveIcons = 0;
}  // namespace

HICON CreateIconFromImage(const QImage& image)
{
    if (image.isNull()) return nullptr;
    ++g_liveIcons;
    return new plat::UiIcon{image.convertToFormat(QImage::Format_ARGB32)};
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon || icon == LoadIconW(nullptr, MAKEINTRESOURCEW(128))) return FALSE;
    --g_liveIcons;
    delete icon;
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flicker, UINT flags)
{
    if (!hdc || !icon || icon->image.isNull()) return FALSE;
    if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
    const int defaultSize = GetSystemMetrics(SM_CXICON);
    const int w = cx > 0 ? cx : ((flags & DI_DEFAULTSIZE) ? defaultSize : icon->image.width());
    const int h = cy > 0 ? cy : ((flags & DI_DEFAULTSIZE) ? defaultSize : icon->image.height());
    if (!hdc->InDeviceSpace(x, y, w, h)) return FALSE;
    // Scaled to the context's pixels: on a HiDPI window the icon keeps the detail it has.
    const QRect place = hdc->Pixels(QRect(hdc->ToDevice(x, y), QSize(w, h)));
    const QImage src = place.size() != icon->image.size()
                           ? icon->image.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           : icon->image;
    if (flicker) {
        RECT r{x, y, x + w, y + h};
        FillRect(hdc, &r, flicker);
    }
    const QPoint at = place.topLeft();
    const QRegion shown = hdc->Pixels(hdc->EffectiveClip());
    QImage* img = hdc->BeginAccess();
    if ((flags & DI_NORMAL) == DI_NORMAL) {
        const bool ratio = hdc->Ratio() != 1;
        QImage pixels =
            ratio ? QImage(img->bits(), img->width(), img->height(), img->bytesPerLine(), img->format()) : QImage();
        QPainter p(ratio ? &pixels : img);
        p.setClipRegion(shown);
        p.drawImage(at, src);
    } else {
        // One half of the icon alone: its colours (mask ignored) or its mask (opaque -> black).
        const QRegion clip = shown.intersected(QRect(at, src.size()));
        for (const QRect& r : clip) {
            for (int yy = r.top(); yy <= r.bottom(); ++yy) {
                auto* out = reinterpret_cast<QRgb*>(img->scanLine(yy));
                for (int xx = r.left(); xx <= r.right(); ++xx) {
                    const QRgb v = src.pixel(xx - at.x(), yy - at.y());
                    if (flags & DI_IMAGE) {
                        out[xx] = qAlpha(v) ? (v | 0xFF000000u) : 0xFF000000u;
                    } else if (qAlpha(v) >= 128) {
                        out[xx] = 0xFF000000u;
                    }
                }
            }
        }
    }
    hdc->EndAccess(true);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

namespace plat::ui {
int LiveIcons() { return g_liveIcons; }
}  // namespace plat::ui
