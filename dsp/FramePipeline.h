#pragma once

// The frame pipeline: one call per filled capture buffer turns it into one drawn frame.
//
// ProcessCaptureBuffer, in this order: waits until the BackBuffer may be written (a picture
// shown straight from its memory may still be being read); rebuilds it if a resize is pending
// (w + 100 by h + 100 for the current view size, or a 1 × 1 placeholder while there is none);
// converts the buffer with the gain; hands the buffer back to the device; returns if a frame is
// already in progress; analyses and smooths both channels unless the oscilloscope is current
// (no smoothing for the trace) and copies them into BinHistory; calls the current view's
// renderer; asks for a paint.
//
// It also tells whether the frame left the program at rest (`settled`): the buffer was silence,
// the view and its size were those of the frame before, and the frame left everything the next
// frame starts from as it found it (the smoothing's memory, the needles, the held peaks, a
// trace history whose columns are all alike). The next silent frame then draws the same
// picture and changes nothing again, and so does every silent frame after it.

#include "app/capture/CaptureDevice.h"
#include "dsp/ChannelAnalysis.h"
#include "dsp/ChannelData.h"
#include "settings/Settings.h"
#include "views/Analog.h"
#include "views/Decibel.h"
#include "views/Scope.h"
#include "views/Spectrum.h"
#include "views/Surface.h"
#include "views/Trace.h"

namespace ondrel {

// Whoever shows the BackBuffer: told after every drawn frame.
class PaintTarget {
public:
    virtual ~PaintTarget() = default;
    virtual void RequestPaint() = 0;
};

// Every renderer's state, one per run.
struct ViewStates {
    DecibelState decibel;
    AnalogState analog;
    SpectrumState spectrum;
    TraceState trace;
    ScopeState scope;
};

class FramePipeline {
public:
    // `settings` is read on every frame; `window` must outlive the pipeline.
    FramePipeline(Settings& settings, const SineWindowTable& window, PaintTarget& paint);
    virtual ~FramePipeline() = default;

    void ProcessCaptureBuffer(CaptureDevice& device, CaptureHeader& header);

    // The shell's size bookkeeping: the ViewSize in Settings that the window last reported
    // (or none), and the request to rebuild the BackBuffer on the next frame.
    void SetCurrentViewSize(const ViewSize* size) { currentViewSize_ = size; }
    const ViewSize* currentViewSize() const { return currentViewSize_; }
    void SetResizePending() { resizePending_ = true; }
    bool resizePending() const { return resizePending_; }

    // The display scale the window shows the BackBuffer at (1 to 8): text and anti-aliased
    // drawing are drawn sharp at that scale too. A change rebuilds the BackBuffer on the next
    // frame.
    void SetDisplayScale(int scale);

    const Surface& backBuffer() const { return backBuffer_; }
    // Where the BackBuffer keeps its pixels from now on: memory the window system shows
    // pictures from, or nullptr for the pipeline's own. `memory` must outlive its use: give
    // nullptr before it goes. Each frame waits until the pixels may be written.
    void UseBackBufferMemory(PixelMemory* memory) { backBuffer_.UsePixelMemory(memory); }
    const BinHistory& binHistory() const { return binHistory_; }
    ViewStates& views() { return views_; }
    // How many times the BackBuffer was built at a view's size.
    int backBufferBuilds() const { return backBufferBuilds_; }
    // Whether the last buffer drew a frame that left the program at rest (see above).
    bool settled() const { return settled_; }
    // Whether the last frame left the BackBuffer exactly as the frame before left it: every
    // view tells (the lamps lit as before, the same bars and dots, the needles where they were,
    // a steady trace history, the scope's points on the same rows), which is how the views
    // rest. A frame after a resize, a new display scale or another view counts as drawn, and so
    // does a frame without a view.
    bool pictureUntouched() const { return pictureUntouched_; }

protected:
    // Step 7: the renderer for `mode`. Virtual so that a test can stand in for a renderer
    // during which another buffer arrives.
    virtual void DrawView(int mode, const SampleBlock& samples, ChannelData& left,
                          ChannelData& right);

private:
    // What a frame in `mode` starts from, besides the caches its size and settings rebuild:
    // kept before a silent frame to compare with what it leaves.
    struct RestProbe {
        BinHistory bins;
        double needles[2] = {};
        double peaks[2][256] = {};
        void Take(const BinHistory& history, const ViewStates& views, int mode);
        bool Same(const BinHistory& history, const ViewStates& views, int mode) const;
    };

    void RefreshBackBuffer();

    Settings& settings_;
    const SineWindowTable& window_;
    PaintTarget& paint_;

    Surface backBuffer_;
    const ViewSize* currentViewSize_ = nullptr;
    bool resizePending_ = true;
    bool frameBusy_ = false;
    int backBufferBuilds_ = 0;
    int lastDrawnMode_ = 0; // the view whose frame the BackBuffer holds, 0 for none
    BinHistory binHistory_;
    ViewStates views_;
    RestProbe restProbe_;
    bool settled_ = false;
    bool pictureUntouched_ = false;
};

} // namespace ondrel
