// ondrel-demo-signal: writes a ten-second demo recording in the capture format (16-bit PCM,
// 2 channels, 22050 Hz): a sweep, noise, a moment of silence, then steady tones, so that every
// view has something to show. With --tone, a steady tone at one transform bin instead
// (k × 22050 / 512 Hz) on the left channel, silence on the right, for tests. With --repeat, the
// ten seconds N times over, for a player that must go on longer (make bench's "music").
//
//   ondrel-demo-signal OUT.wav
//   ondrel-demo-signal --repeat N OUT.wav
//   ondrel-demo-signal --tone BIN SECONDS OUT.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;

void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

int16_t Sample(double v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
}

} // namespace

int main(int argc, char** argv) {
    const bool tone = argc == 5 && std::string(argv[1]) == "--tone";
    const bool repeated = argc == 4 && std::string(argv[1]) == "--repeat";
    // At most 1000 times (under 1 GB), so the data's size fits the header's 32 bits.
    const int repeat = repeated ? std::atoi(argv[2]) : 1;
    if ((argc != 2 && !tone && !repeated) || repeat < 1 || repeat > 1000) {
        std::fprintf(stderr, "usage: ondrel-demo-signal OUT.wav\n"
                             "       ondrel-demo-signal --repeat N OUT.wav   (N from 1 to 1000)\n"
                             "       ondrel-demo-signal --tone BIN SECONDS OUT.wav\n");
        return 2;
    }
    const char* outPath = argv[argc - 1];
    constexpr double Pi = std::numbers::pi;
    std::mt19937 random(2026);
    std::normal_distribution<double> noise(0.0, 0.12);
    std::vector<int16_t> samples;
    if (tone) {
        const int bin = std::atoi(argv[2]);
        const int seconds = std::atoi(argv[3]);
        for (int i = 0; i < seconds * Rate; ++i) {
            samples.push_back(Sample(0.25 * std::sin(2 * Pi * bin * i / 512.0)));
            samples.push_back(0);
        }
    }
    double phase = 0;
    for (int i = 0; !tone && i < 10 * Rate; ++i) {
        const double t = static_cast<double>(i) / Rate;
        double left = 0, right = 0;
        if (t < 3) { // logarithmic sweep from 100 Hz to 8 kHz
            const double f = 100 * std::pow(80.0, t / 3);
            phase += 2 * Pi * f / Rate;
            left = right = 0.5 * std::sin(phase);
        } else if (t < 5) { // white noise, louder on the left
            left = noise(random);
            right = 0.5 * noise(random);
        } else if (t < 6) { // silence
        } else {            // steady tones: 440 Hz on the left, 1 kHz and 3 kHz on the right
            left = 0.6 * std::sin(2 * Pi * 440 * t);
            right = 0.35 * std::sin(2 * Pi * 1000 * t) + 0.2 * std::sin(2 * Pi * 3000 * t);
        }
        samples.push_back(Sample(left));
        samples.push_back(Sample(right));
    }

    std::string block;
    for (int16_t s : samples) {
        Put16(block, static_cast<uint16_t>(s));
    }
    std::string file = "RIFF";
    const auto dataBytes = static_cast<uint32_t>(block.size() * repeat);
    Put32(file, 36 + dataBytes);
    file += "WAVEfmt ";
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, 2);
    Put32(file, Rate);
    Put32(file, Rate * 4);
    Put16(file, 4);
    Put16(file, 16);
    file += "data";
    Put32(file, dataBytes);
    std::FILE* out = std::fopen(outPath, "wb");
    bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    for (int n = 0; written && n < repeat; ++n) {
        written = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    }
    if (out != nullptr && std::fclose(out) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "ondrel-demo-signal: cannot write %s\n", outPath);
        return 2;
    }
    return 0;
}
