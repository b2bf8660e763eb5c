// ondrel-render end to end: the real program on small generated WAV files.

#include "TempFolder.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace ondrel {
namespace {

using test::WavBytes;
using test::WriteFile;

// Exit status and standard-error text of one run of the program.
struct Result {
    int status;
    std::string errors;
};

class RenderToolTest : public ::testing::Test {
protected:
    // Runs the program through the shell with `arguments` pasted in unquoted, so tests can add
    // redirections such as "- < file". Standard output is discarded, and standard error goes to a
    // file in the temp folder, then is read back. The status is the exit code on a normal exit and
    // -1 otherwise, for example when killed by a signal.
    Result Run(const std::string& arguments) {
        const std::string errors = (folder_.path() / "stderr.txt").string();
        const std::string command =
            std::string(ONDREL_RENDER) + " " + arguments + " >/dev/null 2>" + errors;
        const int raw = std::system(command.c_str());
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
    }
    std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }

    // `frames` stereo frames of a 1 kHz tone on the left and silence on the right.
    std::string Tone(const std::string& name, int frames) {
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; ++i) {
            samples.push_back(
                static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000 * i / 22050.0)));
            samples.push_back(0);
        }
        WriteFile(Path(name), WavBytes(samples));
        return Path(name);
    }

    // Holds the inputs, outputs and stderr.txt of every run in the test.
    test::TempFolder folder_;
};

TEST_F(RenderToolTest, WritesTheViewAfterTheLastFrame) {
    // 2048 stereo frames, four times 512.
    const std::string input = Tone("tone.wav", 512 * 4);
    ASSERT_EQ(Run("--view scope --out " + Path("scope.png") + " " + input).status, 0);
    QImage picture(QString::fromStdString(Path("scope.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 362);
    EXPECT_EQ(picture.height(), 128);
    // The mask drops alpha; x = 300 lies in the right-hand part of the 362-pixel picture.
    EXPECT_EQ(picture.pixel(300, 64) & 0xFFFFFF, 0xFFFFFFu); // the silent right channel

    ASSERT_EQ(Run("--view trace --size 200x100 --out " + Path("trace.png") + " " + input).status,
              0);
    // --size overrides the view's own size.
    EXPECT_EQ(QImage(QString::fromStdString(Path("trace.png"))).size(), QSize(200, 100));

    // The default view is the decibel meter; the analog meter at its stored size.
    ASSERT_EQ(Run("--out " + Path("decibel.png") + " " + input).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(Path("decibel.png"))).size(), QSize(380, 70));
    ASSERT_EQ(Run("--view analog --out " + Path("analog.png") + " " + input).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(Path("analog.png"))).size(), QSize(480, 120));
}

// The same analog view at scale 1 and 3, compared pixel by pixel.
TEST_F(RenderToolTest, AtADisplayScaleEachPixelIsABlockButTheSmoothDrawingIsSharp) {
    const std::string input = Tone("tone.wav", 512 * 4);
    ASSERT_EQ(Run("--view analog --out " + Path("1.png") + " " + input).status, 0);
    ASSERT_EQ(Run("--view analog --scale 3 --out " + Path("3.png") + " " + input).status, 0);
    const QImage one(QString::fromStdString(Path("1.png")));
    const QImage three(QString::fromStdString(Path("3.png")));
    ASSERT_EQ(three.size(), QSize(3 * 480, 3 * 120));
    // Away from the drawing (every pixel within two of it alike) each pixel is a 3 × 3 block;
    // the dial's arcs, captions and needles are drawn at the finer scale, so many of their
    // blocks are not.
    int unlike = 0, sharp = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            // A pixel is plain when all 25 pixels within two of it match it; coordinates are
            // clamped, so edge pixels compare with repeated neighbours.
            bool plain = true;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPoint at(std::clamp(x + dx, 0, one.width() - 1),
                                    std::clamp(y + dy, 0, one.height() - 1));
                    plain &= one.pixel(at) == one.pixel(x, y);
                }
            }
            bool block = true;
            // k walks the 3 x 3 block row by row: k = 4 is (3x+1, 3y+1), its centre.
            for (int k = 0; k < 9; ++k) {
                block &= three.pixel(3 * x + k % 3, 3 * y + k / 3) == one.pixel(x, y);
            }
            // A plain pixel with an uneven block fails the test through `unlike`. `sharp` counts
            // every uneven block, and more than 500 shows the drawing was made at the finer scale.
            unlike += plain && !block;
            sharp += !block;
        }
    }
    EXPECT_EQ(unlike, 0);
    EXPECT_GT(sharp, 500);
}

TEST_F(RenderToolTest, WritesOnePictureAndOneRowPerFrame) {
    // 1636 frames: three full 512-frame buffers and a last one of 100, so four pictures and no
    // frame-000005.
    const std::string input = Tone("tone.wav", 512 * 3 + 100); // a short last buffer
    std::filesystem::create_directory(Path("frames"));
    ASSERT_EQ(
        Run("--view spectrum --out " + Path("frames") + " --values " + Path("v.csv") + " " + input)
            .status,
        0);
    for (const char* name : {"frame-000001.png", "frame-000004.png"}) {
        EXPECT_TRUE(std::filesystem::exists(Path("frames/") + name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("frames/frame-000005.png")));

    std::ifstream csv(Path("v.csv"));
    std::string line;
    int rows = 0;
    while (std::getline(csv, line)) {
        ++rows;
        // A frame number followed by 512 values gives 513 cells and 512 commas.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 512);
        // The first cell is the 1-based frame number, matching the row count.
        EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(rows));
    }
    EXPECT_EQ(rows, 4);

    // "-" reads the WAV from standard input through the shell redirect; --frames 2 stops after two
    // of the four frames.
    ASSERT_EQ(Run("--view trace --frames 2 --values " + Path("w.csv") + " - < " + input).status, 0);
    std::ifstream two(Path("w.csv"));
    rows = 0;
    while (std::getline(two, line)) {
        ++rows;
    }
    EXPECT_EQ(rows, 2);
}

TEST_F(RenderToolTest, ValuesShowTheToneAtItsBin) {
    // 43.06640625 Hz × 23 ≈ 990.5 Hz: a 1 kHz tone peaks at index 23.
    const std::string input = Tone("tone.wav", 512);
    ASSERT_EQ(Run("--view spectrum-detail --values " + Path("v.csv") + " " + input).status, 0);
    std::ifstream csv(Path("v.csv"));
    std::string cell;
    // Skips the frame number.
    std::getline(csv, cell, ',');
    std::vector<double> left;
    // Reads the first 256 values, the left channel, and stops before the rest.
    for (int i = 0; i < 256 && std::getline(csv, cell, ','); ++i) {
        left.push_back(std::stod(cell));
        EXPECT_GE(cell.size(), 1u);
    }
    ASSERT_EQ(left.size(), 256u);
    // Compares by magnitude, so a large negative value also counts as the peak.
    const auto peak = std::max_element(
        left.begin(), left.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - left.begin(), 23);
}

TEST_F(RenderToolTest, BadInputGetsOneClearLineAndStatus2) {
    // Each of these files breaks one header property that its case below names.
    WriteFile(Path("mono.wav"), WavBytes({1, 2, 3}, {1, 1, 22050, 16}));
    WriteFile(Path("44k.wav"), WavBytes({1, 2}, {1, 2, 44100, 16}));
    WriteFile(Path("8bit.wav"), WavBytes({1, 2}, {1, 2, 22050, 8}));
    WriteFile(Path("float.wav"), WavBytes({1, 2}, {3, 2, 22050, 16}));
    // Keeps only the first 30 bytes, cutting the file inside its header.
    WriteFile(Path("short.wav"), WavBytes({1, 2}).substr(0, 30));
    WriteFile(Path("text.wav"), "hello, this is not a wave file at all");
    WriteFile(Path("empty.wav"), WavBytes({}));
    // Settings files whose stored sizes are 0 x 0 and 360 x -4, which must be rejected.
    WriteFile(Path("zero.dat"), "[MAIN]\nMODE=107\n[SIZE]\nSCOPEX=0\nSCOPEY=0\n");
    WriteFile(Path("flat.dat"), "[MAIN]\nMODE=106\n[SIZE]\nTRACEX=360\nTRACEY=-4\n");
    std::filesystem::create_directory(Path("frames"));
    const std::string tone = Tone("tone.wav", 512);
    struct Case {
        std::string arguments;
        std::string says;
    };
    // Each case must end with status 2 and a single stderr line that starts with "ondrel-render: "
    // and contains `says`.
    const Case cases[] = {
        {Path("missing.wav"), "cannot open"},
        {Path("mono.wav"), "1 channels: expected 2"},
        {Path("44k.wav"), "44100 Hz: expected 22050 Hz"},
        {Path("8bit.wav"), "8-bit samples"},
        {Path("float.wav"), "unsupported format 3"},
        {Path("short.wav"), "truncated header"},
        {Path("text.wav"), "not a WAV file"},
        {Path("empty.wav") + " --view scope", "no frames"},
        {"--bogus " + tone, "unknown option --bogus"},
        {"--view nonsense " + tone, "unknown view nonsense"},
        {"--view scope --size 0x5 " + tone, "--size 0x5"},
        {"--view scope --size big " + tone, "--size big"},
        {"--view scope --frames -3 " + tone, "--frames -3"},
        {"--view scope --scale 0 " + tone, "--scale 0"},
        {"--view scope --scale 1.5 " + tone, "--scale 1.5"},
        {"--view scope --scale 9 " + tone, "--scale 9"},
        {"--view scope --out " + Path("x.jpg") + " " + tone, "expected a .png"},
        {"--view scope --settings " + Path("none.dat") + " " + tone, "no such settings file"},
        {"--settings " + Path("zero.dat") + " --out " + Path("zero.png") + " " + tone,
         "stored size 0 x 0"},
        {"--settings " + Path("flat.dat") + " --out " + Path("frames") + " " + tone,
         "stored size 360 x -4"},
        {"--view", "needs a value"},
        {"", "no input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, 2);
        // rfind at position 0 is a starts-with check.
        EXPECT_EQ(result.errors.rfind("ondrel-render: ", 0), 0u) << result.errors;
        EXPECT_NE(result.errors.find(c.says), std::string::npos) << result.errors;
        // Exactly one newline means the error fits on one line.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    }
    // Failed runs write nothing: no zero.png, and the frames folder stays empty even though the
    // flat.dat case wrote to it.
    EXPECT_FALSE(std::filesystem::exists(Path("zero.png")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("frames")));
    // --help is not an error and exits with 0.
    EXPECT_EQ(Run("--help").status, 0);
}

TEST_F(RenderToolTest, StoredViewAndSizeComeFromTheSettingsFile) {
    // No --view is passed, so both the view and its 150 x 60 size must come from this file.
    WriteFile(Path("Level.dat"), "[MAIN]\nMODE=107\n[SIZE]\nSCOPEX=150\nSCOPEY=60\n");
    const std::string tone = Tone("tone.wav", 512);
    ASSERT_EQ(
        Run("--settings " + Path("Level.dat") + " --out " + Path("s.png") + " " + tone).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(Path("s.png"))).size(), QSize(150, 60));
}

} // namespace
} // namespace ondrel
