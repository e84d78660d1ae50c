// The vector routines written once for every width: V is __m128i, __m256i or
// __m512i, and each file of an instruction set includes this header after its
// `#pragma GCC target`, so that everything here is compiled for that set.
// Every function lives in an unnamed namespace: no copy compiled for a wider
// set can stand in for another file's copy at link time.
//
// Lanes are 32-bit pixels: blue in the low byte, then green, red and a fourth
// byte. Headers this one needs are included by the file before its pragma.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exact_gray.h"
#include "pixel_rows.h"

// The vector types carry may_alias, which means nothing as a template
// argument here: these templates never access memory through them.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace velmora::rows {
namespace {

using namespace gray;

template <typename V>
struct LaneTypes {
    typedef std::uint32_t U32 __attribute__((vector_size(sizeof(V))));
    typedef std::uint16_t U16 __attribute__((vector_size(sizeof(V))));
    typedef std::uint8_t U8 __attribute__((vector_size(sizeof(V))));
    typedef double Doubles __attribute__((vector_size(sizeof(V))));
};

template <typename V>
constexpr std::size_t kLanes = sizeof(V) / 4;

template <typename U>
inline U loadLanes(const std::uint8_t* at) {
    U v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename U>
inline void storeLanes(std::uint8_t* at, U v) {
    std::memcpy(at, &v, sizeof v);
}

// ---- Operations without a portable vector spelling -------------------------

// Defines `name(a, b)` as the intrinsic _mm_`op`, _mm256_`op` or _mm512_`op`
// of V's width.
#define VELMORA_OPERATION_AT_WIDTH(name, op) \
    template <typename V>                    \
    inline V name(V a, V b) {                \
        if constexpr (sizeof(V) == 16)       \
            return _mm_##op(a, b);           \
        else if constexpr (sizeof(V) == 32)  \
            return _mm256_##op(a, b);        \
        else                                 \
            return _mm512_##op(a, b);        \
    }

// Products of signed 16-bit pairs, each pair's two products summed to 32 bits.
VELMORA_OPERATION_AT_WIDTH(multiplyAddPairs, madd_epi16)
// The high halves of the unsigned 16-bit products.
VELMORA_OPERATION_AT_WIDTH(highHalfOfProducts16, mulhi_epu16)

// Whether any (or every) lane of a comparison result is all ones.
template <typename V>
inline bool anyLane(V mask) {
    if constexpr (sizeof(V) == 16)
        return _mm_movemask_epi8(mask) != 0;
    else if constexpr (sizeof(V) == 32)
        return !_mm256_testz_si256(mask, mask);
    else
        return _mm512_test_epi32_mask(mask, mask) != 0;
}

template <typename V>
inline bool everyLane(V mask) {
    if constexpr (sizeof(V) == 16)
        return _mm_movemask_epi8(mask) == 0xFFFF;
    else if constexpr (sizeof(V) == 32)
        return _mm256_movemask_epi8(mask) == -1;
    else
        return _mm512_test_epi32_mask(~mask, ~mask) == 0;
}

// Whether every 32-bit lane of `a` equals that of `b`.
template <typename V>
inline bool sameLanes(typename LaneTypes<V>::U32 a, typename LaneTypes<V>::U32 b) {
    if constexpr (sizeof(V) == 64) {
        return _mm512_cmpneq_epi32_mask(V(a), V(b)) == 0;
    } else {
        return everyLane(V(a == b));
    }
}

// ---- The exact gray ----------------------------------------------------------

// `lanes` in every lane, as a value the compiler must keep in a register:
// left to itself it rebuilds every vector constant from an immediate inside
// the loop, on the port the byte permutes need.
template <typename U>
inline U keptInRegister(std::uint32_t lanes) {
    U value = U{} + lanes;
    __asm__("" : "+v"(value));
    return value;
}

// The constants of the exact route, made once per row (exactRoute).
template <typename V>
struct ExactRoute {
    using U32 = typename LaneTypes<V>::U32;
    // Multiply-add weights of the words (blue, red) and (green, fourth); for
    // 512 bits, dot-product weights of the bytes.
    U32 firstWeights, secondWeights;
    U32 everyOtherByte, lowBits, reciprocal, inverse, bound;
};

template <typename V>
inline ExactRoute<V> exactRoute() {
    using U32 = typename LaneTypes<V>::U32;
    const auto splat = keptInRegister<U32>;
    if constexpr (sizeof(V) == 64) {
        // Bytes times signed bytes: the weights above 127 are split as
        // 256 (R + 2 G) + (299 - 256) R + (587 - 512) G + 114 B.
        constexpr std::uint32_t kWholeParts = (1 << 16) | (2 << 8);
        constexpr std::uint32_t kRemainders =
            ((kRedThousandths - 256) << 16) | ((kGreenThousandths - 512) << 8) | kBlueThousandths;
        return {splat(kWholeParts),
                splat(kRemainders),
                U32{},
                splat((1u << kEighthsShift) - 1),
                splat(kEighthsReciprocal),
                splat(kInverseOfEighthsDivisor),
                splat(kMultipleOfEighthsDivisorBound)};
    } else {
        return {splat((kRedThousandths << 16) | kBlueThousandths),
                splat(kGreenThousandths),
                splat(0x00FF00FFu),
                splat((1u << kEighthsShift) - 1),
                splat(kEighthsReciprocal),
                splat(kInverseOfEighthsDivisor),
                splat(kMultipleOfEighthsDivisorBound)};
    }
}

// N = 299 R + 587 G + 114 B of every lane; the fourth byte counts for nothing.
template <typename V>
inline typename LaneTypes<V>::U32 weightedSums(typename LaneTypes<V>::U32 pixels, const ExactRoute<V>& route) {
    using U32 = typename LaneTypes<V>::U32;
    if constexpr (sizeof(V) == 64) {
        const V wholes = _mm512_dpbusd_epi32(_mm512_setzero_si512(), V(pixels), V(route.firstWeights));
        return U32(_mm512_dpbusd_epi32(_mm512_slli_epi32(wholes, 8), V(pixels), V(route.secondWeights)));
    } else {
        const U32 blueRed = pixels & route.everyOtherByte;
        const U32 greenFourth = (pixels >> 8) & route.everyOtherByte;
        return U32(multiplyAddPairs(V(blueRed), V(route.firstWeights))) +
               U32(multiplyAddPairs(V(greenFourth), V(route.secondWeights)));
    }
}

// N / 1000 of every lane, exact for every N up to kMaxWeightedSum.
template <typename V>
inline typename LaneTypes<V>::U32 thousandths(typename LaneTypes<V>::U32 sums, const ExactRoute<V>& route) {
    using U32 = typename LaneTypes<V>::U32;
    const U32 eighths = sums >> kEighthsShift;
    return U32(highHalfOfProducts16(V(eighths), V(route.reciprocal))) >> kQuotientShift;
}

// Whether any lane's N is a multiple of 1000.
template <typename V>
inline bool anyMultipleOf1000(typename LaneTypes<V>::U32 sums, const ExactRoute<V>& route) {
    using U32 = typename LaneTypes<V>::U32;
    using U16 = typename LaneTypes<V>::U16;
    const U32 eighths = sums >> kEighthsShift;
    // The upper 16 bits of each lane are zero in `eighths` and so in the product.
    const U32 timesInverse = U32(U16(eighths) * U16(route.inverse));
    if constexpr (sizeof(V) == 64) {
        const __mmask16 multiplesOf8 = _mm512_testn_epi32_mask(V(sums), V(route.lowBits));
        return _mm512_mask_cmple_epu32_mask(multiplesOf8, V(timesInverse), V(route.bound)) != 0;
    } else {
        return anyLane(V(((sums & route.lowBits) == 0) & (timesInverse <= route.bound)));
    }
}

// Gray levels of the lanes' blue, green and red values (0..255 each) computed
// as grayLevel does: products and sums in doubles, in the same order.
template <int Half, typename V>
inline typename LaneTypes<V>::Doubles halfAsDoubles(V v) {
    using Doubles = typename LaneTypes<V>::Doubles;
    if constexpr (sizeof(V) == 16) {
        return Doubles(_mm_cvtepi32_pd(Half ? _mm_unpackhi_epi64(v, v) : v));
    } else if constexpr (sizeof(V) == 32) {
        return Doubles(_mm256_cvtepi32_pd(Half ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v)));
    } else {
        return Doubles(_mm512_cvtepi32_pd(Half ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v)));
    }
}

template <typename V>
inline V joinedTruncations(typename LaneTypes<V>::Doubles low, typename LaneTypes<V>::Doubles high) {
    if constexpr (sizeof(V) == 16) {
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(__m128d(low)), _mm_cvttpd_epi32(__m128d(high)));
    } else if constexpr (sizeof(V) == 32) {
        return _mm256_set_m128i(_mm256_cvttpd_epi32(__m256d(high)), _mm256_cvttpd_epi32(__m256d(low)));
    } else {
        return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(__m512d(low))),
                                  _mm512_cvttpd_epi32(__m512d(high)), 1);
    }
}

// grayLevel's sum of channel values held as doubles, in its order.
template <typename Doubles>
inline Doubles weightedSumOf(Doubles blue, Doubles green, Doubles red) {
    Doubles sum = red * kRedWeight;
    sum = sum + green * kGreenWeight;
    return sum + blue * kBlueWeight;
}

template <int Half, typename V>
inline typename LaneTypes<V>::Doubles weightedSumInDoubles(V blue, V green, V red) {
    return weightedSumOf(halfAsDoubles<Half>(blue), halfAsDoubles<Half>(green), halfAsDoubles<Half>(red));
}

template <typename V>
inline typename LaneTypes<V>::U32 grayInDoubles(typename LaneTypes<V>::U32 blue, typename LaneTypes<V>::U32 green,
                                                typename LaneTypes<V>::U32 red) {
    return typename LaneTypes<V>::U32(joinedTruncations<V>(weightedSumInDoubles<0>(V(blue), V(green), V(red)),
                                                           weightedSumInDoubles<1>(V(blue), V(green), V(red))));
}

// The gray of gray pixels from each lane's blue value v: v, or v - 1 where
// kGrayOfGrayIsLower says so. Without the variable permutes and shifts of
// AVX2, the doubles decide.
template <typename V>
inline typename LaneTypes<V>::U32 grayOfGrayPixels(typename LaneTypes<V>::U32 pixels) {
    using U32 = typename LaneTypes<V>::U32;
    const U32 values = pixels & 0xFFu;
    if constexpr (sizeof(V) == 16) {
        return grayInDoubles<V>(values, values, values);
    } else {
        const __m256i table = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kGrayOfGrayIsLower.data()));
        U32 words;
        if constexpr (sizeof(V) == 32)
            words = U32(_mm256_permutevar8x32_epi32(table, V(values >> 5)));
        else
            words = U32(_mm512_permutexvar_epi32(V(values >> 5), _mm512_castsi256_si512(table)));
        return values - ((words >> (values & 31u)) & 1u);
    }
}

// The lanes where some N is a multiple of 1000: only the double arithmetic
// decides them. A block of one colour is computed once, gray pixels by
// grayOfGrayPixels.
template <typename V>
inline typename LaneTypes<V>::U32 grayWhereMultiples(typename LaneTypes<V>::U32 pixels) {
    using U32 = typename LaneTypes<V>::U32;
    const U32 colours = pixels & 0x00FFFFFFu;
    if (sameLanes<V>(colours, U32{} + colours[0])) {
        const std::uint32_t colour = colours[0];
        return U32{} + grayLevel(static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                 static_cast<std::uint8_t>(colour >> 16));
    }
    const U32 blue = pixels & 0xFFu, green = (pixels >> 8) & 0xFFu, red = (pixels >> 16) & 0xFFu;
    if (sameLanes<V>(blue, green) && sameLanes<V>(green, red)) return grayOfGrayPixels<V>(pixels);
    return grayInDoubles<V>(blue, green, red);
}

// The gray level (0..255) of every lane's pixel, exactly grayLevel's.
template <typename V>
inline typename LaneTypes<V>::U32 exactGrays(typename LaneTypes<V>::U32 pixels, const ExactRoute<V>& route) {
    const auto sums = weightedSums<V>(pixels, route);
    if (__builtin_expect(anyMultipleOf1000<V>(sums, route), 0)) return grayWhereMultiples<V>(pixels);
    return thousandths<V>(sums, route);
}

// Whether each lane's three colour bytes are equal, as in text and its
// smoothed edges. The first lane is tested alone first: most blocks that are
// not all gray fail there, without a vector test.
template <typename V>
inline bool allGrayPixels(typename LaneTypes<V>::U32 pixels) {
    using U32 = typename LaneTypes<V>::U32;
    const std::uint32_t first = pixels[0];
    const bool startsGray = ((first ^ (first >> 8)) & 0xFFFFu) == 0;
    return startsGray && sameLanes<V>((pixels ^ (pixels >> 8)) & 0xFFFFu, U32{});
}

// exactGrays for what screens show: for gray pixels the integer route, which
// would find multiples of 1000 there, is skipped.
template <typename V>
inline typename LaneTypes<V>::U32 screenGrays(typename LaneTypes<V>::U32 pixels, const ExactRoute<V>& route) {
    if (allGrayPixels<V>(pixels)) return grayOfGrayPixels<V>(pixels);
    return exactGrays<V>(pixels, route);
}

// Each lane's gray (0..255) in its three colour bytes, the fourth byte zero.
template <typename V>
inline typename LaneTypes<V>::U32 spreadGrays(typename LaneTypes<V>::U32 gray) {
    if constexpr (sizeof(V) == 64) {
        return typename LaneTypes<V>::U32(
            _mm512_shuffle_epi8(V(gray), _mm512_set4_epi32(0x800C0C0C, 0x80080808, 0x80040404, 0x80000000)));
    } else if constexpr (sizeof(V) == 32) {
        return typename LaneTypes<V>::U32(_mm256_shuffle_epi8(
            V(gray), _mm256_setr_epi32(0x80000000, 0x80040404, 0x80080808, 0x800C0C0C, 0x80000000, 0x80040404,
                                       0x80080808, 0x800C0C0C)));
    } else {
        return gray | (gray << 8) | (gray << 16);
    }
}

// The pixels with each colour byte replaced by the lane's gray (0..255) and
// the fourth byte kept.
template <typename V>
inline typename LaneTypes<V>::U32 withGray(typename LaneTypes<V>::U32 pixels, typename LaneTypes<V>::U32 gray) {
    return (pixels & 0xFF000000u) | spreadGrays<V>(gray);
}

// The colours of the block before and what they became. Screens repeat one
// area over many blocks: a block whose colours equal those of the block
// before is not converted again.
template <typename V>
struct PreviousBlock {
    typename LaneTypes<V>::U32 colours, converted;
};

template <typename V>
inline PreviousBlock<V> noBlockYet() {
    using U32 = typename LaneTypes<V>::U32;
    return {U32{} + ~0u, U32{}};  // colours no block has: colours have 24 bits
}

// The pixels with their colours (fourth bytes zero) passed through
// `convert`, or taken from the block before where they repeat it, and each
// pixel's fourth byte kept.
template <typename V, typename Convert>
inline typename LaneTypes<V>::U32 convertedColours(typename LaneTypes<V>::U32 pixels, PreviousBlock<V>& previous,
                                                   Convert convert) {
    typename LaneTypes<V>::U32 colours = pixels & 0x00FFFFFFu;
    // pixels ^ colours is the fourth bytes without a second constant, which
    // the compiler would rebuild inside the loop: kept from being folded
    // back into pixels & 0xFF000000.
    __asm__("" : "+v"(colours));
    if (!sameLanes<V>(colours, previous.colours)) previous = {colours, convert(colours)};
    return (pixels ^ colours) | previous.converted;
}

// ---- The lightness gray -----------------------------------------------------

// floor((max + min) / 2) of each pixel's channels, 128 where max + min = 255.
template <typename V>
inline typename LaneTypes<V>::U32 lightnessGrays(typename LaneTypes<V>::U32 pixels) {
    using U32 = typename LaneTypes<V>::U32;
    using U8 = typename LaneTypes<V>::U8;
    const U8 blue = U8(pixels), green = U8(pixels >> 8), red = U8(pixels >> 16);
    const U8 largerOfTwo = blue > green ? blue : green, smallerOfTwo = blue < green ? blue : green;
    const U32 largest = U32(largerOfTwo > red ? largerOfTwo : red) & 0xFFu;
    const U32 smallest = U32(smallerOfTwo < red ? smallerOfTwo : red) & 0xFFu;
    const U32 sum = largest + smallest;
    return (sum - U32(sum == 255u)) >> 1;
}

// ---- Whole blocks, then the rest ------------------------------------------

// Runs `block` over every whole block of `BlockPixels` pixels of `BytesPerPixel`
// bytes, source and destination advancing together, and `rest` over the
// pixels after the last whole block.
template <std::size_t BlockPixels, std::size_t BytesPerPixel, typename Block, typename Rest>
inline void blockThenRest(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixelCount, Block block,
                          Rest rest) {
    constexpr std::size_t kBlockBytes = BlockPixels * BytesPerPixel;
    const std::size_t wholeBytes = pixelCount / BlockPixels * kBlockBytes;
    for (std::size_t at = 0; at < wholeBytes; at += kBlockBytes) block(source + at, destination + at);
    rest(source + wholeBytes, destination + wholeBytes, pixelCount % BlockPixels);
}

// The 24-bit converter's row: whole blocks of `BlockPixels` by `convertBlock`,
// the rest by the plain routine.
template <std::size_t BlockPixels, typename ConvertBlock>
void convertRow24(std::uint8_t* row, std::size_t pixelCount, ConvertBlock convertBlock) {
    blockThenRest<BlockPixels, 3>(
        row, row, pixelCount, [&convertBlock](const std::uint8_t*, std::uint8_t* block) { convertBlock(block); },
        [](const std::uint8_t*, std::uint8_t* rest, std::size_t count) { gray::convertRowPlain(rest, count); });
}

// The same for a block routine that needs nothing beside its block.
template <std::size_t BlockPixels, void (*ConvertBlock)(std::uint8_t*)>
void convertRow24(std::uint8_t* row, std::size_t pixelCount) {
    convertRow24<BlockPixels>(row, pixelCount, [](std::uint8_t* block) { ConvertBlock(block); });
}

// The 32-bit-pixel converter and the lightness gray of one width.
template <typename V>
void convertBgrxRow(std::uint8_t* row, std::size_t pixelCount) {
    using U32 = typename LaneTypes<V>::U32;
    const ExactRoute<V> route = exactRoute<V>();
    PreviousBlock<V> previous = noBlockYet<V>();
    blockThenRest<kLanes<V>, 4>(
        row, row, pixelCount,
        [&route, &previous](const std::uint8_t*, std::uint8_t* at) {
            storeLanes(at, convertedColours<V>(loadLanes<U32>(at), previous, [&route](U32 colours) {
                           return spreadGrays<V>(screenGrays<V>(colours, route));
                       }));
        },
        [](const std::uint8_t*, std::uint8_t* at, std::size_t rest) { gray::convertBgrxRowPlain(at, rest); });
}

template <typename V>
void lightnessGrayRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixelCount) {
    using U32 = typename LaneTypes<V>::U32;
    blockThenRest<kLanes<V>, 4>(
        source, destination, pixelCount,
        [](const std::uint8_t* from, std::uint8_t* to) {
            const U32 pixels = loadLanes<U32>(from);
            storeLanes(to, withGray<V>(pixels, lightnessGrays<V>(pixels)));
        },
        engine::lightnessGrayPlain);
}

}  // namespace
}  // namespace velmora::rows
