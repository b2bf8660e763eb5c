#pragma once

// A capture target for tests of real capture devices: each buffer is requeued and analysed as
// the frame pipeline would (sine window, transform); it counts frames and keeps the index of
// the largest left coefficient of the last one, and its size, and the sizes of all of them.

#include "app/capture/CaptureBuffers.h"
#include "dsp/ChannelAnalysis.h"

#include <cmath>
#include <vector>

namespace ondrel::test {

class ToneAnalyser : public CaptureTarget {
public:
    ToneAnalyser() { BuildSineWindowTable(window_); }
    void OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) override {
        SampleBlock block;
        ConvertCaptureBuffer(header.data, 100, block);
        RequeueCaptureBuffer(device, header);
        ChannelData right;
        AnalyzeBlock(block, true, window_, left, right);
        peak = 0;
        for (size_t k = 1; k < left.size(); ++k) {
            if (std::fabs(left[k]) > std::fabs(left[peak])) {
                peak = k;
            }
        }
        level = std::fabs(left[peak]);
        levels.push_back(level);
        ++frames;
    }
    // The size of the last frame's left coefficient at bin `k`.
    double At(size_t k) const { return std::fabs(left[k]); }
    int frames = 0;
    std::vector<double> levels; // of every frame
    size_t peak = 0;
    double level = 0;

private:
    SineWindowTable window_;
    ChannelData left{};
};

} // namespace ondrel::test
