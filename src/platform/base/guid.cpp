// Random identifiers from the kernel's generator.
#include "platform/base/guid.h"

#include "platform/base/random.h"

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid) return E_POINTER;
    std::uint8_t bytes[16];
    if (!plat::SystemRandomBytes(bytes, sizeof bytes)) return E_FAIL;
    guid->Data1 = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                  static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    guid->Data2 = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    // Version 4 (random) in the top four bits of the third group.
    guid->Data3 = static_cast<std::uint16_t>(((bytes[6] | bytes[7] << 8) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    // The standard variant: the two top bits of the fourth group 10.
    guid->Data4[0] = static_cast<std::uint8_t>((guid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}
