// Listing a folder the Windows way: FindFirstFileW with a pattern ("folder\*.*", "folder\*tmp"),
// then FindNextFileW until it fails with ERROR_NO_MORE_FILES, then FindClose. A pattern without
// a folder lists the module folder.
//
// Names match the pattern's last component without case ('*' any run, '?' one character; "*.*"
// and "*" match every name, with or without a dot). Entries come in the order the system lists
// them, "." and ".." among them. Attributes: FILE_ATTRIBUTE_DIRECTORY for folders,
// FILE_ATTRIBUTE_HIDDEN for a name that starts with a dot ("." and ".." aside),
// FILE_ATTRIBUTE_READONLY when the owner cannot write, FILE_ATTRIBUTE_NORMAL when none of these
// holds; the system and temporary attributes are never set (no file here has them).
//
// Which thread calls: any; one search handle is used by one thread at a time.
#pragma once

#include "platform/base/wintypes.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;

constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_NO_MORE_FILES = 18;

constexpr DWORD kMaxPath = 260;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char16_t cFileName[kMaxPath];
    char16_t cAlternateFileName[14];
};

// INVALID_HANDLE_VALUE with the last error set (ERROR_PATH_NOT_FOUND: no such folder;
// ERROR_FILE_NOT_FOUND: nothing matches; ERROR_ACCESS_DENIED: the folder cannot be read).
HANDLE FindFirstFileW(const char16_t* pattern, WIN32_FIND_DATAW* data);
// FALSE with ERROR_NO_MORE_FILES at the end of the listing.
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE search);
