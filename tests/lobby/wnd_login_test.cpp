// The login window against the fake login server, in its own program folder, driven by real
// mouse and key events while its modal run waits. One table of real logins (the XML request
// checked byte for byte, the check code recomputed by the server and here with OpenSSL), one of
// refusals and failures (texts through the message-box hook, time-outs through a manual clock).
#include "lobby/wnd_login.h"

#include "app/hardware_id.h"
#include "lobby/saved_accounts.h"
#include "lobby/wnd_check_update.h"
#include "platform/base/clock.h"
#include "platform/base/ini.h"
#include "platform/sys/process.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/web/web_browser.h"
#include "session/orma_tcp_client.h"
#include "session/session_messages.h"
#include "session/user_object.h"

#include "../session/session_test_support.h"
#include "login_world.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace logintest;
using sessiontest::FakeServer;

// The text is in LeakSanitizer's suppression syntax and matches leaks whose stack passes through
// libfontconfig, a library under Qt rather than the code tested here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Control ids of the login window. kLogin sends the typed account as request 0x1002; kLogin2 needs
// no account and sends 0x1001, the guest login.
constexpr int kLogin = 1078, kLogin2 = 1079, kAccount = 1081, kPassword = 1082, kStatus = 1087, kLine = 1089;
// The status line shows this before a login and again after a refusal, so the tests use it to see
// that the window is back at rest.
const std::u16string kVersionLine = u"当前版本为：3.6.1.8";

// Accounts the window logs in with, beside those of the community file.
const std::vector<std::string> kExtraAccounts = {
    "account 0012345/password=pw12345", "account 0012345/userid=12345",
    "account 0012345/username=0012345", "account 0012345/nickname=Numeric",
    "account 0012345/level=2",          "account dave/password=密码abc",
    "account dave/userid=1004",         "account dave/username=dave",
    "account dave/nickname=Dave",       "account dave/level=2",
};

// Writes user.dat with alice remembered, as an earlier accepted login leaves it.
void RememberAlice(const World& world)
{
    SavedAccountsFile load{}, save{};
    AccountsToSave state;
    state.currentAccount = u"alice";
    state.remember = true;
    state.password = u"secret";
    // A fatal assertion in a helper leaves only the helper: the calling test goes on, and the
    // failure shows in its result.
    ASSERT_TRUE(SaveAccounts(SavedAccountsPath(world.folder()), load, state, save));
}

std::string Narrow(const std::u16string& s) { return plat::Utf16ToUtf8(s); }

// The body text of a received request: after the 8-byte header, up to the first zero.
std::string RequestText(const std::string& message)
{
    // substr(8) throws on a text shorter than 8 bytes, so a cut-off message counts as one with no
    // body.
    if (message.size() < 8) return {};
    const std::string body = message.substr(8);
    // Without a zero, find gives npos and substr then takes the whole body.
    return body.substr(0, body.find('\0'));
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file. The polls on
    // the updater's log rely on this: empty means nothing written yet.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line the updater stub logs: version, folder, configuration address, program name, program
// path and a last argument, each with a leading star and parted by tabs. The settings are read at
// the moment of the call, so call it once the window has loaded them. The caller passes the last
// argument with its star, as in "*2".
std::string ExpectedUpdaterLine(const World& world, const std::string& last)
{
    auto field = [](const auto& f) { return plat::Utf16ToUtf8(FieldText(f)); };
    return "*3.6.1.8\t*" + world.folder() + "\t*" + field(g_clientSettings.updateConfigUrl) + "\t*" +
           field(g_clientSettings.appName) + "\t*" + world.folder() + "/" + field(g_clientSettings.appExe) + "\t" +
           last + "\n";
}

std::string ExpectedMac()
{
    // Zeroed, so the text is ended and reads as empty if the call writes nothing.
    BYTE serial[256] = {};
    GetPhysicalDriveSerial(serial);
    const std::u16string id = plat::TrimWide(plat::Utf8ToUtf16(reinterpret_cast<const char*>(serial)));
    // The drive's serial goes first; the network adapter's address is used only when the serial is
    // unusable. The login request has to make the same choice, or its mac field differs.
    if (IsUsableHardwareId(id)) return Narrow(id);
    // strnlen keeps the read within the array even if no zero ends the text.
    return std::string(g_szAdapterMac, ::strnlen(g_szAdapterMac, sizeof g_szAdapterMac));
}

// ---- real logins ------------------------------------------------------------------------------

struct LoginRow {
    const char* name;
    const char* account;  // typed (UTF-8); null for the second login button
    const char* password;
    // In the table the names go with 1 and the accounts of digits with 0. The refused row sends no
    // request, so its value is not compared.
    int type;  // the request's type; -1 for 0x1001
    // False means the window itself turns the account down: a message box, no login request, and
    // the modal run ends with 0.
    bool accepted;
    std::int32_t userId;  // the own record's id after the login (numeric accounts), 0: not checked
};

// Makes googletest print the row's name in a failure instead of the raw bytes of the struct.
void PrintTo(const LoginRow& row, std::ostream* os) { *os << row.name; }

class Logins : public ::testing::TestWithParam<LoginRow> { };

// Runs one login through the window, then rebuilds the expected request from what the client holds
// afterwards (rs, local address and port, hardware id), since these differ from run to run. Guest,
// named and refused logins part ways by the row's type and accepted fields.
TEST_P(Logins, ReachTheServerByteForByte)
{
    const LoginRow& row = GetParam();
    FakeServer server(kExtraAccounts);
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), true);
    ASSERT_TRUE(world.ok());
    ::setenv("ORMA_UPDATER", ORMA_UPDATER_STUB, 1);
    ::setenv("OMUPDATE_LOG", world.Path("updater.log").c_str(), 1);

    CWndLogin login;
    // The callback runs while the modal loop waits. An accepted login closes the window by itself,
    // so for those rows the callback only starts the login; a refused one must close the window,
    // or the run would not return.
    const int result = RunModal(login, [&](HWND w) {
        if (row.account) {
            Type(w, kAccount, QString::fromUtf8(row.account));
            Type(w, kPassword, QString::fromUtf8(row.password));
            Click(w, kLogin);
        } else {
            Click(w, kLogin2);
        }
        if (!row.accepted) {
            ASSERT_TRUE(Pump([&] { return !world.boxes.empty(); }));
            EXPECT_EQ(world.boxes[0].text, u"您的账号超长，请修改后重新登录！");
            EXPECT_EQ(Text(w, kStatus), kVersionLine);
            EXPECT_FALSE(login.LoginUnderWay());
            // The connection is made even though the account is too long: the server sees it, but
            // neither kind of login request follows. Waiting for this line also gives the later
            // checks for missing requests a meaning.
            EXPECT_TRUE(server.WaitLog("accepted"));
            Click(w, 1063);
            return;
        }
    });

    if (!row.accepted) {
        EXPECT_EQ(result, 0);
        // Both request kinds are looked for, so a refused account must not slip out as a guest
        // login either.
        EXPECT_TRUE(server.Received("login", 0x1002).empty());
        EXPECT_TRUE(server.Received("login", 0x1001).empty());
        return;
    }
    EXPECT_EQ(result, 1) << server.Log();
    // The updater starts with the six arguments of a login.
    ASSERT_TRUE(Pump([&] { return !ReadText(world.Path("updater.log")).empty(); }));
    EXPECT_EQ(ReadText(world.Path("updater.log")), ExpectedUpdaterLine(world, "*2"));
    CUserObject* own = CClientApplication::GetInstance()->OwnUser();
    ASSERT_NE(own, nullptr);
    COrmaTcpClient* connection = CClientApplication::GetInstance()->LoginConnection();
    // The request names the client's own end of the connection. The port is chosen anew for each
    // connection, so the expected text takes both values from the connection object.
    const std::string ip = connection->LocalAddressText();
    const std::string port = std::to_string(connection->LocalPort());
    const std::string mac = ExpectedMac();
    std::string expected;
    if (row.type < 0) {
        const auto frames = server.Received("login", 0x1001);
        ASSERT_EQ(frames.size(), 1u) << server.Log();
        // The two spaces before localport belong to the request; the comparison is byte for byte,
        // so they must stay. The guest request has neither name nor check code.
        expected = "<msg>\r\n<login localip=\"" + ip + "\"  localport=\"" + port + "\" mac=\"" + mac +
                   "\" clientversion=\"3.6.1.8\"/>\r\n</msg>\r\n";
        EXPECT_EQ(RequestText(frames[0]), expected);
        // The kind tells the two logins apart after the fact: 0 for the guest request, 1 for an
        // account with a password.
        EXPECT_EQ(g_nLoginRequestKind, 0);
        EXPECT_EQ(own->password, "730264");
        EXPECT_TRUE(server.WaitLog("guest=carol"));
    } else {
        const auto frames = server.Received("login", 0x1002);
        ASSERT_EQ(frames.size(), 1u) << server.Log();
        // The number is printed as a signed 32-bit value, so an rs of 0xFFFFFFFF would stand in
        // the request as -1. Printing it unsigned would change both the rc field and the check
        // code.
        const std::string rc = std::to_string(static_cast<std::int32_t>(own->rs));
        // The check code from the typed text in UTF-8, recomputed with OpenSSL.
        const std::string inner = std::string("<login name=\"") + row.account + "\" password=\"" + row.password +
                                  "\" rs=\"" + rc + "\" rc=\"" + rc + "\"/>\r\n";
        // Upper-case hex matters here, because the request is compared as text.
        const std::string checkcode = sessiontest::HexUpper(sessiontest::Md5(inner));
        expected = std::string("<msg>\r\n<login name=\"") + row.account + "\" type=\"" + std::to_string(row.type) +
                   "\" rc=\"" + rc + "\" localip=\"" + ip + "\"  localport=\"" + port + "\" mac=\"" + mac +
                   "\" clientversion=\"3.6.1.8\" checkcode=\"" + checkcode + "\"/>\r\n</msg>\r\n";
        EXPECT_EQ(RequestText(frames[0]), expected);
        EXPECT_EQ(g_nLoginRequestKind, 1);
        EXPECT_TRUE(server.WaitLog("checkcode=ok account=" + std::string(row.account), 60000));
        // The own record keeps the GBK bytes: their MD5 keyed the reply it could read.
        EXPECT_EQ(own->password, plat::WideToAnsi(plat::Utf8ToUtf16(row.password)));
        // The id is a number, so the leading zeros go: the account "0012345" has the id 12345.
        if (row.userId) {
            EXPECT_EQ(own->userid, row.userId);
        }
        // The accepted account is saved, first.
        SavedAccountsFile image{};
        const LoadedAccounts saved = LoadSavedAccounts(SavedAccountsPath(world.folder()), image);
        ASSERT_TRUE(saved.fileRead);
        ASSERT_FALSE(saved.accounts.empty());
        // The saved name keeps the typed form, so "0012345" must come back with its zeros.
        EXPECT_EQ(saved.accounts[0].account, plat::Utf8ToUtf16(row.account));
    }
}

// The password 密码abc shows which encoding is used where: it takes 9 bytes in UTF-8, the form in
// the check code, and 7 in GBK, the form kept in the own record. A password in plain ASCII has the
// same bytes in both and could not tell them apart. The row with eleven digits is the one refused
// before a request; the row with null texts presses the second button.
INSTANTIATE_TEST_SUITE_P(Table, Logins,
                         ::testing::Values(LoginRow{"Name", "alice", "secret", 1, true, 0},
                                           LoginRow{"Numeric", "0012345", "pw12345", 0, true, 12345},
                                           LoginRow{"ElevenDigits", "12345678901", "whatever", 0, false, 0},
                                           LoginRow{"NonAsciiPassword", "dave", "密码abc", 1, true, 0},
                                           LoginRow{"Guest", nullptr, nullptr, -1, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refusals and failures ----------------------------------------------------------------------

struct FailureRow {
    const char* name;
    // Each entry is "key=value"; an empty list leaves the fake server at its normal answers.
    std::vector<std::string> server;  // overrides of the fake server
    bool closedPort;                  // the pack points at a port with nobody listening
    // Time then moves only when the row advances it, so a time-out needs no real waiting and
    // cannot strike early on a slow machine.
    bool manualClock;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class Failures : public ::testing::TestWithParam<FailureRow> { };

// Runs inside the modal loop and picks its steps by the row's name. The clock is null except for
// rows with manualClock set. Apart from HelloError, whose window ends by itself, the branches run
// on to the last line, which closes the window.
void CheckRow(const std::string& name, World& world, FakeServer& server, CWndLogin& login, HWND w,
              plat::ManualClock* clock)
{
    // True as long as the list holds a box, so a second wait needs the list emptied first.
    auto boxAppeared = [&] { return !world.boxes.empty(); };
    if (name == "HelloError") {
        Click(w, kLogin);
        ASSERT_TRUE(Pump(boxAppeared));
        EXPECT_EQ(world.boxes[0].caption, u"提示：");
        EXPECT_EQ(world.boxes[0].text, u"服务器维护中");
        return;  // the window ends by itself
    }
    if (name == "RefusedAboutPassword" || name == "RefusedOther") {
        // Entry 0 is the remembered alice, so the login can be clicked without typing.
        EXPECT_EQ(SendMessageW(GetDlgItem(w, kAccount), CB_GETCURSEL, 0, 0), 0);
        Click(w, kLogin);
        ASSERT_TRUE(Pump(boxAppeared)) << server.Log();
        // Both rows refuse with code 12 and differ only in the description, so the text decides.
        // With 密码错误 the account stays selected and just the password is cleared; with 账号已冻结 the
        // account is cleared too and the selection becomes -1, which means none.
        const bool aboutPassword = name == "RefusedAboutPassword";
        EXPECT_EQ(world.boxes[0].text, aboutPassword ? u"密码错误" : u"账号已冻结");
        EXPECT_EQ(SendMessageW(GetDlgItem(w, kAccount), CB_GETCURSEL, 0, 0), aboutPassword ? 0 : -1);
        EXPECT_EQ(Text(w, kAccount), aboutPassword ? u"alice" : u"");
        EXPECT_EQ(Text(w, kPassword), u"");
        EXPECT_EQ(Text(w, kStatus), kVersionLine);
        EXPECT_FALSE(login.LoginUnderWay());
        // The window stays open for another attempt, which reaches the server again.
        if (!aboutPassword) Type(w, kAccount, "alice");
        Type(w, kPassword, "secret");
        // Without this the next wait would be met at once by the box of the first refusal.
        world.boxes.clear();
        Click(w, kLogin);
        ASSERT_TRUE(Pump(boxAppeared));
        // One line for each attempt: the second request was built with a correct check code of its
        // own, although the server refused both.
        EXPECT_EQ(server.LogLines("checkcode=ok").size(), 2u);
    } else if (name == "RefusedWithoutText") {
        // The failure is posted straight to the window, with code 12 and no text, so no server
        // answer is involved. The window then has to fall back on its own wording and the
        // program's name as caption.
        PostMessageW(w, WM_LOGIN_FAILED, 12, 0);
        ASSERT_TRUE(Pump(boxAppeared));
        EXPECT_EQ(world.boxes[0].text, u"用户名或密码错误！");
        EXPECT_EQ(world.boxes[0].caption, std::u16string(FieldText(g_szAppName)));
        EXPECT_EQ(SendMessageW(GetDlgItem(w, kAccount), CB_GETCURSEL, 0, 0), -1);
    } else if (name == "CodeZero") {
        Click(w, kLogin);
        // The server must have handled the request first; otherwise the missing box would prove
        // nothing. A refusal with code 0 ends the attempt without a word to the user.
        ASSERT_TRUE(server.WaitLog("checkcode=ok"));
        ASSERT_TRUE(Pump([&] { return !login.LoginUnderWay(); }));
        EXPECT_TRUE(world.boxes.empty());
        EXPECT_EQ(CClientApplication::GetInstance()->LoginSession().state, 1u);
    } else if (name == "SilentServer" || name == "CloseOnConnect") {
        Click(w, kLogin);
        ASSERT_TRUE(server.WaitLog("accepted"));
        EXPECT_EQ(Text(w, kStatus), u"步骤1:正在验证密码,请稍后...");
        // The client has taken in what the server did: the connection is open, or (closed by
        // the server) it is closed on this side too. Only then does the clock move on.
        COrmaTcpClient* connection = CClientApplication::GetInstance()->LoginConnection();
        ASSERT_NE(connection, nullptr);
        // Both conditions are needed: the state is back to idle and the socket has been given up.
        auto closedHere = [&] {
            return connection->GetState() == COrmaTcpClient::kIdle && connection->GetSocket() == INVALID_SOCKET;
        };
        if (name == "CloseOnConnect") {
            ASSERT_TRUE(server.WaitLog("closed"));
            ASSERT_TRUE(Pump(closedHere)) << "state " << connection->GetState();
        } else {
            ASSERT_TRUE(Pump([&] { return connection->GetState() == COrmaTcpClient::kConnected; }));
        }
        // A connection closed by the server brings up no box on its own. The user hears of it only
        // through the time-out.
        EXPECT_TRUE(world.boxes.empty());
        // Exactly the limit, so the time-out has to fire when the limit is reached, not just after
        // it.
        clock->Advance(CWndLogin::kConnectTimeoutMs);
        ASSERT_TRUE(Pump(boxAppeared));
        EXPECT_EQ(world.boxes[0].text, u"连接服务器超时,请检查网络设置!");
        EXPECT_EQ(Text(w, kStatus), u"连接服务器超时,请检查网络设置!");
        ASSERT_TRUE(Pump(closedHere));
        // The login stays under way: the button does nothing more (a connect would be made
        // within the click).
        Click(w, kLogin);
        EXPECT_TRUE(closedHere());
        // Still the single connection of the first click, seen from the server's side.
        EXPECT_EQ(server.LogLines("accepted").size(), 1u);
        EXPECT_EQ(world.boxes.size(), 1u);
    } else if (name == "NoHostReachable") {
        Click(w, kLogin);
        // This failure is told in the status line alone. The login is over afterwards, unlike
        // after a time-out, where it stays under way.
        ASSERT_TRUE(Pump([&] { return Text(w, kStatus) == u"没有发现可用的更新服务器,请检查网络."; }));
        EXPECT_FALSE(login.LoginUnderWay());
        EXPECT_TRUE(world.boxes.empty());
    } else if (name == "ConfigurationUnreadable") {
        // Nothing is clicked here: the pack was spoilt before the window was created, so the
        // buttons are already disabled when the callback starts.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kLogin)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kLogin2)));
        EXPECT_EQ(Text(w, kStatus), u"初始化失败，请重新打开！");
    } else if (name == "Maintenance") {
        // Set after the window was created, which shows that the flag is looked at on the click.
        g_clientSettings.maintenanceFlag = 1;
        Click(w, kLogin);
        ASSERT_TRUE(Pump(boxAppeared));
        EXPECT_EQ(world.boxes[0].text, u"系统维护中,请稍候再登陆!");
        // No connection was made within the click.
        EXPECT_EQ(CClientApplication::GetInstance()->LoginConnection()->GetSocket(), INVALID_SOCKET);
        EXPECT_TRUE(server.LogLines("accepted").empty());
        // The settings are global and outlive this window, so the flag is put back for what runs
        // next in the process.
        g_clientSettings.maintenanceFlag = 0;
    }
    Click(w, 1063);
}

// Prepares server, clock, folder and remembered account in that order, then leaves the steps to
// CheckRow. The run ends with 0 in each row, since no login here is accepted.
TEST_P(Failures, ShowTheirTexts)
{
    const FailureRow& row = GetParam();
    const std::string name = row.name;
    FakeServer server(row.server);
    ASSERT_TRUE(server.ok());
    // The scoped clock refers to this one, so it is declared after it and destroyed before it.
    // Both come before the world and the window, which therefore live entirely under the manual
    // clock.
    std::unique_ptr<plat::ManualClock> clock;
    std::unique_ptr<plat::ScopedClock> scoped;
    if (row.manualClock) {
        clock = std::make_unique<plat::ManualClock>();
        scoped = std::make_unique<plat::ScopedClock>(*clock);
    }
    World world(row.closedPort ? ClosedPort() : server.loginPort(), false);
    ASSERT_TRUE(world.ok());
    // With an account and password already filled in, a row can go straight to the login button.
    RememberAlice(world);
    if (name == "ConfigurationUnreadable") {
        // Overwrites the pack after the world was set up and before the window reads it.
        std::ofstream(world.Path("resource/config.db"), std::ios::binary | std::ios::trunc) << "not a pack";
    }
    CWndLogin login;
    const int result = RunModal(login, [&](HWND w) { CheckRow(name, world, server, login, w, clock.get()); });
    EXPECT_EQ(result, 0);
}

// In hello_errors the value is itself a pair, code and text: "5=服务器维护中" supplies the text for
// hello_code 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    ::testing::Values(
        FailureRow{"HelloError", {"login/hello_code=5", "login/hello_errors=5=服务器维护中"}, false, false},
        FailureRow{"RefusedAboutPassword",
                   {"login/reply=error", "login/error_code=12", "login/error_desc=密码错误"},
                   false,
                   false},
        FailureRow{
            "RefusedOther", {"login/reply=error", "login/error_code=12", "login/error_desc=账号已冻结"}, false, false},
        FailureRow{"RefusedWithoutText", {}, false, false},
        FailureRow{"CodeZero", {"login/reply=error", "login/error_code=0"}, false, false},
        FailureRow{"SilentServer", {"login/on_connect=silent"}, false, true},
        FailureRow{"CloseOnConnect", {"login/on_connect=close"}, false, true},
        FailureRow{"NoHostReachable", {}, true, false}, FailureRow{"ConfigurationUnreadable", {}, false, false},
        FailureRow{"Maintenance", {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- creation ----------------------------------------------------------------------------------

// What a member meets: the remembered account with its masked password, "记住密码" ticked, the
// automatic line, the version line, the final title, both extra buttons, and the logo page.
TEST(Creation, ShowsTheRememberedAccountTheLineTheVersionAndTheLogoPage)
{
    FakeServer server;
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), false);
    ASSERT_TRUE(world.ok());
    RememberAlice(world);
    // Must exist before the window is created, as the browser inside it is to open this page.
    std::ofstream(world.Path("skins/ui/loginlogo.htm")) << "<html><body><h1 id=logo>logo</h1></body></html>";
    CWndLogin login;
    const int result = RunModal(login, [&](HWND w) {
        EXPECT_EQ(Text(w, kAccount), u"alice");
        EXPECT_EQ(Text(w, kPassword), u"secret");
        // A character other than 0 means that the edit hides its text; the text itself is still
        // readable through the window call above.
        EXPECT_NE(::SendMessageW(GetDlgItem(w, kPassword), EM_GETPASSWORDCHAR, 0, 0), 0);
        EXPECT_EQ(::SendMessageW(GetDlgItem(w, 1085), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(Text(w, kLine), u"自动");
        EXPECT_EQ(Text(w, kStatus), kVersionLine);
        char16_t title[64] = {};
        ::GetWindowTextW(w, title, 64);
        EXPECT_EQ(std::u16string(title), u"Tolve视频社区");
        for (int id : {kLogin, kLogin2, 1090}) EXPECT_TRUE(::IsWindowVisible(GetDlgItem(w, id))) << id;
        for (int id : {kLogin, kLogin2}) EXPECT_TRUE(::IsWindowEnabled(GetDlgItem(w, id))) << id;
        // The HTML control's browser fills it.
        const HWND logo = ::GetWindow(GetDlgItem(w, 1088), GW_CHILD);
        ASSERT_NE(logo, nullptr);
        const std::string expected = world.Path("skins/ui/loginlogo.htm");
        auto location = [&] { return Narrow(plat::ui::web::BrowserLocation(logo)); };
        // The page loads in its own time, so the location is read afresh on each try. Only its end
        // is compared, because a scheme may stand before the path. The length is checked first:
        // the subtraction is unsigned and would wrap for a location shorter than the path.
        EXPECT_TRUE(Pump([&] {
            const std::string at = location();
            return at.size() >= expected.size() &&
                   at.compare(at.size() - expected.size(), expected.size(), expected) == 0;
        })) << location();
        Click(w, 1063);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(world.boxes.empty());
}

// ---- the line combo -----------------------------------------------------------------------------

// The line the window starts with follows the saved "OMNetEdition": a text naming "联通" picks the
// second line, else one naming "电信" the first, anything else the automatic line.
TEST(LineCombo, FollowsTheSavedEdition)
{
    struct Row {
        const char16_t* saved;  // null: no key at all
        LRESULT selected;
    } rows[] = {
        {u"联通", 1}, {u"电信", 0}, {u"自动", 2},         {nullptr, 2},
        {u"", 2},     {u"网通", 2}, {u"中国联通宽带", 1}, {u"电信+联通", 1},  // "联通" is looked for first
    };
    FakeServer server;
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), false);
    ASSERT_TRUE(world.ok());
    const std::u16string settings = plat::Utf8ToUtf16(world.Path("usersetting.ini"));
    for (const Row& row : rows) {
        // Leaves the file with just its UTF-16LE mark, so no row sees the edition saved for the
        // one before.
        std::ofstream(world.Path("usersetting.ini"), std::ios::binary | std::ios::trunc) << "\xFF\xFE";
        // The null row skips the write and so tests a missing key, which is a different case from
        // the empty value.
        if (row.saved) WritePrivateProfileStringW(u"ROOMFONT", u"OMNetEdition", row.saved, settings.c_str());
        CWndLogin login;
        // Neither an entry's index nor -1 for no selection, so a callback that did not run cannot
        // pass for a result.
        LRESULT selected = -5;
        std::u16string shown;
        const int result = RunModal(login, [&](HWND w) {
            selected = ::SendMessageW(GetDlgItem(w, kLine), CB_GETCURSEL, 0, 0);
            shown = Text(w, kLine);
            Click(w, 1063);
        });
        const std::string name = row.saved ? Narrow(row.saved) : "(none)";
        EXPECT_EQ(result, 0) << name;
        EXPECT_EQ(selected, row.selected) << name;
        const char16_t* items[] = {u"电信", u"联通", u"自动"};
        EXPECT_EQ(shown, items[row.selected]) << name;
    }
    // Opening and closing the window eight times must not have sent a login.
    EXPECT_TRUE(server.Received("login", 0x1002).empty());
}

// ---- the updater ------------------------------------------------------------------------------

// A process of that name runs already: the accepted login starts no second one.
TEST(Updater, NotStartedWhenOneRuns)
{
    sessiontest::FakeServer server;
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), true);
    ASSERT_TRUE(world.ok());
    RememberAlice(world);
    // A copy under a name of its own: the updater tests that run beside this one end every
    // process named after their updater, which would take this holder with them.
    const std::string updater = world.Path("omupdhold");
    std::filesystem::copy_file(ORMA_UPDATER_STUB, updater);
    std::filesystem::permissions(updater, std::filesystem::perms::owner_all);
    ::setenv("ORMA_UPDATER", updater.c_str(), 1);
    ::setenv("OMUPDATE_LOG", world.Path("updater.log").c_str(), 1);
    // A real process is needed, since the check goes by process name. The child becomes the copied
    // stub and is told to hold.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::execl(updater.c_str(), "omupdhold", "--hold", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Until exec has happened the child still carries the test's own name, so a login started
    // earlier could miss it and start an updater.
    ASSERT_TRUE(Pump([] { return plat::IsProcessNameRunning("omupdhold"); }));
    CWndLogin login;
    const int result = RunModal(login, [&](HWND w) { Click(w, kLogin); });
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(result, 1) << server.Log();
    // Empty covers a log that was not created as well. The holder was started with the same log
    // path, so it must not have written there either.
    EXPECT_EQ(ReadText(world.Path("updater.log")), "");
}

// The server asks for a newer version: the real client shows status text 8, starts the updater
// with "*1" and ends at once with status 255.
TEST(Updater, NewVersionStartsItWithStarOneAndTheClientEndsWith255)
{
    sessiontest::FakeServer server({"login/reply=error", "login/error_code=32801", "login/error_desc=new"});
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), false);
    ASSERT_TRUE(world.ok());
    RememberAlice(world);
    const std::u16string settings = plat::Utf8ToUtf16(world.Path("usersetting.ini"));
    {
        std::ofstream(world.Path("usersetting.ini"), std::ios::binary) << "\xFF\xFE";
    }
    // The key that the age notice writes as 1 while its box is ticked. It goes into the file
    // beside the copied program, before that program starts.
    WritePrivateProfileStringW(u"ROOMFONT", u"NoRemind", u"1", settings.c_str());
    std::error_code ec;
    // The client looks for its files beside its own executable, so it is copied into the world's
    // folder. The updater's line must later name that folder.
    fs::copy_file(ORMA_TEST_SHELL, world.Path("app_test_shell"), ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::permissions(world.Path("app_test_shell"), fs::perms::owner_all, fs::perm_options::add);
    const std::string exe = world.Path("app_test_shell");
    const std::string updaterLog = world.Path("updater.log");
    const std::string boxLog = world.Path("boxes.log");
    // The client ends its whole process with status 255, so it runs in a child; within the test it
    // would take the test down.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        ::setenv("ORMA_TEST_LOGIN", "window", 1);
        ::setenv("ORMA_TEST_CLICKS", "Tolve视频社区:1078", 1);
        ::setenv("ORMA_UPDATER", ORMA_UPDATER_STUB, 1);
        ::setenv("OMUPDATE_LOG", updaterLog.c_str(), 1);
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", boxLog.c_str(), 1);
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a regular end from one by signal, as only the former has an exit status. A failed exec
    // would show up as 127 below.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255) << server.Log();
    EXPECT_TRUE(server.WaitLog("checkcode=ok account=alice"));
    // The updater is a process of its own and may write its line after the client has ended.
    ASSERT_TRUE(Pump([&] { return !ReadText(updaterLog).empty(); }));
    const std::string line = ReadText(updaterLog);
    // The last four characters are a tab, the star, the 1 and the line end.
    EXPECT_EQ(line.substr(line.size() - 4), "\t*1\n") << line;
    // rfind from position 0 can match only at the start, which makes this a test of the prefix.
    EXPECT_EQ(line.rfind("*3.6.1.8\t*" + world.folder() + "\t", 0), 0u) << line;
    EXPECT_EQ(ReadText(boxLog), "");
}

// Without ORMA_UPDATER an accepted login starts nothing, and one log line says so.
TEST(Updater, NoneConfiguredStartsNothingAndSaysSo)
{
    sessiontest::FakeServer server;
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), true);
    ASSERT_TRUE(world.ok());
    RememberAlice(world);
    ::unsetenv("ORMA_UPDATER");
    ::setenv("OMUPDATE_LOG", world.Path("updater.log").c_str(), 1);
    CWndLogin login;
    ::testing::internal::CaptureStderr();
    const int result = RunModal(login, [&](HWND w) { Click(w, kLogin); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1) << server.Log();
    EXPECT_TRUE(server.WaitLog("checkcode=ok account=alice"));
    const std::string line = "orma: no updater configured (ORMA_UPDATER is not set): nothing started\n";
    std::size_t count = 0;
    // Counts the occurrences, so that a message logged twice fails as well as a missing one.
    for (std::size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << err;
    // Stricter than an empty text: with no updater started, there must be no log file at all.
    EXPECT_FALSE(fs::exists(world.Path("updater.log")));
}

}  // namespace
