// DeviceDescription: decoding a device's announcement and placing it.
#include "tools/namer/peer/DeviceDescription.h"

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/PrintableText.h"

namespace peer {

namespace {

// Cuts by bytes, not characters: a 300-byte name keeps its first 256 bytes and one of 200 bytes
// comes back whole.
std::string Kept(std::string text, size_t most = MaxKeptText) {
    if (text.size() > most) text.resize(most);
    return text;
}

}  // namespace

// The hardware address is the only record a description needs; every other field stays empty when
// its record is missing.
std::optional<DeviceDescription> DescribeDevice(const Message& message,
                                                uint32_t source) {
    std::optional<uint64_t> mac = message.Mac();
    if (!mac) return std::nullopt;
    DeviceDescription device;
    device.mac = *mac;
    device.source = source;
    if (const WireRecord* r = message.Find(Record::Name))
        device.interfaceName = Kept(DecodeText(r->value));
    if (const WireRecord* r = message.Find(Record::Address))
        device.address = DecodeU32(r->value);
    if (const WireRecord* r = message.Find(Record::NetworkSettings)) {
        // A settings record that does not decode leaves settings empty, so only a decoded one has
        // its text cut.
        device.settings = DecodeNetworkSettings(r->value);
        if (device.settings)
            device.settings->text = Kept(std::move(device.settings->text));
    }
    if (const WireRecord* r = message.Find(Record::DeviceType))
        device.kind = DecodeDeviceKind(r->value);
    // Slot i reads record type DeviceText37 + i, so the four slots hold types 37, 38, 39 and 40 in
    // order.
    for (size_t i = 0; i < device.texts.size(); ++i)
        if (const WireRecord* r =
                message.Find(static_cast<uint8_t>(Record::DeviceText37 + i)))
            device.texts[i] = Kept(DecodeText(r->value));
    if (const WireRecord* r = message.Find(Record::ServiceList)) {
        std::vector<Service> services = DecodeServices(r->value);
        // Services past the limit are dropped before any name is cut, so at most MaxKeptServices
        // names are shortened.
        if (services.size() > MaxKeptServices) services.resize(MaxKeptServices);
        for (Service& service : services)
            service.name = Kept(std::move(service.name), MaxKeptServiceName);
        device.services = std::move(services);
    }
    return device;
}

void PlaceDevice(DeviceDescription& device, unsigned arrivedOn,
                 const std::vector<LocalInterface>& interfaces) {
    // When no interface matches `arrivedOn`, heardOnIndex, heardOn and reachable all keep their
    // defaults and the device stays unplaced.
    const LocalInterface* local = InterfaceByIndex(interfaces, arrivedOn);
    if (!local) return;
    device.heardOnIndex = local->index;
    device.heardOn = local->name;
    std::optional<uint32_t> netmask;
    if (device.settings) netmask = device.settings->netmask;
    // With no address, reachable becomes false rather than staying unknown; with one,
    // FitsInterface also gets the device's own netmask whenever its settings carry one.
    device.reachable =
        device.address && FitsInterface(*device.address, netmask, *local);
}

std::string DeviceKindText(DeviceKind kind) {
    return std::to_string(kind.type) + "/" + std::to_string(kind.subtype);
}

// Commas go only between entries: two services give "a=80,b=443", and none gives "".
std::string ServicesText(const std::vector<Service>& services) {
    std::string text;
    for (const Service& service : services) {
        if (!text.empty()) text += ',';
        text +=
            PrintableText(service.name) + '=' + std::to_string(service.port);
    }
    return text;
}

}  // namespace peer
