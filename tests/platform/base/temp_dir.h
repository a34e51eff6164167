// A unique folder per test, removed afterwards with the standard library (independent of the
// file helpers under test).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform_test {

class TempDir {
public:
    explicit TempDir(const std::string& parent = "/tmp")
    {
        std::string tmpl = parent + "/orma-base-XXXXXX";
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

}  // namespace platform_test
