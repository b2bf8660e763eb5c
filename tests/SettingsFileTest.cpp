/*
 * Checks how settings are loaded from and saved to the settings file. It covers the defaults when
 * no file exists, the SMALL switch choosing small view sizes, integer parsing with the ERR
 * sentinel, the exact keys and order a save writes, the optional CAPTURE section holding the
 * source and program, how program names are cleaned, and malformed or huge files. Most tests write
 * the file through the fixture and call Load, which initialises the settings and then transfers
 * the file's keys over them. The tests then inspect fields, or the saved text read back with LF
 * line ends.
 */
#include "settings/SettingsFile.h"

#include "SettingsFileFixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace ondrel {
namespace {

// With no Level.dat in the folder the transfer finds no keys, so every value checked here comes
// from initialisation alone.
TEST_F(SettingsFileTest, NoFileGivesTheNormalDefaults) {
    Settings s = Load();
    EXPECT_EQ(s.Mode, IDM_DECIBEL);
    EXPECT_EQ(s.Power, 100);
    EXPECT_EQ(s.WinX, 50);
    EXPECT_EQ(s.WinY, 880);
    EXPECT_FALSE(s.MostTop);
    EXPECT_FALSE(s.NoFrame);
    EXPECT_FALSE(s.RedrawLow);
    EXPECT_TRUE(s.OnFilter);
    EXPECT_EQ(s.LevelSmooth, 1);
    EXPECT_EQ(s.DecreaseQuantity, 0);
    // These are the large view sizes; the next test shows the small set that SMALL=1 picks
    // instead.
    EXPECT_EQ(s.AnalogSize, (ViewSize{480, 120}));
    EXPECT_EQ(s.DecibelSize, (ViewSize{380, 70}));
    EXPECT_EQ(s.ScopeSize, (ViewSize{362, 128}));
    EXPECT_EQ(s.TraceSize, (ViewSize{360, 256}));
    EXPECT_EQ(s.Digital.DigitalSize, (ViewSize{360, 128}));
    EXPECT_EQ(s.Digital.BandSize, 0);
    EXPECT_FALSE(s.Digital.LeftReversal);
    EXPECT_FALSE(s.Digital.RightReversal);
    EXPECT_EQ(s.Digital.ColorStyle, 0);
}

TEST_F(SettingsFileTest, SmallSwitchSelectsOnlyTheSmallSizes) {
    // SMALL=1 changes only the five sizes: Mode and Power keep their defaults.
    Write("[MAIN]\nSMALL=1\n");
    Settings s = Load();
    EXPECT_EQ(s.AnalogSize, (ViewSize{240, 60}));
    EXPECT_EQ(s.DecibelSize, (ViewSize{190, 34}));
    EXPECT_EQ(s.ScopeSize, (ViewSize{181, 64}));
    EXPECT_EQ(s.TraceSize, (ViewSize{120, 83}));
    EXPECT_EQ(s.Digital.DigitalSize, (ViewSize{180, 64}));
    EXPECT_EQ(s.Mode, IDM_DECIBEL);
    EXPECT_EQ(s.Power, 100);

    // Rewriting the file with SMALL=0 brings back the large sizes, so the switch is read afresh on
    // each load.
    Write("[MAIN]\nSMALL=0\n");
    EXPECT_EQ(Load().AnalogSize, (ViewSize{480, 120}));
}

// Leading blanks and a sign are accepted, and parsing stops at the first non-digit, so "12abc"
// gives 12. No digits gives 0. Values outside int saturate at INT_MAX or INT_MIN. A blank after
// the sign ends the number, so "- 5" gives 0, and "0x1F" stops at the x. Only the exact text "ERR"
// leaves the value alone; "err" parses as 0.
TEST_F(SettingsFileTest, ValuesParseByTheCLibraryRulesWithoutRangeChecks) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"104", 104},
        {"  -17", -17},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"err", 0},
        {"ERR", 999}, // the sentinel: the value stays as it was
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"\t 5", 5},
        {"- 5", 0},
        {"0x1F", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case is parsed from text without touching the disk; the value starts at 999 so that
        // the ERR case can show it was left untouched.
        ProfileFile file = ProfileFile::Parse(std::string("[MAIN]\nPOWER=") + c.text + "\n");
        int value = 999;
        TransferInt(value, file, "MAIN", "POWER", TransferLoad);
        EXPECT_EQ(value, c.expected);
    }
}

// The value is "-", 98 zeros and "5", 100 characters; cut to 99 it is "-" and 98 zeros, which
// gives 0 rather than -5. Starting from 3 shows the cut text was still parsed.
TEST_F(SettingsFileTest, ValueIsCutToItsFirst99Characters) {
    // Cut to 99 characters, "-000…05" loses its 5.
    ProfileFile file = ProfileFile::Parse("[MAIN]\nA=-" + std::string(98, '0') + "5\n");
    int value = 3;
    TransferInt(value, file, "MAIN", "A", TransferLoad);
    EXPECT_EQ(value, 0);
}

TEST_F(SettingsFileTest, LoadOverlaysKeysAndBoolsReadAnyNonZeroAsTrue) {
    // MODE=105 gives IDM_SPECTRUM_SIMPLE. MostTop=7 and LeftReversal=-1 both read as true.
    // OnFilter=ERR keeps its default of true. Negative power and sizes such as 100000 by -5 are
    // taken as written.
    Write("[MAIN]\nMODE=105\nMostTop=7\nNoFrame=0\nOnFilter=ERR\nPOWER=-3\n"
          "[SIZE]\nTRACEX=100000\nTRACEY=-5\n[DIGITAL]\nColorStyle=99\nLeftReversal=-1\n");
    Settings s = Load();
    EXPECT_EQ(s.Mode, IDM_SPECTRUM_SIMPLE);
    EXPECT_EQ(s.Digital.BandSize, 0);
    EXPECT_TRUE(s.MostTop);
    EXPECT_FALSE(s.NoFrame);
    EXPECT_TRUE(s.OnFilter);
    EXPECT_EQ(s.Power, -3);
    EXPECT_EQ(s.TraceSize, (ViewSize{100000, -5}));
    EXPECT_EQ(s.Digital.ColorStyle, 99);
    EXPECT_TRUE(s.Digital.LeftReversal);

    // Saving writes the bool back as 1, not the 7 it was loaded from.
    TransferSettings(s, path_, TransferSave);
    EXPECT_NE(Saved().find("MostTop=1\n"), std::string::npos);
}

// The saved text must equal this string exactly. The unknown key, the [EXTRA] section and the
// SMALL switch are all dropped. The small sizes SMALL chose are written as explicit SIZE keys, and
// BandSize=15 writes no key at all.
TEST_F(SettingsFileTest, SaveWritesExactlyTheStoredKeysInOrder) {
    Write("[MAIN]\nSMALL=1\nUnknown=5\n[EXTRA]\nX=1\n");
    Settings s = Load();
    s.Mode = IDM_TRACE;
    s.WinX = -20;
    s.Digital.RightReversal = true;
    s.Digital.BandSize = 15;
    ASSERT_TRUE(TransferSettings(s, path_, TransferSave));
    EXPECT_EQ(Saved(), "[MAIN]\nMODE=106\nPOWER=100\nREDRAWLOW=0\nWIN_X=-20\nWIN_Y=880\n"
                       "MostTop=0\nNoFrame=0\nLevelSmooth=1\nDecreaseQuantity=0\nOnFilter=1\n"
                       "[SIZE]\nANALOGX=240\nANALOGY=60\nDECIBELX=190\nDECIBELY=34\n"
                       "SCOPEX=181\nSCOPEY=64\nTRACEX=120\nTRACEY=83\nDIGITALX=180\n"
                       "DIGITALY=64\n[DIGITAL]\nLeftReversal=0\nRightReversal=1\nColorStyle=0\n");

    // Reloading the saved file gives back the edited fields. AnalogSize stays 240 by 60 through
    // its explicit keys, although SMALL is gone.
    Settings again = Load();
    EXPECT_EQ(again.Mode, IDM_TRACE);
    EXPECT_EQ(again.WinX, -20);
    EXPECT_TRUE(again.Digital.RightReversal);
    EXPECT_EQ(again.AnalogSize, (ViewSize{240, 60}));
}

TEST_F(SettingsFileTest, SourceIsStoredOnlyWhenItIsAnotherThanTheRecordingDevice) {
    Settings s = Load();
    EXPECT_EQ(s.Source, CaptureSource::RecordingDevice);
    ASSERT_TRUE(TransferSettings(s, path_, TransferSave));
    // With the default source a save adds no section, keeping the file's layout as before.
    EXPECT_EQ(Saved().find("CAPTURE"), std::string::npos) << "the described file grew a section";

    s.Source = CaptureSource::WhatIsPlaying;
    ASSERT_TRUE(TransferSettings(s, path_, TransferSave));
    const std::string saved = Saved();
    // The CAPTURE section comes last, after the DIGITAL keys, with WhatIsPlaying stored as 1.
    EXPECT_EQ(saved.substr(saved.find("ColorStyle=0\n")), "ColorStyle=0\n[CAPTURE]\nSource=1\n");
    EXPECT_EQ(Load().Source, CaptureSource::WhatIsPlaying);

    s.Source = CaptureSource::OneProgram;
    // The blank before the name and the newline after it are removed before saving.
    s.Program = " Music Player\n";
    ASSERT_TRUE(TransferSettings(s, path_, TransferSave));
    const std::string program = Saved();
    EXPECT_EQ(program.substr(program.find("ColorStyle=0\n")),
              "ColorStyle=0\n[CAPTURE]\nSource=2\nProgram=Music Player\n");
    EXPECT_EQ(Load().Source, CaptureSource::OneProgram);
    EXPECT_EQ(Load().Program, "Music Player");

    // A program named nothing is no program: the recording device, as with nothing chosen.
    s.Program = "\t ";
    // s.Source is still OneProgram here, yet no CAPTURE section is written.
    ASSERT_TRUE(TransferSettings(s, path_, TransferSave));
    EXPECT_EQ(Saved().find("CAPTURE"), std::string::npos);

    // An edited file: only 1 means what is playing, only 2 with a name one program; nothing else
    // may pick them or break the load.
    const struct {
        const char* text;
        CaptureSource expected;
        const char* program;
    } cases[] = {
        {"Source=1", CaptureSource::WhatIsPlaying, ""},
        {"Source= +1x", CaptureSource::WhatIsPlaying, ""},
        {"Source=0", CaptureSource::RecordingDevice, ""},
        {"Source=-1", CaptureSource::RecordingDevice, ""},
        {"Source=2", CaptureSource::RecordingDevice, ""},
        {"Source=2\nProgram=", CaptureSource::RecordingDevice, ""},
        {"Source=2\nProgram=   ", CaptureSource::RecordingDevice, ""},
        {"Source=2\nProgram=Player", CaptureSource::OneProgram, "Player"},
        {"Program=Player\nSource=2", CaptureSource::OneProgram, "Player"},
        {"Source=2\nProgram=\x01Pla\x7Fyer\x02", CaptureSource::OneProgram, "Player"},
        {"Source=3\nProgram=Player", CaptureSource::RecordingDevice, "Player"},
        {"Source=1\nProgram=Player", CaptureSource::WhatIsPlaying, "Player"},
        {"Source=x", CaptureSource::RecordingDevice, ""},
        {"Source=", CaptureSource::RecordingDevice, ""},
        {"Source=4294967297", CaptureSource::RecordingDevice, ""},
    };
    // Source is parsed like any other integer, so "+1x" gives 1. A value of 2 needs a non-blank
    // program, and 3 or an overflowing number leaves the recording device. Program is kept even
    // when the source does not use it, is read in either key order and loses its control
    // characters. Mode staying at its default shows that a bad CAPTURE section harms nothing else.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Write(std::string("[CAPTURE]\n") + c.text + "\n");
        Settings loaded = Load();
        EXPECT_EQ(loaded.Source, c.expected);
        EXPECT_EQ(loaded.Program, c.program);
        EXPECT_EQ(loaded.Mode, IDM_DECIBEL);
    }
}

// ProgramNameOf trims blanks, removes control characters anywhere in the name and cuts the name to
// MaxProgramNameLength bytes. It never keeps part of a multi-byte UTF-8 character: with three
// bytes of room left, the whole character fits.
TEST(ProgramName, KeepsWhatAUserRecognisesAndNeverACutCharacter) {
    const std::string japanese = "音楽プレーヤー"; // 3 bytes a character
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"  Firefox  ", "Firefox"},
        {"a\r\nb\tc", "abc"},
        {"\n\n", ""},
        {japanese, japanese},
        {std::string(MaxProgramNameLength, 'x') + "yz", std::string(MaxProgramNameLength, 'x')},
        // 199 bytes of 'x', then a character of 3 bytes cut after its first: dropped whole.
        {std::string(MaxProgramNameLength - 1, 'x') + "音",
         std::string(MaxProgramNameLength - 1, 'x')},
        {std::string(MaxProgramNameLength - 3, 'x') + "音",
         std::string(MaxProgramNameLength - 3, 'x') + "音"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProgramNameOf(c.text), c.expected);
    }
}

// The cases are NUL bytes around the header, a three-byte prefix with CR LF line ends and no final
// newline, a 100000-digit value, 10 MiB of '[', and repeated sections and keys. Each must load
// with the default ScopeSize intact.
TEST_F(SettingsFileTest, AwkwardFilesLoadWithoutHarm) {
    const std::string cases[] = {
        std::string("\0\0\0[MAIN]\0MODE=3", 16),
        "\xEF\xBB\xBF[MAIN]\r\nMODE=103\r\nPOWER=250",
        "[MAIN]\nMODE=" + std::string(100000, '9') + "\n",
        std::string(10 * 1024 * 1024, '['),
        "[MAIN]\nMODE=1\n[MAIN]\nMODE=2\nMODE=3\n",
    };
    for (const std::string& text : cases) {
        Write(text);
        Settings s = Load();
        EXPECT_EQ(s.ScopeSize, (ViewSize{362, 128}));
    }
    // Neither the prefix nor the CR LF ends hide the section: MODE=103 gives IDM_SPECTRUM_DETAIL,
    // and POWER=250 is read without a final newline.
    Write(cases[1]);
    EXPECT_EQ(Load().Mode, IDM_SPECTRUM_DETAIL);
    EXPECT_EQ(Load().Power, 250);
    // Even cut to 99 characters, the nines overflow an int, so Mode saturates at INT_MAX.
    Write(cases[2]);
    EXPECT_EQ(Load().Mode, INT_MAX);
    // Among the repeated [MAIN] sections and MODE keys, the first MODE=1 is the one that counts.
    Write(cases[4]);
    EXPECT_EQ(Load().Mode, 1);
}

} // namespace
} // namespace ondrel
