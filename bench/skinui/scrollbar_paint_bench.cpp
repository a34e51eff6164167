// scrollbar_paint_ms: one paint of a 16 x 300 self-drawn scroll bar in the middle of a thumb drag
// (the thumb pressed, hovered and moved off its position, so every part of the picture is drawn:
// both arrows, the groove on both sides of the thumb, the thumb stretched through its middle),
// offscreen, with images of the gallery skin's sizes. Prints `name value` lines: the median of the
// runs, in milliseconds.
#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

HBITMAP Picture(int width, int height, COLORREF face, COLORREF edge)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillSolidRect(dc, &all, edge);
    RECT inner{1, 1, width - 1, height - 1};
    FillSolidRect(dc, &inner, face);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

void Send(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();

    CWnd owner;
    owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 200, 400, nullptr, 0);
    SkinKit::CScrollBarEx bar;
    bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(10, 10, 26, 310), &owner, 1);
    bar.SetBkBitmaps(
        Picture(16, 90, RGB(255, 255, 255), RGB(132, 148, 174)), Picture(16, 90, RGB(238, 244, 253), RGB(58, 118, 204)),
        Picture(16, 90, RGB(186, 203, 226), RGB(38, 78, 148)), Picture(16, 90, RGB(232, 232, 232), RGB(170, 170, 170)));
    bar.SetThumbBitmaps(
        Picture(16, 24, RGB(221, 229, 240), RGB(118, 134, 162)), Picture(16, 24, RGB(238, 244, 253), RGB(58, 118, 204)),
        Picture(16, 24, RGB(186, 203, 226), RGB(38, 78, 148)), Picture(16, 24, RGB(214, 214, 214), RGB(164, 164, 164)));
    bar.SetScrollInfo(SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 999, 100, 300, 0});
    plat::ui::PumpMessages();

    // The thumb (300 / 999 of the 270-pixel track below the 15-pixel arrow: 96..123) pressed in
    // its middle and dragged 40 pixels down; the owner does not take the position.
    QWidget* widget = plat::ui::WidgetForWindow(bar.GetSafeHwnd());
    Send(widget, QEvent::MouseMove, QPoint(8, 110), Qt::NoButton, Qt::NoButton);
    Send(widget, QEvent::MouseButtonPress, QPoint(8, 110), Qt::LeftButton, Qt::LeftButton);
    Send(widget, QEvent::MouseMove, QPoint(8, 150), Qt::NoButton, Qt::LeftButton);
    plat::ui::PumpMessages();

    constexpr int kRuns = 200;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        bar.Invalidate(FALSE);
        const auto start = std::chrono::steady_clock::now();
        bar.UpdateWindow();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // The figure counts only if the paint drew the dragged thumb: pushed, 40 pixels down (136..163).
    const QImage shown = plat::ui::GrabClient(bar.GetSafeHwnd()).convertToFormat(QImage::Format_RGB32);
    if (shown.pixel(8, 150) != qRgb(186, 203, 226) || shown.pixel(8, 110) != qRgb(255, 255, 255)) {
        std::fprintf(stderr, "the bar did not paint the dragged thumb\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("scrollbar_paint_ms %.3f\n", ms[ms.size() / 2]);

    Send(widget, QEvent::MouseButtonRelease, QPoint(8, 150), Qt::LeftButton, Qt::NoButton);
    bar.DestroyWindow();
    owner.DestroyWindow();
    return 0;
}
