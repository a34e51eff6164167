// Unique temporary file names, as the program asks for them in the folder GetTempPathW gives
// (the private per-user folder of runtime_dir.h).
//
// Which thread calls: any.
#pragma once

#include "platform/base/wintypes.h"

// Writes "<folder><prefix><hex>.tmp" into `out` (at least MAX_PATH = 260 characters); `folder`
// is a real folder path, with or without a trailing '/'; at most the first three characters of
// `prefix` are used. With `unique` 0 a number is chosen whose file does not exist yet and the
// file is created empty (mode 0600), so no other caller gets the same name; the number is
// returned. With another `unique` only the name is made, nothing is created, and `unique` is
// returned. 0 with the last error set when the folder cannot hold a new file or the name would
// not fit.
UINT GetTempFileNameW(const char16_t* folder, const char16_t* prefix, UINT unique, char16_t* out);
