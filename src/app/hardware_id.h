// The hardware identifier that the login sends: the first physical disk's serial number.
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
bool IsUsableHardwareId(const std::u16string& text);
