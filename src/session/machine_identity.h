// The machine identity that the XML login sends as "mac": the system disk's serial number, or,
// when that is missing or mostly zeros, the first network adapter's address. The disk serial comes
// from the platform's sysfs reader; tests install a provider.
#pragma once

#include <string>

// The serial of the first physical disk (sysfs "serial" or "device/serial"), blanks trimmed;
// empty when none can be read. Which thread calls: any.
std::u16string ReadDiskSerialNumber();

using DiskSerialProvider = std::u16string (*)();
using MacAddressProvider = std::u16string (*)();
// Null restores the real readers.
void SetMachineIdentityProviders(DiskSerialProvider disk, MacAddressProvider mac);

// The "mac" value: the trimmed disk serial when it holds at least 6 characters other than '0',
// else the MAC address text.
std::u16string MachineIdentityText();
