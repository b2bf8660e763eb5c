#include "app/capture/StreamMixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ondrel {
namespace {

// `frames` frames of `left`, `right` as the server's bytes.
std::vector<unsigned char> Frames(size_t frames, int16_t left, int16_t right = 0) {
    std::vector<unsigned char> bytes(frames * StreamMixer::FrameBytes);
    for (size_t i = 0; i < frames; ++i) {
        std::memcpy(bytes.data() + 4 * i, &left, 2);
        std::memcpy(bytes.data() + 4 * i + 2, &right, 2);
    }
    return bytes;
}

// What the mixer puts out, as samples.
struct Output {
    std::vector<int16_t> samples;
    void operator()(const unsigned char* data, size_t bytes) {
        const size_t at = samples.size();
        samples.resize(at + bytes / 2);
        std::memcpy(samples.data() + at, data, bytes);
    }
};

TEST(StreamMixer, OneStreamGoesOutAsItComesSeveralAreSummedAndClipped) {
    StreamMixer mixer;
    Output out;
    const int a = mixer.Join();
    const auto first = Frames(100, 1000, -1000);
    mixer.Add(a, first.data(), first.size() + 3, out); // a part of a frame is ignored
    ASSERT_EQ(out.samples.size(), 200u);
    EXPECT_EQ(out.samples[0], 1000);
    EXPECT_EQ(out.samples[199], -1000);

    // A second stream: the first's sound waits for it, then both go out summed.
    const int b = mixer.Join();
    out.samples.clear();
    const auto loud = Frames(300, 30000, -30000);
    mixer.Add(a, loud.data(), loud.size(), out);
    EXPECT_TRUE(out.samples.empty()) << "the first stream ran ahead alone";
    const auto other = Frames(200, 5000, -5000);
    mixer.Add(b, other.data(), other.size(), out);
    ASSERT_EQ(out.samples.size(), 400u);
    EXPECT_EQ(out.samples[0], 32767) << "clipped, not wrapped";
    EXPECT_EQ(out.samples[1], -32768);
    mixer.Add(b, other.data(), other.size(), out);
    ASSERT_EQ(out.samples.size(), 600u) << "the rest of the first stream's 300 frames";

    // The second stream ends: the first goes out alone again, at once.
    mixer.Leave(b);
    EXPECT_EQ(mixer.streams(), 1);
    out.samples.clear();
    mixer.Add(a, first.data(), first.size(), out);
    EXPECT_EQ(out.samples.size(), 200u);
}

TEST(StreamMixer, AStreamThatGivesNothingHoldsTheOthersBackOnlyForTwoBuffers) {
    StreamMixer mixer;
    Output out;
    const int playing = mixer.Join();
    mixer.Join(); // paused: it gives nothing
    const auto period = Frames(256, 100);
    size_t given = 0;
    for (int i = 0; i < 20; ++i) {
        mixer.Add(playing, period.data(), period.size(), out);
        given += 256;
        EXPECT_EQ(out.samples.size() / 2,
                  given > StreamMixer::LagFrames ? given - StreamMixer::LagFrames : 0u);
    }
    EXPECT_EQ(out.samples[out.samples.size() - 2], 100) << "the missing stream counts as silence";

    // A whole period larger than the slots goes through in steps, nothing lost.
    StreamMixer two;
    Output all;
    const int x = two.Join();
    const auto big = Frames(5000, 7);
    two.Join();
    two.Add(x, big.data(), big.size(), all);
    EXPECT_EQ(all.samples.size() / 2, 5000u - StreamMixer::LagFrames);
    EXPECT_EQ(all.samples[all.samples.size() - 2], 7);
    EXPECT_EQ(two.Join(), 2);
    EXPECT_EQ(two.streams(), 3);
    two.Clear();
    EXPECT_EQ(two.streams(), 0);
    for (int i = 0; i < StreamMixer::MaxStreams; ++i) {
        EXPECT_EQ(two.Join(), i);
    }
    EXPECT_EQ(two.Join(), -1) << "no more than MaxStreams";
}

} // namespace
} // namespace ondrel
