// The views at a display scale: the same logical picture as at a scale of 1, shown with every
// pixel a block, except text and anti-aliased drawing, which are drawn at device resolution.

#include "ViewTestSupport.h"
#include "views/Analog.h"
#include "views/Captions.h"
#include "views/Decibel.h"
#include "views/Scope.h"
#include "views/Spectrum.h"
#include "views/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ondrel {
namespace {

using test::Shown;

// Logical pixels of a view, true where the comparison leaves them out.
struct Mask {
    int width = 0, height = 0;
    std::vector<bool> out;
    Mask(int w, int h) : width(w), height(h), out(static_cast<size_t>(w) * h) {}
    void Add(PixelBox box) {
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y) {
            for (int x = std::max(box.left, 0); x < std::min(box.right, width); ++x) {
                out[static_cast<size_t>(y) * width + x] = true;
            }
        }
    }
    bool operator()(int x, int y) const { return out[static_cast<size_t>(y) * width + x]; }
};

// The box of a text cell at (x, y), a pixel wider each way.
PixelBox TextBox(Surface& s, int x, int y, const char* text, const Font& font) {
    const TextExtent extent = s.textCells().Measure(text, font);
    return PixelBox{x - 1, y - 1, x + extent.width + 1, y + extent.height + 1};
}

ChannelData Ramp(double top) {
    ChannelData v{};
    for (size_t k = 0; k < v.size(); ++k) {
        v[k] = top * (1.0 - static_cast<double>(k) / v.size());
    }
    return v;
}

// One view: drawn three frames into `target` at `target`'s scale (each call a fresh state), and
// the masks around its text and anti-aliased drawing at w × h.
struct ViewCase {
    std::string name;
    int w, h;
    std::function<void(Surface& target)> draw;
    // Text cells, as boxes; the anti-aliased views also leave out every pixel within two of one
    // that is not black (their drawing, with the fringe a finer drawing may reach).
    std::function<void(Surface& s, Mask& mask)> texts;
    bool antialiased = false;
};

std::vector<ViewCase> Views() {
    std::vector<ViewCase> views;
    views.push_back({"decibel", 380, 70,
                     [](Surface& target) {
                         DecibelState state;
                         for (double level : {2e5, 9e5, 4e5}) {
                             DrawDecibel(target, state, Ramp(level), Ramp(level / 2), 380, 70,
                                         true);
                         }
                     },
                     [](Surface& s, Mask& mask) {
                         const int h = 70, w = 380;
                         mask.Add(TextBox(s, 10, static_cast<int>(h * 0.15), "L", Font{}));
                         mask.Add(TextBox(s, 10, static_cast<int>(h * 0.65), "R", Font{}));
                         mask.Add(TextBox(s, -140 - static_cast<int>(-0.5 * w),
                                          1 - static_cast<int>(-0.38 * h), DecibelTitle, Font{}));
                     }});
    views.push_back({"spectrum", 360, 128,
                     [](Surface& target) {
                         SpectrumState state;
                         DigitalSettings digital;
                         digital.DigitalSize = {360, 128};
                         for (double level : {5e4, 2e4, 8e3}) {
                             // Loud low bins, whose bars cover the first columns of the left
                             // caption, and quiet ones under the rest.
                             ChannelData left{}, right = Ramp(level / 100);
                             std::fill(left.begin(), left.begin() + 40, level);
                             DrawSpectrum(target, state, left, right, digital, true);
                         }
                     },
                     [](Surface& s, Mask& mask) {
                         mask.Add(TextBox(s, 36, 10, LeftCaption, Font{}));
                         mask.Add(
                             TextBox(s, static_cast<int>(0.583 * 360), 10, RightCaption, Font{}));
                     }});
    views.push_back({"trace", 320, 200,
                     [](Surface& target) {
                         target.SetStretchMode(StretchMode::WhiteOnBlack);
                         TraceState state;
                         for (double level : {3e3, 9e3, 1e3}) {
                             DrawTrace(target, state, Ramp(level), Ramp(level / 3), 320, 200, true);
                         }
                     },
                     [](Surface& s, Mask& mask) {
                         mask.Add(TextBox(s, 20, 12, LeftCaption, Font{}));
                         mask.Add(TextBox(s, 20, (200 - 6) / 2 + 14, RightCaption, Font{}));
                     }});
    views.push_back({"scope", 400, 150,
                     [](Surface& target) {
                         SampleBlock samples{};
                         for (size_t i = 0; i < samples.size(); ++i) {
                             samples[i] = static_cast<int32_t>(
                                 20000 * std::sin(static_cast<double>(i) * 0.07));
                         }
                         DrawScope(target, samples, 400, 150);
                     },
                     [](Surface& s, Mask& mask) {
                         mask.Add(TextBox(s, 80, 10, LeftCaption, Font{}));
                         mask.Add(TextBox(s, 280, 10, RightCaption, Font{}));
                     }});
    views.push_back({"analog", 480, 120,
                     [](Surface& target) {
                         AnalogState state;
                         for (double level : {6e5, 2e6, 1e6}) {
                             DrawAnalog(target, state, Ramp(level), Ramp(level / 4), 480, 120,
                                        true);
                         }
                     },
                     [](Surface&, Mask&) {}, true});
    return views;
}

TEST(DisplayScale, EveryViewIsItsScaleOnePictureInBlocksWithItsTextAndSmoothDrawingSharp) {
    for (const ViewCase& view : Views()) {
        Surface one(view.w + 100, view.h + 100);
        view.draw(one);
        for (int scale : {2, 3}) {
            SCOPED_TRACE(view.name + " at scale " + std::to_string(scale));
            Surface scaled;
            scaled.SetScale(scale);
            scaled.Resize(view.w + 100, view.h + 100);
            view.draw(scaled);

            // The logical picture is the same at every scale.
            ASSERT_EQ(0, std::memcmp(one.pixels(), scaled.pixels(),
                                     static_cast<size_t>(one.width()) * one.height() * 4));

            Mask mask(view.w, view.h);
            view.texts(one, mask);
            if (view.antialiased) {
                for (int y = 0; y < view.h; ++y) {
                    for (int x = 0; x < view.w; ++x) {
                        if (one.GetPixel(x, y) != Black) {
                            mask.Add(PixelBox{x - 2, y - 2, x + 3, y + 3});
                        }
                    }
                }
            }
            const std::vector<uint32_t> shown = Shown(scaled, view.w, view.h, scale);
            const size_t stride = static_cast<size_t>(view.w) * scale;
            int unlike = 0, sharp = 0;
            for (int y = 0; y < view.h; ++y) {
                for (int x = 0; x < view.w; ++x) {
                    const uint32_t pixel = one.pixels()[static_cast<size_t>(y) * one.width() + x];
                    bool block = true;
                    for (int k = 0; k < scale * scale; ++k) {
                        block &= shown[(static_cast<size_t>(y) * scale + k / scale) * stride +
                                       static_cast<size_t>(x) * scale + k % scale] == pixel;
                    }
                    if (mask(x, y)) {
                        sharp += !block;
                    } else {
                        unlike += !block;
                    }
                }
            }
            EXPECT_EQ(unlike, 0) << "blocks outside the masks that are not the scale-1 pixel";
            // Text and anti-aliased drawing have device pixels of their own (a replicated
            // picture has none): dozens per caption.
            EXPECT_GT(sharp, 40);
        }
    }
}

// How many blocks of the shown picture are not their logical pixel (drawn at device
// resolution), in the columns from `left` to `right`.
int SharpBlocks(const Surface& s, int scale, int left = 0, int right = 1 << 30) {
    const std::vector<uint32_t> shown = Shown(s, s.width(), s.height(), scale);
    const size_t stride = static_cast<size_t>(s.width()) * scale;
    int sharp = 0;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, s.width()); ++x) {
            const uint32_t pixel = s.pixels()[static_cast<size_t>(y) * s.width() + x];
            bool block = true;
            for (int k = 0; k < scale * scale; ++k) {
                block &= shown[(static_cast<size_t>(y) * scale + k / scale) * stride +
                               static_cast<size_t>(x) * scale + k % scale] == pixel;
            }
            sharp += !block;
        }
    }
    return sharp;
}

// A block drawn at device resolution is shown only while nothing was drawn over its pixel: each
// way of drawing over text, even with the very values its pixels hold, leaves plain blocks.
TEST(DisplayScale, WhatIsDrawnOverTextIsShownInPlainBlocks) {
    const auto withText = [] {
        Surface s;
        s.SetScale(2);
        s.Resize(120, 30);
        s.SetTextColour(White);
        s.SetBackgroundColour(Black);
        s.WriteText(10, 8, LeftCaption);
        return s;
    };
    const Surface reference = withText();
    ASSERT_GT(SharpBlocks(reference, 2), 40);
    Surface logicalCopy = reference; // the same pixels, at a scale of 1
    logicalCopy.SetScale(1);

    struct Case {
        const char* name;
        std::function<void(Surface&)> over;
    };
    const Case cases[] = {
        {"FillRect with the background", [](Surface& s) { s.FillRect(0, 0, 120, 30, Black); }},
        {"SetPixel with each pixel's own value",
         [](Surface& s) {
             for (int y = 0; y < s.height(); ++y) {
                 for (int x = 0; x < s.width(); ++x) {
                     s.SetPixel(x, y, s.GetPixel(x, y));
                 }
             }
         }},
        {"BitBlt of the same pixels without device detail",
         [&](Surface& s) { s.BitBlt(0, 0, 120, 30, logicalCopy, 0, 0); }},
        {"StretchBlt of the same pixels", [&](Surface& s) { s.StretchBlt(120, 30, logicalCopy); }},
        {"written directly, then forgotten",
         [](Surface& s) {
             std::fill(s.pixels(), s.pixels() + 120 * 30, PixelOf(Black));
             s.ForgetDeviceDetail(PixelBox{0, 0, 120, 30});
         }},
        {"Resize", [](Surface& s) { s.Resize(120, 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s = withText();
        c.over(s);
        EXPECT_EQ(SharpBlocks(s, 2), 0);
    }

    // Text drawn later on the same rows, on both sides of what was drawn over, brings none of
    // the old text's blocks back.
    Surface s = withText();
    s.FillRect(0, 0, 120, 30, Black);
    s.WriteText(100, 8, "a");
    s.WriteText(0, 8, "b");
    EXPECT_GT(SharpBlocks(s, 2), 0);
    EXPECT_EQ(SharpBlocks(s, 2, 10, 95), 0);

    // Copied from a surface with the text at the same scale, the text stays sharp, block for
    // block as the source shows it.
    Surface target;
    target.SetScale(2);
    target.Resize(140, 40);
    target.BitBlt(5, 3, 120, 30, reference, 0, 0);
    const std::vector<uint32_t> from = Shown(reference, 120, 30, 2);
    const std::vector<uint32_t> to = Shown(target, 140, 40, 2);
    for (int y = 0; y < 60; ++y) {
        ASSERT_TRUE(std::equal(from.begin() + y * 240, from.begin() + (y + 1) * 240,
                               to.begin() + (y + 6) * 280 + 10))
            << "device row " << y;
    }
}

// A surface whose device pixels would pass the layer's bound keeps no layer: its text is shown
// in blocks, and nothing is allocated for it.
TEST(DisplayScale, ASurfaceTooLargeForADeviceLayerShowsItsTextInBlocks) {
    Surface s;
    s.SetScale(8);
    s.Resize(2100, 2100);
    s.WriteText(10, 10, LeftCaption);
    s.SmoothFillEllipse(40, 40, 30, 30, MakeArgb(255, 200, 0, 0));
    s.SmoothLine(100, 100, 300, 200, SmoothPen{MakeArgb(255, 0, 200, 0), 3.0f});
    EXPECT_FALSE(s.deviceLayer().active());
    EXPECT_NE(s.GetPixel(55, 55), Black); // the logical drawing is there all the same
}

} // namespace
} // namespace ondrel
