/*
 * Hashes byte strings and files with MD5, creates folder trees, and finds or ends processes by
 * name. Paths are resolved to real file-system paths first, and process names are converted to
 * UTF-8. The functions keep no state between calls and report failure through their return values.
 */
#include "foundation/util/file_utils.h"

#include "foundation/crypt/md5_context.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/sys/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string Md5HexOfString(std::string_view bytes)
{
    MD5Context ctx;
    ctx.Update(bytes);
    return ctx.HexDigest();
}

std::string Md5HexOfFile(const std::u16string& path)
{
    if (path.empty()) return {};
    const std::string real = plat::ResolvePath(path);
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st { };
    // Opening a folder read-only succeeds, so folders are turned away here. Asking the descriptor
    // rather than the path checks the very file that is read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return {};
    }
    MD5Context ctx;
    std::vector<unsigned char> block(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return {};
        }
        // An empty file ends here at once and still yields 32 digits, unlike a failure.
        if (got == 0) break;
        ctx.Update(block.data(), static_cast<unsigned int>(got));
    }
    ::close(fd);
    return ctx.HexDigest();
}

bool CreateDirectoryTree(const std::u16string& path, DWORD /*attributes*/)
{
    if (path.empty()) return false;
    std::string real = plat::ResolvePath(path);
    while (real.size() > 1 && real.back() == '/') real.pop_back();
    if (IsFolder(real)) return true;

    // Every prefix that ends before a separator, outermost first, then the path itself.
    for (std::size_t pos = real.find('/', 1); pos != std::string::npos; pos = real.find('/', pos + 1)) {
        // For /a/b/c the prefixes are /a and /a/b. The mkdir results are ignored because another
        // process may create a folder first; the final IsFolder decides.
        const std::string prefix = real.substr(0, pos);
        if (!IsFolder(prefix)) ::mkdir(prefix.c_str(), 0777);
    }
    ::mkdir(real.c_str(), 0777);
    return IsFolder(real);
}

int KillProcessByName(const std::u16string& lowerName)
{
    // Only a negative result gives 0, so 1 does not prove that a process was ended.
    return plat::KillProcessesByName(plat::Utf16ToUtf8(lowerName)) < 0 ? 0 : 1;
}

bool IsProcessRunning(const std::u16string& lowerName)
{
    return plat::IsProcessNameRunning(plat::Utf16ToUtf8(lowerName));
}
