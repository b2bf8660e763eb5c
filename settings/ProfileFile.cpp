/*
 * Holds an INI document as an ordered list of sections, each with its ordered entries, plus two
 * hash maps that find a section or a key by its case-folded name. Load and Parse pass each line to
 * ParseLine, which keeps only the first occurrence of each section and key. Get and Set look
 * things up through FindSection and FindEntry. New items go in through AddSection and AddEntry,
 * which grow a vector and its map together. Text writes everything back in vector order.
 */
#include "settings/ProfileFile.h"

#include "settings/PlatformFiles.h"

#include <fstream>
#include <utility>

namespace ondrel {
namespace {

bool IsBlank(char c) {
    // '\r' counts as blank, so trimming a line also removes the CR of a CRLF line end.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name as the lookups key it: ASCII letters folded to lower case.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = LowerAscii(c);
    }
    return folded;
}

// A key's lookup name: its section's index, then its folded name.
std::string EntryKey(size_t section, std::string_view key) {
    // The index is all digits, so the first ':' always ends it and keys of different sections
    // never collide. For example, "Mode" in section 2 becomes "2:mode".
    return std::to_string(section) + ':' + Folded(key);
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

ProfileFile ProfileFile::Load(const std::filesystem::path& path) {
    ProfileFile file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return file;
    }
    // Line by line, so that the file's own size never sits in memory at once.
    std::string line;
    size_t current = NoSection;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view view = line;
        // Only the file's first line can start with the byte-order mark; on later lines the same
        // bytes are kept as text.
        if (first && view.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
            view.remove_prefix(ByteOrderMark.size());
        }
        first = false;
        file.ParseLine(view, current);
    }
    return file;
}

ProfileFile ProfileFile::Parse(std::string_view text) {
    ProfileFile file;
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        text.remove_prefix(ByteOrderMark.size());
    }
    size_t current = NoSection;
    while (!text.empty()) {
        // When there is no final '\n', end is npos, and substr with npos takes the rest of the
        // text as the last line.
        const size_t end = text.find('\n');
        file.ParseLine(text.substr(0, end), current);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return file;
}

void ProfileFile::ParseLine(std::string_view line, size_t& current) {
    line = Trim(line);
    if (line.empty() || line.front() == ';') {
        return;
    }
    if (line.front() == '[') {
        const size_t close = line.find(']');
        // The name runs from after '[' to the first ']', or to the line's end when there is none.
        // "[ Main ]x" and "[Main" both give "Main", and any text after ']' is ignored.
        const std::string_view name =
            Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
        // A repeated section is never found by a read: the first one wins, so its keys go.
        current = FindSection(name) != nullptr ? NoSection : AddSection(name).index;
        return;
    }
    const size_t eq = line.find('=');
    if (current == NoSection || eq == std::string_view::npos) {
        return; // keys before any section and lines without '=' carry nothing
    }
    Section& section = sections_[current];
    const std::string_view key = Trim(line.substr(0, eq));
    // A repeated key is dropped, so a read finds the first value.
    if (FindEntry(section, key) == nullptr) {
        AddEntry(section, key, Trim(line.substr(eq + 1)));
    }
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    const auto found = sectionIndex_.find(Folded(name));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

ProfileFile::Section* ProfileFile::FindSection(std::string_view name) {
    // Reuses the const lookup and returns the same element as a mutable pointer.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const ProfileFile::Entry* ProfileFile::FindEntry(const Section& section,
                                                 std::string_view key) const {
    const auto found = entryIndex_.find(EntryKey(section.index, key));
    // Entries are recorded by position, not by pointer, so the map stays valid when the section's
    // vector reallocates.
    return found == entryIndex_.end() ? nullptr : &section.entries[found->second];
}

ProfileFile::Entry* ProfileFile::FindEntry(const Section& section, std::string_view key) {
    return const_cast<Entry*>(std::as_const(*this).FindEntry(section, key));
}

ProfileFile::Section& ProfileFile::AddSection(std::string_view name) {
    const size_t index = sections_.size();
    // The index is the position before push_back and is kept in the Section so that entry keys can
    // be built from it. Growing sections_ can move every Section, so a pointer from an earlier
    // lookup must not be used afterwards.
    sections_.push_back(Section{std::string(name), index, {}});
    sectionIndex_.emplace(Folded(name), index);
    return sections_.back();
}

void ProfileFile::AddEntry(Section& section, std::string_view key, std::string_view value) {
    // The position is taken before the push, so it is the new entry's index once the push is done.
    entryIndex_.emplace(EntryKey(section.index, key), section.entries.size());
    section.entries.push_back(Entry{std::string(key), std::string(value)});
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const Entry* entry = FindEntry(*found, key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    // A key with nothing after '=' gives an empty string, not nullopt.
    return entry->value;
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    Section* found = FindSection(section);
    if (found == nullptr) {
        found = &AddSection(section);
    }
    if (Entry* entry = FindEntry(*found, key)) {
        // The key keeps the spelling it was first written with; only its value changes.
        entry->value = std::string(value);
        return;
    }
    AddEntry(*found, key, value);
}

std::string ProfileFile::Text(std::string_view lineEnd) const {
    std::string text;
    for (const Section& section : sections_) {
        // No blank lines separate sections, and a section with no entries still gets its header.
        // One section MAIN holding MODE=101 gives "[MAIN]", lineEnd, "MODE=101", lineEnd.
        text += '[';
        text += section.name;
        text += ']';
        text += lineEnd;
        for (const Entry& entry : section.entries) {
            text += entry.key;
            text += '=';
            text += entry.value;
            text += lineEnd;
        }
    }
    return text;
}

bool ProfileFile::SaveAtomically(const std::filesystem::path& path) const {
    return ReplaceFileDurably(path, Text(TextLineEnd()));
}

} // namespace ondrel
