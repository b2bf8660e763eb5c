/*
 * Chooses where the settings file lives, fills a Settings record with defaults, and copies the
 * record to and from a ProfileFile. Every stored field passes through TransferInt, either directly
 * or through TransferBool, TransferSize and TransferSource. Because of this, one list of calls in
 * TransferSettings serves both directions. On a load, each key present overwrites its field. On a
 * save, each field becomes a key in a fresh document, in call order. InitSettings has to run
 * before a load, because a load only overlays the keys the file holds.
 */
#include "settings/SettingsFile.h"

#include "settings/PlatformFiles.h"

#include <climits>
#include <cstdio>
#include <string>

namespace ondrel {
namespace {

// The longest value text a key read delivers: a 100-character buffer with its terminator.
constexpr size_t MaxValueLength = 99;

void TransferBool(bool& value, ProfileFile& file, std::string_view section, std::string_view key,
                  int direction) {
    // The temporary starts from the field, so a missing key leaves the field unchanged. Any
    // nonzero number, such as "2" or "-1", reads as true, and text without digits reads as false.
    int temporary = value ? 1 : 0;
    TransferInt(temporary, file, section, key, direction);
    if (direction == TransferLoad) {
        value = temporary != 0;
    }
}

void TransferSize(ViewSize& size, ProfileFile& file, std::string_view keyX, std::string_view keyY,
                  int direction) {
    // Every view size lives in the one section "SIZE", under its own pair of keys.
    TransferInt(size.Width, file, "SIZE", keyX, direction);
    TransferInt(size.Height, file, "SIZE", keyY, direction);
}

// "CAPTURE" / "Source" is written only when it differs from the recording device, and
// "Program" only with one program's sound, so a file of a user who never chose another source
// holds exactly the keys above. Any stored value but 1, or 2 with a program named (a number out
// of range, text, an empty value, 2 without a name), means the recording device.
void TransferSource(CaptureSource& source, std::string& program, ProfileFile& file, int direction) {
    int value = static_cast<int>(source);
    if (direction == TransferLoad) {
        // Starting from the recording device makes a missing Source key read as 0.
        value = static_cast<int>(CaptureSource::RecordingDevice);
        TransferInt(value, file, "CAPTURE", "Source", direction);
        // The name is read and cleaned even when the source is not one program, so in that case
        // Program holds whatever the file names.
        program = ProgramNameOf(file.Get("CAPTURE", "Program").value_or(""));
        if (value == static_cast<int>(CaptureSource::WhatIsPlaying)) {
            source = CaptureSource::WhatIsPlaying;
        } else if (value == static_cast<int>(CaptureSource::OneProgram) && !program.empty()) {
            source = CaptureSource::OneProgram;
        } else {
            source = CaptureSource::RecordingDevice;
        }
        return;
    }
    if (source == CaptureSource::WhatIsPlaying) {
        TransferInt(value, file, "CAPTURE", "Source", direction);
    } else if (source == CaptureSource::OneProgram && !ProgramNameOf(program).empty()) {
        TransferInt(value, file, "CAPTURE", "Source", direction);
        file.Set("CAPTURE", "Program", ProgramNameOf(program));
    }
}

} // namespace

std::filesystem::path SettingsPath() {
    std::filesystem::path path = SettingsPathFor(ExecutableFolder());
    if (path.empty()) {
        std::fprintf(stderr,
                     "ondrel: neither the program's folder nor the user's configuration folder "
                     "can be written; running with the default settings, which will not be "
                     "saved\n");
    }
    return path;
}

std::filesystem::path SettingsPathFor(const std::filesystem::path& programFolder) {
    // The program's own folder comes first unless it is a system folder. The user's folder is the
    // only fallback, and an empty path means there is no file.
    if (!programFolder.empty() && !IsSystemProgramFolder(programFolder)) {
        const std::filesystem::path folder = programFolder / "Program Data";
        if (IsFolderWritable(folder)) {
            return folder / "Level.dat";
        }
    }
    const std::filesystem::path folder = UserSettingsFolder();
    if (IsFolderWritable(folder)) {
        return folder / "Level.dat";
    }
    return {};
}

std::string ProgramNameOf(std::string_view text) {
    std::string name;
    // The text is cut to the byte limit before filtering, so the result is never longer than
    // MaxProgramNameLength. For example, "  Player" followed by a line feed and a space filters to
    // "  Player " and trims to "Player".
    for (const char c : text.substr(0, MaxProgramNameLength)) {
        // A line break would end the line in the file; the other control characters show as
        // nothing a user could recognise.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            name += c;
        }
    }
    const size_t first = name.find_first_not_of(' ');
    // Nothing is left but spaces, or nothing at all.
    if (first == std::string::npos) {
        return {};
    }
    name.erase(0, first);
    // first found a non-space character, so find_last_not_of cannot return npos here.
    name.erase(name.find_last_not_of(' ') + 1);
    // A multi-byte character cut at the length limit is dropped whole.
    size_t end = name.size();
    size_t start = end;
    // Walks back over continuation bytes (10xxxxxx) to find the lead byte of the last character.
    // Take a name ending in E2 82, the first two bytes of a three-byte character: start stops at
    // the index of 82, the lead E2 needs 3 bytes, only 2 are there, and both are erased.
    while (start > 0 && (static_cast<unsigned char>(name[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(name[start - 1]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (end - (start - 1) < length) {
            name.erase(start - 1);
        }
    }
    return name;
}

int ParseProfileInt(std::string_view text) {
    size_t i = 0;
    // Blanks are the space and '\t' through '\r', the characters isspace accepts in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude, stopping once it is past the range: the rest only saturates.
    long long magnitude = 0;
    // Limit is 2147483648, the magnitude of INT_MIN.
    constexpr long long Limit = static_cast<long long>(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the magnitude passes Limit it stops growing, so any number of digits cannot
        // overflow long long. The largest value it can reach is one step past Limit, about 2.1e10.
        if (magnitude <= Limit) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        // "-2147483648" gives exactly Limit and so INT_MIN, and "-99999999999" also saturates to
        // INT_MIN. Likewise "12abc" gives 12 and "+" alone gives 0.
        return magnitude >= Limit ? INT_MIN : static_cast<int>(-magnitude);
    }
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

void TransferInt(int& value, ProfileFile& file, std::string_view section, std::string_view key,
                 int direction) {
    if (direction == TransferLoad) {
        // "ERR" stands for a missing key, and a stored value of ERR is treated the same way. A
        // value longer than 99 bytes is cut first, so only its start is parsed.
        std::string text = file.Get(section, key).value_or("ERR");
        if (text.size() > MaxValueLength) {
            text.resize(MaxValueLength);
        }
        if (text == "ERR") {
            return;
        }
        value = ParseProfileInt(text);
        return;
    }
    // A save writes the plain decimal form, which ParseProfileInt reads back exactly.
    file.Set(section, key, std::to_string(value));
}

void InitSettings(Settings& settings, const std::filesystem::path& settingsPath,
                  int desktopBottom) {
    settings.MostTop = false;
    settings.NoFrame = false;
    settings.RedrawLow = false;
    settings.DecreaseQuantity = 0;
    settings.WinX = 50;
    // Computed wide so that an absurd desktop edge cannot overflow.
    long long winY = static_cast<long long>(desktopBottom) - 200;
    // A desktop bottom of 1040 gives WinY 840. Only the low end can leave the int range, because
    // subtracting 200 can never pass INT_MAX.
    settings.WinY = static_cast<int>(winY < INT_MIN ? INT_MIN : winY);
    settings.Mode = IDM_DECIBEL;
    settings.Power = 100;
    settings.LevelSmooth = 1;
    settings.OnFilter = true;

    ProfileFile file = ProfileFile::Load(settingsPath);
    int small = 0;
    // This key is read here on its own, because TransferSettings neither reads nor writes
    // MAIN/SMALL. A missing key, "ERR" or 0 selects the large defaults.
    TransferInt(small, file, "MAIN", "SMALL", TransferLoad);
    if (small != 0) {
        settings.AnalogSize = {240, 60};
        settings.DecibelSize = {190, 34};
        settings.ScopeSize = {181, 64};
        settings.TraceSize = {120, 83};
        settings.Digital.DigitalSize = {180, 64};
    } else {
        settings.AnalogSize = {480, 120};
        settings.DecibelSize = {380, 70};
        settings.ScopeSize = {362, 128};
        settings.TraceSize = {360, 256};
        settings.Digital.DigitalSize = {360, 128};
    }
    settings.Digital.LeftReversal = false;
    settings.Digital.RightReversal = false;
    settings.Digital.ColorStyle = 0;
    settings.Source = CaptureSource::RecordingDevice;
    settings.Program.clear();
}

bool TransferSettings(Settings& settings, const std::filesystem::path& settingsPath,
                      int direction) {
    // A save starts from an empty document: only the keys below end up in the new file.
    ProfileFile file = direction == TransferLoad ? ProfileFile::Load(settingsPath) : ProfileFile();

    // The order of these calls sets the order of keys and sections in a saved file: MAIN, SIZE,
    // DIGITAL, and then CAPTURE when it has keys.
    TransferInt(settings.Mode, file, "MAIN", "MODE", direction);
    TransferInt(settings.Power, file, "MAIN", "POWER", direction);
    TransferBool(settings.RedrawLow, file, "MAIN", "REDRAWLOW", direction);
    TransferInt(settings.WinX, file, "MAIN", "WIN_X", direction);
    TransferInt(settings.WinY, file, "MAIN", "WIN_Y", direction);
    TransferBool(settings.MostTop, file, "MAIN", "MostTop", direction);
    TransferBool(settings.NoFrame, file, "MAIN", "NoFrame", direction);
    TransferInt(settings.LevelSmooth, file, "MAIN", "LevelSmooth", direction);
    TransferInt(settings.DecreaseQuantity, file, "MAIN", "DecreaseQuantity", direction);
    TransferBool(settings.OnFilter, file, "MAIN", "OnFilter", direction);

    TransferSize(settings.AnalogSize, file, "ANALOGX", "ANALOGY", direction);
    TransferSize(settings.DecibelSize, file, "DECIBELX", "DECIBELY", direction);
    TransferSize(settings.ScopeSize, file, "SCOPEX", "SCOPEY", direction);
    TransferSize(settings.TraceSize, file, "TRACEX", "TRACEY", direction);
    TransferSize(settings.Digital.DigitalSize, file, "DIGITALX", "DIGITALY", direction);

    TransferBool(settings.Digital.LeftReversal, file, "DIGITAL", "LeftReversal", direction);
    TransferBool(settings.Digital.RightReversal, file, "DIGITAL", "RightReversal", direction);
    TransferInt(settings.Digital.ColorStyle, file, "DIGITAL", "ColorStyle", direction);
    TransferSource(settings.Source, settings.Program, file, direction);

    if (direction == TransferLoad) {
        // A load always reports success, since missing or odd keys only leave fields at their
        // earlier values.
        return true;
    }
    // The empty path is checked first, so with no path nothing is written.
    return !settingsPath.empty() && file.SaveAtomically(settingsPath);
}

} // namespace ondrel
