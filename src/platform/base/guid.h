// Globally unique identifiers: 16 random bytes from the kernel's generator, marked as a random
// identifier (version 4, the standard variant).
//
// Which thread calls: any.
#pragma once

#include "platform/base/wintypes.h"

#include <cstdint>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// S_OK with a new identifier in `guid`; E_FAIL when the generator fails, E_POINTER for null.
HRESULT CoCreateGuid(GUID* guid);
