// The private per-user folder of the program's lock files and temporary files, and the
// temporary-path call that start-up reads it through.
#pragma once

#include "platform/base/wintypes.h"

#include <string>

namespace plat::sys {

// "$XDG_RUNTIME_DIR/orma" when the runtime folder is set and ours, else "orma-<uid>" under the
// system's temporary folder ($TMPDIR when absolute, else /tmp). The folder is created 0700 when
// missing; an existing one must be a real folder (no link) of the calling user, and loses any
// access that others had. Empty when no such folder can be had (another user's folder, a link in
// its place). No trailing slash. Which thread calls: any.
std::string PrivateRuntimeFolder();

// True when `path` names a folder (not a link) owned by the calling user; with `fixMode` the
// folder's mode becomes 0700 when others had access, else such a folder is refused.
bool IsOwnPrivateFolder(const std::string& path, bool fixMode);

}  // namespace plat::sys

// The private runtime folder with a trailing '/'. Returns the length copied (without the
// terminator), or, when the buffer is too small or null, the size needed including the
// terminator; 0 when there is no such folder (last error set).
DWORD GetTempPathW(DWORD bufferLength, char16_t* buffer);
