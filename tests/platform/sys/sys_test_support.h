// A folder per test, removed afterwards with the standard library.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace sys_test {

// Makes a uniquely named folder under /tmp and deletes its whole tree when the object goes;
// copying is disabled so that one object alone owns the folder. If mkdtemp fails, path() stays
// empty and the destructor removes nothing.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = "/tmp/orma-sys-XXXXXX";
        if (char* p = mkdtemp(tmpl.data())) path_ = p;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace sys_test
