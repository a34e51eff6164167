// The registration window's "tolsoft" links: which carry an account and a password, and how the
// password decodes.
#include "lobby/wnd_reg.h"

#include <gtest/gtest.h>

namespace {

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
