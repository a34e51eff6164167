// Emoticon pictures for the chat edit: the first frame of a GIF file as a bitmap.
//
// Which thread calls: the UI thread (the bitmap is a GDI object of the UI).
#pragma once

#include "platform/gdi/gdi.h"

#include <cstddef>
#include <string>

// The largest picture file read; an emoticon is a few kilobytes, so a bigger file is not one.
constexpr std::size_t kMaxPictureFileBytes = 1024 * 1024;

// Reads the file whole (the name resolves like every program path) and draws the first frame of
// the GIF in it into a new bitmap of `width` x `height` (the picture's own size when either is 0
// or less) over white. Null when the file is missing, larger than kMaxPictureFileBytes or not a
// picture. The caller deletes the bitmap.
HBITMAP LoadPictureFirstFrame(const std::u16string& path, int width = 0, int height = 0);
