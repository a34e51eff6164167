// The member's automatic chat lines in the local database: one row per member in the table
// "Tab_Automatic_Chat", the lines in the columns str1 to str20 ('' a free column). The chat input
// offers them as preset phrases; the room administration's phrase page edits them.
//
// Every value reaches SQLite bound to a "?" place, never inside the statement's text, and the
// column names come only from the fixed set str1..str20. The columns are declared "QString", which
// SQLite gives numeric affinity: a line bound as text that reads as a number ("007", "1e5") would
// be stored as that number and read back changed. So a line is bound as a BLOB of its UTF-8 bytes,
// which no affinity converts; values are read back as UTF-8 whatever their storage class, so rows
// written as text by older clients read the same. Lines match by exact comparison of their bytes.
//
// Which thread calls: the UI thread.
#pragma once

#include <cstdint>
#include <map>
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

// How many lines a member keeps.
inline constexpr int kLineCount = 20;

// The table of tables to create: the one pair (kTableName, kCreateStatement).
std::map<std::u16string, std::u16string> TablesToCreate();

// Creates the table; false when it could not (an existing table among the reasons).
bool CreateTable(CLocalDatabase* database);

// Adds the member's row (room id, strnum 0, twenty '' lines) unless a row of his exists. False
// when a statement failed or without a database.
bool EnsureMemberRow(CLocalDatabase* database, std::int32_t userId, std::int32_t roomId);

enum class StoreResult {
    kStored,         // written into the first free column
    kAlreadyStored,  // a column of the member holds the same bytes already
    kFull,           // no free column
    kFailed,         // no database, no row of the member, an empty text, or a statement failed
};

// Writes `text` into the member's first free column unless one of his columns holds it already.
StoreResult StoreLine(CLocalDatabase* database, std::int32_t userId, const std::u16string& text);

// Empties the member's first column that holds `text`; false when none does or a statement
// failed.
bool ClearLine(CLocalDatabase* database, std::int32_t userId, const std::u16string& text);

// Empties `lines`, then appends the member's non-empty lines in row and column order (str1
// first). Without a database, or with a null `lines`, nothing is read.
void LoadAutoChat(CLocalDatabase* database, std::int32_t userId, std::vector<std::u16string>* lines);

}  // namespace autochat
