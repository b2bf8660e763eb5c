// The packet capture behind the Windows program's "what is playing" (WASAPI loopback): the
// conversion of the engine's mix format, and the capture thread's gathering, silence and
// reopening, against a scripted stream.

#include "app/capture/CaptureBuffers.h"
#include "app/capture/PacketCaptureDevice.h"
#include "app/capture/PacketConverter.h"

#include "ScriptedPacketStream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

namespace ondrel {
namespace {

using Clock = std::chrono::steady_clock;

// `seconds` of a sine of `hertz` at `amplitude` (of full scale) in `format`, on every channel.
std::vector<unsigned char> Tone(const PacketFormat& format, double hertz, double amplitude,
                                double seconds) {
    // Truncating `seconds * rate` sets the frame count, so 2.0 s at 44100 Hz gives 88200 frames.
    // The byte vector holds exactly frames × BytesPerFrame, and the loop fills all of it.
    const size_t frames = static_cast<size_t>(seconds * format.rate);
    std::vector<unsigned char> bytes(frames * format.BytesPerFrame());
    unsigned char* out = bytes.data();
    for (size_t i = 0; i < frames; ++i) {
        // One value per frame, written to every channel, so all channels of a 6-channel or stereo
        // tone are identical.
        const double v = amplitude * std::sin(2 * std::numbers::pi * hertz *
                                              static_cast<double>(i) / format.rate);
        for (int c = 0; c < format.channels; ++c) {
            switch (format.sample) {
            case SampleKind::Int16: {
                // Scaling by 32767 keeps amplitude 1.0 inside the int16 range. At 0.5 the peak is
                // 16384.
                const auto s = static_cast<int16_t>(std::lround(v * 32767));
                std::memcpy(out, &s, 2);
                out += 2;
                break;
            }
            case SampleKind::Int24: {
                // Packed 24-bit samples are scaled by 2^23−1. The low three bytes of the 32-bit
                // value are written least significant first. The shift works on the unsigned copy,
                // so negative samples keep their two's-complement bytes.
                const auto s = static_cast<int32_t>(std::lround(v * 8388607));
                for (int b = 0; b < 3; ++b) {
                    *out++ = static_cast<unsigned char>(static_cast<uint32_t>(s) >> (8 * b));
                }
                break;
            }
            case SampleKind::Int32: {
                const auto s = static_cast<int32_t>(std::lround(v * 2147483647.0));
                std::memcpy(out, &s, 4);
                out += 4;
                break;
            }
            case SampleKind::Float32: {
                // Float samples keep full scale at 1.0 and are written unscaled.
                const auto s = static_cast<float>(v);
                std::memcpy(out, &s, 4);
                out += 4;
                break;
            }
            }
        }
    }
    return bytes;
}

// Converts `input` in packets of 441 frames (10 ms at 44.1 kHz), as an engine delivers them.
std::vector<int16_t> ConvertAll(PacketConverter& converter,
                                const std::vector<unsigned char>& input) {
    // ConvertAll feeds packets of at most 441 frames and the last one takes the remainder. For
    // example, 2.0 s at 48000 Hz is 96000 frames: 217 packets of 441, then one of 303.
    const size_t frameBytes = converter.format().BytesPerFrame();
    const size_t frames = input.size() / frameBytes;
    std::vector<unsigned char> out;
    for (size_t done = 0; done < frames;) {
        const size_t packet = std::min<size_t>(441, frames - done);
        const size_t at = out.size();
        // Before each packet, `out` is grown by the converter's stated worst case. After Convert
        // it is cut back to the bytes actually written, so each packet's output follows the
        // previous one with no gap.
        out.resize(at + converter.OutputCapacity(packet));
        const size_t written =
            converter.Convert(input.data() + done * frameBytes, packet, out.data() + at);
        out.resize(at + written);
        done += packet;
    }
    // The output is read as interleaved 16-bit stereo, the capture format (4 bytes a frame, as the
    // pass-through test divides by 4).
    std::vector<int16_t> samples(out.size() / 2);
    std::memcpy(samples.data(), out.data(), samples.size() * 2);
    return samples;
}

// Level (RMS, of full scale) and frequency (from rising zero crossings) of one channel of
// interleaved stereo samples, from frame `from` on.
struct Measure {
    double rms = 0;
    double hertz = 0;
};
// RMS is taken over every frame from `from` on. Frequency is the number of whole cycles between
// the first and last rising zero crossing, over the frames they span, times the capture rate. For
// example, 101 crossings spanning 2205 frames at 22050 Hz give 100 × 22050 / 2205 = 1000 Hz.
Measure MeasureChannel(const std::vector<int16_t>& stereo, int channel, size_t from) {
    Measure m;
    size_t frames = stereo.size() / 2;
    double sum = 0;
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from; i < frames; ++i) {
        // Dividing by 32768 makes 1.0 full scale.
        const double v = stereo[2 * i + static_cast<size_t>(channel)] / 32768.0;
        sum += v * v;
        // A rising crossing is a negative sample followed by a non-negative one. The `i > from`
        // test keeps the comparison from reaching before the measured span.
        if (i > from && stereo[2 * (i - 1) + static_cast<size_t>(channel)] < 0 &&
            stereo[2 * i + static_cast<size_t>(channel)] >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    m.rms = std::sqrt(sum / static_cast<double>(frames - from));
    // Two crossings are needed for a span. With fewer, hertz stays 0, which fails the 1000 Hz
    // check.
    if (crossings > 1) {
        m.hertz = (crossings - 1) * static_cast<double>(CaptureSampleRate) /
                  static_cast<double>(last - first);
    }
    return m;
}

TEST(PacketConverter, MixFormatsBecomeTheCaptureFormatWithTheTonesFrequencyAndLevel) {
    // The formats cover every sample kind and rates above and below the capture rate. They include
    // 6 and 1 channels, and each must come out as two equal channels.
    const PacketFormat formats[] = {
        {48000, 2, SampleKind::Float32}, {44100, 2, SampleKind::Int16},
        {96000, 6, SampleKind::Int24},   {22050, 1, SampleKind::Float32},
        {32000, 2, SampleKind::Int32},
    };
    for (const PacketFormat& format : formats) {
        SCOPED_TRACE(format.rate);
        SCOPED_TRACE(format.channels);
        PacketConverter converter;
        converter.Reset(format);
        const std::vector<int16_t> out = ConvertAll(converter, Tone(format, 1000.0, 0.5, 2.0));
        // Two seconds in, two seconds out, less the filter's half width still held.
        EXPECT_NEAR(static_cast<double>(out.size() / 2), 2.0 * CaptureSampleRate, 40.0);
        for (int channel = 0; channel < 2; ++channel) {
            // Frame 2205 is 0.1 s at 22050 Hz, so the start of the output is left out of both
            // measures.
            const Measure m = MeasureChannel(out, channel, 2205);
            EXPECT_NEAR(m.hertz, 1000.0, 0.1);
            // A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354. The level must stay within
            // 0.05 dB of it through channel mapping and rate change.
            EXPECT_NEAR(20 * std::log10(m.rms / (0.5 / std::sqrt(2.0))), 0.0, 0.05) << "dB";
        }
    }
}

TEST(PacketConverter, SoundAboveHalfTheCaptureRateDoesNotFoldBack) {
    // 15 kHz and 20 kHz would fold to 7050 Hz and 2050 Hz at 22050 Hz.
    for (const double hertz : {15000.0, 20000.0}) {
        SCOPED_TRACE(hertz);
        const PacketFormat format{48000, 2, SampleKind::Float32};
        PacketConverter converter;
        converter.Reset(format);
        const Measure m =
            MeasureChannel(ConvertAll(converter, Tone(format, hertz, 0.5, 1.0)), 0, 2205);
        // The 1e-12 keeps log10 finite if the output is exactly zero. The tone must come out at
        // least 60 dB below its input level.
        EXPECT_LT(20 * std::log10(m.rms / (0.5 / std::sqrt(2.0)) + 1e-12), -60.0) << "dB";
    }
}

TEST(PacketConverter, CaptureFormatPassesThroughAndSilenceIsZero) {
    PacketConverter converter;
    // A default PacketFormat is the capture format itself. Convert then copies the bytes unchanged
    // and returns the byte count, in.size().
    converter.Reset(PacketFormat{});
    const std::vector<unsigned char> in = Tone(PacketFormat{}, 440.0, 0.3, 0.1);
    std::vector<unsigned char> out(in.size());
    EXPECT_EQ(converter.Convert(in.data(), in.size() / 4, out.data()), in.size());
    EXPECT_EQ(out, in);

    converter.Reset(PacketFormat{48000, 2, SampleKind::Float32});
    // The buffer is filled with 0xAB, so any byte Convert writes non-zero fails the check. A null
    // input pointer stands for 4800 silent frames of the engine's format.
    std::vector<unsigned char> silent(converter.OutputCapacity(4800), 0xAB);
    const size_t written = converter.Convert(nullptr, 4800, silent.data());
    EXPECT_GT(written, 0u);
    for (size_t i = 0; i < written; ++i) {
        ASSERT_EQ(silent[i], 0) << i;
    }
}

// The GUI thread's side: buffers announced by the capture thread are dispatched here.
class Collector : public CaptureTarget {
public:
    // Exactly CaptureBufferBytes are copied from each header. The buffer is requeued before the
    // hold check, so the device gets it back in every case.
    void OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) override {
        buffers.emplace_back(header.data, header.data + CaptureBufferBytes);
        RequeueCaptureBuffer(device, header);
        // As the main window does once a silent frame changes nothing any more.
        if (holdAtRest && std::all_of(buffers.back().begin(), buffers.back().end(),
                                      [](int b) { return b == 0; })) {
            device.HoldSilence(true);
        }
    }
    std::vector<std::vector<unsigned char>> buffers;
    bool holdAtRest = false;
};

class PacketCaptureTest : public ::testing::Test {
protected:
    PacketCaptureTest() {
        auto owned = std::make_unique<test::ScriptedPacketStream>();
        stream = owned.get();
        // This callback runs on the capture thread. It counts announcements under the mutex and
        // wakes Pump, which resets the count.
        device = std::make_unique<PacketCaptureDevice>(std::move(owned), [this] {
            std::lock_guard lock(mutex);
            ++announced;
            ready.notify_all();
        });
    }
    // The destructor body runs before any member is destroyed, so the device still exists while
    // its buffers are freed.
    ~PacketCaptureTest() override { buffers.FreeCaptureBuffers(*device); }

    // Runs the GUI side for up to `seconds`, until `done` holds.
    template <typename Done> void Pump(double seconds, Done done) {
        // Each round waits at most 20 ms for an announcement, then dispatches whether or not one
        // came. `done` is checked every round, so Pump returns within about 20 ms of it holding.
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && !done()) {
            {
                std::unique_lock lock(mutex);
                ready.wait_for(lock, std::chrono::milliseconds(20),
                               [this] { return announced > 0; });
                announced = 0;
            }
            device->DispatchReady();
        }
    }
    bool AllSilent(size_t from) const {
        for (size_t i = from; i < collector.buffers.size(); ++i) {
            for (unsigned char b : collector.buffers[i]) {
                if (b != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    // This raw pointer points into the stream the device owns, so it is valid only while `device`
    // lives.
    test::ScriptedPacketStream* stream = nullptr;
    std::unique_ptr<PacketCaptureDevice> device;
    Collector collector;
    CaptureBuffers buffers;
    std::mutex mutex;
    std::condition_variable ready;
    int announced = 0;
};

TEST_F(PacketCaptureTest, PacketsAreGatheredIntoWholeBuffersInOrder) {
    // Packets of awkward sizes carrying a count: the two queued buffers carry it on without a
    // gap (sound beyond them would be dropped until one comes back).
    int16_t count = 0;
    // The sizes add up to 1024 frames, exactly two 512-frame buffers, and the count runs from 0 to
    // 1023.
    for (size_t frames : {100, 700, 200, 23, 1}) {
        test::ScriptedPacketStream::Packet packet;
        packet.frames = frames;
        for (size_t i = 0; i < frames; ++i, ++count) {
            // The left channel carries the count and the right its negation, so a swapped or
            // shifted frame fails the checks below.
            const int16_t frame[2] = {count, static_cast<int16_t>(-count)};
            packet.bytes.insert(packet.bytes.end(), reinterpret_cast<const unsigned char*>(frame),
                                reinterpret_cast<const unsigned char*>(frame) + 4);
        }
        stream->Queue(std::move(packet));
    }
    device->SelectSource(CaptureSource::WhatIsPlaying);
    ASSERT_EQ(buffers.OpenCapture(*device, collector), CaptureOk);
    EXPECT_EQ(stream->lastSource(), CaptureSource::WhatIsPlaying);
    device->Start();
    Pump(2.0, [&] { return collector.buffers.size() >= 2; });
    ASSERT_GE(collector.buffers.size(), 2u);
    for (size_t b = 0; b < 2; ++b) {
        // Frame i of buffer b must carry b × 512 + i. Each frame is 4 bytes, so the buffers join
        // up with nothing lost or repeated.
        for (size_t i = 0; i < 512; ++i) {
            int16_t frame[2];
            std::memcpy(frame, collector.buffers[b].data() + 4 * i, 4);
            ASSERT_EQ(frame[0], static_cast<int16_t>(b * 512 + i)) << "buffer " << b;
            ASSERT_EQ(frame[1], static_cast<int16_t>(-frame[0]));
        }
    }
}

TEST_F(PacketCaptureTest, SilenceComesAtTheBufferRateWhilePacketsStopAndEndsWithSound) {
    ASSERT_EQ(buffers.OpenCapture(*device, collector), CaptureOk);
    device->Start();
    const auto started = Clock::now();
    Pump(0.5, [] { return false; });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // The expected buffer count is elapsed time × capture rate / 512 frames. For example, 0.5 s at
    // 22050 Hz gives about 21.5, and 25% either way is allowed.
    const double expected = seconds * CaptureSampleRate / 512;
    EXPECT_NEAR(static_cast<double>(collector.buffers.size()), expected, 0.25 * expected);
    EXPECT_TRUE(AllSilent(0));

    const size_t before = collector.buffers.size();
    test::ScriptedPacketStream::Packet packet;
    packet.frames = 2048;
    // Bytes of 0x11 are non-zero, so any buffer carrying this packet counts as sound.
    packet.bytes.assign(2048 * 4, 0x11);
    stream->Queue(std::move(packet));
    // Only buffers that arrived after the packet was queued are checked.
    Pump(1.0, [&] { return !AllSilent(before); });
    EXPECT_FALSE(AllSilent(before)) << "the sound never came through";
}

TEST_F(PacketCaptureTest, TheStreamIsReadOncePerBuffer) {
    ASSERT_EQ(buffers.OpenCapture(*device, collector), CaptureOk);
    device->Start();
    Pump(0.1, [] { return false; });
    const int before = stream->waits();
    const auto started = Clock::now();
    Pump(1.0, [] { return false; });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // Waits are counted by the scripted stream. At 22050 / 512 ≈ 43 buffers a second, a rate
    // between 25 and 60 means one wait per buffer.
    const double perSecond = (stream->waits() - before) / seconds;
    // 43 buffers a second; a 10 ms poll would wake 100 times.
    EXPECT_GT(perSecond, 25);
    EXPECT_LT(perSecond, 60);
}

TEST_F(PacketCaptureTest, AtRestSilenceIsKeptBackUntilSoundComes) {
    ASSERT_EQ(buffers.OpenCapture(*device, collector), CaptureOk);
    device->Start();
    Pump(0.2, [] { return false; });
    ASSERT_GT(collector.buffers.size(), 3u);
    collector.holdAtRest = true;
    // Hold only begins once the Collector has seen a silent buffer after `holdAtRest` is set.
    Pump(0.2, [] { return false; }); // the next silent buffer grants the hold
    const size_t held = collector.buffers.size();
    Pump(0.5, [] { return false; });
    EXPECT_EQ(collector.buffers.size(), held) << "silence still reached the program at rest";

    // Sound ends the hold by itself, at once.
    test::ScriptedPacketStream::Packet packet;
    packet.frames = 512;
    packet.bytes.assign(512 * 4, 0x11);
    stream->Queue(std::move(packet));
    Pump(0.5, [&] { return !AllSilent(held); });
    EXPECT_FALSE(AllSilent(held)) << "the sound was kept back";

    // A change releases the hold: silence comes again.
    collector.holdAtRest = false;
    // Silence only comes again once the hold is released explicitly. About 13 buffers arrive in
    // 0.3 s, so more than 5 is required.
    device->HoldSilence(false);
    const size_t released = collector.buffers.size();
    Pump(0.3, [] { return false; });
    EXPECT_GT(collector.buffers.size(), released + 5);
}

TEST_F(PacketCaptureTest, ANewDefaultOrAGoneDeviceIsFollowedAtOnceAndRetriedWhileItFails) {
    ASSERT_EQ(buffers.OpenCapture(*device, collector), CaptureOk);
    device->Start();
    // OpenCapture opened the stream once. Start must not open it again.
    EXPECT_EQ(stream->opens(), 1);

    stream->ChangeDefault();
    Pump(1.0, [&] { return stream->opens() == 2; });
    EXPECT_EQ(stream->opens(), 2) << "a new default output was not followed";
    EXPECT_EQ(stream->closes(), 1);

    stream->Lose();
    Pump(1.0, [&] { return stream->opens() == 3; });
    EXPECT_EQ(stream->opens(), 3) << "a device that went away was not opened again";

    // No device at all for a while: tried every half second, silence meanwhile.
    stream->SetOpenResult(CaptureNoDriver);
    stream->Lose();
    const size_t before = collector.buffers.size();
    // Opens start at 3 here. An attempt at once, then about every 0.5 s, gives about 6 opens
    // within 1.3 s, and 5 to 7 allows for timing.
    Pump(1.3, [] { return false; });
    EXPECT_GE(stream->opens(), 5);
    EXPECT_LE(stream->opens(), 7);
    // About 56 buffers are due in 1.3 s at 43 a second. More than 30 shows silence kept coming
    // while no device opened.
    EXPECT_GT(collector.buffers.size(), before + 30) << "the views got no silence meanwhile";
    stream->SetOpenResult(CaptureOk);
    const int opens = stream->opens();
    Pump(1.0, [&] { return stream->opens() > opens; });
    EXPECT_GT(device->reopens(), 2);
}

TEST_F(PacketCaptureTest, OpenErrorsAreReportedAndTheDeviceOpensAgainAfterwards) {
    stream->SetOpenResult(CaptureNoDriver);
    EXPECT_EQ(buffers.OpenCapture(*device, collector), CaptureNoDriver);
    stream->SetOpenResult(CaptureOk);
    // A rate of 0 must be refused as CaptureBadFormat even though the open succeeds.
    stream->SetFormat(PacketFormat{0, 2, SampleKind::Float32});
    EXPECT_EQ(buffers.OpenCapture(*device, collector), CaptureBadFormat);
    stream->SetFormat(PacketFormat{});
    ASSERT_EQ(buffers.OpenCapture(*device, collector), CaptureOk);
    device->Start();
    Pump(1.0, [&] { return collector.buffers.size() >= 3; });
    EXPECT_GE(collector.buffers.size(), 3u);
    // After the buffers are freed, no further buffer may be dispatched.
    buffers.FreeCaptureBuffers(*device);
    const size_t stopped = collector.buffers.size();
    Pump(0.1, [] { return false; });
    EXPECT_EQ(collector.buffers.size(), stopped) << "a buffer came after the stop";
}

} // namespace
} // namespace ondrel
