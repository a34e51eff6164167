// The hardware identifier that the login sends: the first physical disk's serial number; and the
// first network adapter's MAC text, which it sends when the identifier is not usable.
#pragma once

#include "platform/base/wintypes.h"

#include <string>

// Fills the caller's zeroed 256-byte buffer with the serial as UTF-8 text: the 20 characters of
// the disk's identify answer (each word's bytes exchanged into reading order) when it answers,
// else the serial that sysfs lists. Leaves the buffer unchanged and returns false when neither
// can be had. Which thread calls: the UI thread.
bool GetPhysicalDriveSerial(BYTE* buffer);

// False for an empty text; otherwise usable when at least 6 of the positions 0 to the length (the
// terminating position included) hold a character other than "0": five such characters suffice.
// (The XML login's machine identity, session/machine_identity.h, has a rule of its own: at least
// six characters of the text other than '0'.)
bool IsUsableHardwareId(const std::u16string& text);

// The first adapter's MAC as "%02X:%02X:%02X:%02X:%02X:%02X" (8-bit text), read at start-up
// (ReadAdapterMac); the login request sends it and overwrites it with the hardware id when that
// is usable, and the room login sends what it holds then. Which thread uses it: the UI thread.
extern char g_szAdapterMac[40];
// Fills g_szAdapterMac from the first network adapter.
void ReadAdapterMac();
