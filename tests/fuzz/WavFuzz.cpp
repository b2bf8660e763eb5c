// The WAV reader: any bytes open or fail with one line, and a file that opens reads to its end.

#include "FuzzFolder.h"
#include "app/capture/WavReader.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = ondrel::fuzz::FuzzFolder() / "input.wav";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    ondrel::WavReader reader;
    std::string error;
    if (!reader.Open(path.string(), error)) {
        if (error.empty() || error.find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    unsigned char chunk[2048];
    size_t total = 0;
    for (size_t got; (got = reader.Read(chunk, sizeof chunk)) > 0;) {
        total += got;
        if (got > sizeof chunk || total > size) {
            std::abort();
        }
    }
    return 0;
}
