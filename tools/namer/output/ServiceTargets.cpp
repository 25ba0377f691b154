// ServiceTargets: Prometheus' HTTP service discovery from a snapshot.
#include "tools/namer/output/ServiceTargets.h"

#include <nlohmann/json.hpp>

#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/PrintableText.h"

namespace peer {

namespace {

// The labels every target of the row carries.
nlohmann::json MetaLabels(const SnapshotRow& row) {
    // The state label is set first and DeviceLabels' pairs are added after it under the
    // "__meta_namer_" prefix, so a device label named "state" would replace it.
    nlohmann::json labels = {{"__meta_namer_state", LiveStateWord(row.state)}};
    for (const auto& [name, value] : DeviceLabels(row.device))
        labels["__meta_namer_" + name] = value;
    return labels;
}

}  // namespace

std::string ServiceTargetsJson(const PresenceSnapshot& snapshot) {
    nlohmann::json groups = nlohmann::json::array();
    for (const SnapshotRow& row : snapshot.rows) {
        // A row whose services list is absent gives no target group at all, so a snapshot without
        // services yields an empty JSON array.
        if (!row.device.services) continue;
        const std::string host =
            FormatIpv4(row.device.address.value_or(row.device.source));
        const nlohmann::json labels = MetaLabels(row);
        for (const Service& service : *row.device.services) {
            // A service with port 0 is skipped, since it has no host:port to scrape.
            if (service.port == 0) continue;
            nlohmann::json group = {
                {"targets", {host + ":" + std::to_string(service.port)}},
                {"labels", labels}};
            // Each group gets its own copy of the row's labels plus its service name, so one
            // device's groups differ only in target and service.
            group["labels"]["__meta_namer_service"] =
                PrintableText(service.name);
            groups.push_back(std::move(group));
        }
    }
    return JsonText(groups);
}

}  // namespace peer
