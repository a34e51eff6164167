// Small helpers of the loader tests: a private temp folder and skin files written into it.
#pragma once

#include "platform/base/files.h"
#include "platform/base/text.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace skintest {

// A unique folder under the temp directory, removed with its contents at the end.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/orma_skin_XXXXXX";
        char* made = mkdtemp(templ.data());
        path_ = made ? made : "";
    }
    ~TempFolder()
    {
        if (!path_.empty()) plat::RemoveTree(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// CRLF-joined lines; the UTF-16 mark stays at the head of the first line, so skins start with an
// empty one.
inline std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    bool first = true;
    for (const char* l : lines) {
        if (!first) out += "\r\n";
        out += l;
        first = false;
    }
    return out;
}

// UTF-8 text -> FF FE + UTF-16LE bytes.
inline std::string Utf16File(const std::string& utf8)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : plat::Utf8ToUtf16(utf8)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    const std::size_t cut = path.rfind('/');
    if (cut != std::string::npos) plat::CreateDirectories(path.substr(0, cut));
    return plat::WriteFileAtomic(path, bytes);
}

}  // namespace skintest
