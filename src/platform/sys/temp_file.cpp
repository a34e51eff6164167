// Temporary file names: the number is tried from a random start through the 16-bit range, the
// file created exclusively, so two threads or processes never share one.
#include "platform/sys/temp_file.h"

#include "platform/base/random.h"
#include "platform/base/sync.h"
#include "platform/base/sys_error.h"
#include "platform/base/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Counts the terminator, so the longest name that passes has 259 units.
constexpr std::size_t kMaxPath = 260;

// "/tmp", "abcd" and 0x1A give "/tmp/abc1A.tmp": a missing slash is added, the prefix is cut to
// three units, and the number is written in hex without padding.
std::u16string NameFor(std::u16string folder, const char16_t* prefix, UINT unique)
{
    if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
    std::u16string head = prefix ? std::u16string(prefix) : std::u16string();
    if (head.size() > 3) head.resize(3);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFFu);
    return folder + head + plat::Utf8ToUtf16(hex) + u".tmp";
}

bool Fits(const std::u16string& name, char16_t* out)
{
    if (name.size() >= kMaxPath) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    name.copy(out, name.size());
    out[name.size()] = u'\0';
    return true;
}

}  // namespace

UINT GetTempFileNameW(const char16_t* folder, const char16_t* prefix, UINT unique, char16_t* out)
{
    if (!folder || !*folder || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A number given by the caller only forms the name; no file is created or looked for. 0x10000
    // masks to 0 and becomes 1, since a result of 0 means failure.
    if (unique != 0) {
        unique &= 0xFFFFu;
        if (unique == 0) unique = 1;
        return Fits(NameFor(folder, prefix, unique), out) ? unique : 0;
    }
    std::uint16_t start = 0;
    plat::SystemRandomBytes(&start, sizeof start);
    for (UINT i = 0; i < 0x10000u; ++i) {
        // Wraps at 16 bits: after 0xFFFF comes 0, replaced by 1, so the loop can reach all 65535
        // nonzero numbers.
        const UINT number = ((start + i) & 0xFFFFu) ? ((start + i) & 0xFFFFu) : 1;
        const std::u16string name = NameFor(folder, prefix, number);
        // Checked before the file is created, so no file is left behind whose name cannot be
        // returned.
        if (name.size() >= kMaxPath) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        const int fd = ::open(plat::Utf16ToUtf8(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return Fits(name, out) ? number : 0;
        }
        // Only a taken name is worth another number; an error such as a missing folder would just
        // repeat.
        if (errno != EEXIST) {
            plat::SetLastErrorFromErrno();
            return 0;
        }
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return 0;
}
