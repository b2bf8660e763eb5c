#pragma once

// The messages a user sees when recording cannot start: the five of the waveform-audio error
// codes the program names (the codes of CaptureDevice.h), and those for what is playing and for
// one program's sound.

namespace ondrel {

// The message shown when the capture device cannot be opened with `result`, in the language in
// use, or nullptr for the results that end the program without a message.
const char* CaptureErrorMessage(int result);

// The message shown when what is playing (the default output's sound) cannot be recorded, in
// the language in use; the program then records the recording device instead.
const char* PlaybackCaptureErrorMessage();

// The message shown when one program's sound cannot be recorded (the sound system cannot, or
// refused), in the language in use; the program then records what is playing instead.
const char* ProgramCaptureErrorMessage();

} // namespace ondrel
