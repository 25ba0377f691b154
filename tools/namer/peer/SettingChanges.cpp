// SettingChanges: a device's settings now against the planned ones.
#include "tools/namer/peer/SettingChanges.h"

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/PrintableText.h"

namespace peer {

namespace {

// Printed in place of any before value the device did not report: an address, a name or a settings
// text.
const char* const Unknown = "unknown";

}  // namespace

std::vector<SettingChange> SettingChanges(const DeviceDescription& device,
                                          const PlannedSettings& planned) {
    const std::optional<NetworkSettings>& now = device.settings;
    // A device that reported no settings counts as not automatic, so its address row shows its
    // reported address or "unknown".
    const bool wasAutomatic = now && now->automatic;
    std::vector<SettingChange> changes;
    // The address row always comes first; its after value is the planned address, or "automatic"
    // when the plan gives none.
    changes.push_back(
        {"address",
         wasAutomatic     ? "automatic"
         : device.address ? FormatIpv4(*device.address)
                          : Unknown,
         planned.address ? FormatIpv4(*planned.address) : "automatic"});
    // Netmask and gateway rows appear only for a static plan, and then even when unchanged, so
    // that they print as kept.
    if (planned.address) {
        changes.push_back({"netmask", now ? FormatIpv4(now->netmask) : Unknown,
                           FormatIpv4(planned.settings.netmask)});
        changes.push_back({"gateway", now ? FormatIpv4(now->gateway) : Unknown,
                           FormatIpv4(planned.settings.gateway)});
    }
    const std::string name =
        device.interfaceName ? QuotedText(*device.interfaceName) : Unknown;
    // Both sides go through QuotedText, so the comparison matches what is printed; an equal name
    // adds no row.
    if (name != QuotedText(planned.name))
        changes.push_back({"name", name, QuotedText(planned.name)});
    const std::string text = now ? QuotedText(now->text) : Unknown;
    if (text != QuotedText(planned.settings.text))
        changes.push_back(
            {"settings text", text, QuotedText(planned.settings.text)});
    return changes;
}

std::string ChangesText(const std::vector<SettingChange>& changes) {
    std::string text;
    for (const SettingChange& change : changes) {
        if (!text.empty()) text += ", ";
        text += change.field +
                (change.Kept() ? " kept " + change.after
                               : " " + change.before + " -> " + change.after);
    }
    return text;
}

}  // namespace peer
