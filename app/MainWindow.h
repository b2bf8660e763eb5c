#pragma once

// The main window's logic: its creation, size bookkeeping, paint copy and destruction, the
// commands of its menu, the frame modes, and the frames the capture device drives. It talks
// to the window system only through WindowSystem, so it runs the same under Qt and in tests.

#include "app/WindowSystem.h"
#include "app/capture/CaptureBuffers.h"
#include "dsp/FramePipeline.h"
#include "settings/Settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ondrel {

inline constexpr char MainWindowTitle[] = "Brenlow Software Ondrel３ Ver.1.41";

class MainWindow : public CaptureTarget, public PaintTarget {
public:
    MainWindow(Settings& settings, std::filesystem::path settingsPath,
               const SineWindowTable& window, CaptureDevice& device, WindowSystem& system);
    // Stops the capture device if it still records: `device` must outlive the window.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The window's messages. OnCreate reports false when the capture device could not be
    // opened: the message (if any) was shown and the quit posted, and nothing else was set up.
    bool OnCreate();
    void OnDestroy();
    // False when the message goes to the platform's default handling (not a restore).
    bool OnSize(int sizeType);
    // The window is shown at `scale` device pixels to a logical one (a whole number, 1 to 8),
    // from now on: told once the window exists and whenever the scale changes.
    void OnDisplayScale(int scale);
    void OnPaint();
    void OnKeyDown(int key);
    void OnKeyUp(int key);
    void OnSystemCommand(int id);
    void OnLeftButtonDown();
    void OnRightButtonDown();
    // The submenu of item `id` is about to open: its entries are set now (the programs playing
    // now, for the submenu of one program's sound).
    void OnSubmenuOpening(int id);
    // The proposed outer rectangle while the user drags `edge`; always handled.
    bool OnSizing(int edge, Rect& proposed);
    // The width-to-height proportion OnSizing keeps for the current view (4 for the analog
    // meter), or 0 for none; a window system that can tell its window manager does so.
    int ProportionWhileSizing() const;

    int HandleCommand(int command);
    // Closes the capture device and opens it again on `source`, at once; the views go on.
    // With CaptureSource::OneProgram, the program is Settings::Program.
    void SwitchCaptureSource(CaptureSource source);
    void ApplyWindowFrame(int width, int height);
    void ExtendSystemMenu();

    // A filled capture buffer: one frame.
    void OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) override;
    // A frame is drawn: its paint takes its turn now. Only a paint that copies is posted; a
    // frame whose paint would copy nothing (every other frame with RedrawLow) costs no paint.
    void RequestPaint() override;
    // Frames are wanted again even in silence: something besides the sound changed what the
    // next frame draws (a setting of the options window, say). Every command, size and scale
    // change does this itself.
    void ResumeFrames();

    FramePipeline& pipeline() { return pipeline_; }
    bool paintToggle() const { return paintToggle_; }

private:
    Settings& settings_;
    std::filesystem::path settingsPath_;
    CaptureDevice& device_;
    WindowSystem& system_;
    FramePipeline pipeline_;
    CaptureBuffers buffers_;
    bool paintToggle_ = false;
    bool copyPending_ = false; // a frame's posted paint, whose turn was taken, copies
    // The screen shows the BackBuffer as it is now: no frame has changed its picture since it
    // was put on the screen (each view tells when a frame leaves it untouched), so a frame has
    // nothing new to show. No copy of the picture is kept to compare with.
    bool screenShowsBackBuffer_ = false;
    bool frameDrawn_ = false;
    // The programs the submenu listed when it last opened, in the order of their identifiers.
    std::vector<std::string> listedPrograms_;

    // Opens the capture device on Settings::Source and queues the buffers. When one program's
    // sound cannot be recorded, it says so and opens what is playing instead; when what is
    // playing cannot be recorded, it says so and opens the recording device instead. The
    // result of the last open tried.
    int OpenCaptureSource();
    void CheckSourceItems();
    // Moves the window onto the nearest screen when none shows any of it.
    void KeepOnScreen();
    // Whether the paint whose turn it is copies the BackBuffer; flips PaintToggle.
    bool TakePaintTurn();
    void CopyBackBuffer();
};

} // namespace ondrel
