// The program folder of the chat tests: a temporary folder that stands in for the executable's
// folder, so "usersetting.ini" is the test's own, with the run folder's pictures linked in and a
// copy of the generated resource pack that adds the levels the chat rows need:
//   level 7  a member level with a picture but no title, and without right 63 (no entry line);
//   level 8  a member level without a picture (its badge falls back to the user level's).
// The other levels are the generated pack's: 1 guest (rights 1, 7, 63; right 70 = 3000 ms; no 2,
// 3, 64, 66), 2 member (1, 2, 3, 7, 63; no 21, 64, 66), 3 VIP (adds 21 and 64), 4 manager (adds 66).
// The emoticon categories are the generated 1 (67), 2 (60) and 3 (58), and category 5 "收藏" with
// the 70 emoticons 401-470.
//
// Which thread calls: the test's main thread.
#pragma once

#include "app/config_values.h"
#include "app/skin_colors.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace chattest {

inline const std::string kRunDir = ORMA_RUN_DIR;

inline bool ExecSql(const std::string& db, const std::string& sql)
{
    sqlite3* h = nullptr;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) {
        sqlite3_close(h);
        return false;
    }
    const bool ok = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// The SQL that turns the generated pack into the test pack.
inline const char* TestPackSql()
{
    return "INSERT INTO levels VALUES(7, '无题', '', 25, 0, 0, 'resource/level/3.gif', 'resource/level/3_1.bmp', "
           "'resource/level/3_2.bmp');"
           "INSERT INTO levels VALUES(8, '无图', '徽章', 26, 0, 0, '', 'resource/level/2_1.bmp', "
           "'resource/level/2_2.bmp');"
           "INSERT INTO rights SELECT 7, right_no, value, target FROM rights WHERE level = 2 AND right_no <> 63;"
           "INSERT INTO rights SELECT 8, right_no, value, target FROM rights WHERE level = 2;"
           // Emoticons: category 5, which the emoticon box shows as its last tab, is not the
           // second smallest id (1, 2, 3, 5), and has two pages: ids 401-470 on pictures 1-70.
           "INSERT INTO emoticon_categories VALUES(5, '收藏', 5);"
           "INSERT INTO emoticons SELECT id + 400, 5, '收藏 ' || id, id FROM emoticons WHERE id BETWEEN 1 AND 70;";
}

// The chat bar's rows: right 5 (the room font) for the chat-limit levels 1000 and 2000, and for
// each right the bar asks, a level 100 + r that is the room manager (level 4) without right r:
// 104, 105, 106, 107, 108, 109, 132, 154, 166 and 175.
inline std::string ChatBarLevelsSql()
{
    std::string sql = "INSERT INTO rights SELECT 1000, right_no, value, target FROM rights WHERE level = 3 AND "
                      "right_no = 5;"
                      "INSERT INTO rights SELECT 2000, right_no, value, target FROM rights WHERE level = 3 AND "
                      "right_no = 5;";
    for (int right : {4, 5, 6, 7, 8, 9, 32, 54, 66, 75}) {
        const std::string level = std::to_string(100 + right);
        sql += "INSERT INTO levels SELECT " + level + ", '无权" + std::to_string(right) +
               "', title, sort, listed, quota, picture, icon1, icon2 FROM levels WHERE level = 4;";
        sql += "INSERT INTO rights SELECT " + level +
               ", right_no, value, target FROM rights WHERE level = 4 AND "
               "right_no <> " +
               std::to_string(right) + ";";
    }
    return sql;
}

// The received lines' rows: level 71, a level with right 5 (font lines) but without right 7
// (emoticon codes), and right 5 for levels 1000 and 2000 (their font lines). "OR IGNORE": another
// block may give the short levels the same right.
inline const char* ReceivedLinesPackSql()
{
    return "INSERT OR IGNORE INTO levels VALUES(71, '无表情', '', 27, 0, 0, 'resource/level/3.gif', "
           "'resource/level/3_1.bmp', 'resource/level/3_2.bmp');"
           "INSERT OR IGNORE INTO rights SELECT 71, right_no, value, target FROM rights "
           "WHERE level = 3 AND right_no <> 7;"
           "INSERT OR IGNORE INTO rights SELECT level, 5, 1, 'any' FROM levels WHERE level IN (1000, 2000);";
}

class ProgramFolder {
public:
    // `packSql`: the statements run on the copy of the pack, in order (the chat tests' levels and
    // rights unless a test names its own).
    explicit ProgramFolder(std::vector<std::string> packSql = {TestPackSql(), ChatBarLevelsSql(),
                                                               ReceivedLinesPackSql()})
        : m_packSql(std::move(packSql))
    {
        std::string tmpl = "/tmp/orma-chat-XXXXXX";
        if (char* p = ::mkdtemp(tmpl.data())) m_path = p;
    }
    ~ProgramFolder()
    {
        Unload();
        plat::SetModuleFolder("");
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // Lays the folder out, makes it the module folder and loads the test pack into
    // g_pResourceMrg, the settings block and the skin colours. False when any step fails.
    bool Load()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (m_path.empty()) return false;
        for (const char* name : {"skins", "Skins"})
            if (fs::exists(kRunDir + "/" + name))
                fs::create_directory_symlink(kRunDir + "/" + name, m_path + "/" + name, ec);
        fs::create_directories(m_path + "/resource", ec);
        for (const auto& entry : fs::directory_iterator(kRunDir + "/resource", ec)) {
            const std::string name = entry.path().filename().string();
            if (name == "config.db") continue;
            fs::create_symlink(entry.path(), m_path + "/resource/" + name, ec);
        }
        const std::string pack = m_path + "/resource/config.db";
        fs::copy_file(kRunDir + "/resource/config.db", pack, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
        for (const std::string& sql : m_packSql)
            if (!ExecSql(pack, sql)) return false;
        plat::SetModuleFolder(m_path);
        const std::u16string folder = plat::Utf8ToUtf16(m_path);
        if (!Res_InitializeResMrg(folder.c_str(), (folder + u"/resource/config.db").c_str(),
                                  (folder + u"/resource").c_str(), u"", 0))
            return false;
        g_pResourceMrg.store(Res_GetResMrgInstance());
        InitClientSettings();
        g_pResourceMrg.load()->GetClientSettings(g_clientSettings);
        LoadSkinColorsFromResMrg();
        m_loaded = true;
        return true;
    }
    void Unload()
    {
        if (m_loaded) Res_UnInitializeResMrg();
        m_loaded = false;
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    std::string IniFile() const { return m_path + "/usersetting.ini"; }

private:
    std::vector<std::string> m_packSql;
    std::string m_path;
    bool m_loaded = false;
};

}  // namespace chattest
