// Arbitrary texts through StoreLine and ClearLine into a scratch database, read back through
// LoadAutoChat. The input is a list of operations: a byte whose high bit asks to clear instead of
// store and whose low bits give a text length in UTF-16 units, then that many units (two bytes
// each). A model of the member's twenty columns predicts every answer; after the operations the
// lines read back must be the model's, byte for byte, and nothing else in the table may change:
// neither the member's other columns nor the other member's row.
#include "app/local_database.h"
#include "platform/base/text.h"
#include "room/auto_chat_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int32_t kOwn = 1001;

CLocalDatabase* Database()
{
    static CLocalDatabase* db = [] {
        static std::string dir = "/tmp/orma-autochat-fuzz-XXXXXX";
        if (!::mkdtemp(dir.data())) std::abort();
        // The scratch folder goes with the process.
        std::atexit([] {
            CLocalDatabase::DeleteInstance();
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        CLocalDatabase* d = CLocalDatabase::GetInstance();
        d->Open(plat::Utf8ToUtf16(dir + "/omlocal.db").c_str());
        if (!d->IsOpen()) std::abort();
        d->Execute(u"PRAGMA journal_mode = MEMORY");
        d->Execute(u"PRAGMA synchronous = OFF");
        autochat::CreateTable(d);
        return d;
    }();
    return db;
}

// Every cell of the table, each as its type and bytes, row by row.
std::string Snapshot(CLocalDatabase* db, const char16_t* sql)
{
    std::vector<CLocalDatabase::Row> rows;
    if (!db->ExecuteBound(sql, {}, &rows)) std::abort();
    std::string out;
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            out += cell.null ? "N" : "V" + std::to_string(cell.bytes.size()) + ":" + cell.bytes;
        }
        out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CLocalDatabase* db = Database();
    if (!db->Execute(u"DELETE FROM Tab_Automatic_Chat")) std::abort();
    // The other member's row, with lines of its own, and the own row made as a first visit does.
    if (!db->Execute(u"INSERT INTO Tab_Automatic_Chat VALUES (1002, 7, 3, 'a', '', 'b', '', '', '', '', '', '', '', "
                     u"'', '', '', '', '', '', '', '', '', 'z')"))
        std::abort();
    if (!autochat::EnsureMemberRow(db, kOwn, 3001)) std::abort();
    const std::string other = Snapshot(db, u"SELECT * FROM Tab_Automatic_Chat WHERE userid = 1002");

    std::array<std::string, autochat::kLineCount> model{};
    std::size_t at = 0;
    while (at < size) {
        const bool clear = (data[at] & 0x80) != 0;
        std::size_t units = data[at] & 0x7F;
        ++at;
        std::u16string text;
        for (; units > 0 && at + 1 < size; --units, at += 2)
            text += static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        // What is kept is the text's UTF-8, lone surrogates replaced.
        const std::string bytes = plat::Utf16ToUtf8(text);
        int holding = -1, free = -1;
        for (int i = 0; i < autochat::kLineCount; ++i) {
            if (model[i].empty()) {
                if (free < 0) free = i;
            } else if (holding < 0 && model[i] == bytes) {
                holding = i;
            }
        }
        if (clear) {
            const bool cleared = autochat::ClearLine(db, kOwn, text);
            if (cleared != (!bytes.empty() && holding >= 0)) std::abort();
            if (cleared) model[holding].clear();
            continue;
        }
        const autochat::StoreResult result = autochat::StoreLine(db, kOwn, text);
        autochat::StoreResult expected = autochat::StoreResult::kStored;
        if (bytes.empty())
            expected = autochat::StoreResult::kFailed;
        else if (holding >= 0)
            expected = autochat::StoreResult::kAlreadyStored;
        else if (free < 0)
            expected = autochat::StoreResult::kFull;
        if (result != expected) std::abort();
        if (result == autochat::StoreResult::kStored) model[free] = bytes;
    }

    std::vector<std::u16string> lines;
    autochat::LoadAutoChat(db, kOwn, &lines);
    std::vector<std::u16string> expected;
    for (const std::string& line : model) {
        if (!line.empty()) expected.push_back(plat::Utf8ToUtf16(line));
    }
    if (lines != expected) std::abort();
    // Read back as bytes too: each column holds exactly the model's bytes.
    std::vector<CLocalDatabase::Row> rows;
    if (!db->ExecuteBound(u"SELECT * FROM Tab_Automatic_Chat WHERE userid = 1001", {}, &rows) || rows.size() != 1)
        std::abort();
    const auto& row = rows.front();
    if (row.size() != 3 + autochat::kLineCount) std::abort();
    if (row[1].bytes != "3001" || row[2].bytes != "0") std::abort();
    for (int i = 0; i < autochat::kLineCount; ++i) {
        if (row[3 + i].null || row[3 + i].bytes != model[i]) std::abort();
    }
    if (Snapshot(db, u"SELECT * FROM Tab_Automatic_Chat WHERE userid = 1002") != other) std::abort();
    if (Snapshot(db, u"SELECT count(*) FROM Tab_Automatic_Chat") != "V1:2\n") std::abort();
    return 0;
}
