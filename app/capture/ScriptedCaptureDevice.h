#pragma once

#include "app/capture/CaptureBuffers.h"
#include "app/capture/QueuedCaptureDevice.h"

#include <cstddef>
#include <string>

namespace ondrel {

// A capture device for tests: it opens with a result the test chooses, records what it is
// asked to do, and hands back whatever samples the test delivers.
class ScriptedCaptureDevice : public QueuedCaptureDevice {
public:
    explicit ScriptedCaptureDevice(int recordingResult = CaptureOk, int playingResult = CaptureOk)
        : openResult(recordingResult), playingOpenResult(playingResult) {}

    void SelectSource(CaptureSource source) override { selected = source; }
    void SelectProgram(std::string_view name) override { selectedProgram = name; }
    PlayingPrograms ListPlayingPrograms() override {
        ++listCount;
        return programs;
    }
    void AddBuffer(CaptureHeader& header) override {
        ++addCount;
        for (size_t i = 0; i < CaptureZeroedBytes; ++i) {
            if (header.data[i] != 0) {
                ++addedDirty;
                break;
            }
        }
        QueuedCaptureDevice::AddBuffer(header);
    }
    void Prepare(CaptureHeader& header) override {
        ++prepareCount;
        QueuedCaptureDevice::Prepare(header);
    }
    void Stop() override {
        ++stopCount;
        QueuedCaptureDevice::Stop();
    }

    // What Open returns for each source; a test may change them between opens.
    int openResult;
    int playingOpenResult;
    int programOpenResult = CaptureOk;
    // What ListPlayingPrograms answers.
    PlayingPrograms programs{ProgramSupport::Supported, {}};
    CaptureSource selected = CaptureSource::RecordingDevice;
    std::string selectedProgram;
    int openCount = 0;
    int listCount = 0;
    int addCount = 0;
    int addedDirty = 0; // buffers added whose first 2058 bytes were not all zero
    int prepareCount = 0;
    int stopCount = 0;

protected:
    int OpenResult() override {
        ++openCount;
        switch (selected) {
        case CaptureSource::WhatIsPlaying:
            return playingOpenResult;
        case CaptureSource::OneProgram:
            return programOpenResult;
        default:
            return openResult;
        }
    }
};

} // namespace ondrel
