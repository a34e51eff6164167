// The resource and update check (skin window 1075), run modally by the login window after the
// login server accepted the member: a worker thread initialises the resource manager with the
// acceptance text, refreshes the login logo, applies the client settings and puts the configured
// updater beside the executable. The window ends with 1 when all of that succeeded, with 0 when
// it failed (after a warning box) or was closed. It cannot be closed while the worker runs; the
// worker's downloads are bounded, so that never lasts long, and the worker is always joined.
//
// Which thread calls: the UI thread, except CheckThread's steps (the worker).
#pragma once

#include "lobby/check_update_worker.h"
#include "lobby/client_settings_apply.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <memory>
#include <string>
#include <thread>

namespace SkinKit {
class CHtmlCtrl;
}

class CWndCheckUpdate : public SkinKit::CSkinBaseWnd {
public:
    explicit CWndCheckUpdate(const std::wstring& acceptanceText, CWnd* parent = nullptr);
    explicit CWndCheckUpdate(const std::u16string& acceptanceText, CWnd* parent = nullptr);
    ~CWndCheckUpdate() override;

    void SetSkinWindowID() override { m_skinWindowId = 1075; }

    // The worker's bounds (tests shorten them); read when the window is created.
    void SetLimits(CheckUpdateWorker::Limits limits) { m_limits = limits; }
    // Whether the window was closed with its (hidden) button 1066.
    bool ClosedWithCancel() const { return m_closedWithCancel; }

    // The worker thread's body: all of the check's steps.
    static void CheckThread(std::u16string acceptanceText, CheckUpdateWorker::Limits limits);

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnTimer(UINT_PTR id);
    void OnCancel();
    void OnClose();
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // The refusal shown while the worker runs; true when it was shown.
    bool RefuseWhileChecking();
    void EndCheck(int result);
    void JoinWorker();

    std::u16string m_acceptText;
    CheckUpdateWorker::Limits m_limits;
    std::thread m_worker;
    std::unique_ptr<SkinKit::CHtmlCtrl> m_page;
    bool m_closedWithCancel = false;
};
