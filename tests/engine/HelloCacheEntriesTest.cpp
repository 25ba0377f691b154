// HelloCache on its own: a pair counts as built only when both hellos are
// there, storing replaces the old pair, and freshness is only what it is set
// to.
#include <gtest/gtest.h>

#include <new>

#include "namer/HelloCache.h"

namespace {

OwningPtr<ByteArray> Packet(uint8_t byte) {
    OwningPtr<ByteArray> packet(new (std::nothrow) ByteArray());
    if (packet.Get() && packet->Allocate(1, true)) packet->Items()[0] = byte;
    return packet;
}

TEST(HelloCacheEntries, PairBuiltOnlyWithBothHellos) {
    HelloCache cache(2);
    ASSERT_TRUE(cache.IsValid());
    EXPECT_FALSE(cache.IsFresh()) << "nothing built yet";

    EXPECT_TRUE(cache.Store(1, Packet(0xF1), Packet(0x51)));
    EXPECT_EQ(cache.Full(1)->Items()[0], 0xF1);
    EXPECT_EQ(cache.Short(1)->Items()[0], 0x51);
    EXPECT_EQ(cache.Full(0), nullptr);

    EXPECT_FALSE(cache.Store(1, Packet(0xF2), OwningPtr<ByteArray>()));
    EXPECT_EQ(cache.Full(1)->Items()[0], 0xF2) << "the old pair is replaced";
    EXPECT_EQ(cache.Short(1), nullptr);

    cache.SetFresh(true);
    EXPECT_TRUE(cache.IsFresh());
    cache.MarkStale();
    EXPECT_FALSE(cache.IsFresh());
}

TEST(HelloCacheEntries, NoInterfacesIsNotValid) {
    EXPECT_FALSE(HelloCache(0).IsValid());
}

}  // namespace
