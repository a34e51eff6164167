// The main frame's stand-in for the tray icon tests: a window object that keeps the tray
// notifications it gets. (Each test program includes this header from one source file.)
#pragma once

#include "shell/tray_icon.h"

#include <utility>
#include <vector>

class TrayOwnerWnd : public CWnd {
public:
    BOOL Make()
    {
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASSW wc{};
            wc.lpfnWndProc = &DefWindowProcW;
            wc.lpszClassName = u"OrmaTrayOwner";
            RegisterClassW(&wc);
        }
        return CreateEx(0, u"OrmaTrayOwner", u"frame", WS_POPUP, 0, 0, 50, 50, nullptr, 0);
    }
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam)
    {
        notes.emplace_back(wParam, lParam);
        return 1;
    }
    std::vector<std::pair<WPARAM, LPARAM>> notes;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TrayOwnerWnd, CWnd)
ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
END_MESSAGE_MAP()
