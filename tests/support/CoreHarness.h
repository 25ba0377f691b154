// CoreHarness: a NamerCore wired to a fake transport, fake interfaces and a
// fake host, for tests that drive the protocol engine.  The core is built
// but not started; call MarkStarted() to let answers out without threads,
// or Start() to run the real threads against the fakes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeNetworkInterface.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/NamerCoreTestAccess.h"

struct DeviceTexts {
    std::string text37 = "T37";
    std::string text40 = "Device forty";
    std::string text39 = "Text 39";
    std::string text38 = "T38";
};

class CoreHarness {
public:
    FakeTransport transport;
    FakeHost host;
    std::vector<std::unique_ptr<FakeNetworkInterface>> interfaces;
    std::unique_ptr<NamerCore> core;

    // Builds `count` interfaces (192.168.1.20/24, 10.0.<i>.20/16, ...); a
    // test may edit them before calling Build().
    explicit CoreHarness(int count = 1) {
        for (int i = 0; i < count; ++i) {
            auto n = std::make_unique<FakeNetworkInterface>();
            n->name = "eth" + std::to_string(i);
            if (i > 0) {
                n->address = 0x0A000014u | (static_cast<uint32_t>(i) << 8);
                n->netmask = 0xFFFF0000u;
                n->gateway = 0;
            }
            interfaces.push_back(std::move(n));
        }
    }

    NamerCore& Build(uint8_t type = 5, uint8_t subtype = 7,
                     const DeviceTexts& texts = DeviceTexts()) {
        std::vector<NetworkInterfaceBase*> list;
        for (auto& n : interfaces) list.push_back(n.get());
        core = std::make_unique<NamerCore>(
            transport, list.data(), static_cast<int32_t>(list.size()), host,
            type, subtype, texts.text37.c_str(), texts.text40.c_str(),
            texts.text39.c_str(), texts.text38.c_str());
        return *core;
    }

    // As after Start, but without threads and without opening the transport.
    void MarkStarted() {
        NamerCoreTestAccess::SetRunning(*core, true);
        NamerCoreTestAccess::MarkStarted(*core);
    }
    uint64_t Mac() const { return interfaces[0]->mac; }
};
