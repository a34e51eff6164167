// Moving a file over rename(2), with the cross-file-system copy of the file helpers.
#include "platform/base/move_file.h"

#include "platform/base/files.h"
#include "platform/base/sync.h"
#include "platform/base/sys_error.h"

#include <cerrno>
#include <cstdio>

BOOL MoveFileExW(const char16_t* from, const char16_t* to, DWORD flags)
{
    if (!from || !to || !*from || !*to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string source = plat::ResolvePath(std::u16string_view(from));
    const std::string target = plat::ResolvePath(std::u16string_view(to));
    if (!plat::FileExists(source)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // rename replaces an existing target without asking, so a move that must not replace has to be
    // stopped before it.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && plat::FileExists(target)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (std::rename(source.c_str(), target.c_str()) == 0) return TRUE;
    // EXDEV means the two paths lie on different file systems, where rename cannot work. Other
    // errors skip the copy and go straight to the last error.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
        if (plat::MovePath(source, target)) return TRUE;
    }
    plat::SetLastErrorFromErrno();
    return FALSE;
}
