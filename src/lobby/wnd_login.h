// The login window (skin window 1077): run modally by start-up. While it exists it receives the
// session's events; its creation reads the configuration values and shows the application name
// as its title. Closing it (its close button 1063, or the system Close) ends its run with 0,
// which ends the program.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

// A thread message that only wakes the skinned modal loop after a login-side window ended it.
constexpr UINT WM_WAKE_MODAL_LOOP = 0x7461;

class CWndLogin : public SkinKit::CSkinBaseWnd {
public:
    explicit CWndLogin(CWnd* parent = nullptr);
    ~CWndLogin() override;

    void SetSkinWindowID() override { m_skinWindowId = 1077; }

    // Ends the modal run with `result`, then posts WM_WAKE_MODAL_LOOP to the calling thread (up
    // to 5 tries) so the loop notices at once.
    void EndLogin(int result);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Posts WM_WAKE_MODAL_LOOP to the calling thread, trying up to 5 times; false when every try
// failed.
bool WakeModalLoop();
