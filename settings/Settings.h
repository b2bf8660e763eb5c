#pragma once

// The one record of every option of the program, its view and command identifiers.
// The record is filled with defaults and overlaid from the settings file at start-up
// (SettingsFile.h), changed in place by the commands and the options window, and written
// back once when the main window is destroyed.

#include <cstdint>
#include <string>

namespace ondrel {

// View identifiers (also the values of Settings::Mode) and command identifiers.
inline constexpr int IDM_DECIBEL = 101;
inline constexpr int IDM_ANALOG = 102;
inline constexpr int IDM_SPECTRUM_DETAIL = 103;
inline constexpr int IDM_SPECTRUM = 104;
inline constexpr int IDM_SPECTRUM_SIMPLE = 105;
inline constexpr int IDM_TRACE = 106;
inline constexpr int IDM_SCOPE = 107;
inline constexpr int IDM_MOSTTOP = 110;
inline constexpr int IDM_NOFRAME = 112;
inline constexpr int IDM_OPTIONS = 113;
// The two sources of sound, after the options in the menu.
inline constexpr int IDM_SOURCE_RECORDING = 114;
inline constexpr int IDM_SOURCE_PLAYING = 115;
// The submenu of the programs playing now, and its items: one identifier per listed program.
inline constexpr int IDM_SOURCE_PROGRAM = 116;
inline constexpr int IDM_PROGRAM_FIRST = 120;
inline constexpr int MaxListedPrograms = 40;
inline constexpr int IDM_PROGRAM_LAST = IDM_PROGRAM_FIRST + MaxListedPrograms - 1;

// Mode value meaning that no view is current.
inline constexpr int NoView = -1;

// What the program records: the default input device (a microphone, a line input), what the
// computer plays (the sound of the default output device), or what one program plays (the
// program named by Settings::Program). The values are those stored in the settings file.
enum class CaptureSource : int {
    RecordingDevice = 0,
    WhatIsPlaying = 1,
    OneProgram = 2,
};

// Width and height in pixels of one view's client area.
struct ViewSize {
    int Width = 0;
    int Height = 0;

    friend bool operator==(const ViewSize&, const ViewSize&) = default;
};

// Everything the spectrum analyzer needs, handed to its renderer (by reference) every frame.
struct DigitalSettings {
    int BandSize = 0; // bins per band: 0, 5 or 15; set by the view commands, never stored
    ViewSize DigitalSize;
    bool LeftReversal = false;
    bool RightReversal = false;
    int ColorStyle = 0;
};

struct Settings {
    int Mode = 0;
    int Power = 0;
    int WinX = 0;
    int WinY = 0;
    bool MostTop = false;
    bool NoFrame = false;
    bool RedrawLow = false;
    bool OnFilter = false;
    int LevelSmooth = 0;
    int DecreaseQuantity = 0;
    ViewSize AnalogSize;
    ViewSize DecibelSize;
    ViewSize ScopeSize;
    ViewSize TraceSize;
    DigitalSettings Digital;
    CaptureSource Source = CaptureSource::RecordingDevice;
    // The program whose sound is recorded with CaptureSource::OneProgram, by the name the sound
    // system gives it (UTF-8); matched by name, so the same program is found after a restart.
    std::string Program;
};

// The size pair that view `mode` keeps in `settings` (the three spectrum views share one), or
// nullptr for a Mode that is no view.
ViewSize* ViewSizeOf(Settings& settings, int mode);

// The bins per spectrum band that view `mode` shows: 0, 5 or 15 for the three spectrum views,
// -1 for every other Mode (which leaves BandSize as it is).
int BandSizeOf(int mode);

} // namespace ondrel
