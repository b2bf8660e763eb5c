#pragma once

// A compiled translation catalog in GNU gettext's binary format (what `msgfmt` writes from a
// translator's PO file): pairs of a source text and its translation, looked up by source text.
// The catalogs are built into the program, so nothing is read from disk at run time; the reader
// still checks every table and string against the image's size before it trusts it.

#include <cstddef>
#include <string_view>
#include <vector>

namespace ondrel {

class MessageCatalog {
public:
    // Takes the catalog in `image` (which must outlive this object: the texts point into it).
    // False, and the catalog left empty, for anything but a whole, well-formed catalog: a wrong
    // magic number, a table or string outside the image, a string without its terminating NUL.
    bool Load(const unsigned char* image, size_t size);

    // The translation of `source` (its bytes exactly), or nullptr where the catalog has none.
    // The pointer is NUL-terminated and lives as long as the image.
    const char* Find(std::string_view source) const;

    // The entries in source order; the catalog's header (the empty source text) is not one.
    struct Entry {
        std::string_view source;
        std::string_view translation;
    };
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_; // sorted by source, bytewise
};

} // namespace ondrel
