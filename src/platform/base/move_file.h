// Moving a file the Windows way, over the file helpers: program paths ("\OMupdate.exe") are
// resolved under the executable's folder, real paths are taken as they are.
//
// Which thread calls: any.
#pragma once

#include "platform/base/wintypes.h"

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;

// Renames `from` to `to`. Without MOVEFILE_REPLACE_EXISTING an existing target fails the move
// (ERROR_ALREADY_EXISTS); with MOVEFILE_COPY_ALLOWED a target on another file system is reached by
// copying beside it and renaming into place, the source removed only afterwards. A failed move
// leaves both files as they were. FALSE with the last error set on failure.
BOOL MoveFileExW(const char16_t* from, const char16_t* to, DWORD flags);
