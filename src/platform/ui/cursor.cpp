// Stock cursors over Qt cursor shapes, and icons as small images.
#include "platform/ui/cursor.h"

#include "platform/ui/window_internal.h"

#include <QPainter>
#include <QWidget>

#include <map>

namespace {

HCURSOR g_current = nullptr;

plat::UiCursor* Stock(Qt::CursorShape shape)
{
    static std::map<int, plat::UiCursor*> cursors;
    auto& c = cursors[shape];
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
        if (cursor) w->setCursor(QCursor(cursor->shape));
        else w->setCursor(QCursor(Qt::BlankCursor));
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
        // The program's own plain icon: a round blue badge.
        QImage img(32, 32, QImage::Format_ARGB32);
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

HICON CreateIconFromImage(const QImage& image)
{
    if (image.isNull()) return nullptr;
    return new plat::UiIcon{image.convertToFormat(QImage::Format_ARGB32)};
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon || icon == LoadIconW(nullptr, MAKEINTRESOURCEW(128))) return FALSE;
    delete icon;
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT)
{
    if (!hdc || !icon) return FALSE;
    const QImage src = (cx > 0 && cy > 0 && QSize(cx, cy) != icon->image.size())
                           ? icon->image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           : icon->image;
    QImage* img = hdc->BeginAccess();
    {
        QPainter p(img);
        p.setClipRegion(hdc->EffectiveClip());
        p.drawImage(hdc->ToDevice(x, y), src);
    }
    hdc->EndAccess(true);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
