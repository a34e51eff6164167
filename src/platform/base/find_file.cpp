// Folder listings over opendir/readdir.
#include "platform/base/find_file.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/sys_error.h"
#include "platform/base/text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Lists a folder through opendir and readdir and reports the entries in Win32 form. FindFirstFileW
// splits its argument into folder and pattern, opens the folder and keeps the search in a
// heap-allocated FindState whose address becomes the handle. It and FindNextFileW advance the same
// directory stream through NextMatch, which skips entries until one fits. When NextMatch fails,
// errno tells the end of the listing from a read error. Each successful FindFirstFileW needs one
// FindClose, which releases stream and state.
struct FindState {
    DIR* dir = nullptr;
    std::string folder;
    std::u16string pattern;
};

// Windows wildcard matching without case: '*' any run (also empty), '?' one character.
bool Matches(std::u16string_view pattern, std::u16string_view name)
{
    std::size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || plat::AsciiToLower(pattern[p]) == plat::AsciiToLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // On a mismatch after a star, the star takes one more character and matching resumes
            // just behind it. With "*ab" against "aab", 'b' fails at index 1, so p and n both go
            // back to 1 and "ab" then matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

bool MatchesPattern(const std::u16string& pattern, const std::u16string& name)
{
    // "*.*" names every entry, dotted or not, as it always has on Windows.
    if (pattern == u"*.*" || pattern == u"*") return true;
    return Matches(pattern, name);
}

// Fills `data` from the next matching entry; false at the end (errno 0) or on a read error.
bool NextMatch(FindState& s, WIN32_FIND_DATAW* data)
{
    for (;;) {
        // readdir returns null both at the end and on failure, and only a failure sets errno.
        // Clearing it on each pass also drops what a failed lstat left behind.
        errno = 0;
        const dirent* e = ::readdir(s.dir);
        if (!e) return false;
        const std::u16string name = plat::Utf8ToUtf16(e->d_name);
        // cFileName holds 260 units with its terminator, so 259 is the longest name reported.
        if (!MatchesPattern(s.pattern, name) || name.size() >= kMaxPath) continue;
        struct stat st {};
        const std::string full = s.folder + "/" + e->d_name;
        // lstat describes a symbolic link itself, so a link to a folder is not marked as a
        // directory.
        if (::lstat(full.c_str(), &st) != 0) continue;  // gone meanwhile
        // The zero fill also supplies the name's terminator, since copy() adds none.
        std::memset(data, 0, sizeof(*data));
        DWORD attributes = 0;
        if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
        const bool selfOrParent = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
        if (e->d_name[0] == '.' && !selfOrParent) attributes |= FILE_ATTRIBUTE_HIDDEN;
        if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
        data->dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // A size of 0x140000000 (5 GiB) gives high 1 and low 0x40000000.
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        name.copy(data->cFileName, name.size());
        return true;
    }
}

}  // namespace

HANDLE FindFirstFileW(const char16_t* pattern, WIN32_FIND_DATAW* data)
{
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string text(pattern);
    const std::size_t cut = text.find_last_of(u"\\/");
    // The separator stays with the folder, so "/x*" gives "/" and not an empty name.
    const std::u16string folderPart = cut == std::u16string::npos ? u"." : text.substr(0, cut + 1);
    auto* s = new FindState;
    s->pattern = cut == std::u16string::npos ? text : text.substr(cut + 1);
    s->folder = plat::ResolvePath(folderPart);
    while (s->folder.size() > 1 && s->folder.back() == '/') s->folder.pop_back();
    s->dir = ::opendir(s->folder.c_str());
    if (!s->dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : plat::SystemErrorFromErrno(errno));
        delete s;
        return INVALID_HANDLE_VALUE;
    }
    if (!NextMatch(*s, data)) {
        // errno is read before closedir, which may change it.
        SetLastError(errno ? plat::SystemErrorFromErrno(errno) : ERROR_FILE_NOT_FOUND);
        ::closedir(s->dir);
        delete s;
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(s);
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data)
{
    if (!search || search == INVALID_HANDLE_VALUE || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* s = reinterpret_cast<FindState*>(search);
    if (NextMatch(*s, data)) return TRUE;
    // The search stays open here, so the caller still owes it a FindClose.
    SetLastError(errno ? plat::SystemErrorFromErrno(errno) : ERROR_NO_MORE_FILES);
    return FALSE;
}

BOOL FindClose(HANDLE search)
{
    if (!search || search == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* s = reinterpret_cast<FindState*>(search);
    ::closedir(s->dir);
    delete s;
    return TRUE;
}
