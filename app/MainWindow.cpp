#include "app/MainWindow.h"

#include "app/WindowPlacement.h"
#include "app/capture/CaptureErrors.h"
#include "language/UiText.h"
#include "settings/SettingsFile.h"
#include "views/ViewLimits.h"

#include <algorithm>

namespace ondrel {
namespace {

struct CommandItem {
    int id;
    const char* label;
};

constexpr CommandItem ViewItems[] = {
    {IDM_DECIBEL, SourceText("デシベルメータ (&D)")},
    {IDM_ANALOG, SourceText("アナログメータ (&A)")},
    {IDM_SPECTRUM_DETAIL, SourceText("スペクトラムアナライザ（詳細）(&H)")},
    {IDM_SPECTRUM, SourceText("スペクトラムアナライザ(&S)")},
    {IDM_SPECTRUM_SIMPLE, SourceText("スペクトラムアナライザ（簡易）(&E)")},
    {IDM_TRACE, SourceText("トレース表示 (&T)")},
    {IDM_SCOPE, SourceText("オシロスコープ (&O)")},
};
constexpr const char* MostTopLabel = SourceText("最前面に表示 (&T)");
constexpr const char* NoFrameLabel = SourceText("フレームなし (&F)");
constexpr const char* OptionsLabel = SourceText("オプション");
constexpr const char* RecordingDeviceLabel = SourceText("録音デバイス (&R)");
constexpr const char* WhatIsPlayingLabel = SourceText("再生中の音 (&P)");
constexpr const char* OneProgramLabel = SourceText("プログラムの音 (&G)");
constexpr const char* NoProgramLabel = SourceText("再生中のプログラムはありません");
constexpr const char* OlderWindowsLabel =
    SourceText("この Windows では使えません（Windows 11 以降が必要です）");
constexpr const char* NotThisDeviceLabel = SourceText("この録音元では使えません");

bool IsView(int mode) {
    return mode >= IDM_DECIBEL && mode <= IDM_SCOPE;
}

MenuItem Separator() {
    return MenuItem{0, "", false, true};
}

// A program's name as a menu label: an ampersand would mark the next letter as the access key.
std::string MenuLabelOf(const std::string& name) {
    std::string label;
    for (const char c : name) {
        label += c;
        if (c == '&') {
            label += '&';
        }
    }
    return label;
}

MenuItem DisabledItem(const char* label) {
    MenuItem item{0, Translated(label)};
    item.enabled = false;
    return item;
}

} // namespace

MainWindow::MainWindow(Settings& settings, std::filesystem::path settingsPath,
                       const SineWindowTable& window, CaptureDevice& device, WindowSystem& system)
    : settings_(settings), settingsPath_(std::move(settingsPath)), device_(device), system_(system),
      pipeline_(settings, window, *this) {}

bool MainWindow::OnCreate() {
    const int result = OpenCaptureSource();
    if (result != CaptureOk) {
        if (const char* message = CaptureErrorMessage(result)) {
            system_.ShowMessage(message);
        }
        system_.PostQuit();
        return false;
    }
    // Frames are drawn where the window shows them from, when it can.
    pipeline_.UseBackBufferMemory(system_.FrameMemory());
    pipeline_.SetResizePending();
    ExtendSystemMenu();
    system_.RecomputeFrame(FrameChange::Show);
    if (settings_.Mode != NoView) {
        HandleCommand(settings_.Mode);
    }
    KeepOnScreen();
    device_.Start();
    return true;
}

MainWindow::~MainWindow() {
    // However the program ends (the options window could not be made, say), the device stops
    // before the buffers it may be writing into are freed.
    buffers_.FreeCaptureBuffers(device_);
}

void MainWindow::KeepOnScreen() {
    const Rect outer = system_.GetWindowRect();
    const Point placed = PlaceOnScreen(outer, system_.ScreenWorkAreas());
    if (placed.x != outer.left || placed.y != outer.top) {
        system_.MoveWindow(placed);
    }
}

int MainWindow::OpenCaptureSource() {
    device_.SelectSource(settings_.Source);
    device_.SelectProgram(settings_.Program);
    int result = buffers_.OpenCapture(device_, *this);
    if (result != CaptureOk && settings_.Source == CaptureSource::OneProgram) {
        // The check mark and the settings file tell what is really recorded: what is playing,
        // until the user picks a program again.
        system_.ShowMessage(ProgramCaptureErrorMessage());
        settings_.Source = CaptureSource::WhatIsPlaying;
        device_.SelectSource(settings_.Source);
        result = buffers_.OpenCapture(device_, *this);
    }
    if (result != CaptureOk && settings_.Source == CaptureSource::WhatIsPlaying) {
        system_.ShowMessage(PlaybackCaptureErrorMessage());
        settings_.Source = CaptureSource::RecordingDevice;
        device_.SelectSource(settings_.Source);
        result = buffers_.OpenCapture(device_, *this);
    }
    return result;
}

void MainWindow::SwitchCaptureSource(CaptureSource source) {
    // Stopping hands every buffer back unfilled: nothing the old source recorded is drawn
    // after the switch.
    buffers_.FreeCaptureBuffers(device_);
    settings_.Source = source;
    const int result = OpenCaptureSource();
    if (result == CaptureOk) {
        device_.Start();
    } else if (const char* message = CaptureErrorMessage(result)) {
        // The window stays: the user may pick a source again once the device is back.
        system_.ShowMessage(message);
    }
    CheckSourceItems();
}

void MainWindow::CheckSourceItems() {
    system_.SetMenuCheck(IDM_SOURCE_RECORDING, settings_.Source == CaptureSource::RecordingDevice);
    system_.SetMenuCheck(IDM_SOURCE_PLAYING, settings_.Source == CaptureSource::WhatIsPlaying);
    system_.SetMenuCheck(IDM_SOURCE_PROGRAM, settings_.Source == CaptureSource::OneProgram);
}

void MainWindow::OnSubmenuOpening(int id) {
    if (id != IDM_SOURCE_PROGRAM) {
        return;
    }
    const PlayingPrograms playing = device_.ListPlayingPrograms();
    std::vector<MenuItem> entries;
    listedPrograms_.clear();
    if (playing.support != ProgramSupport::Supported) {
        entries.push_back(DisabledItem(playing.support == ProgramSupport::OlderWindows
                                           ? OlderWindowsLabel
                                           : NotThisDeviceLabel));
        system_.SetSubmenuEntries(id, entries);
        return;
    }
    const bool chosen = settings_.Source == CaptureSource::OneProgram;
    for (const std::string& name : playing.names) {
        if (listedPrograms_.size() < MaxListedPrograms && !name.empty()) {
            listedPrograms_.push_back(name);
        }
    }
    if (listedPrograms_.empty()) {
        entries.push_back(DisabledItem(NoProgramLabel));
    }
    // The chosen program is listed while it plays nothing too: it is what is recorded, waited
    // for until it plays again.
    if (chosen && std::find(listedPrograms_.begin(), listedPrograms_.end(), settings_.Program) ==
                      listedPrograms_.end()) {
        if (listedPrograms_.size() == MaxListedPrograms) {
            listedPrograms_.pop_back();
        }
        listedPrograms_.push_back(settings_.Program);
    }
    for (size_t i = 0; i < listedPrograms_.size(); ++i) {
        const bool checked = chosen && listedPrograms_[i] == settings_.Program;
        entries.push_back(MenuItem{IDM_PROGRAM_FIRST + static_cast<int>(i),
                                   MenuLabelOf(listedPrograms_[i]), checked, false, true});
    }
    system_.SetSubmenuEntries(id, entries);
}

void MainWindow::OnDestroy() {
    // Stops the device before its buffers go, so it never writes into freed memory.
    buffers_.FreeCaptureBuffers(device_);
    // The normal position, also for a window closed while minimized or maximized.
    const Rect outer = system_.GetNormalWindowRect();
    settings_.WinX = outer.left;
    settings_.WinY = outer.top;
    TransferSettings(settings_, settingsPath_, TransferSave);
    system_.PostQuit();
}

bool MainWindow::OnSize(int sizeType) {
    ResumeFrames(); // restored from a minimize, or resized: a frame for the new state
    if (sizeType != SizeRestored) {
        return false;
    }
    const Rect client = system_.GetClientRect();
    if (ViewSize* size = ViewSizeOf(settings_, settings_.Mode)) {
        size->Width = client.right;
        size->Height = client.bottom;
        pipeline_.SetCurrentViewSize(size);
    }
    pipeline_.SetResizePending();
    screenShowsBackBuffer_ = false; // the window changed: the next frame is shown whatever it holds
    return true;
}

void MainWindow::OnDisplayScale(int scale) {
    if (scale != pipeline_.backBuffer().scale()) {
        ResumeFrames();
        pipeline_.SetDisplayScale(scale);
        screenShowsBackBuffer_ = false; // the same picture is shown anew at the new scale
    }
}

bool MainWindow::TakePaintTurn() {
    const bool copies = settings_.Mode == IDM_SCOPE || !settings_.RedrawLow || paintToggle_;
    paintToggle_ = !paintToggle_;
    return copies;
}

void MainWindow::CopyBackBuffer() {
    const ViewSize* size = pipeline_.currentViewSize();
    const int width = ClampViewDimension(size->Width), height = ClampViewDimension(size->Height);
    // What the screen shows from now on: the last frame drawn, unless a resize since means the
    // BackBuffer holds none yet.
    screenShowsBackBuffer_ = frameDrawn_ && !pipeline_.resizePending();
    const OpaquePixels opaque =
        settings_.Mode == IDM_ANALOG ? OpaquePixels::AllButBlack : OpaquePixels::None;
    system_.CopyToWindow(pipeline_.backBuffer(), width, height, opaque);
}

// Paints alternate frame by frame, whether or not the platform merges two posted paints into
// one: each frame takes its turn when it is drawn (RequestPaint), and a paint the platform
// sends between frames takes one here.
//
// A frame that shows exactly what the screen shows already (at rest: silence, the levels and
// the trace's history settled) takes its turn but is not put on the screen again. Each view
// tells whether its frame changed the picture (FramePipeline::pictureUntouched), from what it
// drew (the lamps lit, the bars and dots, the needles, the points), so no frame is kept or
// compared pixel by pixel. The views still draw every frame that can change anything, so
// peaks, smoothing and the trace evolve as they always do; a paint the platform asks for (an
// expose) always copies.
//
// Once a silent frame left the views as it found them (FramePipeline::settled) and the screen
// shows its picture, every further silent frame would draw that picture again and change
// nothing: the device is then held, and keeps silence back until sound or a change comes.
void MainWindow::RequestPaint() {
    const ViewSize* size = pipeline_.currentViewSize();
    if (size == nullptr) {
        // No view: nothing new to show (a paint the platform asks for still comes).
        device_.HoldSilence(pipeline_.settled());
        return;
    }
    frameDrawn_ = true;
    if (!pipeline_.pictureUntouched()) {
        screenShowsBackBuffer_ = false;
    }
    bool screenShowsIt = false;
    if (TakePaintTurn()) {
        screenShowsIt = screenShowsBackBuffer_;
        if (!screenShowsIt) {
            copyPending_ = true;
            system_.PresentFrame();
        }
    }
    device_.HoldSilence(screenShowsIt && pipeline_.settled());
}

void MainWindow::ResumeFrames() {
    device_.HoldSilence(false);
}

void MainWindow::OnPaint() {
    if (pipeline_.currentViewSize() == nullptr) {
        return;
    }
    if (copyPending_) {
        copyPending_ = false; // a frame's paint: its turn is taken
        CopyBackBuffer();
    } else if (TakePaintTurn()) {
        CopyBackBuffer();
    }
}

void MainWindow::OnKeyDown(int key) {
    if (!settings_.NoFrame || key != KeyControl) {
        return;
    }
    system_.SetStyle(system_.GetStyle() | StyleThickFrame);
    system_.RecomputeFrame(FrameChange::Only);
}

void MainWindow::OnKeyUp(int key) {
    if (!settings_.NoFrame || key != KeyControl) {
        return;
    }
    system_.SetStyle(system_.GetStyle() ^ StyleThickFrame);
    system_.RecomputeFrame(FrameChange::Only);
    OnSize(SizeRestored);
}

void MainWindow::OnSystemCommand(int id) {
    const int command = id & 0xFFFF;
    if ((command >= IDM_DECIBEL && command <= IDM_SOURCE_PLAYING) ||
        (command >= IDM_PROGRAM_FIRST && command <= IDM_PROGRAM_LAST)) {
        HandleCommand(command);
    }
    system_.DefaultSystemCommand(id);
}

void MainWindow::OnLeftButtonDown() {
    system_.SetMoveCursor();
    system_.StartSystemMove();
}

void MainWindow::OnRightButtonDown() {
    const int chosen = system_.TrackPopupMenu(system_.CursorPosition());
    system_.PostSystemCommand(chosen);
}

int MainWindow::ProportionWhileSizing() const {
    return settings_.Mode == IDM_ANALOG ? 4 : 0;
}

bool MainWindow::OnSizing(int edge, Rect& proposed) {
    if (settings_.Mode != IDM_ANALOG) {
        return true;
    }
    const Rect grown = system_.AdjustWindowRect(Rect{0, 0, 10, 10}, system_.GetStyle());
    const int frameWidth = grown.width() - 10, frameHeight = grown.height() - 10;
    int width = proposed.width() - frameWidth;
    int height = proposed.height() - frameHeight;
    switch (edge) {
    case EdgeLeft:
    case EdgeRight:
        height = static_cast<int>(width * 0.25);
        break;
    case EdgeTop:
    case EdgeBottom:
        width = 4 * height;
        break;
    case EdgeTopLeft:
    case EdgeTopRight:
    case EdgeBottomLeft:
    case EdgeBottomRight:
        if (width > 4 * height) {
            height = static_cast<int>(width * 0.25);
        } else {
            width = 4 * height;
        }
        break;
    default:
        break;
    }
    proposed.right = proposed.left + frameWidth + width;
    proposed.bottom = proposed.top + frameHeight + height;
    return true;
}

int MainWindow::HandleCommand(int command) {
    ResumeFrames();
    if (command == IDM_OPTIONS) {
        system_.ShowOptionsWindow();
        return settings_.Mode;
    }
    if (command >= IDM_PROGRAM_FIRST && command <= IDM_PROGRAM_LAST) {
        const auto index = static_cast<size_t>(command - IDM_PROGRAM_FIRST);
        if (index < listedPrograms_.size()) {
            settings_.Program = listedPrograms_[index];
            SwitchCaptureSource(CaptureSource::OneProgram);
        }
        return settings_.Mode;
    }
    if (command == IDM_SOURCE_RECORDING || command == IDM_SOURCE_PLAYING) {
        SwitchCaptureSource(command == IDM_SOURCE_PLAYING ? CaptureSource::WhatIsPlaying
                                                          : CaptureSource::RecordingDevice);
        return settings_.Mode;
    }
    if (command == IDM_MOSTTOP) {
        settings_.MostTop = !settings_.MostTop;
        system_.SetTopMost(settings_.MostTop);
        system_.SetMenuCheck(IDM_MOSTTOP, settings_.MostTop);
        return settings_.Mode;
    }
    if (command == IDM_NOFRAME) {
        settings_.NoFrame = !settings_.NoFrame;
        system_.SetMenuCheck(IDM_NOFRAME, settings_.NoFrame);
        if (settings_.Mode == NoView) {
            return NoView;
        }
        // Only a view is re-applied: a Mode naming a command (possible only from an edited
        // settings file) would otherwise make this call itself without end.
        return IsView(settings_.Mode) ? HandleCommand(settings_.Mode) : settings_.Mode;
    }

    for (const CommandItem& item : ViewItems) {
        system_.SetMenuCheck(item.id, false);
    }
    settings_.Mode = command;
    system_.SetMenuCheck(command, true);
    if (const int bandSize = BandSizeOf(command); bandSize >= 0) {
        settings_.Digital.BandSize = bandSize;
    }
    if (const ViewSize* size = ViewSizeOf(settings_, command)) {
        ApplyWindowFrame(size->Width, size->Height);
    }
    system_.PostResize();
    return settings_.Mode;
}

void MainWindow::ApplyWindowFrame(int width, int height) {
    system_.SetStyle(settings_.NoFrame ? FramelessStyle : FramedStyle);
    const Rect outer = system_.AdjustWindowRect(
        Rect{0, 0, ClampViewDimension(width), ClampViewDimension(height)}, system_.GetStyle());
    system_.ResizeWindow(outer.width(), outer.height(), settings_.MostTop);
    system_.RecomputeFrame(FrameChange::Show);
}

void MainWindow::ExtendSystemMenu() {
    system_.InsertMenuEntry(0, Separator());
    int position = 0;
    for (const CommandItem& item : ViewItems) {
        system_.InsertMenuEntry(position++,
                                MenuItem{item.id, Translated(item.label), false, false});
    }
    system_.InsertMenuEntry(7, Separator());
    system_.InsertMenuEntry(
        8, MenuItem{IDM_MOSTTOP, Translated(MostTopLabel), settings_.MostTop, false});
    system_.InsertMenuEntry(
        9, MenuItem{IDM_NOFRAME, Translated(NoFrameLabel), settings_.NoFrame, false});
    system_.InsertMenuEntry(10, MenuItem{IDM_OPTIONS, Translated(OptionsLabel), false, false});
    // The sources, after the options and apart from the window's own items.
    // The three sources are one choice: the program's submenu is checked while one program is
    // recorded.
    const CaptureSource source = settings_.Source;
    system_.InsertMenuEntry(11, Separator());
    system_.InsertMenuEntry(12, MenuItem{IDM_SOURCE_RECORDING, Translated(RecordingDeviceLabel),
                                         source == CaptureSource::RecordingDevice, false, true});
    system_.InsertMenuEntry(13, MenuItem{IDM_SOURCE_PLAYING, Translated(WhatIsPlayingLabel),
                                         source == CaptureSource::WhatIsPlaying, false, true});
    MenuItem program{IDM_SOURCE_PROGRAM, Translated(OneProgramLabel),
                     source == CaptureSource::OneProgram, false, true};
    program.submenu = true;
    system_.InsertMenuEntry(14, program);
    system_.RemoveMenuItem(CommandRestore);
    system_.RemoveMenuItem(CommandMaximize);
    // Between Move and Size, as in the menu without the sources (position 13 there).
    system_.InsertMenuEntry(17, Separator());
}

void MainWindow::OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) {
    pipeline_.ProcessCaptureBuffer(device, header);
}

} // namespace ondrel
