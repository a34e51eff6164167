// Helpers of the application-shell tests: temporary program folders holding a copy of the
// generated resource pack, the sqlite3 command-line tool as the independent reader of packs and
// databases, and small process helpers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sqlite3.h>

#include "../platform/base/temp_dir.h"

namespace app_test {

inline const std::string kRunDir = ORMA_RUN_DIR;
inline const std::string kSourceDir = ORMA_SOURCE_DIR;
inline const std::string kGeneratedPack = kRunDir + "/resource/config.db";

using TempDir = platform_test::TempDir;

// A program folder with "resource/config.db" copied from the generated pack.
inline std::string MakeProgramFolder(const TempDir& dir)
{
    std::filesystem::create_directories(dir / "resource");
    std::filesystem::copy_file(kGeneratedPack, dir / "resource/config.db",
                               std::filesystem::copy_options::overwrite_existing);
    return dir.path();
}

// Runs SQL on a database file (for building hostile packs); true when it ran.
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

// The standard output of a shell command.
inline std::string Capture(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Rows of a query as the sqlite3 tool prints them (fields split by 0x1F, rows by 0x1E).
inline std::vector<std::vector<std::string>> CliRows(const std::string& db, const std::string& sql)
{
    const std::string text =
        Capture("sqlite3 -batch -noheader -separator \"$(printf '\\037')\" -newline \"$(printf '\\036')\" '" + db +
                "' \"" + sql + "\"");
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\x1e', start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> row;
        const std::string line = text.substr(start, end - start);
        std::size_t f = 0;
        for (;;) {
            const std::size_t sep = line.find('\x1f', f);
            row.push_back(line.substr(f, sep == std::string::npos ? std::string::npos : sep - f));
            if (sep == std::string::npos) break;
            f = sep + 1;
        }
        rows.push_back(std::move(row));
        start = end + 1;
    }
    return rows;
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// A module folder for the test build of the client: the executable copied in, the generated data
// beside it linked (the skin folder "Skins" only when asked), and its own copy of the pack, which
// a test may change; everything else under "resource" linked.
inline void MakeShellModuleFolder(const std::filesystem::path& folder, bool withSkin = true)
{
    namespace fs = std::filesystem;
    const fs::path run = kRunDir;
    fs::copy_file(run / "app_test_shell", folder / "app_test_shell");
    std::vector<const char*> links = {"skins", "icons", "dmprpt.exe"};
    if (withSkin) links.push_back("Skins");
    for (const char* name : links) fs::create_directory_symlink(run / name, folder / name);
    fs::create_directory(folder / "resource");
    for (const auto& entry : fs::directory_iterator(run / "resource")) {
        if (entry.path().filename() == "config.db")
            fs::copy_file(entry.path(), folder / "resource/config.db");
        else
            fs::create_directory_symlink(entry.path(), folder / "resource" / entry.path().filename());
    }
}

// "usersetting.ini" in a program folder as the program keeps it (UTF-16LE with its mark) with
// "NoRemind" 1: start-up shows no age notice.
inline void WriteNoRemindSetting(const std::string& folder)
{
    const std::string text = "[ROOMFONT]\r\nNoRemind=1\r\n";
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string{c, '\0'};
    if (FILE* f = std::fopen((folder + "/usersetting.ini").c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace app_test
