// The reported operating-system version.
#include "platform/ui/osversion.h"

#include <cstring>

namespace {

// Both overloads share one routine, which picks the record's layout from the size the caller
// stored, not from the pointer's type.
constexpr DWORD kMajor = 10;
constexpr DWORD kMinor = 0;
constexpr DWORD kBuild = 19045;

BOOL Fill(void* record, DWORD size)
{
    if (size == sizeof(OSVERSIONINFOEXW)) {
        // Zeroed first, then copied whole: the fields not set here reach the caller as zero,
        // whatever they held before.
        OSVERSIONINFOEXW v{};
        v.dwOSVersionInfoSize = size;
        v.dwMajorVersion = kMajor;
        v.dwMinorVersion = kMinor;
        v.dwBuildNumber = kBuild;
        v.dwPlatformId = VER_PLATFORM_WIN32_NT;
        v.wProductType = VER_NT_WORKSTATION;
        std::memcpy(record, &v, sizeof(v));
        return TRUE;
    }
    if (size == sizeof(OSVERSIONINFOW)) {
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = size;
        v.dwMajorVersion = kMajor;
        v.dwMinorVersion = kMinor;
        v.dwBuildNumber = kBuild;
        v.dwPlatformId = VER_PLATFORM_WIN32_NT;
        std::memcpy(record, &v, sizeof(v));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) { return info ? Fill(info, info->dwOSVersionInfoSize) : FALSE; }
// With the size field at 276, just the first 276 bytes are written and the last 8 keep their
// values.
BOOL GetVersionExW(OSVERSIONINFOEXW* info) { return info ? Fill(info, info->dwOSVersionInfoSize) : FALSE; }
