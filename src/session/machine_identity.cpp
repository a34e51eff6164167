/*
 * Picks the text that identifies the machine: the disk serial if it is distinctive enough, else
 * the MAC address text. Both sources can be replaced through atomic pointers that are loaded on
 * each call.
 */
#include "session/machine_identity.h"

#include "foundation/util/net_utils.h"
#include "platform/base/text.h"
#include "platform/sys/disk_serial.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

std::atomic<DiskSerialProvider> g_diskProvider{nullptr};
std::atomic<MacAddressProvider> g_macProvider{nullptr};

std::u16string RealMac() { return GetMacAddress(nullptr, nullptr); }

}  // namespace

std::u16string ReadDiskSerialNumber() { return plat::Utf8ToUtf16(plat::sys::ReadSysfsDiskSerial()); }

void SetMachineIdentityProviders(DiskSerialProvider disk, MacAddressProvider mac)
{
    g_diskProvider = disk;
    g_macProvider = mac;
}

std::u16string MachineIdentityText()
{
    DiskSerialProvider disk = g_diskProvider.load();
    std::u16string serial = plat::TrimWide(disk ? disk() : ReadDiskSerialNumber());
    // "00001234" has 4 such characters and gives way to the MAC address; "0012AB34" has 6 and is
    // returned with its zeros.
    const auto significant = std::count_if(serial.begin(), serial.end(), [](char16_t c) { return c != u'0'; });
    if (significant >= 6) return serial;
    MacAddressProvider mac = g_macProvider.load();
    return mac ? mac() : RealMac();
}
