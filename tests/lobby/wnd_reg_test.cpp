// Registration in real WebEngine: the register button opens the web fixture's registration page
// in the registration window; links without a password, or whose password decodes to nothing,
// post nothing and leave the window open; the page's "tolsoft" link writes "RSS" = "1", closes
// the window, fills the account and password and logs in with the new account.
#include "lobby/wnd_login.h"

#include "platform/base/ini.h"
#include "platform/ui/web/web_browser.h"
#include "skinui/web/wnd_web_browser.h"

#include "../session/session_test_support.h"
#include "login_world.h"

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

// Clicks a link with the given raw address from inside the page.
std::u16string ClickLinkScript(const std::string& href)
{
    return plat::Utf8ToUtf16("var a = document.createElement('a'); a.href = '" + href +
                             "'; document.body.appendChild(a); a.click(); 1");
}

TEST(Registration, TheTolsoftLinkLogsInWithTheNewAccount)
{
    sessiontest::FakeServer server({"account newbie/password=新密码1", "account newbie/userid=1010",
                                    "account newbie/username=newbie", "account newbie/nickname=Newbie",
                                    "account newbie/level=2"});
    ASSERT_TRUE(server.ok());
    World world(server.loginPort(), true, {"register_account = newbie"}, "[account newbie]\npassword = 新密码1\n");
    ASSERT_TRUE(world.ok());

    CWndLogin login;
    CWndReg& reg = login.RegistrationWindow();
    enum Step { kWaitPage, kBadLinks, kCheckOpen, kDone, kFinished } step = kWaitPage;
    bool stillOpen = false;
    std::u16string rssBefore = u"?";
    std::u16string pageUrl;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        HWND browser = reg.Browser() ? reg.Browser()->GetContentBrowser().GetSafeHwnd() : nullptr;
        switch (step) {
        case kWaitPage:
            if (browser && plat::ui::web::BrowserLocation(browser).find(u"register.htm") != std::u16string::npos &&
                !plat::ui::web::BrowserIsLoading(browser)) {
                pageUrl = reg.PageUrl();
                plat::ui::web::BrowserRunScript(browser, ClickLinkScript("tolsoft://register?nuserid=newbie##").c_str(),
                                                [](BOOL, const std::u16string&) {});
                plat::ui::web::BrowserRunScript(
                    browser, ClickLinkScript("tolsoft://register?nuserid=newbie&cpaswd=====##").c_str(),
                    [&](BOOL, const std::u16string&) { step = kCheckOpen; });
                step = kBadLinks;
            }
            break;
        case kCheckOpen:
            stillOpen = reg.GetSafeHwnd() && ::IsWindowVisible(reg.GetSafeHwnd());
            rssBefore = Rss(world);
            plat::ui::web::BrowserRunScript(browser, u"document.getElementById('done').click(); 1",
                                            [](BOOL, const std::u16string&) {});
            step = kDone;
            break;
        default: break;
        }
    });
    const int result = RunModal(login, [&](HWND w) {
        driver.start(20);
        Click(w, 1090);
        step = kFinished;
    });
    driver.stop();

    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rssBefore, u"");
    EXPECT_NE(pageUrl.find(u"/register.htm?from=client&"), std::u16string::npos) << plat::Utf16ToUtf8(pageUrl);
    EXPECT_EQ(result, 1) << server.Log();
    EXPECT_EQ(Rss(world), u"1");
    EXPECT_TRUE(server.WaitLog("checkcode=ok account=newbie"));
    EXPECT_EQ(server.Received("login", 0x1002).size(), 1u);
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
    };
    for (const Row& r : rows) {
        const RegisteredAccount a = ParseRegistrationLink(r.url);
        EXPECT_EQ(a.account, r.account);
        EXPECT_EQ(a.password, r.password);
    }
}

}  // namespace
