// The strength converter written once for every vector width, on the exact
// gray of vector_rows.h; included, like it, after an instruction-set file's
// `#pragma GCC target`.
//
// The result of a channel is (c (100 - percent) + gray percent + 50) / 100,
// which is c + (gray - c) percent / 100 rounded half up: the pair of products
// is one byte multiply-add, the numerator stays within 16 bits, and the
// division is the high half of a 16-bit product shifted right.
#pragma once

#include "strength_rows.h"
#include "vector_rows.h"

namespace velmora::rows {
namespace {

inline constexpr int kLargestStrengthSum = 255 * 100 + 50;
inline constexpr int kHundredthReciprocal = 5243;
inline constexpr int kHundredthShift = 19 - 16;

constexpr bool hundredthsArithmeticHolds() {
    for (int sum = 0; sum <= kLargestStrengthSum; ++sum) {
        if ((sum * kHundredthReciprocal) >> (16 + kHundredthShift) != sum / 100) return false;
    }
    return true;
}
static_assert(kLargestStrengthSum < 0x10000 && hundredthsArithmeticHolds());

// Byte-wise operations of V's width: within each 128-bit lane, the low or
// high eight bytes of a and b interleaved (a first); unsigned bytes of a
// times signed bytes of b, each pair of products summed to 16 bits; 16-bit
// lanes of a then b packed to bytes with unsigned saturation.
template <typename V>
inline V interleaveLowBytes(V a, V b) {
    return atWidth(
        a, b, [](auto x, auto y) { return _mm_unpacklo_epi8(x, y); },
        [](auto x, auto y) { return _mm256_unpacklo_epi8(x, y); },
        [](auto x, auto y) { return _mm512_unpacklo_epi8(x, y); });
}

template <typename V>
inline V interleaveHighBytes(V a, V b) {
    return atWidth(
        a, b, [](auto x, auto y) { return _mm_unpackhi_epi8(x, y); },
        [](auto x, auto y) { return _mm256_unpackhi_epi8(x, y); },
        [](auto x, auto y) { return _mm512_unpackhi_epi8(x, y); });
}

template <typename V>
inline V multiplyAddBytePairs(V a, V b) {
    if constexpr (sizeof(V) == 32)
        return _mm256_maddubs_epi16(a, b);
    else
        return _mm512_maddubs_epi16(a, b);
}

template <typename V>
inline V packToBytes(V a, V b) {
    return atWidth(
        a, b, [](auto x, auto y) { return _mm_packus_epi16(x, y); },
        [](auto x, auto y) { return _mm256_packus_epi16(x, y); },
        [](auto x, auto y) { return _mm512_packus_epi16(x, y); });
}

// (channel, gray) byte pairs times (100 - percent, percent), plus 50, over
// 100: each 16-bit lane's channel moved toward its gray. SSE2 lacks the byte
// multiply-add: there the channel and the gray are multiplied apart.
template <typename V>
inline V movedChannels(V channelAndGray, V weights) {
    using U16 = typename LaneTypes<V>::U16;
    U16 sums;
    if constexpr (sizeof(V) == 16) {
        const U16 pairs = U16(channelAndGray), pairWeights = U16(weights);
        sums = (pairs & 0xFF) * (pairWeights & 0xFF) + (pairs >> 8) * (pairWeights >> 8) + 50;
    } else {
        sums = U16(multiplyAddBytePairs(channelAndGray, weights)) + 50;
    }
    return V(U16(highHalfOfProducts16(V(sums), V(U16{} + kHundredthReciprocal))) >> kHundredthShift);
}

template <typename V>
void strengthBgrxRow(std::uint8_t* row, std::size_t pixelCount, unsigned percent) {
    using U32 = typename LaneTypes<V>::U32;
    using U16 = typename LaneTypes<V>::U16;
    // Byte pairs (channel, gray) are weighted (100 - percent, percent).
    const V weights = V(U16{} + static_cast<std::uint16_t>(percent << 8 | (100 - percent)));
    const ExactRoute<V> route = exactRoute<V>();
    LastFlatArea<V> lastFlat = noFlatAreaYet<V>();
    blockThenRest<kLanes<V>, 4>(
        row, row, pixelCount,
        [weights, &route, &lastFlat](const std::uint8_t*, std::uint8_t* at) {
            const U32 pixels = loadLanes<U32>(at);
            // The fourth byte is paired with itself, so that it comes out as it was.
            const U32 grays = screenGrays<V>(pixels, route, lastFlat);
            const V towardBytes = V(withGray<V>(pixels, grays));
            const V moved = packToBytes(movedChannels(interleaveLowBytes(V(pixels), towardBytes), weights),
                                        movedChannels(interleaveHighBytes(V(pixels), towardBytes), weights));
            storeLanes(at, U32(moved));
        },
        [percent](const std::uint8_t*, std::uint8_t* at, std::size_t rest) {
            gray::strengthBgrxRowPlain(at, rest, percent);
        });
}

}  // namespace
}  // namespace velmora::rows
