// The operating-system version the program is told about. The skin library decides between its
// old and new painting by it; this system reports a modern version (10.0, an NT workstation,
// no service-pack text), so every "newer than" test takes the modern path.
//
// Which thread calls: any (no state).
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;  // the caller sets it: 276, or 284 for the extended record
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];  // service-pack text
};
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(offsetof(OSVERSIONINFOW, szCSDVersion) == 20);

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;

// Fills the record by its size field; FALSE (the record untouched) for a null pointer
// or a size that is neither record's, so a caller's short buffer is never overrun.
BOOL GetVersionExW(OSVERSIONINFOW* info);
BOOL GetVersionExW(OSVERSIONINFOEXW* info);
