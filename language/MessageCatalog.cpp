#include "language/MessageCatalog.h"

#include <algorithm>
#include <cstdint>

namespace ondrel {
namespace {

constexpr uint32_t Magic = 0x950412de;
constexpr size_t HeaderSize = 28; // magic, revision, count, two table offsets, hash size, offset

class ImageReader {
public:
    ImageReader(const unsigned char* image, size_t size) : image_(image), size_(size) {}

    bool ReadByteOrder() {
        if (size_ < HeaderSize) {
            return false;
        }
        if (Word(0, false) == Magic) {
            bigEndian_ = false;
            return true;
        }
        if (Word(0, true) == Magic) {
            bigEndian_ = true;
            return true;
        }
        return false;
    }

    // The 32-bit word at `offset`; the caller has checked that it lies inside the image.
    uint32_t Word(size_t offset) const { return Word(offset, bigEndian_); }

    // The string that a table's descriptor at `offset` names (its length, then its offset), if
    // it and its terminating NUL lie inside the image.
    bool String(size_t descriptor, std::string_view& text) const {
        const size_t length = Word(descriptor);
        const size_t start = Word(descriptor + 4);
        if (start > size_ || length >= size_ - start || image_[start + length] != '\0') {
            return false;
        }
        text = std::string_view(reinterpret_cast<const char*>(image_ + start), length);
        return true;
    }

private:
    uint32_t Word(size_t offset, bool bigEndian) const {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char byte = image_[offset + (bigEndian ? i : 3 - i)];
            value = (value << 8) | byte;
        }
        return value;
    }

    const unsigned char* image_;
    size_t size_;
    bool bigEndian_ = false;
};

} // namespace

bool MessageCatalog::Load(const unsigned char* image, size_t size) {
    entries_.clear();
    ImageReader reader(image, size);
    if (image == nullptr || !reader.ReadByteOrder() || reader.Word(4) != 0) {
        return false; // not a catalog, or a revision this reader does not know
    }
    const size_t count = reader.Word(8);
    const size_t sources = reader.Word(12);
    const size_t translations = reader.Word(16);
    // Each table holds `count` descriptors of 8 bytes.
    const auto tableFits = [&](size_t table) {
        return table <= size && count <= (size - table) / 8;
    };
    if (!tableFits(sources) || !tableFits(translations)) {
        return false;
    }
    std::vector<Entry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Entry entry;
        if (!reader.String(sources + 8 * i, entry.source) ||
            !reader.String(translations + 8 * i, entry.translation)) {
            return false;
        }
        if (!entry.source.empty()) {
            entries.push_back(entry);
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.source < b.source; });
    entries_ = std::move(entries);
    return true;
}

const char* MessageCatalog::Find(std::string_view source) const {
    const auto found = std::lower_bound(
        entries_.begin(), entries_.end(), source,
        [](const Entry& entry, std::string_view text) { return entry.source < text; });
    if (found == entries_.end() || found->source != source || found->translation.empty()) {
        return nullptr;
    }
    return found->translation.data();
}

} // namespace ondrel
