// Shared set-up of the window tests: one QApplication per test program, a message log window.
#pragma once

#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/winuser.h"

#include "paint_counter.h"
#include "../../support/modal_runs.h"
#include "../../support/test_program_end.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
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
    testsupport::InstallModalRunBreaker();
    testsupport::EndAfterResults();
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

// The WM_COMMAND notification codes `parent` heard from `control` (logged by LogClass), in order;
// each carries the control's id.
inline std::vector<WORD> CommandNotifications(HWND parent, HWND control, int id)
{
    std::vector<WORD> out;
    for (const LoggedMsg& m : Log()) {
        if (m.hwnd == parent && m.msg == WM_COMMAND && reinterpret_cast<HWND>(m.lp) == control) {
            EXPECT_EQ(LOWORD(m.wp), id);
            out.push_back(HIWORD(m.wp));
        }
    }
    return out;
}

// The text WM_GETTEXT gives.
inline std::u16string WindowTextOf(HWND hwnd)
{
    const int n = GetWindowTextLengthW(hwnd);
    std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
    const int got = GetWindowTextW(hwnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(0, got)));
    return s;
}

// A visible top-level window of the logging class: the parent a test puts its windows in.
inline HWND LogParent(int x, int y, int width, int height, DWORD exStyle = 0, DWORD style = WS_POPUP | WS_VISIBLE)
{
    return CreateWindowExW(exStyle, LogClass(false), u"parent", style, x, y, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

// The start of a window test: the application, an empty log, no handler, and the parent.
inline HWND BeginWindowTest(int x, int y, int width, int height, DWORD exStyle = 0, DWORD style = WS_POPUP | WS_VISIBLE)
{
    TestApp();
    Log().clear();
    CurrentHandler() = nullptr;
    return LogParent(x, y, width, height, exStyle, style);
}

// The end of a window test: the handler goes, the parent is destroyed, queued work runs, and no
// window or device context is left behind.
inline void DestroyAndExpectNothingLeft(HWND parent)
{
    CurrentHandler() = nullptr;
    if (IsWindow(parent)) DestroyWindow(parent);
    plat::ui::PumpMessages();
    plat::ui::FlushDestroyedWidgets();
    EXPECT_EQ(plat::ui::LiveWindowCount(), 0);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::DeviceContext), 0);
}
