// Error codes between errno and the Windows numbers, their texts, and the error mode.
#include "platform/base/sys_error.h"

#include "platform/base/sync.h"
#include "platform/base/text.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ErrorPair {
    DWORD code;
    int err;
};
// Codes a Windows program compares or shows, with their closest errno value. The first pair of
// an errno value gives its code.
constexpr ErrorPair kPairs[] = {
    {2, ENOENT},  {3, ENOENT},     {5, EACCES},     {5, EPERM},     {6, EBADF},     {8, ENOMEM},
    {17, EXDEV},  {19, EROFS},     {32, EBUSY},     {80, EEXIST},   {87, EINVAL},   {112, ENOSPC},
    {122, ERANGE}, {145, ENOTEMPTY}, {183, EEXIST}, {206, ENAMETOOLONG}, {267, ENOTDIR}, {1392, EIO},
};
// Marks a code built from an errno value that has no pair above, with the errno kept in the low
// bits: 110 becomes 0x2000006E, and TextOf clears the flag to get 110 back.
constexpr DWORD kUnmappedFlag = 0x20000000u;

std::atomic<UINT> g_errorMode{0};

std::u16string TextOf(DWORD code)
{
    // Codes 0 and 18 have no pair in the table, so without these two lines they would come out as
    // "Unknown error".
    if (code == 0) return u"The operation completed successfully.";
    if (code == 18) return u"There are no more files.";
    int err = 0;
    if (code & kUnmappedFlag) {
        err = static_cast<int>(code & ~kUnmappedFlag);
    } else {
        for (const ErrorPair& p : kPairs) {
            if (p.code == code) {
                err = p.err;
                break;
            }
        }
    }
    // Still 0 when the code has neither a pair nor the flag.
    if (err == 0) return u"Unknown error " + plat::Utf8ToUtf16(std::to_string(code));
    char buffer[256] = {};
    // The GNU strerror_r answers with a pointer that may or may not be the buffer.
    const char* text = ::strerror_r(err, buffer, sizeof buffer);
    return plat::Utf8ToUtf16(text ? text : "");
}

}  // namespace

DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, char16_t* buffer, DWORD size, va_list*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string text = TextOf(messageId);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // One unit more than the text, zeroed by calloc, so the copy below, which writes no
        // terminator, still ends in a null.
        auto* out = static_cast<char16_t*>(std::calloc(text.size() + 1, sizeof(char16_t)));
        if (!out) {
            // 8 is the code the table pairs with ENOMEM.
            SetLastError(8);
            return 0;
        }
        text.copy(out, text.size());
        *reinterpret_cast<char16_t**>(buffer) = out;
        return static_cast<DWORD>(text.size());
    }
    // Checked before the cut, because size - 1 is unsigned and would wrap to a huge length at 0.
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    text.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

void* LocalFree(void* memory)
{
    std::free(memory);
    return nullptr;
}

UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }

namespace plat {

DWORD SystemErrorFromErrno(int err)
{
    if (err == 0) return 0;
    // The first match wins, so the table's order matters: EEXIST gives 80, not 183, and ENOENT
    // gives 2, not 3.
    for (const ErrorPair& p : kPairs) {
        if (p.err == err) return p.code;
    }
    return kUnmappedFlag | static_cast<DWORD>(err);
}

DWORD SetLastErrorFromErrno()
{
    // errno is read before any other call, which could overwrite it.
    const DWORD code = SystemErrorFromErrno(errno);
    SetLastError(code);
    return code;
}

}  // namespace plat
