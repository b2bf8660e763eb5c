/*
 * Writes an RGB PNG without any compression library. WritePng emits the signature, an IHDR chunk,
 * one IDAT chunk and an empty IEND chunk, each framed by WriteChunk with its big-endian length and
 * CRC. The pixel rows, each led by filter byte 0, go into a zlib stream of stored deflate blocks
 * followed by their Adler-32, so no deflate code is needed. The CRC table is built on first use
 * and shared by every chunk.
 */
#include "tools/PngFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace ondrel {
namespace {

// The CRC-32 table PNG uses, one entry per byte value, built by the bit-by-bit reflected loop; the
// function-local static is initialised on the first call only.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Appends the four bytes most significant first, as PNG lengths, sizes and checksums need:
// 0x12345678 becomes 12 34 56 78.
void PutBigEndian(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// A chunk: length, type, data, CRC of type and data.
bool WriteChunk(std::FILE* file, const char (&type)[5], const std::vector<unsigned char>& data) {
    std::vector<unsigned char> chunk;
    chunk.reserve(data.size() + 12);
    PutBigEndian(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    // Starts at index 4 so the CRC covers the type and the data but not the length, as a PNG chunk
    // requires.
    for (size_t i = 4; i < chunk.size(); ++i) {
        crc = CrcTable()[(crc ^ chunk[i]) & 0xFF] ^ (crc >> 8);
    }
    PutBigEndian(chunk, crc ^ 0xFFFFFFFFu);
    return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

} // namespace

bool WritePng(std::FILE* file, const uint32_t* pixels, int width, int height, int stride) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::fwrite(signature, 1, sizeof signature, file) != sizeof signature) {
        return false;
    }
    std::vector<unsigned char> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter method, no interlace
    if (!WriteChunk(file, "IHDR", header)) {
        return false;
    }

    // The raw rows, each behind filter byte 0.
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        // The stride counts 32-bit words, not bytes, so a row may be wider in memory than `width`.
        const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            raw.push_back(static_cast<unsigned char>(row[x] >> 16));
            raw.push_back(static_cast<unsigned char>(row[x] >> 8));
            raw.push_back(static_cast<unsigned char>(row[x]));
        }
    }
    // A zlib stream of stored blocks of at most 65535 bytes, then the Adler-32 of the raw data.
    std::vector<unsigned char> zlib = {0x78, 0x01};
    size_t at = 0;
    do {
        // Each stored block holds at most 65535 bytes; its first byte is 1 only on the last block,
        // then LEN and its one's complement, low byte first. A 2×1 image gives 7 raw bytes and one
        // block starting 01 07 00 F8 FF. The do-while always writes at least one block.
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<unsigned char>(length));
        zlib.push_back(static_cast<unsigned char>(length >> 8));
        zlib.push_back(static_cast<unsigned char>(~length));
        zlib.push_back(static_cast<unsigned char>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, (b << 16) | a);
    return WriteChunk(file, "IDAT", zlib) && WriteChunk(file, "IEND", {});
}

} // namespace ondrel
