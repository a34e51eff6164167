// The video view: a Qt widget of its own (made by the class's widget factory) that paints the last
// picture scaled into its rectangle.
#include "platform/ui/controls/video_view.h"

#include "platform/ui/controls/system_classes.h"
#include "platform/ui/window_internal.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace plat::ui::controls {
namespace {

// Mouse, wheel and leave events are handed to the message translators with the widget's hwnd and
// then reported as handled, so QWidget's own mouse handlers do not run for them. Other events take
// the normal Qt path, which is how paintEvent is reached.
class VideoViewWidget : public QWidget, public detail::WindowHost {
public:
    explicit VideoViewWidget(QWidget* parent) : QWidget(parent)
    {
        // Qt does not clear the widget before painting, so both branches of paintEvent have to
        // cover the full rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt delivers moves only while a button is held down.
        setMouseTracking(true);
    }
    QImage picture;

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: detail::TranslateMouse(hwnd, static_cast<QMouseEvent*>(e)); return true;
        case QEvent::Wheel: detail::TranslateWheel(hwnd, static_cast<QWheelEvent*>(e)); return true;
        case QEvent::Leave: detail::TranslateLeave(hwnd); return true;
        default: return QWidget::event(e);
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (picture.isNull()) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        // Stretches without keeping proportions: a 320 x 240 picture in a 400 x 400 widget grows
        // 1.25 times across and about 1.67 times down.
        painter.drawImage(rect(), picture);
    }
};

// The cast gives null when the widget is of another kind, and that is how the two public functions
// turn away handles of other windows.
VideoViewWidget* ViewOf(HWND hwnd) { return dynamic_cast<VideoViewWidget*>(detail::WidgetOf(hwnd)); }

LRESULT VideoViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    // The picture is part of the control it sits in: a click on it is a click on that control.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;  // the widget paints every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // With wParam 0 nothing is drawn here and the pair of calls runs alone; paintEvent draws
        // the widget on screen.
        if (wp && dc) detail::PaintWidgetInto(dc, ViewOf(hwnd));
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

void RegisterVideoViewClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &VideoViewProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"OrmaVideoView";
    detail::RegisterSystemClass(
        &wc, [](const detail::WidgetRequest& req) -> QWidget* { return new VideoViewWidget(req.parent); });
}

}  // namespace plat::ui::controls

BOOL VideoViewSetPicture(HWND view, const BYTE* bgr, int width, int height)
{
    auto* widget = plat::ui::controls::ViewOf(view);
    if (!widget || !bgr || width <= 0 || height <= 0) return FALSE;
    QImage img(width, height, QImage::Format_RGB888);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        // Turns the rows over: with height 3, y = 0 reads source row 2 and y = 2 reads row 0.
        // Source rows are packed while QImage pads its own to 4 bytes (width 5: 15 against 16),
        // hence scanLine for each row.
        const BYTE* src = bgr + static_cast<std::size_t>(height - 1 - y) * stride;
        uchar* dst = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Swaps B and R, since Format_RGB888 stores red first.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    widget->picture = std::move(img);
    widget->update();
    return TRUE;
}

BOOL VideoViewClear(HWND view)
{
    auto* widget = plat::ui::controls::ViewOf(view);
    if (!widget) return FALSE;
    // A null image is what paintEvent shows as black.
    widget->picture = QImage();
    widget->update();
    return TRUE;
}
