// Hashing of texts and files, folder creation and the process helpers.
#pragma once

#include "platform/base/wintypes.h"

#include <string>
#include <string_view>

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5HexOfString(std::string_view bytes);

// MD5 of a whole file (read in pieces, so any size works) as 32 lower-case hexadecimal digits;
// empty when the file cannot be opened or read. Program paths ("\skins\...") are resolved.
std::string Md5HexOfFile(const std::u16string& path);

// Makes sure the folder exists, creating every missing parent from the outermost inwards.
// True when the path is a folder afterwards (whatever further attribute bits it carries).
// Attributes other than the folder bit have no meaning here and are accepted as given.
bool CreateDirectoryTree(const std::u16string& path, DWORD attributes);

// Ends every process whose executable name, lower-cased, equals the name (a ".exe" suffix on
// either side is ignored). Returns 0 when the process list cannot be read, otherwise 1.
int KillProcessByName(const std::u16string& lowerName);
bool IsProcessRunning(const std::u16string& lowerName);
