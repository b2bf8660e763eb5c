#include "dsp/LevelSmoothing.h"

namespace ondrel {
namespace {

void MeanFall(ChannelData& x, const ChannelData& h, double divisor) {
    for (size_t k = 0; k < x.size(); ++k) {
        if (h[k] > x[k]) {
            x[k] = h[k] - (h[k] + x[k]) / divisor;
        }
    }
}

void FixedFall(ChannelData& x, const ChannelData& h, double step) {
    for (size_t k = 0; k < x.size(); ++k) {
        if (h[k] > x[k]) {
            x[k] = h[k] - step;
        }
        if (x[k] < 0) {
            x[k] = 0;
        }
    }
}

// Mode 1 with a divisor above this falls by less than 1/64 of a level a frame: a full-scale
// level would stand for minutes, which is no fall a user can see.
constexpr double SlowestMeanFallDivisor = 64.0;

} // namespace

double MeanFallDivisor(int decreaseQuantity) {
    // Formed in double precision, so that no stored quantity can overflow an int.
    const double divisor = 4.0 * decreaseQuantity + 4.0;
    if (divisor <= 0.0) {
        return 4.0; // would hold (0: an infinity) or raise a level: the fast fall instead
    }
    if (divisor > SlowestMeanFallDivisor) {
        return 8.0; // would all but hold a level: the slow fall instead
    }
    return divisor;
}

double FixedFallStep(int decreaseQuantity) {
    const double step = 0.5 - 0.25 * decreaseQuantity;
    return step > 0.0 ? step : 0.25; // 0 would hold a level and less would raise it: slow fall
}

void SmoothBins(ChannelData& left, ChannelData& right, const BinHistory& history, int levelSmooth,
                int decreaseQuantity) {
    if (levelSmooth == SmoothMeanFall) {
        const double divisor = MeanFallDivisor(decreaseQuantity);
        MeanFall(left, history.left, divisor);
        MeanFall(right, history.right, divisor);
    } else if (levelSmooth == SmoothFixedFall) {
        const double step = FixedFallStep(decreaseQuantity);
        FixedFall(left, history.left, step);
        FixedFall(right, history.right, step);
    }
}

} // namespace ondrel
