/*
 * Supplies the two machine identifiers for the login, a disk serial and the adapter MAC text, and
 * the test that decides whether a serial will do.
 */
#include "app/hardware_id.h"

#include "foundation/util/net_utils.h"
#include "platform/sys/disk_serial.h"

#include <cstdio>
#include <cstring>

char g_szAdapterMac[40] = {};

bool GetPhysicalDriveSerial(BYTE* buffer)
{
    if (!buffer) return false;
    std::string serial = plat::sys::ReadFirstDiskIdentifySerial();
    if (serial.empty()) serial = plat::sys::ReadSysfsDiskSerial();
    if (serial.empty()) return false;
    // At most 255 bytes are copied, so the terminating zero still fits the caller's 256-byte
    // buffer.
    const std::size_t n = serial.size() < 255 ? serial.size() : 255;
    std::memcpy(buffer, serial.data(), n);
    buffer[n] = 0;
    return true;
}

bool IsUsableHardwareId(const std::u16string& text)
{
    if (text.empty()) return false;
    int count = 0;
    // The loop's extra last step counts the terminator: "00012345" gives 5 + 1 = 6 and passes,
    // "1234" gives 5 and fails.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i] : u'\0';
        if (c != u'0') ++count;
    }
    return count >= 6;
}

void ReadAdapterMac()
{
    BYTE first[4] = {};
    BYTE last[2] = {};
    GetMacAddress(first, last);
    std::snprintf(g_szAdapterMac, sizeof g_szAdapterMac, "%02X:%02X:%02X:%02X:%02X:%02X", first[0], first[1], first[2],
                  first[3], last[0], last[1]);
}
