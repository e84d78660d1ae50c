// The in-place floor of the benchmarks: one vector pass that loads and stores
// every byte of a buffer once, with the widest vectors this CPU and system run.
// No conversion in place can be faster; a memcpy, which also reads its
// destination in, takes longer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu_features.h"

#if VELMORA_HAS_X86_VARIANTS
#include <immintrin.h>
#endif

namespace velmora::bench {

#if VELMORA_HAS_X86_VARIANTS
__attribute__((target("avx512f"))) inline std::size_t complement512(std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        const __m512i v = _mm512_loadu_si512(bytes + at);
        _mm512_storeu_si512(bytes + at, _mm512_ternarylogic_epi32(v, v, v, 0x55));
    }
    return at;
}

__attribute__((target("avx2"))) inline std::size_t complement256(std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        auto* p = reinterpret_cast<__m256i*>(bytes + at);
        _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), _mm256_set1_epi8(-1)));
    }
    return at;
}

inline std::size_t complement128(std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        auto* p = reinterpret_cast<__m128i*>(bytes + at);
        _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), _mm_set1_epi8(-1)));
    }
    return at;
}
#endif

// Complements every byte of `bytes` in place.
inline void inPlaceFloorPass(std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
#if VELMORA_HAS_X86_VARIANTS
    static const bool avx512 = cpu::hasAvx512(), avx2 = cpu::hasAvx2();
    done = avx512 ? complement512(bytes, size) : avx2 ? complement256(bytes, size) : complement128(bytes, size);
#endif
    for (; done < size; ++done) bytes[done] = static_cast<std::uint8_t>(~bytes[done]);
}

}  // namespace velmora::bench
