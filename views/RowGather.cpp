/*
 * Plans a fixed gather pattern once per width and then applies it to each row. Plan copies the
 * index lists and, when AVX2 is usable, packs runs of target pixels into groups whose sources fit
 * one eight-pixel load. Run uses the groups when there are any and the index lists otherwise.
 */
#include "views/RowGather.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ONDREL_ROW_GATHER_AVX2 1
#endif

namespace ondrel {
namespace {

constexpr int Lanes = 8;

bool ProcessorHasVectorShuffles() {
#ifdef ONDREL_ROW_GATHER_AVX2
    // The processor check runs once; the static keeps its answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace

void RowGather::Plan(const int* first, const int* last, int count, int sourceWidth, bool vector) {
    first_.assign(first, first + count);
    last_.assign(last, last + count);
    groups_.clear();
    // groups_ stays empty here, so Run takes the scalar path. A row narrower than eight pixels has
    // no room for one eight-pixel load.
    if (!vector || !ProcessorHasVectorShuffles() || sourceWidth < Lanes) {
        return;
    }
    for (int i = 0; i < count;) {
        Group g;
        g.target = i;
        // The eight loaded source pixels start at the group's first source, or earlier where
        // that would read past the row.
        g.source = first[i] + Lanes > sourceWidth ? sourceWidth - Lanes : first[i];
        int n = 0;
        // The lists ascend, so a group grows while its next target's last source still lies inside
        // the eight loaded pixels. Each first is then at or after g.source.
        while (n < Lanes && i + n < count && last[i + n] - g.source < Lanes) {
            g.first[n] = first[i + n] - g.source;
            g.last[n] = last[i + n] - g.source;
            ++n;
        }
        // Spare lanes shuffle source lane 0, which is always valid; nothing uses their result.
        for (int lane = n; lane < Lanes; ++lane) {
            g.first[lane] = g.last[lane] = 0;
        }
        for (int lane = 0; lane < Lanes; ++lane) {
            // The mask is set for every lane still inside the row, not just the group's n lanes.
            // Lanes past n carry junk, but the next group, starting at target i + n, overwrites
            // them.
            g.mask[lane] = i + lane < count ? -1 : 0;
        }
        // A full eight-lane store must end within the count target pixels; otherwise the masked
        // store is used.
        g.whole = i + Lanes <= count;
        groups_.push_back(g);
        i += n;
    }
}

void RowGather::Run(const uint32_t* from, uint32_t* to) const {
    if (!groups_.empty()) {
        RunVector(from, to);
        return;
    }
    const size_t count = first_.size();
    for (size_t i = 0; i < count; ++i) {
        to[i] = from[first_[i]] | from[last_[i]];
    }
}

#ifdef ONDREL_ROW_GATHER_AVX2
__attribute__((target("avx2"))) void RowGather::RunVector(const uint32_t* from,
                                                          uint32_t* to) const {
    for (const Group& g : groups_) {
        // This is an unaligned load of eight source pixels; Plan keeps g.source + 8 within the
        // row.
        const __m256i source =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + g.source));
        const __m256i a = _mm256_permutevar8x32_epi32(
            source, _mm256_load_si256(reinterpret_cast<const __m256i*>(g.first)));
        const __m256i b = _mm256_permutevar8x32_epi32(
            source, _mm256_load_si256(reinterpret_cast<const __m256i*>(g.last)));
        const __m256i pixels = _mm256_or_si256(a, b);
        if (g.whole) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + g.target), pixels);
        } else {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(to + g.target),
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(g.mask)),
                                   pixels);
        }
    }
}
#else
// Without AVX2, Plan never builds groups, so this is never called.
void RowGather::RunVector(const uint32_t*, uint32_t*) const {}
#endif

} // namespace ondrel
