// Skinned windows of the generated skin on an offscreen screen of 1600 x 1200:
//   skin_window_create_ms  creating the login window 1077 with its controls (Create, until it
//                          returns with every control made and the shape applied)
//   skin_resize_step_ms    one drag step of the main frame's grip at about 1000 x 700: the mouse
//                          move through the clamp, the relayout, the shape and the window's paint,
//                          and Qt's delivery of the paints that follow
// Prints `name value` lines: the median of the runs, in milliseconds.
#include "platform/base/files.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

class BenchWnd : public SkinKit::CSkinBaseWnd {
public:
    explicit BenchWnd(int id) : m_id(id) { }
    void SetSkinWindowID() override { m_skinWindowId = m_id; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT r = CSkinBaseWnd::WindowProc(message, wParam, lParam);
        if (message == WM_CREATE && r != -1) EnableDragResize(TRUE);
        return r;
    }

private:
    int m_id;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Move(QWidget* widget, QPoint local, bool down)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::NoButton,
                  down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

void Button(QWidget* widget, QPoint local, bool press)
{
    QMouseEvent e(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(local),
                  QPointF(widget->mapToGlobal(local)), Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

}  // namespace

int main(int argc, char** argv)
{
    // A screen large enough for the main frame at 1000 x 700.
    QTemporaryFile config;
    config.open();
    config.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1600,"height":1200,"logicalDpi":96,)"
                 R"("logicalBaseDpi":96,"dpr":1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.fileName().toUtf8());
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();
    // The generated skin is in the tests' folder, beside the benchmarks' folder.
    if (SkinKit::LoadSkinFile(plat::ModuleFolderW() + u"/Skins/Orma/main.skin") != SkinKit::kSkinOk &&
        SkinKit::LoadSkinFile(plat::ModuleFolderW() + u"/../test-run/Skins/Orma/main.skin") != SkinKit::kSkinOk) {
        std::fprintf(stderr, "the generated skin is missing (build the orma_skin target)\n");
        return 1;
    }

    std::vector<double> create;
    for (int i = 0; i < 30; ++i) {
        BenchWnd login(1077);
        const auto start = std::chrono::steady_clock::now();
        const BOOL ok = login.Create(1077, WS_POPUP, nullptr);
        create.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!ok) return 1;
        login.DestroyWindow();
        plat::ui::PumpMessages();
        plat::ui::FlushDestroyedWidgets();
    }
    std::printf("skin_window_create_ms %.2f\n", Median(create));

    BenchWnd frame(1000);
    if (!frame.Create(1000, WS_POPUP | WS_VISIBLE, nullptr)) return 1;
    frame.SetWindowPos(nullptr, 10, 10, 1000, 700, SWP_NOZORDER);
    QApplication::processEvents();
    QWidget* widget = plat::ui::WidgetForWindow(frame.GetSafeHwnd());
    const QPoint grip(1000 - 4, 700 - 4);
    Button(widget, grip, true);
    std::vector<double> steps;
    for (int i = 0; i < 60; ++i) {
        // The grip is followed back and forth by a few pixels, the window staying near 1000 x 700.
        const int d = (i % 2) ? 6 : 0;
        const auto start = std::chrono::steady_clock::now();
        Move(widget, grip + QPoint(d, d / 2), true);
        QApplication::processEvents();
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Button(widget, grip, false);
    std::printf("skin_resize_step_ms %.2f\n", Median(steps));
    frame.DestroyWindow();
    plat::ui::PumpMessages();
    SkinKit::ReleaseSkin();
    return 0;
}
