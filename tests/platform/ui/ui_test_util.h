// Shared set-up of the window tests: one QApplication per test program, a message log window.
#pragma once

#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/winuser.h"

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

inline QApplication& TestApp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orma-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    plat::ui::InstallMessagePump();
    return *app;
}

struct LoggedMsg {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// Registers (once) a class whose windows log every message through a per-test hook and then
// let `handler` answer (or DefWindowProcW when it returns false).
inline std::vector<LoggedMsg>& Log()
{
    static std::vector<LoggedMsg> log;
    return log;
}
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Handler& CurrentHandler()
{
    static Handler h;
    return h;
}

inline const char16_t* LogClass(bool dblclks)
{
    static bool done = false;
    if (!done) {
        done = true;
        for (int i = 0; i < 2; ++i) {
            WNDCLASSW wc{};
            wc.style = i ? CS_DBLCLKS : 0;
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                Log().push_back({h, m, w, l});
                LRESULT r = 0;
                if (CurrentHandler() && CurrentHandler()(h, m, w, l, &r)) return r;
                return DefWindowProcW(h, m, w, l);
            };
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = i ? u"OrmaLogDbl" : u"OrmaLog";
            RegisterClassW(&wc);
        }
    }
    return dblclks ? u"OrmaLogDbl" : u"OrmaLog";
}

inline std::vector<UINT> MessagesOf(HWND h, const std::vector<UINT>& only)
{
    std::vector<UINT> out;
    for (const auto& m : Log()) {
        if (m.hwnd != h) continue;
        for (UINT o : only) {
            if (o == m.msg) out.push_back(m.msg);
        }
    }
    return out;
}
