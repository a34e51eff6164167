// The login window's rules without a window: how an account is classified, the input checks,
// the configured address table, and the two XML documents with the check code recomputed by
// OpenSSL's MD5 over the bytes the server would hash.
#include "lobby/login_request.h"

#include "platform/base/text.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Serves as the independent half of the check: the expected code comes from OpenSSL and not from
// the code under test. MD5 gives 16 bytes, so the result is 32 upper-case digits, and hex has one
// more place for the terminator.
std::string Md5UpperHex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    char hex[33] = {};
    // Each call writes two digits and a terminator that the next call overwrites. The last one, i
    // = 15, fills places 30 and 31 and ends the text at 32, so the bound of 16 keeps the writes
    // inside hex.
    for (unsigned int i = 0; i < length && i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
    return hex;
}

// kind and type come from two different functions and need not agree: "12abc" is numeric with id
// 12, yet its request type is 1, because only the leading digits are a number.
struct AccountRow {
    const char16_t* account;
    int kind;
    std::uint32_t userId;
    int type;
    bool tooLong;
};

TEST(LoginRules, AccountKindsTypesAndLengths)
{
    // Leading zeros are dropped, so "0012345" gives 12345. "0" and "-5" count as names, since a
    // numeric account needs a positive value. Ten digits still pass the length check and eleven do
    // not.
    const AccountRow rows[] = {
        {u"0012345", kAccountKindNumeric, 12345, 0, false},
        {u"abc", kAccountKindName, 0, 1, false},
        {u"0", kAccountKindName, 0, 1, false},
        {u"-5", kAccountKindName, 0, 1, false},
        {u"12abc", kAccountKindNumeric, 12, 1, false},
        {u"1234567890", kAccountKindNumeric, 1234567890, 0, false},
        {u"12345678901", kAccountKindNumeric, 2147483647, 0, true},
        // Far past any int: saturated, never wrapped into a negative or small id.
        {u"99999999999999999999999", kAccountKindNumeric, 2147483647, 0, true},
        {u"爱丽丝", kAccountKindName, 0, 1, false},
    };
    for (const AccountRow& r : rows) {
        SCOPED_TRACE(plat::Utf16ToUtf8(r.account));
        const AccountClass c = ClassifyAccount(r.account);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(c.userId, r.userId);
        EXPECT_EQ(AccountRequestType(r.account), r.type);
        EXPECT_EQ(NumericAccountTooLong(r.account), r.tooLong);
    }
}

TEST(LoginRules, InputChecksInOrder)
{
    // The two lengths sit on either side of the limit that both fields share: 35 characters pass,
    // 36 are refused.
    const std::u16string long36(36, u'a'), long35(35, u'a');
    struct Row {
        std::u16string account, password;
        LoginInputError error;
        const char16_t* message;
    } rows[] = {
        {u"", u"", LoginInputError::kAccountEmpty, u"用户登录账号不能为空!"},
        {long36, u"", LoginInputError::kAccountTooLong, u"您输入的号码太长!"},
        {long35, u"", LoginInputError::kPasswordEmpty, u"用户登录密码不能为空!"},
        {u"alice", long36, LoginInputError::kPasswordTooLong, u"您输入的密码太长!"},
        {u"alice", long35, LoginInputError::kNone, u""},
    };
    // The account is checked before the password, so the first two rows report the account
    // although their password is empty as well.
    for (const Row& r : rows) {
        EXPECT_EQ(CheckLoginInputs(r.account, r.password), r.error);
        EXPECT_EQ(std::u16string(LoginInputMessage(r.error)), r.message);
    }
}

TEST(LoginRules, AddressTableTakesEachAddressBeforeASemicolonAtMostSixteen)
{
    LoginAddressTable t = ParseLoginAddresses(u"127.0.0.1;10.1.2.3;192.168.0.9");
    ASSERT_EQ(t.count, 2);  // the last one has no ";"
    EXPECT_EQ(t.addresses[0], 0x7F000001u);
    EXPECT_EQ(t.addresses[1], 0x0A010203u);
    std::u16string many;
    for (int i = 1; i <= 20; ++i) many += plat::Utf8ToUtf16("10.0.0." + std::to_string(i) + ";");
    t = ParseLoginAddresses(many);
    ASSERT_EQ(t.count, 16);
    EXPECT_EQ(t.addresses[15], 0x0A000010u);
    EXPECT_EQ(ParseLoginAddresses(u"").count, 0);
    // Text that is no address still takes a place in the table, with all bits set, so count alone
    // does not tell how many entries are usable.
    t = ParseLoginAddresses(u"not an address;");
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.addresses[0], 0xFFFFFFFFu);
}

TEST(LoginRules, DocumentsInTheirAttributeOrder)
{
    LoginCommonValues v{u"127.0.0.1", u"40000", u"WD-123456", u"3.6.1.8"};
    EXPECT_EQ(plat::Utf16ToUtf8(BuildMode1LoginDocument(v)),
              "<msg>\r\n<login localip=\"127.0.0.1\"  localport=\"40000\" mac=\"WD-123456\" "
              "clientversion=\"3.6.1.8\"/>\r\n</msg>\r\n");
    // A challenge above 2^31 is written signed.
    const std::uint32_t challenge = 0x80000001u;
    // 0x80000001 is 2147483649; read as a signed 32-bit number it is 2147483649 - 4294967296 =
    // -2147483647.
    const std::u16string code = AccountLoginCheckcode(u"dave", u"密码abc", challenge);
    // The hashed text is not the document that is sent: it holds the password and the challenge
    // twice, as rs and rc, and its closing line break counts too. The document carries rc and the
    // digest, but no password.
    const std::string inner = "<login name=\"dave\" password=\"密码abc\" rs=\"-2147483647\" rc=\"-2147483647\"/>\r\n";
    EXPECT_EQ(plat::Utf16ToUtf8(code), Md5UpperHex(inner));
    EXPECT_EQ(plat::Utf16ToUtf8(BuildAccountLoginDocument(u"dave", 1, challenge, v, code)),
              "<msg>\r\n<login name=\"dave\" type=\"1\" rc=\"-2147483647\" localip=\"127.0.0.1\"  "
              "localport=\"40000\" mac=\"WD-123456\" clientversion=\"3.6.1.8\" checkcode=\"" +
                  Md5UpperHex(inner) + "\"/>\r\n</msg>\r\n");
    // Markup in an account or password is escaped, in the document and in the digest.
    const std::u16string escaped = AccountLoginCheckcode(u"a<b", u"p&q\"", 7);
    // The "&" has to be escaped before the other characters, or "&lt;" would turn into "&amp;lt;"
    // and the digest would differ.
    EXPECT_EQ(plat::Utf16ToUtf8(escaped),
              Md5UpperHex("<login name=\"a&lt;b\" password=\"p&amp;q&quot;\" rs=\"7\" rc=\"7\"/>\r\n"));
}

}  // namespace
