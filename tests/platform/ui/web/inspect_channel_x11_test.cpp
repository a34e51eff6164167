// The inspection channel's screen shot on a real X server (under xvfb-run): the PNG has the
// screen's size and shows what the windows show where they are.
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

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const std::string path = folder + "/screen.png";
    // The X server shows the window once its first paint got there: shots until it does.
    QImage shot;
    const bool shown = plat::ui::PumpUntil(
        [&] {
            const QJsonObject answer = Json(Ask(folder + "/s", "shot " + path));
            if (!answer.value("ok").toBool()) return false;
            shot = QImage(QString::fromStdString(path));
            return !shot.isNull() && shot.pixel(250, 140) == qRgb(220, 20, 30);
        },
        kGuardMs);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), screen);
    EXPECT_TRUE(shown) << std::hex << shot.pixel(250, 140);
    // Just outside the window: the empty screen, not the window's colour.
    EXPECT_NE(shot.pixel(195, 140), qRgb(220, 20, 30));
    EXPECT_NE(shot.pixel(250, 185), qRgb(220, 20, 30));
    // The file is a PNG by its signature.
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), "\x89PNG\r\n\x1a\n");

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
