/*
 * Tests of FramePipeline, which turns each capture buffer into a frame: its bin history, its
 * BackBuffer and a paint request, after which it hands the buffer back to the device. Most tests
 * open CaptureBuffers with the fixture as the CaptureTarget, so each buffer the
 * ScriptedCaptureDevice delivers reaches the fixture's pipeline through OnCaptureBuffer.
 * FedPipeline instead builds a second, independent pipeline and feeds it from memory. The results
 * are checked against bins recomputed by Analysed, and against paint, buffer-return, pixel-memory
 * and allocation counts. ShowView must run before a Deliver so the pipeline draws the intended
 * mode at its size.
 */
#include "dsp/FramePipeline.h"

#include "AllocationCounter.h"
#include "HeapPixelMemory.h"
#include "app/capture/CaptureBuffers.h"
#include "app/capture/ScriptedCaptureDevice.h"
#include "dsp/LevelSmoothing.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace ondrel {
namespace {

// The bytes depend only on the seed, so a test can rebuild a buffer and analyse it again. Each
// byte keeps only the low eight bits of the generator's output.
std::vector<unsigned char> RandomBuffer(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(CaptureBufferBytes);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    return bytes;
}

// The coefficients AnalyzeBlock gives for `bytes` at unity gain with the window on.
BinHistory Analysed(const std::vector<unsigned char>& bytes) {
    SampleBlock block;
    ConvertCaptureBuffer(bytes.data(), 100, block);
    // The window table and the block are built fresh on each call, so the result depends only on
    // `bytes`. It carries no smoothing or state from any pipeline and serves as the reference for
    // a frame whose bins are stored unsmoothed.
    SineWindowTable window;
    BuildSineWindowTable(window);
    BinHistory h;
    AnalyzeBlock(block, true, window, h.left, h.right);
    return h;
}

class CountingPaint : public PaintTarget {
public:
    // Tests compare this count with the number of frames that should have been drawn.
    void RequestPaint() override { ++paints; }
    int paints = 0;
};

// A pipeline whose renderer step can run extra work, as a renderer during which the next
// buffer arrives would.
class HookedPipeline : public FramePipeline {
public:
    using FramePipeline::FramePipeline;
    std::function<void()> duringDraw;

protected:
    void DrawView(int mode, const SampleBlock& samples, ChannelData& left,
                  ChannelData& right) override {
        if (duringDraw) {
            // The hook is moved out and cleared before it runs, so a buffer delivered inside it
            // that reaches DrawView again does not run it a second time. Each assignment to
            // duringDraw runs at most once.
            auto hook = std::move(duringDraw);
            duringDraw = nullptr;
            hook();
        }
        FramePipeline::DrawView(mode, samples, left, right);
    }
};

// A sine of `amplitude` at bin 40 on the left and bin 90 on the right.
std::vector<unsigned char> ToneBuffer(double amplitude) {
    std::vector<unsigned char> bytes(CaptureBufferBytes);
    for (size_t i = 0; i < CaptureBufferFrames; ++i) {
        // t advances by 2π/512 per frame, so the left channel completes 40 cycles and the right
        // one 90 cycles every 512 frames.
        const double t = 2 * 3.141592653589793 * static_cast<double>(i) / 512.0;
        const int16_t sample[2] = {static_cast<int16_t>(amplitude * std::sin(40 * t)),
                                   static_cast<int16_t>(amplitude * std::sin(90 * t))};
        // Each frame takes four bytes, the left int16 and then the right one, copied in host byte
        // order.
        std::memcpy(bytes.data() + 4 * i, sample, sizeof sample);
    }
    return bytes;
}

bool SameView(const Surface& a, const Surface& b, int width, int height) {
    // Only the top-left width × height area is compared. If either surface is smaller, the result
    // is false rather than a read past its end, so a missing picture never counts as equal.
    if (a.width() < width || b.width() < width || a.height() < height || b.height() < height) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        // The two surfaces may have different widths, so each row is found through its own
        // surface's width.
        const uint32_t* rowA = a.pixels() + static_cast<size_t>(y) * a.width();
        const uint32_t* rowB = b.pixels() + static_cast<size_t>(y) * b.width();
        if (std::memcmp(rowA, rowB, static_cast<size_t>(width) * sizeof(uint32_t)) != 0) {
            return false;
        }
    }
    return true;
}

// A pipeline of its own, showing the view of its settings' Mode, fed buffer by buffer straight
// from memory as a device would hand them back.
struct FedPipeline {
    FedPipeline(const Settings& from, const SineWindowTable& window)
        : settings(from), pipeline(settings, window, paint) {
        // ViewSizeOf may return null, as it does for NoView; the pipeline is given that pointer
        // unchanged.
        pipeline.SetCurrentViewSize(ViewSizeOf(settings, settings.Mode));
        header.data = block.data();
        header.bufferLength = CaptureBufferBytes;
    }
    void Feed(const std::vector<unsigned char>& bytes) {
        // The copy assumes `bytes` is no longer than the block, which holds CaptureBlockBytes.
        std::copy(bytes.begin(), bytes.end(), block.begin());
        pipeline.ProcessCaptureBuffer(device, header);
    }
    Settings settings;
    CountingPaint paint;
    FramePipeline pipeline;
    ScriptedCaptureDevice device;
    std::vector<unsigned char> block = std::vector<unsigned char>(CaptureBlockBytes);
    CaptureHeader header{};
};

class FramePipelineTest : public ::testing::Test, public CaptureTarget {
protected:
    FramePipelineTest() {
        InitSettings(settings, "/nonexistent/Level.dat", 1080);
        BuildSineWindowTable(window);
        // Opening capture queues two buffers with the device (the first test counts them). From
        // then on, each delivery calls OnCaptureBuffer and so reaches the pipeline.
        EXPECT_EQ(buffers.OpenCapture(device, *this), CaptureOk);
        device.Start();
    }
    // The buffers are freed before the device member is destroyed, because members are destroyed
    // after the destructor body runs.
    ~FramePipelineTest() override { buffers.FreeCaptureBuffers(device); }

    void OnCaptureBuffer(CaptureDevice& from, CaptureHeader& header) override {
        pipeline.ProcessCaptureBuffer(from, header);
    }
    void Deliver(const std::vector<unsigned char>& bytes) {
        ASSERT_TRUE(device.Deliver(bytes.data(), bytes.size()));
    }
    void ShowView(int mode, ViewSize& size) {
        settings.Mode = mode;
        pipeline.SetCurrentViewSize(&size);
        // Without this flag, a size change is not picked up: the BackBuffer is rebuilt only on the
        // frame after a resize is marked.
        pipeline.SetResizePending();
    }

    Settings settings;
    SineWindowTable window;
    CountingPaint paint;
    // The pipeline holds references to settings, window and paint, all of which are declared above
    // it.
    HookedPipeline pipeline{settings, window, paint};
    ScriptedCaptureDevice device;
    CaptureBuffers buffers;
};

TEST_F(FramePipelineTest, EveryBufferGoesBackZeroedEvenWhenTheFrameIsBusy) {
    settings.LevelSmooth = SmoothOff;
    ShowView(IDM_SPECTRUM, settings.Digital.DigitalSize);
    const auto first = RandomBuffer(1), nested = RandomBuffer(2);
    // The nested buffer arrives while the first frame is still being drawn. It must still be
    // handed back to the device zeroed, but it must not draw or change the bin history.
    pipeline.duringDraw = [&] { Deliver(nested); };
    Deliver(first);
    EXPECT_EQ(device.addCount, 4); // two at the open, then both buffers again
    EXPECT_EQ(device.addedDirty, 0);
    EXPECT_EQ(device.queued(), 2u);
    // The bin history is that of the first buffer alone, so the nested buffer left it untouched.
    EXPECT_EQ(paint.paints, 1); // the nested buffer drew nothing and asked for no paint
    EXPECT_EQ(pipeline.binHistory().left, Analysed(first).left);
}

TEST_F(FramePipelineTest, ScopeLeavesTheHistoryAndTraceStoresItUnsmoothed) {
    settings.LevelSmooth = SmoothMeanFall;
    const auto loud = RandomBuffer(3), other = RandomBuffer(4);
    ShowView(IDM_TRACE, settings.TraceSize);
    Deliver(loud);
    // With MeanFall set, a trace frame still stores exactly the bins of its buffer.
    EXPECT_EQ(pipeline.binHistory().left, Analysed(loud).left);
    Deliver(other);
    EXPECT_EQ(pipeline.binHistory().right, Analysed(other).right); // no smoothing in the trace

    ShowView(IDM_SCOPE, settings.ScopeSize);
    Deliver(loud);
    // The scope frame did not write the history, which still holds `other`'s right channel.
    EXPECT_EQ(pipeline.binHistory().right, Analysed(other).right);

    // Back in a spectrum view the first frame is smoothed against the frame before the scope.
    ShowView(IDM_SPECTRUM_DETAIL, settings.Digital.DigitalSize);
    Deliver(loud);
    BinHistory expected = Analysed(loud);
    // The expected bins smooth `loud` against `other`, the last frame stored before the scope.
    SmoothBins(expected.left, expected.right, Analysed(other), SmoothMeanFall, 0);
    EXPECT_EQ(pipeline.binHistory().left, expected.left);
    EXPECT_EQ(pipeline.binHistory().right, expected.right);
}

TEST_F(FramePipelineTest, ExactlyOneRebuildPerSizeChange) {
    ShowView(IDM_SCOPE, settings.ScopeSize);
    const auto bytes = RandomBuffer(5);
    Deliver(bytes);
    EXPECT_EQ(pipeline.backBufferBuilds(), 1);
    // The BackBuffer is the view size plus 100 each way. The second size confirms this: 200 + 100
    // = 300 and 90 + 100 = 190.
    EXPECT_EQ(pipeline.backBuffer().width(), 462);
    EXPECT_EQ(pipeline.backBuffer().height(), 228);
    Deliver(bytes);
    Deliver(bytes);
    // Frames without a pending resize reuse the BackBuffer.
    EXPECT_EQ(pipeline.backBufferBuilds(), 1);
    settings.ScopeSize = {200, 90};
    pipeline.SetResizePending();
    Deliver(bytes);
    Deliver(bytes);
    EXPECT_EQ(pipeline.backBufferBuilds(), 2);
    EXPECT_EQ(pipeline.backBuffer().width(), 300);
    EXPECT_EQ(pipeline.backBuffer().height(), 190);
    // Each of the five deliveries asked for exactly one paint, including the frame that rebuilt
    // the BackBuffer.
    EXPECT_EQ(paint.paints, 5);
}

TEST_F(FramePipelineTest, FramesDrawnInAPixelMemoryWaitUntilItsBlockMayBeWritten) {
    HeapPixelMemory memory;
    ShowView(IDM_DECIBEL, settings.DecibelSize);
    const auto bytes = RandomBuffer(7);
    Deliver(bytes);
    const Surface& back = pipeline.backBuffer();
    const auto all = [&back] {
        return std::vector<uint32_t>(back.pixels(), back.pixels() + back.width() * back.height());
    };
    const std::vector<uint32_t> drawn = all();
    // Switching to the pixel memory moves the existing pixels into one of its blocks.
    pipeline.UseBackBufferMemory(&memory);
    EXPECT_TRUE(memory.Holds(back.pixels()));
    EXPECT_EQ(all(), drawn); // moved there as it was

    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 3) { // a resize builds the BackBuffer in a new block
            settings.DecibelSize = {500, 90};
            pipeline.SetResizePending();
        }
        const size_t before = memory.awaited.size();
        ASSERT_EQ(memory.blocks.size(), 1u);
        // The block is read before Deliver, because a resize frame builds the BackBuffer in a new
        // block.
        uint32_t* const writable = memory.blocks[0].get(); // the block the last frame was in
        size_t awaitedAtDraw = 0;
        pipeline.duringDraw = [&] { awaitedAtDraw = memory.awaited.size(); };
        Deliver(bytes);
        ASSERT_EQ(memory.awaited.size(), before + 1);
        // The wait was recorded before DrawView ran, so the pipeline never writes a block it is
        // still waiting on.
        EXPECT_EQ(awaitedAtDraw, before + 1); // before the view was drawn
        // Even on the resize frame, the wait is for the block the previous frame used, not for the
        // new one.
        EXPECT_EQ(memory.awaited.back(), writable);
        EXPECT_TRUE(memory.Holds(back.pixels()));
    }
    // Two blocks in all: one for the move into the memory and one for the resize. The new width is
    // 500 + 100 = 600.
    EXPECT_EQ(memory.allocations, 2);
    EXPECT_EQ(back.width(), 600);
    pipeline.UseBackBufferMemory(nullptr);
    // Passing null gives the blocks back to the memory.
    EXPECT_TRUE(memory.blocks.empty());
}

TEST_F(FramePipelineTest, WithoutAViewSizeThereIsAPlaceholderAndUnknownModesDrawNothing) {
    // No view size was ever set and this mode is not a known view, so the pipeline keeps a 1×1
    // black BackBuffer and never builds a real one.
    settings.Mode = 9999;
    const auto bytes = RandomBuffer(6);
    for (int i = 0; i < 3; ++i) {
        Deliver(bytes);
    }
    EXPECT_EQ(pipeline.backBuffer().width(), 1);
    EXPECT_EQ(pipeline.backBuffer().height(), 1);
    EXPECT_EQ(pipeline.backBuffer().GetPixel(0, 0), Black);
    EXPECT_EQ(paint.paints, 3);
    // Two buffers queued at the open plus three returned after the frames makes five.
    EXPECT_EQ(device.addCount, 5);
    EXPECT_EQ(pipeline.backBufferBuilds(), 0);
}

TEST_F(FramePipelineTest, ShortBufferReadsAsZerosInItsTail) {
    settings.LevelSmooth = SmoothOff;
    ShowView(IDM_SPECTRUM, settings.Digital.DigitalSize);
    // Only two buffers take turns, so the third delivery reuses the first buffer, which still
    // holds noise beyond the bytes recorded this time.
    Deliver(RandomBuffer(7)); // leaves noise in the first buffer
    Deliver(RandomBuffer(8));
    std::vector<unsigned char> bytes = RandomBuffer(9);
    ASSERT_TRUE(device.Deliver(bytes.data(), 100)); // the first buffer again, 100 bytes filled
    std::fill(bytes.begin() + 100, bytes.end(), 0);
    // The expected bins come from the same bytes with everything past the first 100 zeroed. A
    // pipeline that read stale noise there would not match.
    EXPECT_EQ(pipeline.binHistory().left, Analysed(bytes).left);
}

TEST_F(FramePipelineTest, BadSizesAreClampedForDrawing) {
    const auto bytes = RandomBuffer(10);
    // The sizes cover zero, negative and huge. Whichever mode draws them, the BackBuffer width has
    // to stay between 100 and 4196.
    for (ViewSize size : {ViewSize{0, 0}, ViewSize{-5, -9}, ViewSize{100000, 100000}}) {
        for (int mode : {IDM_DECIBEL, IDM_ANALOG, IDM_SCOPE, IDM_SPECTRUM, IDM_TRACE}) {
            SCOPED_TRACE(testing::Message() << mode << " " << size.Width << "x" << size.Height);
            settings.ScopeSize = settings.TraceSize = settings.Digital.DigitalSize = size;
            ShowView(mode, mode == IDM_SCOPE   ? settings.ScopeSize
                           : mode == IDM_TRACE ? settings.TraceSize
                                               : settings.Digital.DigitalSize);
            Deliver(bytes);
            EXPECT_LE(pipeline.backBuffer().width(), 4196);
            EXPECT_GE(pipeline.backBuffer().width(), 100);
        }
    }
    // These settings are out of range. The test only needs this frame to complete, so there is no
    // expectation after it.
    settings.Digital.ColorStyle = -5;
    settings.DecreaseQuantity = -1;
    settings.Power = INT32_MAX;
    ShowView(IDM_SPECTRUM, settings.Digital.DigitalSize);
    Deliver(bytes);
}

TEST_F(FramePipelineTest, MeterFramesAfterAnotherViewStartFromTheWholeBackground) {
    // The meters redraw only what changed while the BackBuffer holds their last frame; a frame
    // of another view in between (here without any resize) must not show through.
    settings.LevelSmooth = SmoothOff; // each frame stands alone in both pipelines
    for (const int mode : {IDM_ANALOG, IDM_DECIBEL}) {
        ViewSize& size = mode == IDM_ANALOG ? settings.AnalogSize : settings.DecibelSize;
        Settings aloneSettings = settings;
        CountingPaint alonePaint;
        // The reference pipeline sees the same meter frames but never the scope frame in between.
        HookedPipeline alone{aloneSettings, window, alonePaint};
        ShowView(mode, size);
        aloneSettings.Mode = mode;
        alone.SetCurrentViewSize(mode == IDM_ANALOG ? &aloneSettings.AnalogSize
                                                    : &aloneSettings.DecibelSize);
        alone.SetResizePending();
        ScriptedCaptureDevice aloneDevice;
        std::vector<unsigned char> block(CaptureBlockBytes);
        CaptureHeader header{};
        header.data = block.data();
        header.bufferLength = 2048;
        for (unsigned seed = 10; seed < 16; ++seed) {
            const auto bytes = RandomBuffer(seed);
            Deliver(bytes);
            std::copy(bytes.begin(), bytes.end(), block.begin());
            // bytesRecorded is set to the full buffer, so the reference reads every byte, as the
            // device delivery does.
            header.bytesRecorded = static_cast<uint32_t>(bytes.size());
            alone.ProcessCaptureBuffer(aloneDevice, header);
            // After the third meter frame, only the shared pipeline draws a scope frame, with no
            // resize marked. Mode is then restored.
            if (seed == 12) {
                settings.Mode = IDM_SCOPE;
                Deliver(RandomBuffer(99));
                settings.Mode = mode;
            }
        }
        const Surface& mixed = pipeline.backBuffer();
        const Surface& reference = alone.backBuffer();
        ASSERT_EQ(mixed.width(), reference.width());
        for (int y = 0; y < size.Height; ++y) {
            for (int x = 0; x < size.Width; ++x) {
                ASSERT_EQ(mixed.GetPixel(x, y), reference.GetPixel(x, y))
                    << "view " << mode << " at " << x << ", " << y;
            }
        }
    }
}

// Once a frame is settled, every silent frame after it changes nothing: a pipeline that is
// not given the silent buffers after a settled frame (as a held device keeps them back) shows
// at every moment the picture of one that draws them all, and after sound comes back too.
TEST_F(FramePipelineTest, SilentBuffersAfterASettledFrameChangeNothing) {
    struct Case {
        int mode;
        int smoothing;
        int quantity;
        int settleWithin; // silent frames, at most, before the first settled one
    };
    // The mean fall (the default smoothing) halves a level's remainder about every 2.4 frames,
    // and a level is at rest only once that reaches the smallest number a double holds: about
    // a minute of silence after a loud sound. The other modes reach zero within seconds.
    const Case cases[] = {
        {IDM_DECIBEL, SmoothMeanFall, 0, 3000},  {IDM_DECIBEL, SmoothFixedFall, 1, 300},
        {IDM_ANALOG, SmoothOff, 0, 300},         {IDM_SPECTRUM_DETAIL, SmoothOff, 0, 300},
        {IDM_SPECTRUM, SmoothFixedFall, 0, 300}, {IDM_SPECTRUM_SIMPLE, SmoothFixedFall, 1, 300},
        {IDM_TRACE, SmoothMeanFall, 0, 660},     {IDM_SCOPE, SmoothOff, 0, 2},
        {NoView, SmoothFixedFall, 0, 300},
    };
    const auto silence = std::vector<unsigned char>(CaptureBufferBytes, 0);
    // Sound, a long silence, a short sound, silence again.
    std::vector<const std::vector<unsigned char>*> script;
    std::vector<std::vector<unsigned char>> sounds;
    for (int i = 0; i < 12; ++i) {
        sounds.push_back(i % 3 == 2 ? RandomBuffer(40 + i) : ToneBuffer(2000.0 * (i + 1)));
    }
    for (int i = 0; i < 8; ++i) {
        script.push_back(&sounds[i]);
    }
    // 3000 silent buffers is enough for the slowest case, the MeanFall decibel meter with a
    // settleWithin of 3000, to settle.
    script.insert(script.end(), 3000, &silence);
    for (int i = 8; i < 12; ++i) {
        script.push_back(&sounds[i]);
    }
    script.insert(script.end(), 700, &silence);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        settings.Mode = c.mode;
        settings.LevelSmooth = c.smoothing;
        settings.DecreaseQuantity = c.quantity;
        // Modes with a band size get it, and all other modes get zero.
        settings.Digital.BandSize = BandSizeOf(c.mode) > 0 ? BandSizeOf(c.mode) : 0;
        const auto every = std::make_unique<FedPipeline>(settings, window);
        const auto held = std::make_unique<FedPipeline>(settings, window);
        const ViewSize* shown = ViewSizeOf(settings, c.mode);
        bool holding = false;
        int kept = 0, firstSettled = -1, silentRun = 0, untouched = 0;
        Surface before;
        for (size_t i = 0; i < script.size(); ++i) {
            const bool silent = script[i] == &silence;
            silentRun = silent ? silentRun + 1 : 0;
            // The picture before the frame is kept so that a frame reported as untouched can be
            // checked against it.
            before = every->pipeline.backBuffer();
            every->Feed(*script[i]);
            EXPECT_FALSE(!silent && every->pipeline.settled()) << "frame " << i;
            // A frame said to leave the picture untouched did.
            if (every->pipeline.pictureUntouched()) {
                ++untouched;
                ASSERT_TRUE(shown == nullptr || SameView(before, every->pipeline.backBuffer(),
                                                         shown->Width, shown->Height))
                    << "frame " << i;
            }
            // Once `held` reports it is settled, silent buffers are withheld from it. Any sound
            // goes through the else branch, which feeds it and re-reads settled.
            if (holding && silent) {
                ++kept;
            } else {
                held->Feed(*script[i]);
                holding = held->pipeline.settled();
                if (holding && firstSettled < 0) {
                    // This records the length of the silence when `held` first settled, which
                    // settleWithin bounds.
                    firstSettled = silentRun;
                }
            }
            if (shown != nullptr) {
                ASSERT_TRUE(SameView(every->pipeline.backBuffer(), held->pipeline.backBuffer(),
                                     shown->Width, shown->Height))
                    << "frame " << i << " (" << kept << " silent buffers kept back)";
            }
        }
        EXPECT_GT(firstSettled, 0);
        EXPECT_LE(firstSettled, c.settleWithin);
        // Most of the long silence must have been withheld. For example, with settleWithin 300
        // more than 2700 buffers must have been kept back.
        EXPECT_GT(kept, 3000 - c.settleWithin);
        if (shown != nullptr) {
            EXPECT_GT(untouched, 1000); // how the views rest
        }
        EXPECT_EQ(every->pipeline.binHistory().left, held->pipeline.binHistory().left);
        EXPECT_EQ(every->pipeline.binHistory().right, held->pipeline.binHistory().right);
        // The analog needle state must also match, even in modes that do not show the analog view.
        EXPECT_EQ(every->pipeline.views().analog.needleLeft,
                  held->pipeline.views().analog.needleLeft);
    }
}

TEST_F(FramePipelineTest, SteadyFramesAllocateNothing) {
    std::vector<std::vector<unsigned char>> inputs;
    for (unsigned seed = 0; seed < 8; ++seed) {
        inputs.push_back(RandomBuffer(100 + seed));
    }
    struct View {
        int mode;
        ViewSize* size;
    };
    for (View view : {View{IDM_DECIBEL, &settings.DecibelSize},
                      View{IDM_ANALOG, &settings.AnalogSize}, View{IDM_SCOPE, &settings.ScopeSize},
                      View{IDM_SPECTRUM_DETAIL, &settings.Digital.DigitalSize},
                      View{IDM_SPECTRUM_SIMPLE, &settings.Digital.DigitalSize},
                      View{IDM_TRACE, &settings.TraceSize}}) {
        SCOPED_TRACE(view.mode);
        ShowView(view.mode, *view.size);
        // Only the simple spectrum gets a band size, 15; the other views get zero.
        settings.Digital.BandSize = view.mode == IDM_SPECTRUM_SIMPLE ? 15 : 0;
        for (int frame = 0; frame < 3; ++frame) {
            // These warm-up frames make every allocation that a view needs once, so the counted
            // loop below measures only steady frames.
            Deliver(inputs[frame]); // builds the BackBuffer and the view's caches
        }
        const size_t before = test::AllocationCount();
        for (int frame = 0; frame < 300; ++frame) {
            // The 300 frames cycle through the eight inputs, so the content changes from frame to
            // frame.
            const auto& bytes = inputs[frame % inputs.size()];
            device.Deliver(bytes.data(), bytes.size());
        }
        // Any heap allocation during the 300 frames, in the pipeline or in the device path, fails
        // the test.
        EXPECT_EQ(test::AllocationCount() - before, 0u);
    }
}

} // namespace
} // namespace ondrel
