// The member's automatic chat lines in the local database: one row per member in the table
// "Tab_Automatic_Chat", the lines in the text columns str1 to str20 as UTF-8 ('' a free column).
// The chat input offers them as preset phrases; the room administration's phrase page edits them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLocalDatabase;

namespace autochat {

inline constexpr const char16_t* kTableName = u"Tab_Automatic_Chat";
inline constexpr const char16_t* kCreateStatement =
    u"CREATE TABLE Tab_Automatic_Chat(userid interger, roomid interger, strnum interger, str1 QString, str2 QString, "
    u"str3 QString, str4 QString, str5 QString, str6 QString, str7 QString, str8 QString, str9 QString, str10 "
    u"QString, str11 QString, str12 QString, str13 QString, str14 QString, str15 QString, str16 QString, str17 "
    u"QString, str18 QString, str19 QString, str20 QString)";

// True for a line column: a name holding "str" but not "strnum".
bool IsLineColumn(const char* name);

// Empties `lines`, then appends the member's non-empty lines in row and column order (str1
// first). Without a database, or with a null `lines`, nothing is read.
void LoadAutoChat(CLocalDatabase* database, std::int32_t userId, std::vector<std::u16string>* lines);

}  // namespace autochat
