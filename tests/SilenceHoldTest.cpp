#include "app/capture/SilenceHold.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondrel {
namespace {

TEST(SilenceHold, KeepsOnlySilenceAndOnlyWhileTheProgramHasSeenEveryBufferHandedBack) {
    const std::vector<unsigned char> silence(2048, 0);
    std::vector<unsigned char> quiet(2048, 0);
    quiet[2047] = 1; // the least sound there is, in the last byte
    SilenceHold hold;
    EXPECT_FALSE(hold.Keeps(silence.data(), silence.size())) << "held before any grant";

    // One buffer handed back and seen; the program grants the hold.
    hold.Delivered();
    hold.Dispatched();
    hold.Grant();
    EXPECT_TRUE(hold.Keeps(silence.data(), silence.size()));
    EXPECT_FALSE(hold.Keeps(quiet.data(), quiet.size()));

    // Sound handed back ends the hold by itself, before the program has seen it.
    hold.Delivered();
    EXPECT_FALSE(hold.Keeps(silence.data(), silence.size()));
    // A grant made for the buffers seen so far, while that one is still on its way, does
    // nothing either.
    hold.Grant();
    EXPECT_FALSE(hold.Keeps(silence.data(), silence.size()));
    hold.Dispatched();
    hold.Grant();
    EXPECT_TRUE(hold.Keeps(silence.data(), silence.size()));

    hold.Release();
    EXPECT_FALSE(hold.Keeps(silence.data(), silence.size()));
}

} // namespace
} // namespace ondrel
