// Registration in real WebEngine: the register button opens the web fixture's registration page
// in the registration window; links without a password, or whose password decodes to nothing,
// post nothing and leave the window open; the page's "tolsoft" link writes "RSS" = "1", closes
// the window, fills the account and password and logs in with the new account.
#include "lobby/wnd_login.h"

#include "app/frame_messages.h"
#include "lobby/wnd_reg.h"
#include "platform/msg/msg.h"

#include "platform/base/ini.h"
#include "platform/ui/web/web_browser.h"
#include "skinui/web/wnd_web_browser.h"

#include "../session/session_test_support.h"
#include "login_world.h"
#include "web_test_util.h"

namespace {

using namespace logintest;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

std::u16string Rss(const World& world)
{
    char16_t value[16] = {};
    const std::u16string path = plat::Utf8ToUtf16(world.Path("usersetting.ini"));
    GetPrivateProfileStringW(u"ROOMFONT", u"RSS", u"", value, 16, path.c_str());
    return value;
}

// Adds links to the page (the page's own content, not input): two "tolsoft" links that are not
// registrations (no password; a password that decodes to nothing) and a plain link back to the
// registration page, which shows when the links before it have been dealt with.
const char16_t kExtraLinks[] =
    u"(function(){var add=function(id,href){var p=document.createElement('p');var a=document.createElement('a');"
    u"a.id=id;a.href=href;a.textContent=id;p.appendChild(a);document.body.insertBefore(p,document.body.firstChild);};"
    u"add('again','/register.htm?from=client&again=1');"
    u"add('empty','tolsoft://register?nuserid=newbie&cpaswd=====##');"
    u"add('nopass','tolsoft://register?nuserid=newbie##');return 1;})()";

// The registration page is asked with the installer's query when "SetupInfo.ini" names one.
TEST(Registration, TheTolsoftLinkLogsInWithTheNewAccount)
{
    sessiontest::FakeServer server({"account newbie/password=新密码1", "account newbie/userid=1010",
                                    "account newbie/username=newbie", "account newbie/nickname=Newbie",
                                    "account newbie/level=2"});
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), true, {"register_account = newbie"}, "[account newbie]\npassword = 新密码1\n");
    ASSERT_TRUE(world.ok());
    std::ofstream(world.Path("SetupInfo.ini")) << "[SetupInfo]\r\nSetupPath=C:\\dl\\tolve001setup27h5.exe\r\n";

    CWndLogin login;
    CWndReg& reg = login.RegistrationWindow();
    bool stillOpen = false;
    std::u16string rssBefore = u"?";
    std::u16string pageUrl;
    bool clickedDone = false;
    auto browser = [&]() -> HWND { return reg.Browser() ? reg.Browser()->GetContentBrowser().GetSafeHwnd() : nullptr; };
    auto showing = [&](const std::u16string& part) {
        HWND b = browser();
        return b && plat::ui::web::BrowserLocation(b).find(part) != std::u16string::npos &&
               !plat::ui::web::BrowserIsLoading(b);
    };
    // Runs inside the registration window's modal run.
    auto drive = [&] {
        ASSERT_TRUE(Pump([&] { return showing(u"register.htm"); })) << "no registration page";
        pageUrl = reg.PageUrl();
        webtest::Dom(browser(), kExtraLinks);
        for (const char* id : {"nopass", "empty", "again"}) webtest::Click(browser(), webtest::PointOf(browser(), id));
        ASSERT_TRUE(Pump([&] { return showing(u"again=1"); })) << "the plain link was not followed";
        stillOpen = reg.GetSafeHwnd() && ::IsWindowVisible(reg.GetSafeHwnd());
        rssBefore = Rss(world);
        webtest::Click(browser(), webtest::PointOf(browser(), "done"));
        clickedDone = true;
    };
    const int result = RunModal(login, [&](HWND w) {
        EXPECT_TRUE(testsupport::PressIntoDialog([&] { Click(w, 1090); },
                                                 [&reg](HWND h) { return h == reg.GetSafeHwnd(); },
                                                 [&](HWND) { drive(); }))
            << "the register button ran no registration window";
    });

    EXPECT_TRUE(clickedDone);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rssBefore, u"");
    const std::string asked = plat::Utf16ToUtf8(pageUrl);
    EXPECT_NE(asked.find("/register.htm?from=client&unid=27&hosid=5&hwareid="), std::string::npos) << asked;
    EXPECT_NE(world.web()->Log().find("from=client&unid=27&hosid=5&hwareid="), std::string::npos);
    EXPECT_EQ(result, 1) << server.Log();
    EXPECT_EQ(Rss(world), u"1");
    EXPECT_TRUE(server.WaitLog("checkcode=ok account=newbie"));
    EXPECT_EQ(server.Received("login", 0x1002).size(), 1u);
}

// The account and password travel to the login window as the message table's row for WM_REG_DONE
// says they do: made as the row names them and posted as the registration window posts them, the
// login window takes both (fills them in and logs in with them) and frees them; posted to a login
// window that is gone, the window layer frees both.
TEST(Registration, TheRecordTheTableNamesIsTakenAndFreedByTheLoginWindow)
{
    using mainframe::Record;
    using mainframe::RecordIn;
    const mainframe::MessageRow* row = mainframe::FindMessage(WM_REG_DONE, mainframe::Receiver::LoginWindow);
    ASSERT_NE(row, nullptr);
    auto post = [row](HWND window) {
        WPARAM account = 0;
        LPARAM password = 0;
        if (row->record == Record::HeapStrings) {
            if (row->recordIn != RecordIn::LParam) account = reinterpret_cast<WPARAM>(new std::u16string(u"newbie"));
            if (row->recordIn != RecordIn::WParam) password = reinterpret_cast<LPARAM>(new std::u16string(u"新密码1"));
        }
        return plat::PostMessageWithDeleters(
            window, row->number, account, password, [](WPARAM p) { delete reinterpret_cast<std::u16string*>(p); },
            [](LPARAM p) { delete reinterpret_cast<std::u16string*>(p); });
    };

    sessiontest::FakeServer server({"account newbie/password=新密码1", "account newbie/userid=1010",
                                    "account newbie/username=newbie", "account newbie/nickname=Newbie",
                                    "account newbie/level=2"});
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), true);
    ASSERT_TRUE(world.ok());
    CWndLogin login;
    HWND window = nullptr;
    std::u16string account, password;
    const int result = RunModal(login, [&](HWND w) {
        window = w;
        ASSERT_TRUE(post(w));
        ASSERT_TRUE(Pump([&] { return !Text(w, 1081).empty(); }, 10000)) << "nothing filled in";
        account = Text(w, 1081);
        password = Text(w, 1082);
    });
    EXPECT_EQ(account, u"newbie");
    EXPECT_EQ(password, u"新密码1");
    EXPECT_EQ(result, 1) << server.Log();
    EXPECT_TRUE(server.WaitLog("checkcode=ok account=newbie"));

    // The login window is gone: the layer frees what the row says the message carries.
    ASSERT_FALSE(::IsWindow(window));
    const std::size_t freedBefore = plat::FreedOwnedRecords();
    EXPECT_FALSE(post(window));
    EXPECT_EQ(plat::FreedOwnedRecords() - freedBefore, 2u);
}

TEST(Registration, LinkParsing)
{
    struct Row {
        const char16_t* url;
        const char16_t* account;
        const char16_t* password;
    } rows[] = {
        {u"tolsoft://x?nuserid=bob##", u"", u""},
        {u"http://x/?nuserid=bob&cpaswd=AAAA##", u"", u""},
        {u"tolsoft://x?nuserid=bob&cpaswd=##", u"bob", u""},
        {u"tolsoft://x?nuserid=bob&cpaswd=!!!!##", u"bob", u""},
        // Encoded by the web fixture's independent encoder (links.py).
        {u"tolsoft://register?nuserid=newbie&cpaswd=VgscWBTxUBS4ZA==##", u"newbie", u"新密码1"},
        {u"tolsoft://register?nuserid=newbie&cpaswd=VgscWBTxUBS4ZA==", u"newbie", u"新密码1"},
    };
    for (const Row& r : rows) {
        const RegisteredAccount a = ParseRegistrationLink(r.url);
        EXPECT_EQ(a.account, r.account);
        EXPECT_EQ(a.password, r.password);
    }
}

}  // namespace
