/*
 * Walks the list from getifaddrs and copies out the six address bytes of the eligible entry with
 * the lowest interface index, whatever order the list comes in.
 */
#include "platform/sys/mac_address.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cstring>

namespace plat {

bool FirstAdapterMac(std::uint8_t (&mac)[6])
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    const sockaddr_ll* best = nullptr;
    for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_PACKET) continue;
        if ((ifa->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
        if (ll->sll_halen != 6) continue;
        if (best == nullptr || ll->sll_ifindex < best->sll_ifindex) best = ll;
    }
    // `best` points into the list, so the copy must come before freeifaddrs.
    if (best != nullptr) std::memcpy(mac, best->sll_addr, 6);
    ::freeifaddrs(list);
    return best != nullptr;
}

}  // namespace plat
