/*
 * Reads the SQLite resource pack into a PackSnapshot, whole or not at all. LoadResourcePack opens
 * the file read-only, restricts the connection and lets Loader run through the tables, schema
 * number first. Loader reads each table through a Statement, which checks the type and range of
 * every cell it fetches and puts the first thing it finds wrong into the shared error string. A
 * false from any step ends the load, and the half-filled snapshot is thrown away.
 */
#include "platform/respack/resource_pack.h"

#include "platform/base/text.h"
#include "platform/respack/token_fill.h"

#include <algorithm>
#include <climits>
#include <sqlite3.h>

namespace {

// Work budget of all statements of one load, in SQLite's progress steps: a pack whose schema
// makes a read loop (a view or a generated column in place of a table) is stopped, not waited for.
constexpr int kProgressStep = 1000;
// With 1000 instructions to a step this allows about 20 million for the whole load, not for each
// statement.
constexpr long kProgressBudget = 20000;  // steps of kProgressStep instructions

// Owns the connection and the budget the progress handler counts down. The two live together
// because the handler keeps a pointer to the budget for as long as the connection is open.
struct Db {
    sqlite3* handle = nullptr;
    long budget = kProgressBudget;
    ~Db()
    {
        // Runs after a failed open too: SQLite usually hands out a handle even then, and it has to
        // be closed.
        if (handle) sqlite3_close_v2(handle);
    }
};

// SQLite calls this every kProgressStep instructions, and a non-zero answer interrupts the running
// statement. The first 20000 calls answer 0 and the next one 1. The count then stays below zero,
// so a later statement would be stopped at its first call as well.
int Progress(void* context)
{
    long& budget = *static_cast<long*>(context);
    return --budget < 0 ? 1 : 0;
}

// One prepared query with checked access to its cells. After a failed cell or step it stays
// failed: Next gives no more rows, and Failed() tells that end from the normal one. It refers to
// the caller's error string, which must outlive it.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql, std::string& error) : error_(error)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            error_ = std::string("cannot read: ") + sqlite3_errmsg(db);
            stmt_ = nullptr;
        }
        db_ = db;
    }
    ~Statement()
    {
        if (stmt_) sqlite3_finalize(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Tells only whether the statement was prepared; errors while reading show in Failed().
    bool Ok() const { return stmt_ != nullptr; }

    // True for a row; false at the end or on an error (then Failed()).
    bool Next()
    {
        if (!stmt_ || failed_) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            // Exactly kMaxPackRows rows are accepted, and one more fails the load instead of being
            // cut off silently.
            if (++rows_ > kMaxPackRows) return Fail("too many rows");
            return true;
        }
        // Anything but a row or the regular end is an error, including the interrupt raised by
        // Progress.
        if (rc != SQLITE_DONE) Fail(std::string("cannot read: ") + sqlite3_errmsg(db_));
        return false;
    }
    bool Failed() const { return failed_ || !stmt_; }

    // Tests the stored type before reading, because SQLite would otherwise convert: the text "12"
    // would come back as 12 and NULL as 0. Both are refused here. The limits are inclusive and
    // default to the range of int.
    bool Int(int column, std::int64_t& out, std::int64_t lo = INT_MIN, std::int64_t hi = INT_MAX)
    {
        if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return Fail(Where(column) + " is not a number");
        out = sqlite3_column_int64(stmt_, column);
        if (out < lo || out > hi) return Fail(Where(column) + " is out of range");
        return true;
    }
    // The default limits above have already held v to the range of int, so the cast keeps its
    // value.
    bool Int(int column, int& out)
    {
        std::int64_t v = 0;
        if (!Int(column, v)) return false;
        out = static_cast<int>(v);
        return true;
    }
    // NULL is refused like any other type that is not text; a column without content has to hold
    // an empty string.
    bool Text(int column, std::u16string& out)
    {
        if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return Fail(Where(column) + " is not a text");
        // Counts the bytes of the UTF-8 form, the same form sqlite3_column_text returns, so an
        // oversized cell is turned away before it is converted.
        const int bytes = sqlite3_column_bytes(stmt_, column);
        if (bytes < 0 || static_cast<std::size_t>(bytes) > kMaxPackCellBytes)
            return Fail(Where(column) + " is too long");
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // The explicit length keeps a zero character inside the text from ending it early.
        out = plat::Utf8ToUtf16(std::string_view(p ? p : "", static_cast<std::size_t>(bytes)));
        return true;
    }
    int Type(int column) { return sqlite3_column_type(stmt_, column); }

    bool Fail(const std::string& why)
    {
        // Within one statement the first reason stands, as later failures tend to follow from it.
        // Always returning false lets callers write `return Fail(...)`.
        if (!failed_) error_ = why;
        failed_ = true;
        return false;
    }

private:
    std::string Where(int column)
    {
        const char* name = sqlite3_column_name(stmt_, column);
        // rows_ is raised before the cells of a row are read, so the message counts rows from 1.
        return std::string("column ") + (name ? name : "?") + " of row " + std::to_string(rows_);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::string& error_;
    std::size_t rows_ = 0;
    bool failed_ = false;
};

// Fills one snapshot, with a method for each group of tables. It keeps references to the
// connection and the error string, so both must outlive it.
class Loader {
public:
    Loader(sqlite3* db, std::string programFolder, std::string& error)
        : db_(db), folder_(std::move(programFolder)), error_(error)
    { }

    bool Run(PackSnapshot& s)
    {
        // The chain stops at the first false. Schema has to come first, since the queries after it
        // assume the tables and columns of that schema number.
        return Schema() && Config(s) && Settings(s) && ServerLines(s) && Levels(s) && Rights(s) && Gifts(s) &&
               Templates(s) && Texts(s) && Emoticons(s) && ActEmoticons(s) && Paths(s);
    }

private:
    // Only plain tables are read: a view or a virtual table in a table's place could run code of
    // the file's choosing.
    bool IsPlainTable(const char* name)
    {
        // The name is pasted into the SQL text, so it must be a literal from this class, as it is
        // in the calls below.
        Statement st(db_, "SELECT type, sql FROM sqlite_schema WHERE name = '" + std::string(name) + "'", error_);
        if (!st.Ok()) return false;
        // No row without an error means the table does not exist; after a real error the message
        // is already set and is kept.
        if (!st.Next()) return st.Failed() ? false : st.Fail(std::string("no table ") + name);
        std::u16string type, sql;
        if (!st.Text(0, type) || !st.Text(1, sql)) return false;
        // SQLite lists a virtual table with the type "table" too, so the type alone is not enough:
        // its SQL begins with "create virtual table" and fails the prefix test.
        if (type != u"table" || plat::ToLowerAscii(sql).rfind(u"create table", 0) != 0)
            return st.Fail(std::string(name) + " is not a plain table");
        return true;
    }

    // The caller has prepared the statement but not stepped it, so the table is checked before a
    // row is read from it. For a missing table the plain "no table" message replaces SQLite's own.
    bool Query(Statement& st, const char* table)
    {
        if (!IsPlainTable(table)) return false;
        return st.Ok();
    }

    std::u16string Path(const std::u16string& relative)
    {
        // Empty stays empty, or "no picture" would turn into the path of the program folder.
        if (relative.empty()) return {};
        return plat::Utf8ToUtf16(folder_) + u"/" + relative;
    }

    // Reads a path cell and puts the program folder in front: "resource/a.png" under "/opt/app"
    // becomes "/opt/app/resource/a.png". The ".." test looks at the whole text, so a file name
    // such as "a..b.png" is refused as well.
    bool RelativePath(Statement& st, int column, std::u16string& out)
    {
        std::u16string rel;
        if (!st.Text(column, rel)) return false;
        // Paths stay inside the program folder.
        if (!rel.empty() && (rel[0] == u'/' || rel.find(u"..") != std::u16string::npos))
            return st.Fail("a path leaves the program folder");
        out = Path(rel);
        return true;
    }

    bool Schema()
    {
        if (!IsPlainTable("meta")) return false;
        Statement st(db_, "SELECT value FROM meta WHERE key = 'schema'", error_);
        if (!st.Ok()) return false;
        // Only the first row counts; a meta table without the key fails like a wrong number does.
        if (!st.Next()) return st.Failed() ? false : st.Fail("no schema number");
        std::int64_t v = 0;
        if (!st.Int(0, v, 0, INT_MAX)) return false;
        if (v != kPackSchema) return st.Fail("schema " + std::to_string(v) + " is not " + std::to_string(kPackSchema));
        return true;
    }

    bool Config(PackSnapshot& s)
    {
        Statement st(db_, "SELECT key, value FROM config", error_);
        if (!Query(st, "config")) return false;
        while (st.Next()) {
            std::u16string k, v;
            if (!st.Text(0, k) || !st.Text(1, v)) return false;
            // When a key occurs twice, the row read last wins.
            s.config[k] = v;
        }
        return !st.Failed();
    }

    // Checks each value against its field's kind and stores it, in row order, for
    // GetClientSettings to write. One bad value fails the whole pack.
    bool Settings(PackSnapshot& s)
    {
        Statement st(db_, "SELECT field, value FROM client_settings", error_);
        if (!Query(st, "client_settings")) return false;
        while (st.Next()) {
            std::u16string name;
            if (!st.Text(0, name)) return false;
            const std::string key = plat::Utf16ToUtf8(name);
            PackSetting v;
            // Handled ahead of the field lookup because this text has no place in the settings
            // block. The entry goes in without a field, and that is how GetClientSettings
            // recognises it.
            if (key == kBannedWordsField) {
                if (!st.Text(1, v.text)) return false;
                s.settings.push_back(std::move(v));
                continue;
            }
            v.field = FindSettingField(key);
            // Fields of the client's own, and names this build does not know, are left alone.
            if (!v.field || !v.field->fromPack) continue;
            // These limits are what allows GetClientSettings to narrow the number without a check.
            // A 300 for a U8 field stops the load here; narrowed, it would have become 44.
            switch (v.field->kind) {
            case SettingKind::Text:
                if (!st.Text(1, v.text)) return false;
                break;
            case SettingKind::U8:
                if (!st.Int(1, v.number, 0, 0xFF)) return false;
                break;
            case SettingKind::U16:
                if (!st.Int(1, v.number, 0, 0xFFFF)) return false;
                break;
            case SettingKind::U32:
                if (!st.Int(1, v.number, 0, 0xFFFFFFFFll)) return false;
                break;
            case SettingKind::I32:
                if (!st.Int(1, v.number)) return false;
                break;
            case SettingKind::U64:
                // SQLite integers are signed 64-bit numbers, so the upper half of the unsigned
                // range cannot occur in a cell.
                if (!st.Int(1, v.number, 0, INT64_MAX)) return false;
                break;
            // This `continue` belongs to the while loop, not to the switch, so the push below is
            // skipped and raw byte fields never enter the snapshot.
            case SettingKind::Bytes: continue;
            }
            s.settings.push_back(std::move(v));
        }
        return !st.Failed();
    }

    bool ServerLines(PackSnapshot& s)
    {
        // The sorting matters for entries 1 and 2: their hosts are appended as they come, so line
        // and seq decide the order of the list.
        Statement st(db_, "SELECT entry, line, seq, host, port FROM server_lines ORDER BY entry, line, seq", error_);
        if (!Query(st, "server_lines")) return false;
        while (st.Next()) {
            std::int64_t entry = 0, line = 0, seq = 0, port = 0;
            std::u16string host;
            // entry and line index into the tables below, so their ranges have to be checked
            // before that.
            if (!st.Int(0, entry, 0, 2) || !st.Int(1, line, 0, 1) || !st.Int(2, seq) || !st.Text(3, host) ||
                !st.Int(4, port, 0, 0xFFFF))
                return false;
            // Entry 0 keeps host and port under its line and seq. The other entries keep the host
            // alone, though their port must still be a valid number.
            if (entry == 0)
                s.serverLines.loginHosts[line][static_cast<int>(seq)] =
                    LoginHostEntry{host, static_cast<std::uint16_t>(port)};
            else
                s.serverLines.entries[entry].push_back(host);
        }
        return !st.Failed();
    }

    bool Levels(PackSnapshot& s)
    {
        Statement st(db_,
                     "SELECT level, name, title, sort, listed, quota, picture, icon1, icon2 FROM levels ORDER BY level",
                     error_);
        if (!Query(st, "levels")) return false;
        while (st.Next()) {
            int level = 0;
            std::int64_t sort = 0;
            PackLevel l;
            std::u16string picture;
            if (!st.Int(0, level) || !st.Text(1, l.name) || !st.Text(2, l.title) || !st.Int(3, sort, 0, 0xFFFFFFFFll) ||
                !st.Int(4, l.listed) || !st.Int(5, l.quota) || !RelativePath(st, 6, picture) ||
                !RelativePath(st, 7, l.icon1) || !RelativePath(st, 8, l.icon2))
                return false;
            l.sort = static_cast<std::uint32_t>(sort);
            // The picture is turned into a file URL for use in HTML, while the two icons stay
            // plain paths. No picture stays an empty string.
            l.pictureUrl = picture.empty() ? std::u16string() : FileUrlOfPath(picture);
            s.levels[level] = std::move(l);
            // levelOrder holds the same numbers as the map, which is what lets GetLevelByTitle use
            // at().
            s.levelOrder.push_back(level);
        }
        return !st.Failed();
    }

    bool Rights(PackSnapshot& s)
    {
        Statement st(db_, "SELECT level, right_no, value, target FROM rights", error_);
        if (!Query(st, "rights")) return false;
        while (st.Next()) {
            int level = 0, right = 0;
            PackRight r;
            std::u16string target;
            if (!st.Int(0, level) || !st.Int(1, right) || !st.Int(2, r.value) || !st.Text(3, target)) return false;
            // Only the two known words pass. A misspelt target fails the load, where taking it for
            // "any" would widen the right without a word.
            if (target == u"lower")
                r.lowerOnly = true;
            else if (target != u"any")
                return st.Fail("a right's target is neither 'any' nor 'lower'");
            // HasRight builds its key with the same function, so the two sides cannot drift apart.
            s.rights[PackSnapshot::RightKey(level, right)] = r;
        }
        return !st.Failed();
    }

    bool Gifts(PackSnapshot& s)
    {
        Statement st(db_, "SELECT id, kind, price, unit, name, minimum, picture, info FROM gifts", error_);
        if (!Query(st, "gifts")) return false;
        while (st.Next()) {
            int id = 0;
            std::int64_t minimum = 0;
            PackGift g;
            std::u16string picture;
            if (!st.Int(0, id) || !st.Int(1, g.kind) || !st.Int(2, g.price) || !st.Text(3, g.record.text1) ||
                !st.Text(4, g.record.text2) || !st.Int(5, minimum, 0, 0xFFFFFFFFll) || !RelativePath(st, 6, picture) ||
                !st.Text(7, g.record.texts[1]))
                return false;
            g.record.value = static_cast<std::uint32_t>(id);
            // Price and kind are stored twice: here for the hint record, and in PackGift itself
            // for GetNumberById and GetGiftKind. The two copies have to stay equal.
            g.record.block.values[0] = static_cast<std::uint32_t>(g.price);
            g.record.block.values[1] = static_cast<std::uint32_t>(g.kind);
            g.record.block.values[5] = static_cast<std::uint32_t>(minimum);
            g.record.texts[0] = picture.empty() ? std::u16string() : FileUrlOfPath(picture);
            s.gifts[id] = std::move(g);
        }
        return !st.Failed();
    }

    bool Templates(PackSnapshot& s)
    {
        {
            Statement st(db_, "SELECT id, kind, text FROM chat_templates", error_);
            if (!Query(st, "chat_templates")) return false;
            while (st.Next()) {
                int id = 0, kind = 0;
                std::u16string text;
                if (!st.Int(0, id) || !st.Int(1, kind) || !st.Text(2, text)) return false;
                // The columns come as id, kind but the key is {kind, id}: a row with id 12 and
                // kind 3 is stored under {3, 12}, where GetChatTemplate looks for it.
                s.chatTemplates[{kind, id}] = std::move(text);
            }
            if (st.Failed()) return false;
        }
        {
            Statement st(db_, "SELECT level, text FROM enter_templates", error_);
            if (!Query(st, "enter_templates")) return false;
            // Enter templates are keyed by level, which is not compared with the levels table: a
            // template for an unknown level loads all the same.
            if (!IntTextRows(st, s.enterTemplates)) return false;
        }
        Statement st(db_, "SELECT kind, text FROM room_line_templates", error_);
        if (!Query(st, "room_line_templates")) return false;
        return IntTextRows(st, s.roomLineTemplates);
    }

    // Reads rows of a number and a text into a map; a repeated number keeps the last text. The
    // statement must have passed Query first, since nothing here tests the table.
    bool IntTextRows(Statement& st, std::map<int, std::u16string>& out)
    {
        while (st.Next()) {
            int id = 0;
            std::u16string text;
            if (!st.Int(0, id) || !st.Text(1, text)) return false;
            out[id] = std::move(text);
        }
        return !st.Failed();
    }

    // The same for a number and a path, which RelativePath checks and completes with the program
    // folder.
    bool IntPathRows(Statement& st, std::map<int, std::u16string>& out)
    {
        while (st.Next()) {
            int id = 0;
            std::u16string path;
            if (!st.Int(0, id) || !RelativePath(st, 1, path)) return false;
            out[id] = std::move(path);
        }
        return !st.Failed();
    }

    bool Texts(PackSnapshot& s)
    {
        {
            Statement st(db_, "SELECT id, text FROM texts", error_);
            if (!Query(st, "texts") || !IntTextRows(st, s.texts)) return false;
        }
        Statement st(db_, "SELECT text FROM room_notice", error_);
        if (!Query(st, "room_notice")) return false;
        while (st.Next()) {
            // With several rows the last one stands. The flag is set even for an empty text, so an
            // empty notice differs from an empty table.
            if (!st.Text(0, s.roomNotice)) return false;
            s.hasRoomNotice = true;
        }
        return !st.Failed();
    }

    // Reads images, categories and emoticons in that order. Categories must be there before the
    // emoticons, which are added to their lists while they are read.
    bool Emoticons(PackSnapshot& s)
    {
        {
            Statement st(db_, "SELECT key, path FROM images", error_);
            if (!Query(st, "images")) return false;
            while (st.Next()) {
                std::int64_t key = 0;
                std::u16string path;
                if (!st.Int(0, key, 0, 0xFFFFFFFFll) || !RelativePath(st, 1, path)) return false;
                s.images[static_cast<std::uint32_t>(key)] = std::move(path);
            }
            if (st.Failed()) return false;
        }
        {
            // seq sets the display order and id settles ties; GetEmoticonCategories passes this
            // order on.
            Statement st(db_, "SELECT id, name FROM emoticon_categories ORDER BY seq, id", error_);
            if (!Query(st, "emoticon_categories")) return false;
            while (st.Next()) {
                EmoticonCategory c;
                if (!st.Int(0, c.id) || !st.Text(1, c.name)) return false;
                s.categories.push_back(std::move(c));
            }
            if (st.Failed()) return false;
        }
        Statement st(db_, "SELECT id, category, tooltip, image FROM emoticons ORDER BY id", error_);
        if (!Query(st, "emoticons")) return false;
        while (st.Next()) {
            EmoticonRecord e;
            int category = 0;
            std::int64_t key = 0;
            if (!st.Int(0, e.id) || !st.Int(1, category) || !st.Text(2, e.tooltip) || !st.Int(3, key, 0, 0xFFFFFFFFll))
                return false;
            // The key is not looked up in images. An emoticon naming a missing picture still
            // loads, and GetImagePath answers false for it later.
            e.pictureKey = static_cast<std::uint32_t>(key);
            // Rows come by id, so each category's list ends up ascending. An emoticon whose
            // category does not exist joins no list but can still be found by its id.
            for (auto& c : s.categories) {
                if (c.id == category) c.ids.push_back(e.id);
            }
            // std::move is only a cast, so e.id is still intact when it is read as the key; the
            // record is emptied by the assignment afterwards.
            s.emoticons[e.id] = std::move(e);
        }
        return !st.Failed();
    }

    bool ActEmoticons(PackSnapshot& s)
    {
        Statement st(db_, "SELECT id, text, tooltip1, tooltip2, image FROM act_emoticons", error_);
        if (!Query(st, "act_emoticons")) return false;
        while (st.Next()) {
            ActEmoticonRecord a;
            std::int64_t key = 0;
            if (!st.Int(0, a.id) || !st.Text(1, a.text) || !st.Text(2, a.tooltip1) || !st.Text(3, a.tooltip2) ||
                !st.Int(4, key, 0, 0xFFFFFFFFll))
                return false;
            // As with emoticons, the picture key is stored without checking that images has it.
            a.pictureKey = static_cast<std::uint32_t>(key);
            s.actEmoticons[a.id] = std::move(a);
        }
        return !st.Failed();
    }

    bool Paths(PackSnapshot& s)
    {
        {
            Statement st(db_, "SELECT idx, path FROM flash_paths", error_);
            // An index is not limited to the known range here; GetFlashPath simply looks for the
            // number it is given.
            if (!Query(st, "flash_paths") || !IntPathRows(st, s.flashPaths)) return false;
        }
        Statement st(db_, "SELECT id, path FROM sounds", error_);
        return Query(st, "sounds") && IntPathRows(st, s.sounds);
    }

    sqlite3* db_;
    std::string folder_;
    std::string& error_;
};

}  // namespace

// Returns a finished snapshot, or null with the reason in `error`. The connection lives only for
// this call, so nothing in the snapshot may point into SQLite's memory; the cells are copied out
// for that reason.
std::unique_ptr<PackSnapshot> LoadResourcePack(const std::string& packPath, const std::string& programFolder,
                                               std::string& error)
{
    error.clear();
    Db db;
    // Read-only mode also means that a missing file is an error and is not created empty. SQLite's
    // own locking can be left out because the connection never leaves this call.
    const int rc = sqlite3_open_v2(packPath.c_str(), &db.handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message has to be fetched before `db` closes the handle. Without a handle, as when
        // memory ran out, only the result code can be described.
        error = "cannot open " + packPath + ": " + (db.handle ? sqlite3_errmsg(db.handle) : sqlite3_errstr(rc));
        return nullptr;
    }
    // The file is read as untrusted input.
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // No single string, blob or row may exceed 4 MiB (1 << 22 bytes); SQLite reports an error for
    // a larger one.
    sqlite3_limit(db.handle, SQLITE_LIMIT_LENGTH, 1 << 22);
    sqlite3_exec(db.handle, "PRAGMA cell_size_check=ON; PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
    // Installed before the first query, so that the schema check counts against the budget too.
    sqlite3_progress_handler(db.handle, kProgressStep, &Progress, &db.budget);

    auto snapshot = std::make_unique<PackSnapshot>();
    Loader loader(db.handle, programFolder, error);
    if (!loader.Run(*snapshot)) {
        // Makes sure a null result always carries a reason.
        if (error.empty()) error = "the pack cannot be read";
        return nullptr;
    }
    // GetLevels hands this list out as it is and GetLevelByTitle takes the first match in it, so
    // both depend on ascending order.
    std::sort(snapshot->levelOrder.begin(), snapshot->levelOrder.end());
    return snapshot;
}
