#include "room/auto_chat_table.h"

#include "app/local_database.h"
#include "platform/base/text.h"

#include <optional>
#include <string>

namespace autochat {

namespace {

using Row = CLocalDatabase::Row;
using Value = CLocalDatabase::BoundValue;

// The line column of each position, in the table's order; the only names a statement uses.
constexpr const char16_t* kColumns[kLineCount] = {
    u"str1",  u"str2",  u"str3",  u"str4",  u"str5",  u"str6",  u"str7",  u"str8",  u"str9",  u"str10",
    u"str11", u"str12", u"str13", u"str14", u"str15", u"str16", u"str17", u"str18", u"str19", u"str20",
};

std::u16string SelectLines()
{
    std::u16string sql = u"SELECT ";
    for (int i = 0; i < kLineCount; ++i) {
        if (i) sql += u", ";
        sql += kColumns[i];
    }
    return sql + u" FROM Tab_Automatic_Chat WHERE userid = ?";
}

// The member's rows, each with its twenty line cells; nothing when the query failed.
std::optional<std::vector<Row>> MemberRows(CLocalDatabase* database, std::int32_t userId)
{
    if (!database) return std::nullopt;
    std::vector<Row> rows;
    if (!database->ExecuteBound(SelectLines().c_str(), {Value::Integer(userId)}, &rows)) return std::nullopt;
    return rows;
}

// A free column holds '' (or nothing at all).
bool IsFree(const CLocalDatabase::Cell& cell) { return cell.bytes.empty(); }

// Where the member's rows hold a line: the first column, in row and column order, holding
// `bytes`, and the first free one (-1 each when there is none).
struct Columns {
    bool anyRow = false;
    int holding = -1;
    int free = -1;
};

// Nothing when the query failed.
std::optional<Columns> FindColumns(CLocalDatabase* database, std::int32_t userId, const std::string& bytes)
{
    const auto rows = MemberRows(database, userId);
    if (!rows) return std::nullopt;
    Columns found;
    found.anyRow = !rows->empty();
    for (const Row& row : *rows) {
        for (int i = 0; i < kLineCount && i < static_cast<int>(row.size()); ++i) {
            if (IsFree(row[i])) {
                if (found.free < 0) found.free = i;
            } else if (found.holding < 0 && !bytes.empty() && row[i].bytes == bytes) {
                found.holding = i;
            }
        }
    }
    return found;
}

bool SetColumn(CLocalDatabase* database, std::int32_t userId, int column, Value value)
{
    const std::u16string sql =
        std::u16string(u"UPDATE Tab_Automatic_Chat SET ") + kColumns[column] + u" = ? WHERE userid = ?";
    return database->ExecuteBound(sql.c_str(), {std::move(value), Value::Integer(userId)});
}

}  // namespace

std::map<std::u16string, std::u16string> TablesToCreate() { return {{kTableName, kCreateStatement}}; }

bool CreateTable(CLocalDatabase* database) { return database && database->CreateTable(TablesToCreate()); }

bool EnsureMemberRow(CLocalDatabase* database, std::int32_t userId, std::int32_t roomId)
{
    if (!database) return false;
    std::vector<Row> rows;
    if (!database->ExecuteBound(u"SELECT userid FROM Tab_Automatic_Chat WHERE userid = ?", {Value::Integer(userId)},
                                &rows))
        return false;
    if (!rows.empty()) return true;
    std::u16string sql = u"INSERT INTO Tab_Automatic_Chat VALUES (?, ?, 0";
    for (int i = 0; i < kLineCount; ++i) sql += u", ''";
    sql += u")";
    return database->ExecuteBound(sql.c_str(), {Value::Integer(userId), Value::Integer(roomId)});
}

StoreResult StoreLine(CLocalDatabase* database, std::int32_t userId, const std::u16string& text)
{
    const std::string bytes = plat::Utf16ToUtf8(text);
    if (!database || bytes.empty()) return StoreResult::kFailed;
    const auto found = FindColumns(database, userId, bytes);
    // Without the member's row (it could not be made) nothing can be stored, and nothing is full.
    if (!found || !found->anyRow) return StoreResult::kFailed;
    if (found->holding >= 0) return StoreResult::kAlreadyStored;
    if (found->free < 0) return StoreResult::kFull;
    return SetColumn(database, userId, found->free, Value::Blob(bytes)) ? StoreResult::kStored : StoreResult::kFailed;
}

bool ClearLine(CLocalDatabase* database, std::int32_t userId, const std::u16string& text)
{
    const std::string bytes = plat::Utf16ToUtf8(text);
    if (!database || bytes.empty()) return false;
    const auto found = FindColumns(database, userId, bytes);
    if (!found || found->holding < 0) return false;
    return SetColumn(database, userId, found->holding, Value::Text(u""));
}

void LoadAutoChat(CLocalDatabase* database, std::int32_t userId, std::vector<std::u16string>* lines)
{
    if (!lines) return;
    lines->clear();
    const auto rows = MemberRows(database, userId);
    if (!rows) return;
    for (const Row& row : *rows) {
        for (const CLocalDatabase::Cell& cell : row) {
            if (!IsFree(cell)) lines->push_back(plat::Utf8ToUtf16(cell.bytes));
        }
    }
}

}  // namespace autochat
