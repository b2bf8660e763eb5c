// The frame pipeline and every renderer, fed a settings record as an edited file could hold it
// and a few buffers of arbitrary samples.

#include "FuzzInput.h"
#include "app/capture/CaptureBuffers.h"
#include "app/capture/QueuedCaptureDevice.h"
#include "dsp/FramePipeline.h"
#include "settings/SettingsFile.h"

#include <cstdint>

namespace {

using namespace ondrel;

class Frames : public CaptureTarget, public PaintTarget {
public:
    explicit Frames(Settings& settings) : pipeline(settings, Window(), *this) {}

    void OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) override {
        pipeline.ProcessCaptureBuffer(device, header);
    }
    void RequestPaint() override {}

    FramePipeline pipeline;

private:
    static const SineWindowTable& Window() {
        static const SineWindowTable window = [] {
            SineWindowTable table;
            BuildSineWindowTable(table);
            return table;
        }();
        return window;
    }
};

// A size as an edited file may hold it: mostly up to about 2000, negative about half the time
// (full 32-bit sizes only make every run slow: views clamp them to 4096 anyway).
int TakeSize(fuzz::FuzzInput& input) {
    return input.Take<int16_t>() / 16;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    Settings settings;
    InitSettings(settings, {}, 1080);
    const uint8_t mode = input.Take<uint8_t>();
    settings.Mode = mode < 240 ? IDM_DECIBEL + mode % 7 : input.Take<int>();
    settings.Power = input.Take<int>();
    settings.LevelSmooth = input.Take<int8_t>() % 4;
    settings.DecreaseQuantity = input.Take<int>();
    settings.OnFilter = input.Take<uint8_t>() & 1;
    settings.Digital.LeftReversal = input.Take<uint8_t>() & 1;
    settings.Digital.RightReversal = input.Take<uint8_t>() & 1;
    settings.Digital.ColorStyle = input.Take<int>();
    if (const int bandSize = BandSizeOf(settings.Mode); bandSize >= 0) {
        settings.Digital.BandSize = bandSize;
    }
    if (ViewSize* viewSize = ViewSizeOf(settings, settings.Mode)) {
        viewSize->Width = TakeSize(input);
        viewSize->Height = TakeSize(input);
    }

    Frames frames(settings);
    frames.pipeline.SetCurrentViewSize(ViewSizeOf(settings, settings.Mode));
    QueuedCaptureDevice device;
    CaptureBuffers buffers;
    if (buffers.OpenCapture(device, frames) != CaptureOk) {
        return 0;
    }
    device.Start();
    // Up to eight buffers of samples; every frame after the first also sees the smoothing.
    for (int frame = 0; frame < 8 && (frame == 0 || input.remaining() > 0); ++frame) {
        uint8_t bytes[CaptureBufferBytes] = {};
        input.TakeBytes(bytes, sizeof bytes);
        device.Deliver(bytes, sizeof bytes);
    }
    buffers.FreeCaptureBuffers(device);
    return 0;
}
