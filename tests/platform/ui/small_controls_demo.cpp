// A small demo of the standard trackbar, up-down, progress, hot key and IP address controls in a
// window with labels: a trackbar at 30, a spin on an edit at 7, a progress bar at 50, a hot key
// "Ctrl + Alt + A" and an address "127.0.0.1". Run it under xvfb-run; with an argument it saves a
// screenshot of the client area there and exits (status 1 when the picture could not be saved).
#include "platform/ui/hot_key_ctrl.h"
#include "platform/ui/ip_address_ctrl.h"
#include "platform/ui/progress_ctrl.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/slider_ctrl.h"
#include "platform/ui/spin_button_ctrl.h"
#include "platform/ui/window_internal.h"

#include <QApplication>
#include <QTimer>

// fontconfig, D-Bus and the X libraries keep one-time caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libQt6XcbQpa\nleak:libdbus\nleak:libEGL\nleak:libGLX\n";
}

namespace {

LRESULT MainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

HWND Label(HWND parent, const char16_t* text, int y)
{
    return CreateWindowExW(0, u"Static", text, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 16, y, 70, 24, parent, nullptr,
                           nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &MainProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = u"OrmaSmallControlsDemo";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"OrmaSmallControlsDemo", u"Orma", WS_POPUP | WS_VISIBLE, 100, 100, 340, 210, nullptr,
                               nullptr, nullptr, nullptr);
    CWnd* parent = CWnd::FromHandle(top);

    Label(top, u"音量", 12);
    CSliderCtrl slider;
    slider.Create(WS_VISIBLE | WS_TABSTOP, CRect(96, 10, 316, 40), parent, 1);
    slider.SetPos(30);

    Label(top, u"数量", 50);
    CreateWindowExW(WS_EX_CLIENTEDGE, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 96, 50, 80, 24, top,
                    reinterpret_cast<HMENU>(2), nullptr, nullptr);
    CSpinButtonCtrl spin;
    spin.Create(WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, CRect(0, 0, 16, 24),
                parent, 3);
    spin.SetRange32(0, 99);
    spin.SetPos32(7);

    Label(top, u"进度", 84);
    CProgressCtrl progress;
    progress.Create(WS_VISIBLE, CRect(96, 88, 316, 104), parent, 4);
    progress.SetPos(50);

    Label(top, u"热键", 116);
    CHotKeyCtrl hotKey;
    hotKey.Create(WS_VISIBLE | WS_TABSTOP, CRect(96, 116, 316, 140), parent, 5);
    hotKey.SetHotKey('A', HOTKEYF_CONTROL | HOTKEYF_ALT);

    Label(top, u"IP 地址", 150);
    CIPAddressCtrl address;
    address.Create(WS_VISIBLE | WS_TABSTOP, CRect(96, 150, 256, 174), parent, 6);
    address.SetAddress(127, 0, 0, 1);

    UpdateWindow(top);
    bool saved = true;
    if (argc > 1) {
        // Once the loop runs: the grab paints what is still invalid itself.
        const std::string path = argv[1];
        QTimer::singleShot(0, [top, path, &saved] {
            saved = plat::ui::SaveClientShot(top, path);
            DestroyWindow(top);
        });
    }
    const int code = plat::ui::RunMessageLoop();
    return saved ? code : 1;
}
