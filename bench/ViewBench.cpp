// Benchmarks of the renderers and of whole frames, at the default view sizes and at
// 1920 × 1080. Arguments: view identifier, width, height.

#include "app/WindowPixels.h"
#include "app/capture/CaptureBuffers.h"
#include "app/capture/ScriptedCaptureDevice.h"
#include "dsp/FramePipeline.h"
#include "settings/SettingsFile.h"
#include "views/Analog.h"
#include "views/Captions.h"
#include "views/Decibel.h"
#include "views/Scope.h"
#include "views/Spectrum.h"
#include "views/Trace.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace ondrel;

constexpr int FrameCount = 16; // distinct input buffers cycled through

// Buffers of a tone plus noise, so that bars, peaks and traces move from frame to frame.
std::vector<std::vector<unsigned char>> Inputs() {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 2000);
    std::vector<std::vector<unsigned char>> inputs;
    for (int f = 0; f < FrameCount; ++f) {
        std::vector<unsigned char> bytes(CaptureBufferBytes);
        for (size_t i = 0; i < SamplesPerBlock; ++i) {
            const double t = static_cast<double>(f * 512 + i / 2) / 22050;
            const double v = 12000 * std::sin(2 * M_PI * (i % 2 ? 440 : 2500) * t) + noise(random);
            const auto s =
                static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
            bytes[2 * i] = static_cast<unsigned char>(s & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(s >> 8);
        }
        inputs.push_back(std::move(bytes));
    }
    return inputs;
}

struct Analysed {
    SampleBlock samples;
    ChannelData left, right;
};

std::vector<Analysed> AnalysedInputs() {
    SineWindowTable window;
    BuildSineWindowTable(window);
    std::vector<Analysed> frames;
    for (const auto& bytes : Inputs()) {
        Analysed a;
        ConvertCaptureBuffer(bytes.data(), 100, a.samples);
        AnalyzeBlock(a.samples, true, window, a.left, a.right);
        frames.push_back(a);
    }
    return frames;
}

void BM_DrawScope(benchmark::State& state) {
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const auto frames = AnalysedInputs();
    Surface target(w + 100, h + 100);
    size_t f = 0;
    for (auto _ : state) {
        DrawScope(target, frames[f++ % frames.size()].samples, w, h);
        benchmark::DoNotOptimize(target.pixels());
    }
}

void BM_DrawSpectrum(benchmark::State& state) {
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    auto frames = AnalysedInputs();
    Surface target(w + 100, h + 100);
    SpectrumState spectrum;
    DigitalSettings digital;
    digital.DigitalSize = {w, h};
    digital.BandSize = BandSizeOf(static_cast<int>(state.range(0)));
    size_t f = 0;
    for (auto _ : state) {
        Analysed& a = frames[f++ % frames.size()];
        ChannelData left = a.left, right = a.right;
        DrawSpectrum(target, spectrum, left, right, digital);
        benchmark::DoNotOptimize(target.pixels());
    }
}

void BM_DrawTrace(benchmark::State& state) {
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const auto frames = AnalysedInputs();
    Surface target(w + 100, h + 100);
    target.SetStretchMode(StretchMode::WhiteOnBlack);
    TraceState trace;
    size_t f = 0;
    for (auto _ : state) {
        const Analysed& a = frames[f++ % frames.size()];
        DrawTrace(target, trace, a.left, a.right, w, h);
        benchmark::DoNotOptimize(target.pixels());
    }
}

// The trace's scaling as a plain scaled copy of the whole 640 × 512 history every frame, the
// way the view could be drawn without its scaled columns: the reference for BM_DrawTrace. The
// history is first copied out of its transposed ring into a picture in age order.
void BM_TraceWholeHistoryStretch(benchmark::State& state) {
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const auto frames = AnalysedInputs();
    Surface target(w + 100, h + 100);
    target.SetStretchMode(StretchMode::WhiteOnBlack);
    TraceState trace;
    Surface history(TraceState::HistoryWidth, TraceState::HistoryHeight);
    size_t f = 0;
    for (auto _ : state) {
        const Analysed& a = frames[f++ % frames.size()];
        DrawTrace(target, trace, a.left, a.right, 0, 0); // the history only: nothing drawn
        trace.CopyHistory(history);
        target.StretchBlt(w, h, history);
        if (h > 80) {
            DrawChannelCaptions(target, 20, 12, 20, (h - 6) / 2 + 14);
        }
        benchmark::DoNotOptimize(target.pixels());
    }
}

// The meters in steady state: the background is drawn once for the size, then only copied.
// The counter background_builds shows it stays at 1.
void BM_DrawDecibel(benchmark::State& state) {
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const auto frames = AnalysedInputs();
    Surface target(w + 100, h + 100);
    DecibelState decibel;
    size_t f = 0;
    for (auto _ : state) {
        const Analysed& a = frames[f++ % frames.size()];
        DrawDecibel(target, decibel, a.right, a.left, w, h);
        benchmark::DoNotOptimize(target.pixels());
    }
    state.counters["background_builds"] = decibel.backgroundBuilds;
}

void BM_DrawAnalog(benchmark::State& state) {
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    const auto frames = AnalysedInputs();
    Surface target(w + 100, h + 100);
    AnalogState analog;
    size_t f = 0;
    for (auto _ : state) {
        const Analysed& a = frames[f++ % frames.size()];
        DrawAnalog(target, analog, a.right, a.left, w, h);
        benchmark::DoNotOptimize(target.pixels());
    }
    state.counters["background_builds"] = analog.backgroundBuilds;
}

// For contrast: what a frame would cost if the background were drawn every time.
void BM_AnalogBackgroundEveryFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    Surface target(w + 101, h + 100);
    AnalogState analog;
    int flip = 0;
    for (auto _ : state) {
        DrawAnalogBackground(target, analog, w + (flip ^= 1), h);
        benchmark::DoNotOptimize(target.pixels());
    }
}

class NoPaint : public PaintTarget {
public:
    void RequestPaint() override {}
};

class Frames : public CaptureTarget {
public:
    explicit Frames(FramePipeline& pipeline) : pipeline_(pipeline) {}
    void OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) override {
        pipeline_.ProcessCaptureBuffer(device, header);
    }

private:
    FramePipeline& pipeline_;
};

// One whole ProcessCaptureBuffer: conversion, requeue, analysis, smoothing, renderer; the
// fourth argument is the display scale (text and anti-aliased drawing at device resolution).
void BM_Frame(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    Settings settings;
    InitSettings(settings, "/nonexistent/Level.dat", 1080);
    settings.Mode = mode;
    settings.Digital.BandSize = std::max(BandSizeOf(mode), 0);
    ViewSize& size = *ViewSizeOf(settings, mode);
    size = {static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    SineWindowTable window;
    BuildSineWindowTable(window);
    NoPaint paint;
    FramePipeline pipeline(settings, window, paint);
    pipeline.SetCurrentViewSize(&size);
    pipeline.SetDisplayScale(static_cast<int>(state.range(3)));
    Frames frames(pipeline);
    ScriptedCaptureDevice device;
    CaptureBuffers buffers;
    buffers.OpenCapture(device, frames);
    device.Start();
    const auto inputs = Inputs();
    size_t f = 0;
    for (auto _ : state) {
        const auto& bytes = inputs[f++ % inputs.size()];
        device.Deliver(bytes.data(), bytes.size());
    }
    buffers.FreeCaptureBuffers(device);
}

// Writing a frame into the window's memory, as the Linux presenters do: at scale 1 (each pixel
// once) and at a display scale of 2 (each pixel a 2 x 2 block), opaque and with black as glass;
// with the fifth argument 1, with the channel captions drawn at device resolution, with 2, the
// analog meter (its dial, scales, captions and needles all at device resolution).
void BM_WindowPixels(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int scale = static_cast<int>(state.range(2));
    Surface picture;
    picture.SetScale(scale);
    picture.Resize(w + 100, h + 100);
    picture.FillRect(0, 0, w / 2, h, Rgb(24, 240, 24));
    if (state.range(4) == 1) {
        DrawChannelCaptions(picture, 20, 12, 20, (h - 6) / 2 + 14);
    } else if (state.range(4) == 2) {
        AnalogState analog;
        const auto frames = AnalysedInputs();
        DrawAnalog(picture, analog, frames[0].right, frames[0].left, w, h, false);
    }
    WindowFrame frame;
    frame.picture = &picture;
    frame.pictureWidth = frame.width = w;
    frame.pictureHeight = frame.height = h;
    frame.scale = scale;
    frame.glass = state.range(3) != 0;
    std::vector<uint32_t> window(static_cast<size_t>(w) * h * scale * scale);
    for (auto _ : state) {
        WriteWindowPixels(frame, window.data(), static_cast<size_t>(w) * scale);
        benchmark::DoNotOptimize(window.data());
    }
}

void Sizes(benchmark::internal::Benchmark* b, int mode, int w, int h) {
    b->Args({mode, w, h})->Args({mode, 1920, 1080});
}

// A frame at the view's default size at display scales 1 and 2, and at 1920 × 1080 (or the
// analog meter's 1920 × 480) at scale 1.
void FrameSizes(benchmark::internal::Benchmark* b, int mode, int w, int h, int wide, int high) {
    b->Args({mode, w, h, 1})->Args({mode, w, h, 2})->Args({mode, wide, high, 1});
}

BENCHMARK(BM_DrawDecibel)->Apply([](auto* b) { Sizes(b, IDM_DECIBEL, 380, 70); });
BENCHMARK(BM_DrawAnalog)->Args({IDM_ANALOG, 480, 120})->Args({IDM_ANALOG, 1920, 480});
BENCHMARK(BM_AnalogBackgroundEveryFrame)->Args({IDM_ANALOG, 480, 120});
BENCHMARK(BM_DrawScope)->Apply([](auto* b) { Sizes(b, IDM_SCOPE, 362, 128); });
BENCHMARK(BM_DrawSpectrum)->Apply([](auto* b) {
    Sizes(b, IDM_SPECTRUM_DETAIL, 360, 128);
    Sizes(b, IDM_SPECTRUM, 360, 128);
    Sizes(b, IDM_SPECTRUM_SIMPLE, 360, 128);
});
BENCHMARK(BM_DrawTrace)->Apply([](auto* b) { Sizes(b, IDM_TRACE, 360, 256); });
BENCHMARK(BM_TraceWholeHistoryStretch)->Apply([](auto* b) { Sizes(b, IDM_TRACE, 360, 256); });
BENCHMARK(BM_WindowPixels)->Apply([](auto* b) {
    for (const int glass : {0, 1}) {
        b->Args({360, 256, 1, glass, 0})->Args({360, 256, 2, glass, 0});
    }
    b->Args({360, 256, 2, 0, 1})->Args({480, 120, 1, 0, 2})->Args({480, 120, 2, 0, 2});
});
BENCHMARK(BM_Frame)->Apply([](auto* b) {
    FrameSizes(b, IDM_DECIBEL, 380, 70, 1920, 1080);
    FrameSizes(b, IDM_ANALOG, 480, 120, 1920, 480);
    FrameSizes(b, IDM_SPECTRUM_DETAIL, 360, 128, 1920, 1080);
    FrameSizes(b, IDM_SPECTRUM, 360, 128, 1920, 1080);
    FrameSizes(b, IDM_SPECTRUM_SIMPLE, 360, 128, 1920, 1080);
    FrameSizes(b, IDM_TRACE, 360, 256, 1920, 1080);
    FrameSizes(b, IDM_SCOPE, 362, 128, 1920, 1080);
});

} // namespace
