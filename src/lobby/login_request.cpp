// The login window's account rules, address table and XML documents.
#include "lobby/login_request.h"

#include "foundation/crypt/hex.h"
#include "foundation/crypt/md5.h"
#include "foundation/xml/xml_document.h"
#include "platform/base/text.h"

#include <arpa/inet.h>

#include <string>

namespace {

constexpr std::size_t kUserIdDigits = 63;

bool AllDigits(std::u16string_view s)
{
    if (s.empty()) return false;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

int DecimalValue(std::u16string_view s)
{
    // _wtoi needs a terminating zero, which a view does not promise, hence the copy.
    const std::u16string text(s);
    return _wtoi(text.c_str());
}

}  // namespace

AccountClass ClassifyAccount(std::u16string_view trimmedAccount)
{
    AccountClass result;
    // _wtoi stops at the first character that is no digit, so "12ab" counts as numeric here with
    // user id 12, although AccountRequestType gives 1 for it. "ab12" has the value 0 and stays a
    // name.
    if (DecimalValue(trimmedAccount) > 0) {
        result.kind = kAccountKindNumeric;
        result.userId = static_cast<std::uint32_t>(DecimalValue(trimmedAccount.substr(0, kUserIdDigits)));
    }
    return result;
}

int AccountRequestType(std::u16string_view trimmedAccount)
{
    // Both tests are needed: "12ab" fails the first and "000" the second, and each gives type 1.
    return AllDigits(trimmedAccount) && DecimalValue(trimmedAccount) > 0 ? 0 : 1;
}

bool NumericAccountTooLong(std::u16string_view trimmedAccount)
{
    // The length counts characters, not the value, so leading zeros count too: "00000000012" has
    // eleven digits and is too long although its value is 12.
    return AccountRequestType(trimmedAccount) == 0 && trimmedAccount.size() > kMaxNumericAccountDigits;
}

LoginInputError CheckLoginInputs(std::u16string_view trimmedAccount, std::u16string_view trimmedPassword)
{
    // The order decides which message the user sees: with both fields empty only the account is
    // reported.
    if (trimmedAccount.empty()) return LoginInputError::kAccountEmpty;
    if (trimmedAccount.size() > kMaxAccountLength) return LoginInputError::kAccountTooLong;
    if (trimmedPassword.empty()) return LoginInputError::kPasswordEmpty;
    if (trimmedPassword.size() > kMaxPasswordLength) return LoginInputError::kPasswordTooLong;
    return LoginInputError::kNone;
}

const char16_t* LoginInputMessage(LoginInputError error)
{
    switch (error) {
    case LoginInputError::kAccountEmpty: return u"用户登录账号不能为空!";
    case LoginInputError::kAccountTooLong: return u"您输入的号码太长!";
    case LoginInputError::kPasswordEmpty: return u"用户登录密码不能为空!";
    case LoginInputError::kPasswordTooLong: return u"您输入的密码太长!";
    case LoginInputError::kNone: break;
    }
    return u"";
}

LoginAddressTable ParseLoginAddresses(std::u16string_view text)
{
    LoginAddressTable table;
    std::size_t start = 0;
    // The bound keeps `count` inside the array; whatever follows the sixteenth address is ignored.
    // For "a;b" the first round stores "a" and moves `start` to 2, the second finds no ";" and the
    // count stays 1. An empty item between two semicolons still takes an entry.
    while (table.count < static_cast<int>(kMaxLoginAddresses)) {
        const std::size_t end = text.find(u';', start);
        if (end == std::u16string_view::npos) break;
        const std::string narrow = plat::WideToAnsi(text.substr(start, end - start));
        // inet_addr answers in network order. Its failure value has all bits set, so the byte swap
        // leaves it as it is.
        table.addresses[table.count++] = ntohl(::inet_addr(narrow.c_str()));
        start = end + 1;
    }
    return table;
}

std::u16string ChallengeText(std::uint32_t challenge)
{
    // Values from 0x80000000 up come out negative: 0xFFFFFFFF is written as "-1".
    return plat::Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(challenge)));
}

std::u16string BuildMode1LoginDocument(const LoginCommonValues& values)
{
    CXmlDocument doc;
    doc.AddElement(u"msg");
    doc.AddChildElement(u"login");
    doc.SetChildAttribute(u"localip", values.localIp.c_str());
    doc.SetChildAttribute(u" localport", values.localPort.c_str());
    doc.SetChildAttribute(u"mac", values.mac.c_str());
    doc.SetChildAttribute(u"clientversion", values.clientVersion.c_str());
    return doc.GetDoc();
}

std::u16string AccountLoginCheckcode(const std::u16string& account, const std::u16string& password,
                                     std::uint32_t challenge)
{
    const std::u16string rs = ChallengeText(challenge);
    // This document is only hashed, never returned. The element name, the attribute names and
    // their order all go into the digest, so changing any of them changes the check code for the
    // same account.
    CXmlDocument inner;
    inner.AddElement(u"login");
    inner.SetAttribute(u"name", account.c_str());
    inner.SetAttribute(u"password", password.c_str());
    inner.SetAttribute(u"rs", rs.c_str());
    inner.SetAttribute(u"rc", rs.c_str());
    const std::string utf8 = plat::Utf16ToUtf8(inner.GetDoc());
    unsigned char digest[16] = {};
    basic_crypt::CMD5().Calculate(reinterpret_cast<const unsigned char*>(utf8.data()),
                                  static_cast<unsigned int>(utf8.size()), digest);
    unsigned char hex[33] = {};
    unsigned int hexLength = 32;
    // A failed encoding gives an empty check code, which the caller can tell from a real one by
    // its length.
    if (basic_crypt::CHex().Encode(digest, 16, hex, &hexLength) != 0) return {};
    return plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(hex), hexLength));
}

std::u16string BuildAccountLoginDocument(const std::u16string& account, int type, std::uint32_t challenge,
                                         const LoginCommonValues& values, const std::u16string& checkcode)
{
    // Has to be the same challenge that went into AccountLoginCheckcode, since the check code is
    // handed in ready-made and is not compared with it here.
    const std::u16string rc = ChallengeText(challenge);
    // Any type other than 0 is written as "1".
    const std::u16string typeText = type == 0 ? u"0" : u"1";
    CXmlDocument doc;
    doc.AddElement(u"msg");
    doc.AddChildElement(u"login");
    doc.SetChildAttribute(u"name", account.c_str());
    doc.SetChildAttribute(u"type", typeText.c_str());
    doc.SetChildAttribute(u"rc", rc.c_str());
    doc.SetChildAttribute(u"localip", values.localIp.c_str());
    doc.SetChildAttribute(u" localport", values.localPort.c_str());
    doc.SetChildAttribute(u"mac", values.mac.c_str());
    doc.SetChildAttribute(u"clientversion", values.clientVersion.c_str());
    doc.SetChildAttribute(u"checkcode", checkcode.c_str());
    return doc.GetDoc();
}
