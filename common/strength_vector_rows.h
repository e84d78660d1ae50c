// The strength converter written once for every vector width, on the exact
// gray of vector_rows.h; included, like it, after an instruction-set file's
// `#pragma GCC target`.
//
// The result of a channel is (c (100 - percent) + gray percent + 50) / 100,
// which is c + (gray - c) percent / 100 rounded half up: the pair of products
// is one byte multiply-add, the numerator stays within 16 bits, and the
// division is the high half of a 16-bit product shifted right. Where the byte
// multiply-add exists, the + 50 and the shift are one rounding multiply: the
// high half h of sum x 5243 gives (sum + 50) / 100 as (h + 4) / 8.
#pragma once

#include "strength_rows.h"
#include "vector_rows.h"

namespace velmora::rows {
namespace {

inline constexpr int kLargestStrengthSum = 255 * 100 + 50;
inline constexpr int kHundredthReciprocal = 5243;
inline constexpr int kHundredthShift = 19 - 16;
// A rounding 16-bit multiply by this is (h + 4) / 8: (h 2^12 + 2^14) / 2^15.
inline constexpr int kRoundedEighth = 1 << (15 - kHundredthShift);

constexpr bool hundredthsArithmeticHolds() {
    for (int sum = 0; sum <= kLargestStrengthSum; ++sum) {
        if ((sum * kHundredthReciprocal) >> (16 + kHundredthShift) != sum / 100) return false;
    }
    for (int sum = 0; sum <= kLargestStrengthSum - 50; ++sum) {
        const int high = (sum * kHundredthReciprocal) >> 16;
        if ((high * kRoundedEighth + (1 << 14)) >> 15 != (sum + 50) / 100) return false;
    }
    return true;
}
static_assert(kLargestStrengthSum < 0x10000 && hundredthsArithmeticHolds());

// Byte-wise operations of V's width: within each 128-bit lane, the low or
// high eight bytes of a and b interleaved (a first); unsigned bytes of a
// times signed bytes of b, each pair of products summed to 16 bits; 16-bit
// lanes of a then b packed to bytes with unsigned saturation; the signed
// 16-bit products rounded to their bits 15 to 30.
VELMORA_OPERATION_AT_WIDTH(interleaveLowBytes, unpacklo_epi8)
VELMORA_OPERATION_AT_WIDTH(interleaveHighBytes, unpackhi_epi8)
VELMORA_OPERATION_AT_WIDTH(roundedHighProducts16, mulhrs_epi16)

template <typename V>
inline V multiplyAddBytePairs(V a, V b) {
    if constexpr (sizeof(V) == 32)
        return _mm256_maddubs_epi16(a, b);
    else
        return _mm512_maddubs_epi16(a, b);
}

VELMORA_OPERATION_AT_WIDTH(packToBytes, packus_epi16)

// 16-bit sums of moved channels over 100.
template <typename V>
inline typename LaneTypes<V>::U16 hundredths(typename LaneTypes<V>::U16 sums) {
    using U16 = typename LaneTypes<V>::U16;
    return U16(highHalfOfProducts16(V(sums), V(U16{} + kHundredthReciprocal))) >> kHundredthShift;
}

// (channel, gray) byte pairs times (100 - percent, percent), plus 50, over
// 100: each 16-bit lane's channel moved toward its gray.
template <typename V>
inline V movedChannels(V channelAndGray, V weights) {
    using U16 = typename LaneTypes<V>::U16;
    const V high = highHalfOfProducts16(multiplyAddBytePairs(channelAndGray, weights), V(U16{} + kHundredthReciprocal));
    return roundedHighProducts16(high, V(U16{} + kRoundedEighth));
}

// The same without the byte multiply-add, which SSE2 lacks: the channels
// moved in 16-bit words, blue and red in one vector and green in another,
// where the gray is added once for both.
template <typename V>
inline typename LaneTypes<V>::U32 movedInWords(typename LaneTypes<V>::U32 colours, typename LaneTypes<V>::U32 grays,
                                               V weights) {
    using U32 = typename LaneTypes<V>::U32;
    using U16 = typename LaneTypes<V>::U16;
    const U16 channelWeight = U16(weights) & 0xFF, grayWeight = U16(weights) >> 8;
    // gray x percent + 50 in the low word of each lane, then in both.
    const U32 grayTerm = U32(U16(grays) * grayWeight) + 50;
    const U32 grayTerms = grayTerm | (grayTerm << 16);
    const U16 blueRed = U16(colours & 0x00FF00FFu), greenAlone = U16(colours) >> 8;
    const U32 movedBlueRed = U32(hundredths<V>(blueRed * channelWeight + U16(grayTerms)));
    const U32 movedGreen = U32(hundredths<V>(greenAlone * channelWeight + U16(grayTerm)));
    return movedBlueRed | (movedGreen << 8);
}

// The colours (fourth bytes zero) moved toward their exact gray.
template <typename V>
inline typename LaneTypes<V>::U32 movedColours(typename LaneTypes<V>::U32 colours, V weights,
                                               const ExactRoute<V>& route) {
    const typename LaneTypes<V>::U32 grays = exactGrays<V>(colours, route);
    if constexpr (sizeof(V) == 16) {
        return movedInWords<V>(colours, grays, weights);
    } else {
        // Each colour byte is paired with its gray, the zero fourth byte with zero.
        const V towardBytes = V(spreadGrays<V>(grays));
        return typename LaneTypes<V>::U32(
            packToBytes(movedChannels(interleaveLowBytes(V(colours), towardBytes), weights),
                        movedChannels(interleaveHighBytes(V(colours), towardBytes), weights)));
    }
}

// Gray colours (fourth bytes zero) moved toward their exact gray. The gray of
// a gray pixel of value v is v or v - 1, and (100 v - (v - gray) percent + 50)
// / 100 is v - 1 only where the gray is v - 1 and percent exceeds 50: above
// 50 % a gray pixel becomes its gray, up to 50 % it stays as it is.
template <typename V>
inline typename LaneTypes<V>::U32 movedGrayColours(typename LaneTypes<V>::U32 colours, bool becomeTheirGray) {
    return becomeTheirGray ? spreadGrays<V>(grayOfGrayPixels<V>(colours)) : colours;
}

template <typename V>
void strengthBgrxRow(std::uint8_t* row, std::size_t pixelCount, unsigned percent) {
    using U32 = typename LaneTypes<V>::U32;
    using U16 = typename LaneTypes<V>::U16;
    // Byte pairs (channel, gray) are weighted (100 - percent, percent).
    const V weights = V(U16{} + static_cast<std::uint16_t>(percent << 8 | (100 - percent)));
    const bool grayPixelsBecomeTheirGray = percent > 50;
    const ExactRoute<V> route = exactRoute<V>();
    PreviousBlock<V> previous = noBlockYet<V>();
    blockThenRest<kLanes<V>, 4>(
        row, row, pixelCount,
        [weights, grayPixelsBecomeTheirGray, &route, &previous](const std::uint8_t*, std::uint8_t* at) {
            storeLanes(at, convertedColours<V>(loadLanes<U32>(at), previous, [&](U32 colours) {
                           if (allGrayPixels<V>(colours)) return movedGrayColours<V>(colours, grayPixelsBecomeTheirGray);
                           return movedColours<V>(colours, weights, route);
                       }));
        },
        [percent](const std::uint8_t*, std::uint8_t* at, std::size_t rest) {
            gray::strengthBgrxRowPlain(at, rest, percent);
        });
}

}  // namespace
}  // namespace velmora::rows
