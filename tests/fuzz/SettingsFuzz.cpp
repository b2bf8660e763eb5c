// The settings file: any bytes load without harm, and what loads saves and loads again to the
// very same record.

#include "FuzzFolder.h"
#include "settings/SettingsFile.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

using namespace ondrel;

// Compares the listed fields of two records with ==; the target aborts when any of them differs,
// so a field added here is checked across save and reload.
bool SameStoredFields(const Settings& a, const Settings& b) {
    return a.Mode == b.Mode && a.Power == b.Power && a.WinX == b.WinX && a.WinY == b.WinY &&
           a.MostTop == b.MostTop && a.NoFrame == b.NoFrame && a.RedrawLow == b.RedrawLow &&
           a.OnFilter == b.OnFilter && a.LevelSmooth == b.LevelSmooth &&
           a.DecreaseQuantity == b.DecreaseQuantity && a.AnalogSize == b.AnalogSize &&
           a.DecibelSize == b.DecibelSize && a.ScopeSize == b.ScopeSize &&
           a.TraceSize == b.TraceSize && a.Digital.DigitalSize == b.Digital.DigitalSize &&
           a.Digital.LeftReversal == b.Digital.LeftReversal &&
           a.Digital.RightReversal == b.Digital.RightReversal &&
           a.Digital.ColorStyle == b.Digital.ColorStyle;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path edited = fuzz::FuzzFolder() / "edited.dat";
    // The save goes to a separate file in the same folder, so the second load reads only what the
    // save wrote.
    const std::filesystem::path saved = fuzz::FuzzFolder() / "Level.dat";
    // Truncating matters because every run in the process shares this folder; the temporary stream
    // flushes and closes at the end of the statement.
    std::ofstream(edited, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Settings loaded;
    InitSettings(loaded, edited, 1080);
    // The load's result is ignored: arbitrary bytes may fail to load, and the record must still
    // save.
    TransferSettings(loaded, edited, TransferLoad);
    if (!TransferSettings(loaded, saved, TransferSave)) {
        std::abort(); // the private folder is always writable
    }
    Settings again;
    // Same initial record as the first load, so fields that go untouched start equal.
    InitSettings(again, saved, 1080);
    TransferSettings(again, saved, TransferLoad);
    if (!SameStoredFields(loaded, again)) {
        std::abort();
    }
    return 0;
}
