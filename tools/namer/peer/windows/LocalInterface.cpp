// LocalInterface on Windows: the adapters from GetAdaptersAddresses, named
// by their friendly names ("Ethernet", "Wi-Fi").  Loopback, tunnel and
// point-to-point adapters are left out: no device is found through them.
#include "tools/namer/peer/LocalInterface.h"

#include <winsock2.h>  // before the other Windows headers

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include "tools/namer/peer/windows/WideText.h"

namespace peer {

namespace {

bool LeftOut(const IP_ADAPTER_ADDRESSES& adapter) {
    return adapter.OperStatus != IfOperStatusUp ||
           adapter.IfType == IF_TYPE_SOFTWARE_LOOPBACK ||
           adapter.IfType == IF_TYPE_TUNNEL || adapter.IfType == IF_TYPE_PPP;
}

uint32_t PrefixNetmask(unsigned length) {
    return length == 0    ? 0
           : length >= 32 ? 0xFFFFFFFFu
                          : ~(0xFFFFFFFFu >> length);
}

}  // namespace

std::vector<LocalInterface> ListLocalInterfaces() {
    std::vector<LocalInterface> list;
    // The list can grow between the call that sizes it and the one that
    // fills it: a few tries.
    std::vector<unsigned char> buffer;
    ULONG size = 16 * 1024;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    constexpr ULONG Flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                            GAA_FLAG_SKIP_DNS_SERVER;
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW;
         ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, Flags, nullptr,
            reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return list;
    for (const IP_ADAPTER_ADDRESSES* adapter =
             reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter; adapter = adapter->Next) {
        if (LeftOut(*adapter) || adapter->IfIndex == 0) continue;
        LocalInterface local;
        local.index = adapter->IfIndex;
        local.name =
            Utf8FromWide(adapter->FriendlyName, wcslen(adapter->FriendlyName));
        local.broadcastCapable = true;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast =
                 adapter->FirstUnicastAddress;
             unicast; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET) continue;
            Subnet subnet;
            subnet.address = ntohl(
                reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
            subnet.netmask = PrefixNetmask(unicast->OnLinkPrefixLength);
            local.subnets.push_back(subnet);
        }
        list.push_back(local);
    }
    return list;
}

}  // namespace peer
