// The parts of the lobby's web page addresses: the time parameter and the password digest.
//
// Which thread calls: any.
#pragma once

#include <string>

class CUserObject;

// The calendar time in seconds (the process clock), its low 32 bits, as "%d" prints it.
int LobbyPageTime();
// 32 lower-case hex digits of the MD5 of the member's stored password bytes.
std::string PasswordDigest(const CUserObject& user);
// "&<userKey>=<user id>&<passwordKey>=<digest>&usertype=<login kind>": the member's credentials
// as the lobby's pages take them.
std::u16string MemberQuery(const CUserObject& user, const char16_t* userKey, const char16_t* passwordKey);
// Appends the decimal form of `value`.
void AppendNumber(std::u16string& text, long long value);
