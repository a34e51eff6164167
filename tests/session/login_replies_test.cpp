// The server's first message and the login reply, fed to the dispatcher with fixtures built
// independently (OpenSSL AES-128-ECB and MD5), plus the user-information reader and the Base64
// buffer helpers.
#include "session_test_support.h"
#include "upload_folder_lock.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "session/client_input_msg.h"
#include "session/login_replies.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cctype>
#include <climits>
#include <functional>

namespace sessiontest {
namespace {

// The reply travels in the system's ANSI code page (GBK).
std::vector<std::uint8_t> Text(const std::string& utf8)
{
    // GBK needs at most as many bytes as UTF-8 for the same text, so twice the length is ample;
    // the extra 4 keeps the buffer non-empty for empty input.
    std::string s(utf8.size() * 2 + 4, '\0');
    iconv_t cd = iconv_open("GBK", "UTF-8");
    char* in = const_cast<char*>(utf8.data());
    char* out = s.data();
    size_t inLeft = utf8.size(), outLeft = s.size();
    iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by what it wrote, so this cuts the unused tail. "七号" is 6 bytes of
    // UTF-8 in a 16-byte buffer; 4 are written, 12 are left, and the size becomes 4.
    s.resize(s.size() - outLeft);
    std::vector<std::uint8_t> b(s.begin(), s.end());
    // The terminating zero is part of the body and counts in the message's length.
    b.push_back(0);
    return b;
}

// Drives the login replies without a server: Feed hands a finished message to the application as
// if the login connection had received it, and m_rx collects the window messages that result. Enc
// and Reply build the bodies, and the tests then look at m_rx and at the user record behind own.
class LoginReplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.Init());
        m_app.SetReceiverWindow(m_rx.hwnd());
        own = m_app.OwnUser();
        // Must equal the default password of Enc, because the client derives the key for the reply
        // from this field.
        own->password = "pw";
    }
    // Runs while m_rx still exists. The members are destroyed later in reverse order, the receiver
    // before the application.
    void TearDown() override { testsupport::ShutdownHoldingUploadLock(m_app); }

public:
    // Returns as soon as m_rx holds a message or the time limit runs out, without reporting which,
    // so the callers check the count themselves. A test that feeds twice must clear m_rx.messages
    // in between, or the second wait ends at once on the old message. The helpers are public
    // because the lambdas in the refusal cases call them through a LoginReplyTest reference, which
    // protected access would not allow.
    void Feed(std::uint16_t type, const std::vector<std::uint8_t>& body)
    {
        const auto m = Message(type, body);
        m_app.OnNetMessage(m_app.LoginConnection(), m.data(), static_cast<int>(m.size()));
        PumpUntil([&] { return !m_rx.messages.empty(); }, 2000);
    }
    // The key is the MD5 of the password, and the framed cipher text goes into the XML as Base64.
    std::string Enc(const std::string& plain, const std::string& password = "pw")
    {
        return Base64(EncipherFramed(Md5(password), plain));
    }
    // A reply with the children in the order given; "checkcode" computed when asked for.
    std::string Reply(const std::string& userinfoDoc, bool withCheck = true, bool userinfoFirst = false,
                      const std::string& iv = "0123456789abcdef")
    {
        const std::string ticket = "TICKET-1";
        const std::string ui = Enc(userinfoDoc);
        const std::string tick = "<loginticket>" + ticket + "</loginticket>";
        const std::string uie = "<userinfo>" + ui + "</userinfo>";
        std::string s = "<msg><iv>" + iv + "</iv>" + (userinfoFirst ? uie + tick : tick + uie) + "<resversion>" +
                        Enc("9.9") + "</resversion>";
        // The digest covers the ticket and the user information as sent, in Base64 and still
        // enciphered, each followed by a zero byte. "iv" and "resversion" are not covered, and
        // swapping the two elements leaves the digest unchanged.
        if (withCheck)
            s += "<checkcode>" + HexUpper(Md5(ticket + std::string(1, '\0') + ui + std::string(1, '\0'))) +
                 "</checkcode>";
        return s + "</msg>";
    }

    CClientApplication m_app;
    Receiver m_rx;
    // Borrowed from m_app and set in SetUp.
    CUserObject* own = nullptr;
};

TEST_F(LoginReplyTest, HelloCodeZeroStoresTheRandomAndReadsNothingMore)
{
    // The first word is the random number, the second the code. The body ends there, with no error
    // document behind it.
    Feed(0x0010, Words({0xABCDEF, 0}));
    ASSERT_EQ(m_rx.messages.size(), 1u);
    EXPECT_EQ(m_rx.messages[0].message, WM_NET_CONNECT_RESULT);
    EXPECT_EQ(m_rx.messages[0].wParam, 0u);
    EXPECT_EQ(m_rx.messages[0].lParam, 0);
    EXPECT_EQ(own->rs, 0xABCDEFu);
}

struct HelloCase {
    std::int32_t code;
    std::string doc;
    std::u16string expected;
};

TEST_F(LoginReplyTest, HelloRefusalPicksTheMatchingErrorOrTheFallback)
{
    // The matching error stands second in the first case, so taking the first one would fail. Code
    // 7 must not match "77", and a matching code with an empty text gets the fallback just as a
    // body that is not XML does.
    const HelloCase cases[] = {
        {7,
         "<r><error code=\"5\" desc=\"" + Base64("five") + "\"/><error code=\"7\" desc=\"" + Base64("七号错误") +
             "\"/></r>",
         u"七号错误"},
        {7, "<r><error code=\"77\" desc=\"" + Base64("x") + "\"/></r>", u"登陆服务器失败！"},
        {-3, "<r><error code=\"-3\" desc=\"\"/></r>", u"登陆服务器失败！"},
        {4, "not xml at all", u"登陆服务器失败！"},
    };
    for (const auto& c : cases) {
        m_rx.messages.clear();
        // The error document follows the two words directly. A negative code travels as its two's
        // complement, -3 as 0xFFFFFFFD.
        auto body = Words({1, static_cast<std::uint32_t>(c.code)});
        const auto doc = Text(c.doc);
        body.insert(body.end(), doc.begin(), doc.end());
        Feed(0x0010, body);
        ASSERT_EQ(m_rx.messages.size(), 1u);
        // Going through intptr_t extends the sign to the full width of WPARAM. With 64-bit
        // pointers, -3 widened as an unsigned word would be 0x00000000FFFFFFFD and would not
        // match.
        EXPECT_EQ(m_rx.messages[0].wParam, static_cast<WPARAM>(static_cast<std::intptr_t>(c.code)));
        EXPECT_EQ(m_rx.messages[0].text, c.expected);
    }
}

TEST_F(LoginReplyTest, AcceptedReplyFillsTheRecord)
{
    Feed(0x1003, Text(Reply("<userinfo><userid>42</userid><nickname>" + Base64("昵称") +
                            "</nickname><money>99999999999</money><inegral>-5</inegral>"
                            "<protechny><item id=\"3\" count=\"4\"/></protechny></userinfo>")));
    ASSERT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u);
    // The message carries "resversion" deciphered, not as it stood in the XML.
    EXPECT_EQ(m_rx.messages[0].text, u"9.9");
    EXPECT_EQ(own->userid, 42);
    EXPECT_EQ(own->nickname, u"昵称");
    EXPECT_EQ(own->money, INT_MAX);  // overflow saturates
    // Read from the element spelled "inegral"; a negative number keeps its sign.
    EXPECT_EQ(own->integral, -5);
    EXPECT_EQ(own->loginticket, u"TICKET-1");
    EXPECT_EQ(own->GetProtechnyCount(3), 4);
}

struct ReplyCase {
    const char* name;
    // A function rather than a string, since most replies need the fixture's Enc or Reply to build
    // them.
    std::function<std::string(LoginReplyTest&)> reply;
    std::uintptr_t code;
    std::u16string text;
};

TEST_F(LoginReplyTest, RefusalsCarryTheirCodeAndText)
{
    const std::string ui = "<userinfo><userid>1</userid></userinfo>";
    // An error element gives its own code, while a reply the client cannot accept gives 3333 with
    // a text ending in Hash or Parser. The case with "userinfo" first leaves the check code out,
    // so that a failed hash cannot be the cause.
    const ReplyCase cases[] = {
        {"root not msg", [&](auto& t) { return "<reply>" + t.Enc(ui) + "</reply>"; }, 3333, u"登录服务器失败！Parser"},
        {"error child", [](auto&) { return std::string("<msg><error code=\"12\" desc=\"冻结 &amp; 锁定\"/></msg>"); },
         12, u"冻结 & 锁定"},
        {"error without desc", [](auto&) { return std::string("<msg><error code=\"13\"/></msg>"); }, 13,
         u"登陆服务器失败！"},
        {"lower-case checkcode",
         [&](auto& t) {
             std::string r = t.Reply(ui);
             // 11 is the length of "<checkcode>", and the 32 characters after it are the MD5 in
             // hex. The digest is right apart from its case, so the refusal shows that the
             // comparison is case-sensitive.
             const auto at = r.find("<checkcode>") + 11;
             for (size_t i = at; i < at + 32; ++i) r[i] = static_cast<char>(std::tolower(r[i]));
             return r;
         },
         3333, u"登录服务器失败！Hash"},
        {"userinfo before loginticket", [&](auto& t) { return t.Reply(ui, false, true); }, 3333,
         u"登录服务器失败！Parser"},
        {"wrong key",
         [&](auto&) {
             // Enciphered under the password "x" while the record holds "pw".
             return std::string("<msg><userinfo>") + Base64(EncipherFramed(Md5("x"), ui)) + "</userinfo></msg>";
         },
         3333, u"登录服务器失败！Parser"},
        {"not enciphered", [](auto&) { return std::string("<msg><userinfo>QUJD</userinfo></msg>"); }, 3333,
         u"登录服务器失败！Parser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_rx.messages.clear();
        // A marker set anew for each case: a refused reply must leave it alone.
        own->money = 7;
        Feed(0x1003, Text(c.reply(*this)));
        ASSERT_EQ(m_rx.messages.size(), 1u);
        EXPECT_EQ(m_rx.messages[0].message, WM_LOGIN_FAILED);
        EXPECT_EQ(m_rx.messages[0].wParam, c.code);
        EXPECT_EQ(m_rx.messages[0].text, c.text);
        EXPECT_EQ(own->money, 7);
    }

    // "iv" and "loginticket" are stored before the check code and the user information decide.
    own->iv.clear();
    // The loop has already stored the same iv and ticket, so without emptying both fields the
    // checks below would pass on old values.
    own->loginticket.clear();
    m_rx.messages.clear();
    std::string r = Reply(ui);
    // "X" is no hex digit, so the changed code cannot match by chance, and its length stays the
    // same.
    r.replace(r.find("<checkcode>") + 11, 1, "X");
    Feed(0x1003, Text(r));
    ASSERT_EQ(m_rx.Of(WM_LOGIN_FAILED).size(), 1u);
    EXPECT_EQ(m_rx.messages[0].text, u"登录服务器失败！Hash");
    EXPECT_EQ(own->iv, u"0123456789abcdef");
    EXPECT_EQ(own->loginticket, u"TICKET-1");
}

TEST_F(LoginReplyTest, WithoutCheckcodeAndWithAShortIvTheReplyIsAccepted)
{
    // The arguments leave out the check code, keep the usual order and send a two-character iv,
    // which is stored as it came, without padding.
    Feed(0x1003, Text(Reply("<userinfo><userid>5</userid></userinfo>", false, false, "iv")));
    ASSERT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u);
    EXPECT_EQ(own->userid, 5);
    EXPECT_EQ(own->ivutf8, "iv");
}

TEST_F(LoginReplyTest, MissingElementsKeepTheirValuesAndItemsOverwrite)
{
    // The reply names neither money nor item 2, so 123 and 8 must survive. Item 1 is replaced,
    // giving 5 and not 9 + 5 = 14.
    own->money = 123;
    own->SetProtechnyCount(1, 9);
    own->SetProtechnyCount(2, 8);
    Feed(0x1003, Text(Reply("<userinfo><giftmoney>4</giftmoney><protechny><item id=\"1\" count=\"5\"/></protechny>"
                            "</userinfo>")));
    ASSERT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u);
    EXPECT_EQ(own->money, 123);
    EXPECT_EQ(own->giftmoney, 4);
    EXPECT_EQ(own->GetProtechnyCount(1), 5);
    EXPECT_EQ(own->GetProtechnyCount(2), 8);
}

TEST_F(LoginReplyTest, OtherRootIsAcceptedAndOnlyTheTickChanges)
{
    // Never destroyed: threads of the socket runtime may still hold the clock they waited on.
    static plat::ManualClock& clock = *new plat::ManualClock;
    // With the clock standing still, the tick stored while the reply is handled equals the one the
    // last check reads.
    plat::ScopedClock scoped(clock);
    own->money = 77;
    own->userinfotick = 0;
    clock.Advance(5000);
    // The document deciphers and parses, so the login is accepted, but under a root other than
    // "userinfo" its money of 1 is not read.
    Feed(0x1003, Text(Reply("<other><money>1</money></other>")));
    ASSERT_EQ(m_rx.Of(WM_LOGIN_REPLY).size(), 1u);
    EXPECT_EQ(own->money, 77);
    EXPECT_EQ(own->userinfotick, GetTickCount());
}

TEST(ParseUserInfo, RefusesNullAndBrokenDocuments)
{
    CUserObject record(0);
    // The closing tag lacks its ">".
    const std::u16string broken = u"<userinfo><money>1</userinfo";
    const std::u16string empty;
    const std::u16string ok = u"<userinfo><money> +12abc</money><age>x</age></userinfo>";
    EXPECT_FALSE(ParseUserInfoXml(nullptr, &record, nullptr));
    EXPECT_FALSE(ParseUserInfoXml(&ok, nullptr, nullptr));
    EXPECT_FALSE(ParseUserInfoXml(&empty, &record, nullptr));
    EXPECT_FALSE(ParseUserInfoXml(&broken, &record, nullptr));
    // Unlike a missing element, one that is present without a readable number overwrites the
    // field: "x" turns 3 into 0. In " +12abc" the blank and the sign are passed over and reading
    // stops at the "a", giving 12.
    record.age = 3;
    EXPECT_TRUE(ParseUserInfoXml(&ok, &record, nullptr));
    EXPECT_EQ(record.money, 12);
    EXPECT_EQ(record.age, 0);
}

TEST(Base64Buffers, MatchOpenSslAndTerminate)
{
    // Lengths 0 to 4 cover each padding: none for "abc", one "=" for "ab", two for "a". The last
    // sample needs its explicit length of 10 because it starts with a zero byte.
    const std::string samples[] = {"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10 binary", 10)};
    for (const auto& s : samples) {
        NK_ByteBuffer enc;
        ASSERT_EQ(Base64EncodeToBuffer(enc, reinterpret_cast<const std::uint8_t*>(s.data()),
                                       static_cast<std::int32_t>(s.size())),
                  0);
        const std::string text(reinterpret_cast<const char*>(enc.Data()), enc.WritePos());
        EXPECT_EQ(text, Base64(s));
        // The terminator lies just past the counted data, so WritePos does not include it.
        EXPECT_EQ(enc.Data()[enc.WritePos()], 0);
        NK_ByteBuffer dec;
        ASSERT_EQ(Base64DecodeToBuffer(dec, reinterpret_cast<const std::uint8_t*>(text.data()),
                                       static_cast<std::int32_t>(text.size())),
                  0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(dec.Data()), dec.WritePos()), s);
        EXPECT_EQ(dec.Data()[dec.WritePos()], 0);
    }
    NK_ByteBuffer b;
    // A null source with a non-zero length is refused with -1, whereas the empty sample above
    // succeeds with 0.
    EXPECT_EQ(Base64DecodeToBuffer(b, nullptr, 4), -1);
    EXPECT_EQ(Base64EncodeToBuffer(b, nullptr, 4), -1);
}

}  // namespace
}  // namespace sessiontest
