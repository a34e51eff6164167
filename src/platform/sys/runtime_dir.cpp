/*
 * Finds or creates a folder of the calling user that gives others no access, and reports it as the
 * temporary path. PrivateRuntimeFolder tries the XDG runtime folder, then the temporary folder;
 * each candidate goes through OwnFolder, which creates it and has IsOwnPrivateFolder check it.
 * Nothing is cached, so each call reads the environment and checks again.
 */
#include "platform/sys/runtime_dir.h"

#include "platform/base/sync.h"
#include "platform/base/text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {

bool IsOwnPrivateFolder(const std::string& path, bool fixMode)
{
    if (path.empty()) return false;
    // Opened without following a link, so the checks below are about the folder itself and not
    // about whatever a link in its place would lead to.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // 077 covers the group and other bits: 0755 leaves 055, so the folder is refused or set to
    // 0700 through the same descriptor that was checked.
    if (ok && (st.st_mode & 077) != 0) ok = fixMode && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

namespace {

// Creates `path` 0700 when missing, then checks it as above.
std::string OwnFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsOwnPrivateFolder(path, true) ? path : std::string();
}

}  // namespace

std::string PrivateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsOwnPrivateFolder(runtime, false)) {
        std::string dir = OwnFolder(std::string(runtime) + "/orma");
        if (!dir.empty()) return dir;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? std::string(tmp) : std::string("/tmp");
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return OwnFolder(base + "/orma-" + std::to_string(::geteuid()));
}

}  // namespace plat::sys

DWORD GetTempPathW(DWORD bufferLength, char16_t* buffer)
{
    const std::string dir = plat::sys::PrivateRuntimeFolder();
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const std::u16string wide = plat::Utf8ToUtf16(dir + "/");
    // For "/run/user/1000/orma/" needed is 21: a buffer of 20 gets 21 back and stays untouched,
    // one of 21 is filled and gets 20.
    const DWORD needed = static_cast<DWORD>(wide.size() + 1);
    if (!buffer || bufferLength < needed) return needed;
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = u'\0';
    return needed - 1;
}
