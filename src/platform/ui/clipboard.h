// The system clipboard as the windows put text on it: open it for a window, empty it, place text
// in one of the two text formats, close it. What is placed is on the desktop's clipboard at once,
// where any other program reads it (as UTF-8 text on X11) for as long as this process keeps it.
//
// Private formats are registered by name: each name gets one number from 0xC000 for the whole
// process, and data of that format travels between windows and programs (drag and drop) under a
// MIME type made from the name, so another program registering the same name exchanges it.
//
// Which thread calls: the UI thread; RegisterClipboardFormatW and ClipboardFormatMimeType any.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>
#include <string>

// A format's number as the data exchange interfaces name it.
using CLIPFORMAT = WORD;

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

// The number of the private format called `name`: the same number for the same name (letters of
// either case are the same name) for as long as the process runs, a new one from 0xC000 for a
// name not seen before. 0 for a null or empty name, or when every number up to 0xFFFF is taken.
UINT RegisterClipboardFormatW(const char16_t* name);

namespace plat::ui {
// The MIME type that data of `format` travels under: "application/x-orma-format." and the
// registered name (ASCII letters in lower case, characters other than letters, digits, '-' and
// '_' as %XX of their UTF-8 bytes), so "DragItem" travels as "application/x-orma-format.dragitem";
// numbers below 0xC000 travel as "application/x-orma-format-number.N" (N in decimal).
// Empty for a number from 0xC000 that no name was registered for.
std::string ClipboardFormatMimeType(UINT format);
}  // namespace plat::ui
