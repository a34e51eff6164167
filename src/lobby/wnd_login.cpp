// The login window: creation, the login attempt and the server's answers.
#include "lobby/wnd_login.h"

#include "app/config_values.h"
#include "app/hardware_id.h"
#include "foundation/util/browser.h"
#include "foundation/util/net_utils.h"
#include "lobby/login_side.h"
#include "lobby/updater_launch.h"
#include "lobby/wnd_change_line.h"
#include "lobby/wnd_check_update.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/net/http.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/msgbox.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/orma_tcp_client.h"
#include "session/session_messages.h"
#include "session/user_object.h"
#include "skinui/web/html_ctrl.h"

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

// Takes the member from a click on a login button to the end of the modal run. StartLogin checks
// the input, fills the session's login block and asks ConnectChosenLine to connect; the rest
// happens in message handlers. The connect result sends the login document, a reply runs the
// update check, saves the accounts and ends the window with 1, and a refusal closes the connection
// so that the member can try again. The handlers share the block's state (1 closed, 2 connecting,
// kSessionStateLoggedIn once the server's first message is in) and m_loginUnderWay, which keeps a
// second attempt from starting meanwhile.
int g_nAutoLine = 0;
int g_nLoginRequestKind = 0;

namespace {

constexpr UINT kAccountCombo = 1081;
constexpr UINT kPasswordEdit = 1082;
constexpr UINT kRememberBox = 1085;
constexpr UINT kLoginButton = 1078;
constexpr UINT kLoginButton2 = 1079;
constexpr UINT kMinimizeButton = 1080;
constexpr UINT kCloseButton = 1063;
constexpr UINT kGetIdButton = 1083;
constexpr UINT kGetPassButton = 1084;
constexpr UINT kRegisterButton = 1090;
constexpr UINT kHelpButton = 1091;
constexpr UINT kStatusText = 1087;
constexpr UINT kLogoPage = 1088;
constexpr UINT kLineCombo = 1089;

constexpr std::size_t kMaxPathLength = 260;
constexpr char16_t kClientVersion[] = u"3.6.1.8";
constexpr char16_t kFinalTitle[] = u"Tolve视频社区";
constexpr char16_t kLineTelecom[] = u"电信";
constexpr char16_t kLineUnicom[] = u"联通";
constexpr char16_t kLineAuto[] = u"自动";

// The status texts the window shows, by their number.
const char16_t* StatusText(int index)
{
    switch (index) {
    case 0: return u"步骤1:正在验证密码,请稍后...";
    case 1: return u"步骤2:密码验证成功,正在获取房间组列表...";
    case 8: return u"发现新版本,即将启动Updater程序下载更新,请等待!";
    case 9: return u"没有发现可用的更新服务器,请检查网络.";
    case 10: return u"初始化失败，请重新打开！";
    // An unknown number gives an empty text, not null, because callers build a std::u16string
    // straight from the result.
    default: return u"";
    }
}

std::u16string UserSettingPath() { return plat::ModuleFolderW() + u"\\usersetting.ini"; }

// Null when there is no session, so a caller needs only one test for both cases.
CUserObject* OwnUser()
{
    CClientApplication* session = CClientApplication::GetInstance();
    return session ? session->OwnUser() : nullptr;
}

template <std::size_t N>
std::u16string Field(const char16_t (&field)[N])
{
    return std::u16string(FieldText(field));
}

// Collects the line check's answer; a body longer than a few bytes cannot be "1" and stops it.
class LineCheckReceiver : public plat::IHttpReceiver {
public:
    bool OnStatus(int status) override
    {
        // Accepts every status, so the transfer goes on; CheckLineByUrl compares the status
        // afterwards.
        m_status = status;
        return true;
    }
    bool OnBody(const char* data, std::size_t length) override
    {
        m_body.append(data, length);
        // The piece is added before the test, so m_body may pass 16 bytes by the last piece:
        // pieces of 10 and 7 bytes make 17, and the answer is false.
        return m_body.size() <= 16;
    }
    int m_status = 0;
    std::string m_body;
};

}  // namespace

// The ON_COMMAND ids are the skin's control ids above. The session's events reach the ON_MESSAGE
// entries because OnCreate names this window as the session's receiver.
BEGIN_MESSAGE_MAP(CWndLogin, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(kLoginButton, OnLogin)
ON_COMMAND(kLoginButton2, OnLoginAsMode1)
ON_COMMAND(kMinimizeButton, OnMinimize)
ON_COMMAND(kCloseButton, OnCloseButton)
ON_COMMAND(kGetIdButton, OnGetLoginId)
ON_COMMAND(kGetPassButton, OnGetPassword)
ON_COMMAND(kHelpButton, OnCustomService)
ON_COMMAND(kRegisterButton, OnRegister)
ON_CONTROL(CBN_SELCHANGE, kAccountCombo, OnAccountSelChange)
ON_WM_SYSCOMMAND()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_NET_CONNECT_RESULT, OnNetConnectResult)
ON_MESSAGE(WM_ROOM_CONNECT_LOST, OnConnectLost)
ON_MESSAGE(WM_LOGIN_REPLY, OnLoginReply)
ON_MESSAGE(WM_LOGIN_FAILED, OnLoginFailed)
ON_MESSAGE(WM_LOGIN_RETRY, OnLoginRetry)
ON_MESSAGE(WM_REG_DONE, OnRegDone)
ON_MESSAGE(WM_LOGIN_IMAGE_READY, OnLoginImageReady)
END_MESSAGE_MAP()

CWndLogin::CWndLogin(CWnd* parent) : CSkinBaseWnd(parent) { }

CWndLogin::~CWndLogin()
{
    // WM_SETFONT leaves the font with its creator, so the window deletes it and the combos do not.
    if (m_comboFont) DeleteObject(m_comboFont);
}

int CWndLogin::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // 1. The session's events come here until the main frame takes them over.
    if (CClientApplication* session = CClientApplication::GetInstance()) session->SetReceiverWindow(m_hWnd);

    // 2. The combos' font.
    CWnd* account = GetDlgItem(kAccountCombo);
    CWnd* line = GetDlgItem(kLineCombo);
    if (!m_comboFont) {
        LOGFONTW font{};
        // A negative height asks for the height of the characters rather than of the whole cell.
        font.lfHeight = -11;
        font.lfWeight = 400;
        std::u16string face = u"Tahoma";
        // Copies the terminator too: "Tahoma" is 6 + 1 = 7 units, well inside the 32 units of
        // lfFaceName.
        std::memcpy(font.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(char16_t));
        m_comboFont = CreateFontIndirectW(&font);
    }
    if (account) account->SetFont(m_comboFont);
    if (line) line->SetFont(m_comboFont);

    // 3. The network lines, and the one chosen last time.
    if (line) {
        // The order is a rule: ConnectChosenLine goes by position, 0 for the first line, 1 for the
        // second and 2 for the automatic choice. A new entry must not shift these.
        line->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLineTelecom));
        line->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLineUnicom));
        line->SendMessage(CB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(kLineAuto));
        char16_t saved[64] = {};
        GetPrivateProfileStringW(u"ROOMFONT", u"OMNetEdition", u"", saved, 64, UserSettingPath().c_str());
        const std::u16string edition = saved;
        // The automatic line is the default, also when the file or the key is missing. The saved
        // value is the text OnLogin wrote, and it only has to contain a line's name to select that
        // line.
        int choice = 2;
        if (edition.find(kLineUnicom) != std::u16string::npos)
            choice = 1;
        else if (edition.find(kLineTelecom) != std::u16string::npos)
            choice = 0;
        line->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(choice));
    }

    // 4. The logo page.
    if (auto* logo = dynamic_cast<SkinKit::CHtmlCtrl*>(GetDlgItem(kLogoPage))) {
        const std::u16string page = plat::ModuleFolderW() + u"\\skins\\ui\\loginlogo.htm";
        logo->Navigate(page.c_str());
    }

    // 5. The configuration values, with the two login host lists.
    m_configRead = LoadConfigDb();

    // 6. - 8.
    if (CUserObject* own = OwnUser()) own->clientspid = g_nClientSpId;
    ShowVersionLine();
    // Parsed from the settings after step 5 has read the configuration. StartLogin takes the
    // block's server address from this table.
    m_addresses = ParseLoginAddresses(Field(g_clientSettings.loginAddresses));

    // 9.
    if (account) account->SetFocus();
    SetWindowText(g_szAppName);

    // 11. (The page of step 10 belongs to a browser this window never creates.)
    LoadSavedAccounts();

    // 12.
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(128))));
    // Replaces the title set in step 9; g_szAppName stays in use as the caption of the message
    // boxes.
    SetWindowText(kFinalTitle);
    if (CWnd* reg = GetDlgItem(kRegisterButton)) reg->ShowWindow(SW_SHOW);
    if (CWnd* second = GetDlgItem(kLoginButton2)) second->ShowWindow(SW_SHOW);

    // 13.
    if (!m_configRead) {
        // Creation still succeeds, so the member can read the reason. The failure text has to come
        // after ShowVersionLine, which writes to the same status control.
        if (CWnd* b = GetDlgItem(kLoginButton)) b->EnableWindow(FALSE);
        if (CWnd* b = GetDlgItem(kLoginButton2)) b->EnableWindow(FALSE);
        SetStatusText(StatusText(10));
    }
    return 0;
}

void CWndLogin::OnDestroy()
{
    KillTimer(kConnectTimer);
    CSkinBaseWnd::OnDestroy();
}

BOOL CWndLogin::PreTranslateMessage(MSG* msg)
{
    // Return acts as the first login button whichever child has the focus. TRUE swallows the key,
    // so neither the focused control nor the dialog's default handling sees it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        OnLogin();
        return TRUE;
    }
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

// ---- closing ------------------------------------------------------------------------------

void CWndLogin::OnMinimize() { SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); }

void CWndLogin::OnCloseButton() { EndLogin(0); }

void CWndLogin::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself, so they are masked off before the
    // comparison: 0xF063 becomes 0xF060, which is SC_CLOSE.
    if ((id & 0xFFF0) == SC_CLOSE) {
        EndLogin(0);
        return;
    }
    CSkinBaseWnd::OnSysCommand(id, lParam);
}

void CWndLogin::EndLogin(int result)
{
    // The accepted step runs first, so the main frame is made while this window and its modal loop
    // still exist. Any result other than 1 skips it.
    if (result == 1 && m_acceptedStep) m_acceptedStep();
    // EndModalLoop is called only while a modal loop is running; the two calls after it run in
    // either case.
    if (ContinueModal()) EndModalLoop(result);
    EndDialog(result);
    WakeModalLoop(result);
}

// State 1 also makes OnConnectLost ignore a loss notice that arrives later, since that handler
// acts only in state 2. StartLogin must therefore call this before it fills the block, not after.
void CWndLogin::CloseLoginConnection()
{
    CClientApplication* session = CClientApplication::GetInstance();
    if (!session) return;
    if (COrmaTcpClient* connection = session->LoginConnection()) connection->Close();
    session->LoginSession().state = 1;
    session->LoginSession().attempts = 0;
}

void CWndLogin::OnLButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    DragThroughMainWindow(this, point);
}

// ---- pages and registration --------------------------------------------------------------

void CWndLogin::OnGetLoginId() { OpenUrlInBrowser(Field(g_clientSettings.getLoginIdUrl)); }

void CWndLogin::OnGetPassword() { OpenUrlInBrowser(Field(g_clientSettings.getPassUrl)); }

void CWndLogin::OnCustomService() { OpenUrlInBrowser(Field(g_clientSettings.customServiceUrl)); }

void CWndLogin::OnRegister()
{
    ApplyClientSettings();
    m_wndReg.SetLoginWindow(this);
    m_wndReg.SetPageUrl(Field(g_clientSettings.registerUrl));
    m_wndReg.DoModal();
    // m_wndReg is a member and is run again at the next click, so a window left over from this run
    // is destroyed first.
    if (m_wndReg.GetSafeHwnd()) m_wndReg.DestroyWindow();
}

LRESULT CWndLogin::OnRegDone(WPARAM wParam, LPARAM lParam)
{
    // Both strings come on the heap and belong to this handler from here on; the smart pointers
    // free them on return. A null one leaves its field unchanged.
    std::unique_ptr<std::u16string> account(reinterpret_cast<std::u16string*>(wParam));
    std::unique_ptr<std::u16string> password(reinterpret_cast<std::u16string*>(lParam));
    if (m_wndReg.GetSafeHwnd()) m_wndReg.PostMessage(WM_CLOSE);
    if (CWnd* combo = GetDlgItem(kAccountCombo); combo && account) combo->SetWindowText(account->c_str());
    if (CWnd* edit = GetDlgItem(kPasswordEdit); edit && password) edit->SetWindowText(password->c_str());
    // A zero high word in wParam reads as a button click, so this reaches OnLogin through the
    // message map. Being posted, it runs after this handler has returned and the fields are
    // filled.
    PostMessage(WM_COMMAND, kLoginButton, 0);
    return 0;
}

LRESULT CWndLogin::OnLoginImageReady(WPARAM, LPARAM) { return 0; }

// ---- saved accounts --------------------------------------------------------------------------

void CWndLogin::OnAccountSelChange()
{
    CWnd* combo = GetDlgItem(kAccountCombo);
    CWnd* edit = GetDlgItem(kPasswordEdit);
    if (!combo || !edit) return;
    const LRESULT index = combo->SendMessage(CB_GETCURSEL);
    if (index < 0) return;
    // The item data is the account's slot in the saved file, which need not equal its position in
    // the list. LoadSavedAccounts stores it there.
    const int slot = static_cast<int>(combo->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    edit->SetWindowText(SavedPassword(m_loadImage, slot).c_str());
}

void CWndLogin::LoadSavedAccounts()
{
    CWnd* combo = GetDlgItem(kAccountCombo);
    CWnd* edit = GetDlgItem(kPasswordEdit);
    CWnd* remember = GetDlgItem(kRememberBox);
    if (!combo || !edit || !remember) return;
    // The leading :: picks the free function, which the method of the same name would otherwise
    // hide. m_loadImage keeps the file's contents for later: OnAccountSelChange takes passwords
    // from it and SaveAccounts passes it on.
    const LoadedAccounts loaded = ::LoadSavedAccounts(SavedAccountsPath(plat::ModuleFolder()), m_loadImage);
    if (loaded.fileRead) {
        for (const SavedAccountEntry& entry : loaded.accounts) {
            const LRESULT index = combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.account.c_str()));
            // CB_ADDSTRING answers with a negative value when it fails, and then there is no item
            // to attach the slot to.
            if (index >= 0) combo->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), entry.slot);
        }
        // Selecting by message sends no CBN_SELCHANGE, so OnAccountSelChange does not run and the
        // password has to be filled in below.
        combo->SendMessage(CB_SETCURSEL, 0);
        if (loaded.remember) {
            remember->SendMessage(BM_SETCHECK, BST_CHECKED);
            edit->SetWindowText(loaded.password.c_str());
        }
    }
    combo->SetFocus();
}

void CWndLogin::SaveAccounts()
{
    CWnd* combo = GetDlgItem(kAccountCombo);
    CWnd* edit = GetDlgItem(kPasswordEdit);
    CWnd* remember = GetDlgItem(kRememberBox);
    if (!combo || !edit || !remember) return;
    AccountsToSave state;
    // This is the text in the edit part, which may be a newly typed name that is not in the list.
    state.currentAccount = combo->GetWindowText();
    const LRESULT count = combo->SendMessage(CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = combo->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        if (length < 0) break;
        // The length leaves out the terminator, which CB_GETLBTEXT also writes: a name of 5 units
        // needs a buffer of 6, and the resize below cuts it back to 5.
        std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
        combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(plat::WideLength(text.c_str()));
        const int slot = static_cast<int>(combo->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
        state.items.push_back(SavedAccountEntry{text, slot});
    }
    state.remember = remember->SendMessage(BM_GETCHECK) == BST_CHECKED;
    state.password = edit->GetWindowText();
    ::SaveAccounts(SavedAccountsPath(plat::ModuleFolder()), m_loadImage, state, m_saveImage);
}

// ---- starting a login --------------------------------------------------------------------------

void CWndLogin::OnLogin()
{
    m_loginMode = 0;
    if (CWnd* line = GetDlgItem(kLineCombo)) {
        // The line is stored by its text, not its position, because OnCreate searches the saved
        // value for the lines' names. An empty text leaves the earlier choice in the file.
        const std::u16string text = line->GetWindowText();
        if (!text.empty()) {
            const std::u16string path = UserSettingPath();
            if (path.size() <= kMaxPathLength)
                WritePrivateProfileStringW(u"ROOMFONT", u"OMNetEdition", text.c_str(), path.c_str());
        }
    }
    StartLogin();
}

void CWndLogin::OnLoginAsMode1()
{
    m_loginMode = 1;
    StartLogin();
}

// On bad input this tells the member, moves the focus to the field at fault and returns false.
// StartLogin then leaves before m_loginUnderWay is set, so the next click tries again.
bool CWndLogin::CheckInputs(const std::u16string& account, const std::u16string& password)
{
    const LoginInputError error = CheckLoginInputs(account, password);
    if (error == LoginInputError::kNone) return true;
    MessageBoxW(m_hWnd, LoginInputMessage(error), g_szAppName, MB_OK);
    const bool accountError = error == LoginInputError::kAccountEmpty || error == LoginInputError::kAccountTooLong;
    if (CWnd* focus = GetDlgItem(accountError ? kAccountCombo : kPasswordEdit)) focus->SetFocus();
    return false;
}

void CWndLogin::StartLogin()
{
    // Ignores a second click or Return while an attempt is waiting for the server.
    if (m_loginUnderWay) return;
    if (g_clientSettings.maintenanceFlag != 0) {
        MessageBoxW(m_hWnd, u"系统维护中,请稍候再登陆!", g_szAppName, MB_OK);
        return;
    }
    CClientApplication* session = CClientApplication::GetInstance();
    CUserObject* own = OwnUser();
    CWnd* account = GetDlgItem(kAccountCombo);
    CWnd* password = GetDlgItem(kPasswordEdit);
    if (!session || !own || !account || !password) return;

    // Mode 0 takes account and password from the controls. Mode 1 reads neither and uses the fixed
    // password instead, so CheckInputs is not called for it.
    if (m_loginMode == 0) {
        const std::u16string name = plat::TrimWide(account->GetWindowText());
        const AccountClass kind = ClassifyAccount(name);
        m_accountKind = kind.kind;
        if (kind.kind == kAccountKindNumeric) own->userid = static_cast<std::int32_t>(kind.userId);
        const std::u16string typed = password->GetWindowText();
        // The password is kept as typed, cut to kPasswordAnsiBytes, while the check below gets a
        // trimmed copy; one made only of blanks therefore reaches the check as empty.
        own->password = plat::WideToAnsiCut(typed, kPasswordAnsiBytes);
        if (!CheckInputs(name, plat::TrimWide(typed))) return;
    } else {
        own->password = kMode1Password;
    }

    ConnectionSession& block = session->LoginSession();
    // Closing resets state and attempts, so it must come before the assignments below or it would
    // undo them.
    if (block.state == 2 || block.state == kSessionStateLoggedIn) CloseLoginConnection();
    // Kept in host byte order; OnConnectLost converts it with htonl when it reconnects. An empty
    // table gives 0.
    block.serverAddress = m_addresses.count > 0 ? m_addresses.addresses[m_addressIndex] : 0;
    block.serverPort = g_clientSettings.loginPort;
    block.state = 2;
    block.connectTime = static_cast<std::uint32_t>(plat_time(nullptr));
    // The first connect counts as attempt 1, and OnConnectLost counts on from there.
    block.attempts = 1;

    if (ConnectChosenLine()) {
        SetStatusText(StatusText(0));
        // The 30 seconds start only after ConnectChosenLine has returned, so the time spent on the
        // line check and on resolving hosts is not part of them.
        SetTimer(kConnectTimer, kConnectTimeoutMs);
        // Set only when a connect was started. If no host could be tried it stays false, and the
        // next click may start afresh.
        m_loginUnderWay = true;
    } else {
        SetStatusText(StatusText(9));
    }
}

int CWndLogin::CheckLineByUrl()
{
    const std::string url = plat::Utf16ToUtf8(Field(g_clientSettings.doubleLineUrl));
    int result = 0;
    if (!url.empty()) {
        LineCheckReceiver receiver;
        int status = 0;
        const int r = plat::HttpGet(url, kLineCheckTimeoutMs, receiver, &status);
        // All three conditions must hold, and the body must match exactly: "1" followed by a line
        // break gives 0.
        result = r == plat::kHttpOk && status == 200 && receiver.m_body == "1" ? 1 : 0;
    }
    g_nAutoLine = result;
    return result;
}

bool CWndLogin::ConnectChosenLine()
{
    CClientApplication* session = CClientApplication::GetInstance();
    CUserObject* own = OwnUser();
    CWnd* line = GetDlgItem(kLineCombo);
    if (!session || !own || !line) return false;
    COrmaTcpClient* connection = session->LoginConnection();
    if (!connection) return false;
    const LRESULT choice = line->SendMessage(CB_GETCURSEL);
    // List 0 serves the first line and also the case of no selection. Position 1 takes list 1, and
    // position 2 lets the line check decide, which blocks this thread for up to
    // kLineCheckTimeoutMs.
    int list = 0;
    if (choice == 1)
        list = 1;
    else if (choice == 2)
        list = CheckLineByUrl() == 1 ? 1 : 0;
    own->nettype = list;
    for (const auto& [order, host] : g_serverLines.loginHosts[list]) {
        (void)order;
        // A fresh set for each host, so addresses of a host already tried are not tried again
        // under the next host's port.
        std::set<std::u16string> addresses;
        if (ResolveHostToAddress(host.host, host.port, addresses) != 0) continue;
        for (const std::u16string& text : addresses) {
            // An IPv6 text gives 0xFFFFFFFF, which the connection refuses; the loop goes on.
            const std::uint32_t address = ::inet_addr(plat::Utf16ToUtf8(text).c_str());
            // The first connect that is accepted ends both loops. The address is already in
            // network byte order, as inet_addr returns it.
            if (connection->Connect(host.port, address)) return true;
        }
    }
    return false;
}

// ---- the server's answers ------------------------------------------------------------------

LRESULT CWndLogin::OnNetConnectResult(WPARAM wParam, LPARAM lParam)
{
    // The text is a heap array owned by this handler, and it may be null.
    std::unique_ptr<char16_t[]> text(reinterpret_cast<char16_t*>(lParam));
    // Kept for OnConnectLost, which posts no time-out notice when the server has already given an
    // error.
    m_serverError = wParam;
    if (wParam != 0) {
        KillTimer(kConnectTimer);
        MessageBoxW(m_hWnd, text ? text.get() : u"", u"提示：", MB_OK);
        text.reset();
        EndLogin(0);
        return 0;
    }
    CClientApplication* session = CClientApplication::GetInstance();
    CUserObject* own = OwnUser();
    if (!session || !own || !session->InputMsg()) return 0;
    // From here on OnConnectLost no longer reconnects, because the state is not 2 any more.
    session->LoginSession().state = kSessionStateLoggedIn;
    KillTimer(kConnectTimer);

    LoginCommonValues values;
    BYTE serial[256] = {};
    GetPhysicalDriveSerial(serial);
    // Forces an end inside the buffer, since the conversion below reads up to the first zero byte.
    serial[255] = 0;
    const std::u16string hardwareId =
        plat::TrimWide(plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(serial))));
    if (IsUsableHardwareId(hardwareId)) {
        values.mac = hardwareId;
        const std::string bytes = plat::Utf16ToUtf8(hardwareId);
        // Copies at most one byte less than the array holds, so that after the memset the last
        // byte stays zero and ends the text.
        const std::size_t n = bytes.size() < sizeof g_szAdapterMac - 1 ? bytes.size() : sizeof g_szAdapterMac - 1;
        std::memset(g_szAdapterMac, 0, sizeof g_szAdapterMac);
        std::memcpy(g_szAdapterMac, bytes.data(), n);
    } else {
        // Without a usable hardware id the text already in g_szAdapterMac is sent. strnlen keeps
        // the read inside the array even if no zero byte is found.
        values.mac =
            plat::AnsiToWide(std::string_view(g_szAdapterMac, ::strnlen(g_szAdapterMac, sizeof g_szAdapterMac)));
    }
    COrmaTcpClient* connection = session->LoginConnection();
    values.localIp = connection ? plat::Utf8ToUtf16(connection->LocalAddressText()) : std::u16string();
    values.localPort = plat::Utf8ToUtf16(std::to_string(connection ? connection->LocalPort() : 0));
    own->clientversion = kClientVersion;
    values.clientVersion = kClientVersion;

    // Mode 1 sends its own document, built from the common values alone, and leaves before the
    // account fields are read.
    if (m_loginMode == 1) {
        session->InputMsg()->SendTextMessage(0x1001, BuildMode1LoginDocument(values), connection);
        g_nLoginRequestKind = 0;
        return 0;
    }
    CWnd* account = GetDlgItem(kAccountCombo);
    CWnd* password = GetDlgItem(kPasswordEdit);
    if (!account || !password) return 0;
    const std::u16string name = plat::TrimWide(account->GetWindowText());
    const std::u16string typed = password->GetWindowText();
    const int type = AccountRequestType(name);
    // This test comes when the connection is already up, so refusing means closing it and clearing
    // m_loginUnderWay, or the corrected account could not be sent.
    if (NumericAccountTooLong(name)) {
        plat::ui::AfxMessageBox(u"您的账号超长，请修改后重新登录！");
        ShowVersionLine();
        CloseLoginConnection();
        m_loginUnderWay = false;
        return 0;
    }
    // The same own->rs goes into the check code and into the document below, so the two agree.
    const std::u16string checkcode = AccountLoginCheckcode(name, typed, own->rs);
    session->InputMsg()->SendTextMessage(0x1002, BuildAccountLoginDocument(name, type, own->rs, values, checkcode),
                                         connection);
    g_nLoginRequestKind = 1;
    return 0;
}

LRESULT CWndLogin::OnLoginReply(WPARAM wParam, LPARAM)
{
    std::unique_ptr<char16_t[]> text(reinterpret_cast<char16_t*>(wParam));
    if (!OwnUser() || !GetDlgItem(kStatusText)) return 0;
    SetStatusText(StatusText(1));
    const std::u16string acceptance = text ? std::u16string(text.get()) : std::u16string();
    // The copy in acceptance is enough, so the array is freed before the modal check, which may
    // run for a long time.
    text.reset();
    // A check that does not end with 1 closes the login with 0: the accounts are not saved and the
    // accepted step does not run.
    if (!RunCheckUpdate(acceptance)) {
        EndLogin(0);
        return 0;
    }
    m_loginUnderWay = false;
    if (!UpdaterRunning()) StartUpdater(UpdaterReason::kAfterLogin);
    // Has to come before EndLogin, because it reads the account, password and remember controls of
    // this window.
    SaveAccounts();
    EndLogin(1);
    return 0;
}

LRESULT CWndLogin::OnLoginFailed(WPARAM wParam, LPARAM lParam)
{
    const auto* text = reinterpret_cast<const char16_t*>(lParam);
    // This code means the client is too old: a running updater is replaced by one started for the
    // new version, and the program exits without going through EndLogin.
    if (wParam == 0x8021) {
        SetStatusText(StatusText(8));
        KillUpdater();
        StartUpdater(UpdaterReason::kNewVersion);
        ExitAtOnce(-1);
        return 0;
    }
    if (wParam != 0) {
        MessageBoxW(m_hWnd, text ? text : u"用户名或密码错误！", g_szAppName, MB_OK);
        // When the server's text mentions the password, the account stays and only the password is
        // cleared. Otherwise selection -1 empties the account combo as well.
        const bool aboutPassword = text && std::u16string(text).find(u"密码") != std::u16string::npos;
        if (!aboutPassword) {
            if (CWnd* combo = GetDlgItem(kAccountCombo)) combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));
        }
        if (CWnd* edit = GetDlgItem(kPasswordEdit)) edit->SetWindowText(u"");
        ShowVersionLine();
    }
    // Also reached with code 0, which shows no message but still closes the connection and allows
    // a new attempt.
    CloseLoginConnection();
    m_loginUnderWay = false;
    return 0;
}

LRESULT CWndLogin::OnConnectLost(WPARAM, LPARAM lParam)
{
    CClientApplication* session = CClientApplication::GetInstance();
    if (!session) return 0;
    COrmaTcpClient* connection = session->LoginConnection();
    ConnectionSession& block = session->LoginSession();
    // Only a loss of the current login connection while it is still connecting counts; notices for
    // another connection or after the first server message are dropped.
    if (reinterpret_cast<COrmaTcpClient*>(lParam) != connection || !connection || block.state != 2) return 0;
    // attempts starts at 1, so with kMaxReconnects at 3 the first three losses reconnect and raise
    // it to 2, 3 and 4; the fourth loss gives up.
    if (block.attempts <= kMaxReconnects) {
        connection->Connect(static_cast<std::uint16_t>(block.serverPort), htonl(block.serverAddress));
        ++block.attempts;
        return 0;
    }
    CloseLoginConnection();
    if (m_serverError == 0) PostMessage(WM_LOGIN_RETRY);
    return 0;
}

void CWndLogin::OnTimer(UINT_PTR id)
{
    if (id != kConnectTimer) {
        CSkinBaseWnd::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed, so it is stopped first and fires once for an
    // attempt.
    KillTimer(kConnectTimer);
    CloseLoginConnection();
    PostMessage(WM_LOGIN_RETRY);
}

// Only tells the member, in a box and in the status line; it starts no new attempt.
LRESULT CWndLogin::OnLoginRetry(WPARAM, LPARAM)
{
    constexpr char16_t kTimedOut[] = u"连接服务器超时,请检查网络设置!";
    MessageBoxW(m_hWnd, kTimedOut, g_szAppName, MB_OK);
    SetStatusText(kTimedOut);
    return 0;
}

bool CWndLogin::RunCheckUpdate(const std::u16string& text)
{
    CWndCheckUpdate check(text, this);
    // Cleared before the modal run, so that a value from an earlier check is not taken for this
    // one's.
    g_nCheckStatus = 0;
    const int result = check.DoModal();
    // A window that outlived the modal run must go before the local object that owns it does.
    if (check.GetSafeHwnd()) check.DestroyWindow();
    return result == 1;
}

// ---- status line ----------------------------------------------------------------------------

void CWndLogin::SetStatusText(const std::u16string& text)
{
    // Does nothing when the skin has no status control, so callers need not test for it.
    if (CWnd* status = GetDlgItem(kStatusText)) status->SetWindowText(text.c_str());
}

void CWndLogin::ShowVersionLine() { SetStatusText(std::u16string(u"当前版本为：") + kClientVersion); }
