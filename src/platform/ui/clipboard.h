// The system clipboard as the windows put text on it: open it for a window, empty it, place text
// in one of the two text formats, close it. What is placed is on the desktop's clipboard at once,
// where any other program reads it (as UTF-8 text on X11) for as long as this process keeps it.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>

constexpr UINT CF_TEXT = 1;          // 8-bit text in the process's ANSI code page
constexpr UINT CF_UNICODETEXT = 13;  // UTF-16 text

// Opens the clipboard for `owner` (may be null); FALSE while it is open already.
BOOL OpenClipboard(HWND owner);
// Empties the clipboard; FALSE when it is not open.
BOOL EmptyClipboard();
// Places `bytes` bytes of text at `data` in `format` (CF_TEXT or CF_UNICODETEXT). The text ends at
// its first zero character or at the end of the bytes; the data is copied, the caller keeps its
// buffer. FALSE when the clipboard is not open, the format is another, or `data` is null.
BOOL SetClipboardData(UINT format, const void* data, std::size_t bytes);
BOOL CloseClipboard();
