// The login window (skin window 1077), run modally by start-up before any main frame exists.
// While it is open it receives the session's events. Its creation reads the configuration values
// (which fill the two login host lists), the configured login addresses and the saved accounts;
// the member picks an account, a password and a network line; the login button connects the
// first reachable host of the line's list, the server's first message answers with the XML login
// and the server's verdict ends the attempt. On acceptance the resource and update check runs,
// the accounts are saved, the main frame is made and the window ends with 1; closing it (1063 or
// the system Close), an error in the server's first message or a failed check end it with 0,
// which ends the program.
//
// Which thread calls: the UI thread, for everything; session events arrive as posted messages.
#pragma once

#include "lobby/login_request.h"
#include "lobby/login_side.h"
#include "lobby/saved_accounts.h"
#include "lobby/wnd_reg.h"
#include "skinui/skinkit/skin_base_wnd.h"

#include <cstdint>
#include <string>

// Posted by the login window to itself when connecting timed out or the reconnects ran out.
constexpr UINT WM_LOGIN_RETRY = 0x7427;
// The login image download's notice: nothing is done with it here.
constexpr UINT WM_LOGIN_IMAGE_READY = 0x741A;

// 0 after an XML login of type 0x1001, 1 after type 0x1002 (sent as "usertype" by web pages).
extern int g_nLoginRequestKind;

class CWndLogin : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT_PTR kConnectTimer = 0x11223343;
    static constexpr UINT kConnectTimeoutMs = 30000;
    static constexpr std::uint32_t kMaxReconnects = 3;
    // The line check's bound: a server that accepts and never answers must not freeze the window.
    static constexpr std::uint32_t kLineCheckTimeoutMs = 10000;

    explicit CWndLogin(CWnd* parent = nullptr);
    ~CWndLogin() override;

    void SetSkinWindowID() override { m_skinWindowId = 1077; }

    // The step run when the member has been accepted, before the window ends with 1: the
    // application object hands it the making of the main frame. None: nothing runs.
    using AcceptedStep = void (*)();
    void SetAcceptedStep(AcceptedStep step) { m_acceptedStep = step; }
    // Ends the modal run with `result` (after the accepted step when it is 1), then posts
    // WM_WAKE_MODAL_LOOP to the calling thread (up to 5 tries) so the loop notices at once.
    void EndLogin(int result);
    // Closes the session's login connection: state 1, retry count 0.
    void CloseLoginConnection();
    // Runs the resource and update check modally with the acceptance text; true when it ended 1.
    bool RunCheckUpdate(const std::u16string& text);
    // The line check: 1 when the "DOUBLELINE_INDETIFY_URL" page answers 200 with the body "1"
    // exactly, else 0 (also for an empty address, a failure or the time-out). Stored in
    // g_nAutoLine.
    static int CheckLineByUrl();

    BOOL PreTranslateMessage(MSG* msg) override;

    // The configured login addresses as creation parsed them.
    const LoginAddressTable& AddressTable() const { return m_addresses; }
    bool LoginUnderWay() const { return m_loginUnderWay; }
    // The registration window the register button runs.
    CWndReg& RegistrationWindow() { return m_wndReg; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnLogin();
    void OnLoginAsMode1();
    void OnMinimize();
    void OnCloseButton();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnGetLoginId();
    void OnGetPassword();
    void OnCustomService();
    void OnRegister();
    void OnAccountSelChange();
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnNetConnectResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnectLost(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginReply(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginFailed(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginRetry(WPARAM wParam, LPARAM lParam);
    LRESULT OnRegDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginImageReady(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void StartLogin();
    bool CheckInputs(const std::u16string& account, const std::u16string& password);
    bool ConnectChosenLine();
    void SetStatusText(const std::u16string& text);
    void ShowVersionLine();
    void LoadSavedAccounts();
    void SaveAccounts();

    int m_loginMode = 0;  // 0 the login button, 1 the second login button
    int m_accountKind = kAccountKindName;
    int m_addressIndex = 0;
    bool m_loginUnderWay = false;
    bool m_configRead = false;
    WPARAM m_serverError = 0;
    LoginAddressTable m_addresses;
    SavedAccountsFile m_loadImage{};
    SavedAccountsFile m_saveImage{};
    HFONT m_comboFont = nullptr;
    CWndReg m_wndReg;
    AcceptedStep m_acceptedStep = nullptr;
};
