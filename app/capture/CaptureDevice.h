#pragma once

// The wave-in layer: what the program needs of a capture device, whatever records the sound.
//
// The program opens the device with a target for its notifications, prepares and adds two
// buffers, and starts it. The device fills the buffers it holds in the order they were added
// and hands each filled one back to the target, on the GUI thread, with OnCaptureBuffer; the
// program copies the samples out and adds the buffer again. A buffer belongs to the device
// from AddBuffer until it comes back. Stop ends recording: when it returns, the device holds
// no buffer and will never write one again, so the buffers may be released. A stopped device
// may be opened again, on the same or another source (SelectSource).
//
// The format is fixed (dsp/CaptureFormat.h): PCM, 2 channels, 22050 frames per second, 16-bit
// little-endian samples, interleaved left, right; a buffer of 2048 bytes holds 512 frames.

#include "dsp/CaptureFormat.h"
#include "settings/Settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

// Results of Open, with the waveform-audio codes the program has messages for (MMSYSERR_ERROR,
// MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED, MMSYSERR_NODRIVER, MMSYSERR_NOMEM and
// WAVERR_BADFORMAT on Windows, whose <mmsystem.h> defines those names as macros).
inline constexpr int CaptureOk = 0;
inline constexpr int CaptureErrorOther = 1;
inline constexpr int CaptureBadDeviceId = 2;
inline constexpr int CaptureAllocated = 4;
inline constexpr int CaptureNoDriver = 6;
inline constexpr int CaptureNoMemory = 7;
inline constexpr int CaptureBadFormat = 32;
// One program's sound cannot be recorded here (no waveform-audio code stands for it).
inline constexpr int CaptureNotSupported = 1000;

// One buffer's header: the data pointer is the only field the frame pipeline reads.
struct CaptureHeader {
    unsigned char* data = nullptr;
    uint32_t bufferLength = 0;  // bytes the device may fill
    uint32_t bytesRecorded = 0; // bytes it filled; the program does not rely on it
    uint32_t flags = 0;
    bool prepared = false;
};

// Whether a device can record one program's sound.
enum class ProgramSupport {
    Supported,
    OlderWindows,  // a version of Windows before process capture (build 20348)
    NotThisDevice, // a device that records something else (a file)
};

// The programs playing now, offered for recording one program's sound.
struct PlayingPrograms {
    ProgramSupport support = ProgramSupport::NotThisDevice;
    // The names of the programs playing, each once, in the order to show them.
    std::vector<std::string> names;
};

class CaptureDevice;

class CaptureTarget {
public:
    virtual ~CaptureTarget() = default;
    // A filled buffer, handed back by `device`.
    virtual void OnCaptureBuffer(CaptureDevice& device, CaptureHeader& header) = 0;
};

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // What the next Open records. A device that can record only one thing (a WAV file)
    // records it whatever is selected.
    virtual void SelectSource(CaptureSource source) { (void)source; }
    // The program whose sound the next Open records with CaptureSource::OneProgram, by name.
    // While no program of that name plays, the device records silence, and it takes up the
    // program's sound, all of its streams together, whenever it plays again.
    virtual void SelectProgram(std::string_view name) { (void)name; }
    // The programs playing now, asked of the sound system each time; GUI thread.
    virtual PlayingPrograms ListPlayingPrograms() { return {}; }
    // Opens the device for the fixed format; CaptureOk or an error code. A device that cannot
    // record one program's sound answers CaptureNotSupported for CaptureSource::OneProgram.
    virtual int Open(CaptureTarget& target) = 0;
    virtual void Prepare(CaptureHeader& header) = 0;
    virtual void AddBuffer(CaptureHeader& header) = 0;
    virtual void Start() = 0;
    virtual void Unprepare(CaptureHeader& header) = 0;
    virtual void Stop() = 0;
    // Whether buffers of pure silence may be kept back instead of handed back: the program
    // says so once a silent frame would change nothing (SilenceHold.h explains the hold). A
    // device that cannot tell hands every buffer back, which is always right.
    virtual void HoldSilence(bool hold) { (void)hold; }
};

} // namespace ondrel
