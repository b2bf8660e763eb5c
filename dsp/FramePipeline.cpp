/*
 * Turns each filled capture buffer into one drawn frame on the BackBuffer. ProcessCaptureBuffer
 * rebuilds the BackBuffer through RefreshBackBuffer when SetDisplayScale or the shell asked for
 * it, converts and requeues the buffer, analyses and smooths the bins, then lets DrawView call one
 * renderer. frameBusy_ keeps a buffer that arrives during a frame from drawing. For a silent
 * buffer in an unchanged view, RestProbe copies what the frame starts from and compares it
 * afterwards to set settled_.
 */
#include "dsp/FramePipeline.h"

#include "app/capture/CaptureBuffers.h"
#include "dsp/LevelSmoothing.h"
#include "dsp/SampleBlock.h"
#include "views/ViewLimits.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ondrel {

// The margin the BackBuffer has beyond the view on the right and at the bottom.
constexpr int BackBufferMargin = 100;

FramePipeline::FramePipeline(Settings& settings, const SineWindowTable& window, PaintTarget& paint)
    : settings_(settings), window_(window), paint_(paint) {}

// Compares the scale the BackBuffer reports before and after, so setting the scale it already has
// requests no rebuild.
void FramePipeline::SetDisplayScale(int scale) {
    const int before = backBuffer_.scale();
    backBuffer_.SetScale(scale);
    if (backBuffer_.scale() != before) {
        resizePending_ = true;
    }
}

void FramePipeline::RefreshBackBuffer() {
    if (resizePending_) {
        // Cleared even when no view size is known, so a later SetCurrentViewSize alone rebuilds
        // nothing until SetResizePending is called.
        resizePending_ = false;
        if (currentViewSize_ != nullptr) {
            // Example: a view whose clamped size is 300 × 200 gets a 400 × 300 BackBuffer.
            backBuffer_.Resize(ClampViewDimension(currentViewSize_->Width) + BackBufferMargin,
                               ClampViewDimension(currentViewSize_->Height) + BackBufferMargin);
            backBuffer_.SetStretchMode(StretchMode::WhiteOnBlack);
            ++backBufferBuilds_;
            // With 0, the next renderer is told the BackBuffer does not hold its previous picture,
            // and the next frame cannot start steady.
            lastDrawnMode_ = 0; // what it held is gone
        }
    }
    if (currentViewSize_ == nullptr) {
        backBuffer_.Resize(1, 1); // same size every time: no allocation
    }
}

// Copies only what the mode keeps between frames: the two needles for the analog meter, 256 held
// peaks per channel for the spectrum views; the trace is judged by its steady count in Same
// instead.
void FramePipeline::RestProbe::Take(const BinHistory& history, const ViewStates& views, int mode) {
    bins = history;
    if (mode == IDM_ANALOG) {
        needles[0] = views.analog.needleLeft;
        needles[1] = views.analog.needleRight;
    } else if (mode == IDM_SPECTRUM_DETAIL || mode == IDM_SPECTRUM || mode == IDM_SPECTRUM_SIMPLE) {
        std::copy(std::begin(views.spectrum.peakLeft), std::end(views.spectrum.peakLeft), peaks[0]);
        std::copy(std::begin(views.spectrum.peakRight), std::end(views.spectrum.peakRight),
                  peaks[1]);
    }
}

bool FramePipeline::RestProbe::Same(const BinHistory& history, const ViewStates& views,
                                    int mode) const {
    // Compared bit for bit: a level that keeps falling by less than it can show is not at rest.
    const auto same = [](const double* a, const double* b, size_t n) {
        return std::memcmp(a, b, n * sizeof(double)) == 0;
    };
    // Checked in every mode; for the scope the history is never updated, so this part always
    // matches.
    if (!same(bins.left.data(), history.left.data(), TransformLength) ||
        !same(bins.right.data(), history.right.data(), TransformLength)) {
        return false;
    }
    switch (mode) {
    case IDM_ANALOG:
        return same(needles, &views.analog.needleLeft, 1) &&
               same(needles + 1, &views.analog.needleRight, 1);
    case IDM_SPECTRUM_DETAIL:
    case IDM_SPECTRUM:
    case IDM_SPECTRUM_SIMPLE:
        return same(peaks[0], views.spectrum.peakLeft, 256) &&
               same(peaks[1], views.spectrum.peakRight, 256);
    case IDM_TRACE:
        // Each new column is the one before it, and the history holds nothing else.
        return views.trace.steadyFrames >= TraceState::HistoryWidth;
    default:
        return true; // the decibel meter and the scope keep nothing of their own
    }
}

void FramePipeline::ProcessCaptureBuffer(CaptureDevice& device, CaptureHeader& header) {
    backBuffer_.AwaitWritable();
    RefreshBackBuffer();

    SampleBlock samples;
    // Silence is judged on the raw bytes before the gain: all 2048 must be zero.
    const bool silent = std::all_of(header.data, header.data + CaptureBufferBytes,
                                    [](unsigned char byte) { return byte == 0; });
    // Converted into a local block first, so the buffer can be handed back to the device before
    // the frame is drawn.
    ConvertCaptureBuffer(header.data, settings_.Power, samples);
    RequeueCaptureBuffer(device, header);

    // A buffer arriving while a frame is still being drawn is converted and handed back but draws
    // nothing and reports no rest.
    if (frameBusy_) {
        settled_ = false;
        return;
    }
    frameBusy_ = true;
    const int mode = settings_.Mode;
    // A frame right after a resize or a change of view may still set things up.
    const bool steady = silent && lastDrawnMode_ == mode;
    // Taken before analysis and drawing change binHistory_ and views_, so Same below compares what
    // the frame left with what it found.
    if (steady) {
        restProbe_.Take(binHistory_, views_, mode);
    }

    ChannelData left, right;
    // The scope draws the raw samples: left and right stay unanalysed and binHistory_ keeps the
    // last analysed bins.
    if (mode != IDM_SCOPE) {
        AnalyzeBlock(samples, settings_.OnFilter, window_, left, right);
        if (mode != IDM_TRACE && settings_.LevelSmooth != SmoothOff) {
            // Reads binHistory_ as the previous frame's bins, so it must run before they are
            // overwritten just below.
            SmoothBins(left, right, binHistory_, settings_.LevelSmooth, settings_.DecreaseQuantity);
        }
        binHistory_.left = left;
        binHistory_.right = right;
    }

    DrawView(mode, samples, left, right);
    // A resize requested during the frame, for instance a new display scale, means the next frame
    // rebuilds and so cannot rest.
    settled_ = steady && !resizePending_ && restProbe_.Same(binHistory_, views_, mode);

    frameBusy_ = false;
    paint_.RequestPaint();
}

// Each renderer is told whether the BackBuffer still holds its own previous picture
// (lastDrawnMode_ equals the mode), and its result is negated into pictureUntouched_.
void FramePipeline::DrawView(int mode, const SampleBlock& samples, ChannelData& left,
                             ChannelData& right) {
    pictureUntouched_ = false;
    switch (mode) {
    case IDM_DECIBEL:
        pictureUntouched_ =
            !DrawDecibel(backBuffer_, views_.decibel, right, left, settings_.DecibelSize.Width,
                         settings_.DecibelSize.Height, lastDrawnMode_ == IDM_DECIBEL);
        break;
    case IDM_ANALOG:
        pictureUntouched_ =
            !DrawAnalog(backBuffer_, views_.analog, right, left, settings_.AnalogSize.Width,
                        settings_.AnalogSize.Height, lastDrawnMode_ == IDM_ANALOG);
        break;
    case IDM_SPECTRUM_DETAIL:
    case IDM_SPECTRUM:
    case IDM_SPECTRUM_SIMPLE:
        pictureUntouched_ = !DrawSpectrum(backBuffer_, views_.spectrum, left, right,
                                          settings_.Digital, lastDrawnMode_ == mode);
        break;
    case IDM_TRACE:
        pictureUntouched_ =
            !DrawTrace(backBuffer_, views_.trace, left, right, settings_.TraceSize.Width,
                       settings_.TraceSize.Height, lastDrawnMode_ == IDM_TRACE);
        break;
    case IDM_SCOPE:
        pictureUntouched_ =
            !DrawScope(backBuffer_, views_.scope, samples, settings_.ScopeSize.Width,
                       settings_.ScopeSize.Height, lastDrawnMode_ == IDM_SCOPE);
        break;
    default:
        break; // no view: nothing is drawn
    }
    // Recorded for an unknown mode too, so a view switched to afterwards is told its picture is
    // not there.
    lastDrawnMode_ = mode;
}

} // namespace ondrel
