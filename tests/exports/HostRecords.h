// HostRecords: the records a host hands to ZizOvedi_Initialize, filled for
// tests: one device and interfaces on 10.99.0.0/24 (the address that
// scripts/netns-run gives the loopback interface).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "win32/dll/zizovedi.h"

struct HostRecords {
    DeviceInfo device{};
    std::vector<InterfaceInfo> infos;
    std::vector<const InterfaceInfo*> pointers;

    explicit HostRecords(int interfaceCount = 1) {
        device.deviceType = 0x105;  // low byte 05 is published
        device.deviceSubtype = 7;
        // 00:11:22:33:44:55 as the host stores it: 55 44 33 22 11 00 00 00
        const unsigned char mac[8] = {0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0};
        std::memcpy(&device.mac, mac, sizeof mac);
        std::strcpy(device.record37Text, "T37");
        std::strcpy(device.record40Text, "Device forty");
        std::strcpy(device.record39Text, "Text 39");
        std::strcpy(device.record38Text, "T38");
        infos.resize(interfaceCount);
        for (int i = 0; i < interfaceCount; ++i) {
            InterfaceInfo& info = infos[i];
            std::memset(&info, 0, sizeof info);
            info.address = 0x0A630001u + (static_cast<uint32_t>(i) << 8);
            info.netmask = 0xFFFFFF00u;
            std::snprintf(info.name, sizeof info.name, "lo%d", i);
        }
        for (auto& info : infos) pointers.push_back(&info);
    }

    void* Initialize(HostCommandFn onHostCommand = nullptr,
                     CredentialCheckFn onCheck = nullptr,
                     ApplySettingsFn onApply = nullptr) {
        return ZizOvedi_Initialize(&device, pointers.data(),
                                   static_cast<int32_t>(pointers.size()),
                                   onHostCommand, onCheck, onApply);
    }
};
