// The network adapter's hardware address, as the program's machine identity uses it.
#pragma once

#include <cstdint>

namespace plat {

// The six bytes of the first adapter, in interface index order, that is not the loopback and
// has a six-byte hardware address. False, with `mac` untouched, when there is none or the
// adapters cannot be listed. Which thread calls: any.
bool FirstAdapterMac(std::uint8_t (&mac)[6]);

}  // namespace plat
