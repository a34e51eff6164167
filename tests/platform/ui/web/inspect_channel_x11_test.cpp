// The inspection channel's screen shot on a real X server (under xvfb-run, also at a scale factor
// of 2): the PNG has the X screen's own size, every pixel of it, and shows what the windows show
// where they are.
#include "inspect_client.h"
#include "web_test_util.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/screen_grab.h"
#include "platform/ui/web/inspect_channel.h"
#include "platform/ui/window_internal.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

using namespace inspecttest;
using namespace webtest;

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(InspectChannelX11, ShotWritesTheWholeScreenAsPng)
{
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    char tmpl[] = "/tmp/orma_inspect_x11_XXXXXX";
    const std::string folder = ::mkdtemp(tmpl);
    plat::ui::web::InspectChannel channel;
    std::string refusal;
    ASSERT_TRUE(channel.Listen(folder + "/s", &refusal)) << refusal;

    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.hbrBackground = CreateSolidBrush(RGB(220, 20, 30));
    wc.lpszClassName = u"InspectRed";
    RegisterClassW(&wc);
    HWND red = CreateWindowExW(0, u"InspectRed", u"red", WS_POPUP | WS_VISIBLE, 200, 100, 100, 80, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(red, nullptr);
    UpdateWindow(red);
    QWidget* widget = plat::ui::detail::WidgetOf(red);
    ASSERT_TRUE(
        plat::ui::PumpUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }, kGuardMs));

    // The screen's pixels: on a HiDPI screen more than its logical size.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * ratio;
    auto at = [ratio](int x, int y) { return QPoint(static_cast<int>(x * ratio), static_cast<int>(y * ratio)); };
    const std::string path = folder + "/screen.png";
    // The X server shows the window once its first paint got there: shots until it does.
    QImage shot;
    const bool shown = plat::ui::PumpUntil(
        [&] {
            const QJsonObject answer = Json(Ask(folder + "/s", "shot " + path));
            if (!answer.value("ok").toBool()) return false;
            shot = QImage(QString::fromStdString(path));
            return !shot.isNull() && shot.size() == screen && shot.pixel(at(250, 140)) == qRgb(220, 20, 30);
        },
        kGuardMs);
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), screen);
    EXPECT_TRUE(shown) << std::hex << shot.pixel(at(250, 140));
    // The window's corners, and just outside it: the empty screen, not the window's colour.
    EXPECT_EQ(shot.pixel(at(200, 100)), qRgb(220, 20, 30));
    EXPECT_EQ(shot.pixel(at(300, 180) - QPoint(1, 1)), qRgb(220, 20, 30));
    EXPECT_NE(shot.pixel(at(200, 100) - QPoint(1, 0)), qRgb(220, 20, 30));
    EXPECT_NE(shot.pixel(at(300, 180) - QPoint(1, 0)), qRgb(220, 20, 30));
    // The file is a PNG by its signature.
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), "\x89PNG\r\n\x1a\n");

    // The recorder's grab of the whole screen is at logical pixels: the window where the program
    // put it, whatever the screen's ratio.
    const RECT all{0, 0, 0, 0};
    int width = 0;
    int height = 0;
    ASSERT_TRUE(plat::ui::GrabAreaSize(nullptr, all, width, height));
    EXPECT_EQ(QSize(width, height), QGuiApplication::primaryScreen()->geometry().size());
    std::vector<std::uint8_t> dib;
    ASSERT_TRUE(plat::ui::GrabScreenArea(nullptr, all, width, height, dib));
    ASSERT_EQ(dib.size(), static_cast<std::size_t>(width) * height * 4);
    auto logical = [&](int x, int y) {  // bottom-up B, G, R, X
        const std::uint8_t* p = &dib[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
        return qRgb(p[2], p[1], p[0]);
    };
    EXPECT_EQ(logical(250, 140), qRgb(220, 20, 30));
    EXPECT_EQ(logical(202, 102), qRgb(220, 20, 30));
    EXPECT_NE(logical(197, 140), qRgb(220, 20, 30));
    EXPECT_NE(logical(250, 183), qRgb(220, 20, 30));

    // A path it cannot write: an error line, nothing written.
    const QJsonObject failed = Json(Ask(folder + "/s", "shot " + folder + "/missing/screen.png"));
    EXPECT_FALSE(failed.value("ok").toBool(true));
    EXPECT_FALSE(failed.value("error").toString().isEmpty());

    DestroyWindow(red);
    plat::ui::FlushDestroyedWidgets();
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace

int main(int argc, char** argv) { return RunBrowserTests(argc, argv); }
