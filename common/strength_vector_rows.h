// The strength converter written once for every vector width, on the exact
// gray of vector_rows.h; included, like it, after an instruction-set file's
// `#pragma GCC target`.
//
// The result of a channel is (c (100 - percent) + gray percent + 50) / 100,
// which is c + (gray - c) percent / 100 rounded half up: the numerator stays
// within 16 bits, and the division is the high half of a 16-bit product
// shifted right.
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

// Every 16-bit lane's channel moved `percent` of the way to the gray whose
// share (gray percent + 50) stands in the same lane.
template <typename V>
inline typename LaneTypes<V>::U16 towardGray(typename LaneTypes<V>::U16 channels, typename LaneTypes<V>::U16 keep,
                                             typename LaneTypes<V>::U16 grayShare) {
    using U16 = typename LaneTypes<V>::U16;
    const U16 sums = channels * keep + grayShare;
    return U16(highHalfOfProducts16(V(sums), V(U16{} + kHundredthReciprocal))) >> kHundredthShift;
}

template <typename V>
void strengthBgrxRow(std::uint8_t* row, std::size_t pixelCount, unsigned percent) {
    using U32 = typename LaneTypes<V>::U32;
    using U16 = typename LaneTypes<V>::U16;
    const U16 keep = U16{} + static_cast<std::uint16_t>(100 - percent);
    const U16 toward = U16{} + static_cast<std::uint16_t>(percent);
    blockThenRest<kLanes<V>, 4>(
        row, row, pixelCount,
        [keep, toward](const std::uint8_t*, std::uint8_t* at) {
            const U32 pixels = loadLanes<U32>(at);
            const U32 gray = exactGrays<V>(pixels);
            // Blue and red in the even bytes, green and the fourth byte in
            // the odd ones, each widened to a 16-bit lane.
            const U16 grayShare = U16(gray | gray << 16) * toward + 50;
            const U16 evens = towardGray<V>(U16(pixels & 0x00FF00FFu), keep, grayShare);
            const U16 odds = towardGray<V>(U16((pixels >> 8) & 0x00FF00FFu), keep, grayShare);
            const U32 moved = U32(evens) | U32(odds) << 8;
            storeLanes(at, (moved & 0x00FFFFFFu) | (pixels & 0xFF000000u));
        },
        [percent](const std::uint8_t*, std::uint8_t* at, std::size_t rest) {
            gray::strengthBgrxRowPlain(at, rest, percent);
        });
}

}  // namespace
}  // namespace velmora::rows
