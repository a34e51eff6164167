// The lobby's web page address parts.
#include "lobby/lobby_pages.h"

#include "foundation/util/file_utils.h"
#include "lobby/wnd_login.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "session/user_object.h"

#include <cstdint>

int LobbyPageTime()
{
    // The narrowing goes through unsigned so that the low 32 bits are kept: 2147483648 seconds
    // comes out as -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(plat_time(nullptr))));
}

std::string PasswordDigest(const CUserObject& user) { return Md5HexOfString(user.password); }

void AppendNumber(std::u16string& text, long long value) { text += plat::Utf8ToUtf16(std::to_string(value)); }

std::u16string MemberQuery(const CUserObject& user, const char16_t* userKey, const char16_t* passwordKey)
{
    // With the keys "a" and "b" and user id 7 this gives "&a=7&b=<digest>&usertype=<kind>". It
    // starts with "&", so it continues a query that already has its "?" part.
    std::u16string query = u"&";
    query += userKey;
    query += u"=";
    AppendNumber(query, user.userid);
    query += u"&";
    query += passwordKey;
    query += u"=" + plat::Utf8ToUtf16(PasswordDigest(user)) + u"&usertype=";
    // The kind of the login request that logged the member in.
    AppendNumber(query, g_nLoginRequestKind);
    return query;
}
