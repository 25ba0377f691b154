// These tests start namerd, which opens real sockets and broadcasts:
// refuse to run anywhere but in a private network namespace.
#include <gtest/gtest.h>

#include "tests/support/PrivateNetns.h"

int main(int argc, char** argv) {
    netns_guard::RequirePrivateNetworkNamespace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
