#pragma once

#include "app/capture/CaptureBuffers.h"
#include "app/capture/QueuedCaptureDevice.h"

#include <cstddef>

namespace ondrel {

// A capture device for tests: it opens with a result the test chooses, records what it is
// asked to do, and hands back whatever samples the test delivers.
class ScriptedCaptureDevice : public QueuedCaptureDevice {
public:
    explicit ScriptedCaptureDevice(int recordingResult = CaptureOk, int playingResult = CaptureOk)
        : openResult(recordingResult), playingOpenResult(playingResult) {}

    void SelectSource(CaptureSource source) override { selected = source; }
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
    CaptureSource selected = CaptureSource::RecordingDevice;
    int openCount = 0;
    int addCount = 0;
    int addedDirty = 0; // buffers added whose first 2058 bytes were not all zero
    int prepareCount = 0;
    int stopCount = 0;

protected:
    int OpenResult() override {
        ++openCount;
        return selected == CaptureSource::WhatIsPlaying ? playingOpenResult : openResult;
    }
};

} // namespace ondrel
