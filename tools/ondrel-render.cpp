// ondrel-render: feeds a WAV file through the real capture layer (WAV backend), the real
// frame pipeline and the real renderers, one frame per 2048-byte buffer, exactly as the live
// program would, and writes the view as PNG pictures and, on request, the analysed values.

#include "app/WindowPixels.h"
#include "app/capture/CaptureBuffers.h"
#include "app/capture/WavCaptureDevice.h"
#include "dsp/FramePipeline.h"
#include "settings/PlatformFiles.h"
#include "settings/SettingsFile.h"
#include "tools/RenderPlatform.h"
#include "views/ViewLimits.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace ondrel;

// Printed by --help; the names listed must match the Views table, and the ranges given for --scale
// and --frames are the ones ParseOptions enforces.
constexpr char Usage[] =
    "usage: ondrel-render [--view NAME] [--settings FILE] [--size WxH] [--scale N]\n"
    "                     [--frames N] [--out PATH] [--values FILE] INPUT.wav\n"
    "  NAME       decibel | analog | spectrum-detail | spectrum | spectrum-simple | trace | scope\n"
    "             (default: the view stored in the settings file, else decibel)\n"
    "  --settings a settings file in the program's own format (Level.dat); default: all defaults\n"
    "  --size     overrides the chosen view's stored size\n"
    "  --scale    the display scale, 1 to 8 (default 1): pictures of N times the view's size,\n"
    "             as a window shows the view on such a display\n"
    "  --frames   stop after N frames\n"
    "  --out      a .png path: the view after the last frame; an existing directory: one PNG\n"
    "             per frame, frame-000001.png, frame-000002.png, ...\n"
    "  --values   CSV, one row per analysed frame: frame number, then the 256 left and the 256\n"
    "             right values as copied into the bin history, with 17 significant digits\n"
    "  INPUT      16-bit PCM WAV, 2 channels, 22050 Hz (\"-\" reads standard input)\n";

struct ViewName {
    const char* name;
    int mode;
};

// Maps each --view name to its display mode; FindView searches it by name for the option and by
// mode for the view stored in the settings.
constexpr ViewName Views[] = {
    {"decibel", IDM_DECIBEL},
    {"analog", IDM_ANALOG},
    {"spectrum-detail", IDM_SPECTRUM_DETAIL},
    {"spectrum", IDM_SPECTRUM},
    {"spectrum-simple", IDM_SPECTRUM_SIMPLE},
    {"trace", IDM_TRACE},
    {"scope", IDM_SCOPE},
};

const ViewName* FindView(std::string_view name) {
    for (const ViewName& view : Views) {
        if (name == view.name) {
            return &view;
        }
    }
    return nullptr;
}
const ViewName* FindView(int mode) {
    for (const ViewName& view : Views) {
        if (mode == view.mode) {
            return &view;
        }
    }
    return nullptr;
}

struct Options {
    std::string view;
    std::string settings;
    std::optional<ViewSize> size;
    // -1 means no limit; Run stops pumping once this many frames have been counted.
    long long frames = -1;
    long long scale = 1;
    std::string out;
    std::string values;
    std::string input;
};

// Every error in this tool ends here, with status 2, so callers never see it return.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "ondrel-render: %s\n", message.c_str());
    std::exit(2);
}

// True only when the whole text is a base-10 number that fits a long long: trailing characters, a
// leading '+' or overflow make it false, so "12px" fails.
bool ParseInt(std::string_view text, long long& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

// Splits at the first 'x', so "360x128" gives 360 by 128; parsing into long long first lets a huge
// value fail the range check instead of wrapping when narrowed to int.
ViewSize ParseSize(const std::string& text) {
    const size_t x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(std::string_view(text).substr(0, x), w) ||
        !ParseInt(std::string_view(text).substr(x + 1), h)) {
        Fail("--size " + text + ": expected WIDTHxHEIGHT, e.g. 360x128");
    }
    if (w < 1 || h < 1 || w > MaxViewDimension || h > MaxViewDimension) {
        Fail("--size " + text + ": width and height must be 1 to " +
             std::to_string(MaxViewDimension));
    }
    return ViewSize{static_cast<int>(w), static_cast<int>(h)};
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value, advancing i so the loop skips it; an
        // option given last with no value fails.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Fail(arg + " needs a value (see --help)");
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (arg == "--view") {
            options.view = value();
        } else if (arg == "--settings") {
            options.settings = value();
        } else if (arg == "--size") {
            options.size = ParseSize(value());
        } else if (arg == "--scale") {
            const std::string text = value();
            if (!ParseInt(text, options.scale) || options.scale < 1 || options.scale > 8) {
                Fail("--scale " + text + ": expected a whole display scale, 1 to 8");
            }
        } else if (arg == "--frames") {
            const std::string text = value();
            if (!ParseInt(text, options.frames) || options.frames < 0) {
                Fail("--frames " + text + ": expected a number of frames, 0 or more");
            }
        } else if (arg == "--out") {
            options.out = value();
        } else if (arg == "--values") {
            options.values = value();
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fail("unknown option " + arg + " (see --help)");
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            Fail("more than one input file: " + options.input + " and " + arg);
        }
    }
    if (options.input.empty()) {
        Fail("no input file (see --help)");
    }
    return options;
}

// Receives each capture buffer as the CaptureTarget, runs it through the frame pipeline, then
// saves pictures and writes value rows; it keeps references to the settings and the options, so
// both must outlive it.
class Renderer : public CaptureTarget, public PaintTarget {
public:
    Renderer(Settings& settings, const SineWindowTable& window, const Options& options)
        : settings_(settings), pipeline_(settings, window, *this), options_(options) {}

    // The view size, display scale and pending resize are set, and the output paths checked,
    // before capture opens, so the pipeline has them when the first buffer arrives and a bad --out
    // fails before any rendering.
    void Run(WavCaptureDevice& device) {
        // The view's own size pair, as the window's resize would report it.
        pipeline_.SetCurrentViewSize(ViewSizeOf(settings_, settings_.Mode));
        pipeline_.SetDisplayScale(static_cast<int>(options_.scale));
        pipeline_.SetResizePending();

        std::error_code error;
        // An existing directory selects one picture per frame; the error_code overload yields
        // false instead of throwing when the path cannot be examined.
        perFrame_ = !options_.out.empty() &&
                    std::filesystem::is_directory(PathFromUtf8(options_.out), error);
        // Otherwise the extension must be exactly ".png"; the comparison is case-sensitive, so
        // "view.PNG" is refused.
        if (!options_.out.empty() && !perFrame_ &&
            PathFromUtf8(options_.out).extension() != ".png") {
            Fail("--out " + options_.out + ": expected a .png file or an existing directory");
        }
        // A picture needs at least one pixel each way; an edited settings file can store less.
        const ViewSize& size = *pipeline_.currentViewSize();
        if (!options_.out.empty() &&
            (ClampViewDimension(size.Width) == 0 || ClampViewDimension(size.Height) == 0)) {
            Fail("--out " + options_.out + ": the view's stored size " +
                 std::to_string(size.Width) + " x " + std::to_string(size.Height) +
                 " holds no picture (give --size)");
        }
        if (!options_.values.empty()) {
            values_ = OpenFileForWriting(PathFromUtf8(options_.values));
            if (values_ == nullptr) {
                Fail("--values " + options_.values + ": cannot write: " + std::strerror(errno));
            }
        }

        CaptureBuffers buffers;
        if (buffers.OpenCapture(device, *this) != CaptureOk) {
            Fail("the WAV backend could not be opened");
        }
        device.Start();
        // Each Pump may deliver buffers to OnCaptureBuffer, which counts frame_; the loop ends
        // when the device has no more to give or, with --frames N, once N frames are counted.
        while ((options_.frames < 0 || frame_ < options_.frames) && device.Pump()) {
        }
        buffers.FreeCaptureBuffers(device);

        // Closing flushes the buffered rows, so a write failure that fprintf did not report
        // surfaces here.
        if (values_ != nullptr && std::fclose(values_) != 0) {
            Fail("--values " + options_.values + ": write failed");
        }
        if (frame_ == 0) {
            Fail(options_.input + ": no frames to render (the input holds no samples)");
        }
        // With a single .png path the picture is saved only now, so it shows the view after the
        // last frame.
        if (!options_.out.empty() && !perFrame_) {
            Save(PathFromUtf8(options_.out));
        }
    }

    // frame_ is counted before processing so the first frame is number 1 in both the CSV rows and
    // the file names; scope mode writes no values.
    void OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) override {
        ++frame_;
        pipeline_.ProcessCaptureBuffer(device, header);
        if (values_ != nullptr && settings_.Mode != IDM_SCOPE) {
            WriteValues();
        }
        if (perFrame_) {
            char name[32];
            // Six digits with zero padding: frame 42 becomes frame-000042.png, so the files sort
            // in frame order.
            std::snprintf(name, sizeof name, "frame-%06lld.png", frame_);
            Save(PathFromUtf8(options_.out) / name);
        }
    }

    // Pictures are read straight from the pipeline's back buffer in Save, so a paint request needs
    // no action here.
    void RequestPaint() override {}

private:
    // One CSV row: the frame number, then every left and every right value of the bin history;
    // %.17g prints enough digits for each double to read back exactly.
    void WriteValues() {
        const BinHistory& history = pipeline_.binHistory();
        std::fprintf(values_, "%lld", frame_);
        for (double v : history.left) {
            std::fprintf(values_, ",%.17g", v);
        }
        for (double v : history.right) {
            std::fprintf(values_, ",%.17g", v);
        }
        std::fputc('\n', values_);
    }

    // Saves the top-left clamped width by height of the back buffer; above scale 1 it is first
    // expanded into scaled_, so a 360×128 view at scale 2 becomes a 720×256 PNG.
    void Save(const std::filesystem::path& path) {
        const ViewSize& size = *pipeline_.currentViewSize();
        int width = ClampViewDimension(size.Width), height = ClampViewDimension(size.Height);
        const Surface* picture = &pipeline_.backBuffer();
        if (options_.scale > 1) {
            // The picture as a window shows it at that scale: text and anti-aliased drawing
            // sharp, every other pixel a block.
            WindowFrame frame;
            frame.picture = picture;
            frame.pictureWidth = frame.width = width;
            frame.pictureHeight = frame.height = height;
            frame.scale = static_cast<int>(options_.scale);
            width *= frame.scale;
            height *= frame.scale;
            scaled_.Resize(width, height);
            WriteWindowPixels(frame, scaled_.pixels(), static_cast<size_t>(width));
            picture = &scaled_;
        }
        if (!SavePicture(path, *picture, width, height)) {
            Fail("--out " + Utf8Of(path) + ": cannot write the picture");
        }
    }

    Settings& settings_;
    FramePipeline pipeline_;
    const Options& options_;
    bool perFrame_ = false;
    std::FILE* values_ = nullptr;
    long long frame_ = 0;
    Surface scaled_; // the picture at the display scale, when that is not 1
};

} // namespace

// Called by the platform's entry point (tools/qt/RenderPlatform.cpp, tools/win32/
// RenderPlatform.cpp) with the arguments as UTF-8.
int RenderMain(int argc, char** argv) {
    // Options are parsed before the platform starts, so --help and argument errors exit before any
    // GUI application is created.
    const Options options = ParseOptions(argc, argv);
    StartRenderPlatform(argc, argv);

    Settings settings;
    if (!options.settings.empty()) {
        std::error_code error;
        // Checked before the settings are read, so a missing path or a directory fails here with
        // its own message.
        if (!std::filesystem::is_regular_file(PathFromUtf8(options.settings), error)) {
            Fail("--settings " + options.settings + ": no such settings file");
        }
    }
    // InitSettings runs in every case; TransferSettings loads the file only when --settings was
    // given.
    InitSettings(settings, PathFromUtf8(options.settings), 1080);
    if (!options.settings.empty()) {
        TransferSettings(settings, PathFromUtf8(options.settings), TransferLoad);
    }

    WavCaptureDevice device;
    std::string error;
    if (!device.OpenFile(options.input, error)) {
        Fail(error);
    }

    // An unknown --view name fails, while a stored mode with no entry in Views falls back to
    // decibel.
    const ViewName* view = options.view.empty() ? FindView(settings.Mode) : FindView(options.view);
    if (view == nullptr && !options.view.empty()) {
        Fail("unknown view " + options.view +
             " (decibel, analog, spectrum-detail, spectrum, spectrum-simple, trace or scope)");
    }
    if (view == nullptr) {
        view = FindView(IDM_DECIBEL);
    }
    settings.Mode = view->mode;
    // A negative band size leaves the digital band size as it was; otherwise the chosen view's
    // band size is written into the settings.
    if (const int bandSize = BandSizeOf(view->mode); bandSize >= 0) {
        settings.Digital.BandSize = bandSize;
    }
    // The override goes into the chosen view's own stored size, which Run reads back through
    // ViewSizeOf, so it reaches the pipeline.
    if (options.size) {
        *ViewSizeOf(settings, view->mode) = *options.size;
    }

    SineWindowTable window;
    BuildSineWindowTable(window);
    Renderer renderer(settings, window, options);
    // Run returns only on success; every failure exits through Fail with status 2.
    renderer.Run(device);
    return 0;
}
