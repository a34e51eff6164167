#include "session/machine_identity.h"

#include "foundation/util/net_utils.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

std::atomic<DiskSerialProvider> g_diskProvider{nullptr};
std::atomic<MacAddressProvider> g_macProvider{nullptr};

std::u16string RealMac() { return GetMacAddress(nullptr, nullptr); }

}  // namespace

std::u16string ReadDiskSerialNumber()
{
    std::vector<std::string> disks = plat::ListDirectory("/sys/block");
    std::sort(disks.begin(), disks.end());
    for (const auto& name : disks) {
        // Loop, RAM, device-mapper and optical devices carry no serial of the machine.
        if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("dm-", 0) == 0 ||
            name.rfind("sr", 0) == 0 || name.rfind("zram", 0) == 0)
            continue;
        for (const char* leaf : {"/serial", "/device/serial"}) {
            std::string text;
            if (plat::ReadFile("/sys/block/" + name + leaf, text)) {
                std::string t = plat::Trim(text);
                if (!t.empty()) return plat::Utf8ToUtf16(t);
            }
        }
    }
    return {};
}

void SetMachineIdentityProviders(DiskSerialProvider disk, MacAddressProvider mac)
{
    g_diskProvider = disk;
    g_macProvider = mac;
}

std::u16string MachineIdentityText()
{
    DiskSerialProvider disk = g_diskProvider.load();
    std::u16string serial = plat::TrimWide(disk ? disk() : ReadDiskSerialNumber());
    const auto significant = std::count_if(serial.begin(), serial.end(), [](char16_t c) { return c != u'0'; });
    if (significant >= 6) return serial;
    MacAddressProvider mac = g_macProvider.load();
    return mac ? mac() : RealMac();
}
