// The resource and update check (skin window 1075), run modally by the login window after the
// login server accepted the member: a worker thread initialises the resource manager with the
// acceptance text, refreshes the login logo, applies the client settings and puts the configured
// updater beside the executable. The window ends with 1 when all of that succeeded, with 0 when
// it failed (after a warning box) or was closed.
//
// Which thread calls: the UI thread, except CheckThread's steps (the worker).
#pragma once

#include <atomic>
#include <string>

#include "skinui/skinkit/skin_base_wnd.h"

// 0 while the check runs, 3 success, 4 resource manager failed, 5 updater download failed.
extern std::atomic<int> g_nCheckStatus;
// Set to 1 by the worker when it finishes; never reset.
extern std::atomic<int> g_bCheckDone;

class CWndCheckUpdate : public SkinKit::CSkinBaseWnd {
public:
    explicit CWndCheckUpdate(const std::wstring& acceptanceText, CWnd* parent = nullptr);
    ~CWndCheckUpdate() override;

    void SetSkinWindowID() override { m_skinWindowId = 1075; }
};

// Colours, registration address with its query, room font. False when the program's own path
// cannot be had or the settings-file path would pass 260 characters.
bool ApplyClientSettings();
