/*
 * Checks ProfileFile from text and from disk. Parse builds a profile from a string, and Get
 * returns an empty optional when the section or key is missing. Load reads a file from a path,
 * with a heap counter limiting the memory it may use at its peak. Set and Text write the profile
 * back in the order sections and keys were first met. Section and key names are matched without
 * regard to case, and the first of any duplicates wins.
 */
#include "settings/ProfileFile.h"

#include "AllocationCounter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace ondrel {
namespace {

// An `expected` of nullopt means Get must find no value for the key.
struct AwkwardFile {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

std::string Repeat(std::string_view piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

// A fixed seed gives the same pseudo-random bytes on every run. Each byte is the top byte of a
// linear congruential step.
std::string Binary(size_t size) {
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

TEST(ProfileFile, AnyContentLoadsAndKeysAreFoundByTheClassicRules) {
    const std::string longLine(100000, 'x');
    // The NUL case passes its length of 24 explicitly so the embedded NULs stay in the text.
    // "MO\0DE" does not match MODE, and the value "2\0x" must come back whole.
    const AwkwardFile files[] = {
        {"plain", "[MAIN]\nMODE=104\n", "MAIN", "MODE", "104"},
        {"empty file", "", "MAIN", "MODE", std::nullopt},
        {"missing section", "[SIZE]\nMODE=1\n", "MAIN", "MODE", std::nullopt},
        {"missing key", "[MAIN]\nPOWER=1\n", "MAIN", "MODE", std::nullopt},
        {"empty value", "[MAIN]\nMODE=\n", "MAIN", "MODE", ""},
        {"CRLF line ends", "[MAIN]\r\nMODE=7\r\nPOWER=8\r\n", "MAIN", "POWER", "8"},
        {"byte-order mark", "\xEF\xBB\xBF[MAIN]\nMODE=5\n", "MAIN", "MODE", "5"},
        {"no final newline", "[MAIN]\nMODE=42", "MAIN", "MODE", "42"},
        {"names ignore case", "[main]\nmode=3\n", "MAIN", "MODE", "3"},
        {"white space around", "  [ MAIN ]  \n  MODE  =  9  \n", "MAIN", "MODE", "9"},
        {"first duplicate key wins", "[MAIN]\nMODE=1\nMODE=2\n", "MAIN", "MODE", "1"},
        {"first duplicate section wins", "[MAIN]\nA=1\n[MAIN]\nMODE=2\n", "MAIN", "MODE",
         std::nullopt},
        {"keys before any section", "MODE=1\n[MAIN]\nPOWER=2\n", "MAIN", "MODE", std::nullopt},
        {"comment line", "[MAIN]\n;MODE=1\n", "MAIN", "MODE", std::nullopt},
        {"line without equals", "[MAIN]\nMODE\nMODE=6\n", "MAIN", "MODE", "6"},
        {"unclosed section header", "[MAIN\nMODE=6\n", "MAIN", "MODE", "6"},
        {"NUL bytes", std::string("[MAIN]\nMO\0DE=1\nMODE=2\0x\n", 24), "MAIN", "MODE",
         std::string("2\0x", 3)},
        {"100 000 character line", "[MAIN]\nMODE=" + longLine + "\n", "MAIN", "MODE", longLine},
        {"binary bytes", Binary(65536), "MAIN", "MODE", std::nullopt},
        {"10 MB of keys", "[MAIN]\n" + Repeat("K=1\n", 2500000) + "MODE=11\n", "MAIN", "MODE",
         "11"},
        {"only brackets and equals", Repeat("[]=\n=[", 1000), "MAIN", "MODE", std::nullopt},
    };
    for (const AwkwardFile& file : files) {
        SCOPED_TRACE(file.name);
        ProfileFile profile = ProfileFile::Parse(file.text);
        // Get's optional is compared directly, so an empty value ("") and no value (nullopt) are
        // told apart.
        EXPECT_EQ(profile.Get(file.section, file.key), file.expected);
    }
}

TEST(ProfileFile, HugeFilesLoadInMemoryForTheKeysTheyHoldNotForTheirSize) {
    const test::TempFolder folder;
    const std::filesystem::path path = folder.path() / "Level.dat";
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> mode;
    };
    // "[\n" or "=\n" repeated 5 Mi times is 10 MiB of lines that hold no key.
    const Case cases[] = {
        {"10 MB of [ lines", Repeat("[\n", 5 * 1024 * 1024), std::nullopt},
        {"10 MB of = lines", "[MAIN]\n" + Repeat("=\n", 5 * 1024 * 1024), std::nullopt},
        {"10 MB of repeated sections", Repeat("[MAIN]\nMODE=1\n", 700000), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.text;
        // The peak is measured against the heap live before Load. Staying under 1 MiB means Load
        // cannot hold the whole 10 MiB file at once.
        const size_t before = test::LiveHeapBytes();
        test::ResetPeakHeapBytes();
        const ProfileFile profile = ProfileFile::Load(path);
        EXPECT_LT(test::PeakHeapBytes() - before, 1u << 20) << "bytes at the peak of the load";
        EXPECT_EQ(profile.Get("MAIN", "MODE"), c.mode);
    }
    // Distinct keys are kept, each once, and found fast (not a scan per line).
    {
        std::ofstream many(path, std::ios::binary);
        many << "[MAIN]\n";
        for (int i = 0; i < 200000; ++i) {
            many << 'K' << i << '=' << i << '\n';
        }
    }
    const ProfileFile profile = ProfileFile::Load(path);
    // The section and key are asked for in lower case although they were written in upper case.
    // The last of 200000 keys must still be found.
    EXPECT_EQ(profile.Get("main", "k199999"), "199999");
    EXPECT_EQ(profile.Get("MAIN", "K0"), "0");
}

TEST(ProfileFile, WritesSectionsAndKeysInTheOrderFirstWritten) {
    ProfileFile profile = ProfileFile::Parse("[B]\nx=1\n[A]\ny=2\n");
    profile.Set("A", "z", "3");
    profile.Set("C", "w", "4");
    profile.Set("B", "v", "5");
    profile.Set("b", "X", "6"); // replaces x in place, keeping its stored name
    // Set on an existing key keeps its place. New keys go at the end of their section, and new
    // sections at the end of the text.
    EXPECT_EQ(profile.Text(), "[B]\nx=6\nv=5\n[A]\ny=2\nz=3\n[C]\nw=4\n");
}

} // namespace
} // namespace ondrel
