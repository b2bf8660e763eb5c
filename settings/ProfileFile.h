#pragma once

// A private-profile (INI) document: sections in square brackets, "key=value" lines.
//
// Reading follows the classic private-profile rules the settings file was designed for:
// section and key names match without regard to ASCII letter case, white space around names
// and values is ignored, the first occurrence of a section or key wins, lines before the first
// section and lines without '=' are ignored, CRLF and LF line ends and a UTF-8 byte-order mark
// are accepted. Any byte content loads; nothing in a file can make a read fail. Only what a
// read can find is kept (each section and key the first time it appears), so an edited or
// corrupt file of any size costs memory in proportion to the keys it holds, and its longest
// line.
//
// Writing keeps sections and keys in the order they were first written: a new key goes after
// the last line of its section, a new section after everything else.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ondrel {

class ProfileFile {
public:
    // An empty document (as for a file that does not exist).
    ProfileFile() = default;

    // Loads the file at `path`; a missing or unreadable file gives an empty document.
    static ProfileFile Load(const std::filesystem::path& path);

    // Parses a whole file's bytes.
    static ProfileFile Parse(std::string_view text);

    // The stored text of `key` in `section`: empty when the key has no value, nothing when
    // the section or the key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Sets `key` in `section` to `value`, adding the section and the key as needed.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The document as file text, with `lineEnd` after every line.
    std::string Text(std::string_view lineEnd = "\n") const;

    // Writes the document, with the platform's line ends, to `path` so that the file is never
    // missing or half written (see ReplaceFileDurably). Returns false (and leaves any old file as
    // it was) when that cannot be done.
    bool SaveAtomically(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        size_t index = 0;
        std::vector<Entry> entries;
    };

    // Takes one line of a file being parsed; `current` is the index of the section its keys go
    // to, or NoSection (before the first section, or in a repeated one whose keys a read never
    // reaches).
    static constexpr size_t NoSection = static_cast<size_t>(-1);
    void ParseLine(std::string_view line, size_t& current);

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;
    Entry* FindEntry(const Section& section, std::string_view key);
    const Entry* FindEntry(const Section& section, std::string_view key) const;
    Section& AddSection(std::string_view name);
    void AddEntry(Section& section, std::string_view key, std::string_view value);

    std::vector<Section> sections_;
    // Lookups by name without regard to letter case: the section's folded name gives its
    // index; its index and a key's folded name give the key's index within the section.
    std::unordered_map<std::string, size_t> sectionIndex_;
    std::unordered_map<std::string, size_t> entryIndex_;
};

} // namespace ondrel
