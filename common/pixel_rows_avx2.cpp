// The AVX2 variants: the 24-bit converter in blocks of 16 pixels, and the
// 32-bit-pixel converter and lightness gray of the shared vector code.
#include <immintrin.h>

#include <cstring>

#include "exact_gray.h"
#include "pixel_rows.h"

#pragma GCC target("avx2")

#include "vector_rows.h"

namespace velmora::rows {
namespace {

// Blocks of 16 pixels (48 bytes, three 16-byte vectors). A block holding a
// multiple of 1000 is computed in doubles, or, when all its pixels are alike,
// as one pixel.
constexpr std::size_t kAvx2BlockPixels = 16;

inline __m128i loadBytes(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Spreads one channel of the four pixels that start at byte `First` of
// `bytes` into four zero-extended dwords.
template <int First>
inline __m128i channelOfFour(__m128i bytes) {
    return _mm_shuffle_epi8(
        bytes, _mm_setr_epi8(First, -1, -1, -1, First + 3, -1, -1, -1, First + 6, -1, -1, -1, First + 9, -1, -1, -1));
}

// Gray levels of the four pixels that start at byte `First` of `bytes`,
// computed as grayLevel does, four at a time; gray pixels need one
// conversion each.
template <int First, bool GrayPixels>
inline __m128i grayOfFourInDoubles(__m128i bytes) {
    using Doubles = LaneTypes<__m256i>::Doubles;
    const Doubles blue = Doubles(_mm256_cvtepi32_pd(channelOfFour<First>(bytes)));
    if constexpr (GrayPixels) return _mm256_cvttpd_epi32(__m256d(weightedSumOf(blue, blue, blue)));
    const Doubles green = Doubles(_mm256_cvtepi32_pd(channelOfFour<First + 1>(bytes)));
    const Doubles red = Doubles(_mm256_cvtepi32_pd(channelOfFour<First + 2>(bytes)));
    return _mm256_cvttpd_epi32(__m256d(weightedSumOf(blue, green, red)));
}

// Writes 16 gray levels (bytes 0..15 of `gray`) as 16 gray pixels.
inline void storeGrayBlock(std::uint8_t* block, __m128i gray) {
    auto* out = reinterpret_cast<__m128i*>(block);
    _mm_storeu_si128(out, _mm_shuffle_epi8(gray, _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5)));
    _mm_storeu_si128(out + 1, _mm_shuffle_epi8(gray, _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10)));
    _mm_storeu_si128(
        out + 2, _mm_shuffle_epi8(gray, _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)));
}

// The block's 16 gray levels computed in doubles.
template <bool GrayPixels>
inline __m128i grayLevelsInDoubles(const std::uint8_t* block) {
    const __m128i gray0 = grayOfFourInDoubles<0, GrayPixels>(loadBytes(block));
    const __m128i gray1 = grayOfFourInDoubles<0, GrayPixels>(loadBytes(block + 12));
    const __m128i gray2 = grayOfFourInDoubles<0, GrayPixels>(loadBytes(block + 24));
    const __m128i gray3 = grayOfFourInDoubles<4, GrayPixels>(loadBytes(block + 32));
    return _mm_packus_epi16(_mm_packs_epi32(gray0, gray1), _mm_packs_epi32(gray2, gray3));
}

// The three 16-byte vectors of a block.
struct BlockBytes {
    __m128i v0, v1, v2;
};

inline BlockBytes loadBlock(const std::uint8_t* block) {
    return {loadBytes(block), loadBytes(block + 16), loadBytes(block + 32)};
}

// A 48-bit mask with bit i set where byte i of the block equals byte i + shift
// (bits 48 - shift to 47 compare with zero and mean nothing).
inline std::uint64_t equalBytes(__m128i x, __m128i y) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}

template <int Shift>
inline std::uint64_t bytesEqualAhead(const BlockBytes& b) {
    return equalBytes(b.v0, _mm_alignr_epi8(b.v1, b.v0, Shift)) |
           equalBytes(b.v1, _mm_alignr_epi8(b.v2, b.v1, Shift)) << 16 |
           equalBytes(b.v2, _mm_srli_si128(b.v2, Shift)) << 32;
}

// True when every pixel of the block has blue = green = red.
inline bool isGrayBlock(const BlockBytes& b) {
    constexpr std::uint64_t kBlueAndGreenBytes = [] {
        std::uint64_t bits = 0;
        for (std::size_t pixel = 0; pixel < kAvx2BlockPixels; ++pixel) bits |= std::uint64_t{3} << (3 * pixel);
        return bits;
    }();
    return (bytesEqualAhead<1>(b) & kBlueAndGreenBytes) == kBlueAndGreenBytes;
}

// True when all 16 pixels of the block are the same colour.
inline bool isFlatBlock(const BlockBytes& b) {
    constexpr std::uint64_t kFirst45Bytes = (std::uint64_t{1} << 45) - 1;
    return (bytesEqualAhead<3>(b) & kFirst45Bytes) == kFirst45Bytes;
}

// N = 299 R + 587 G + 114 B as dwords for the four pixels in each 128-bit lane
// of `pixels`; the lanes' four pixels start at bytes `LowFirst` and `HighFirst`.
template <int LowFirst, int HighFirst>
inline __m256i weightedSumTimes1000(__m256i pixels) {
    const __m256i redGreen = _mm256_shuffle_epi8(
        pixels, _mm256_setr_epi8(LowFirst + 2, -1, LowFirst + 1, -1, LowFirst + 5, -1, LowFirst + 4, -1, LowFirst + 8,
                                 -1, LowFirst + 7, -1, LowFirst + 11, -1, LowFirst + 10, -1, HighFirst + 2, -1,
                                 HighFirst + 1, -1, HighFirst + 5, -1, HighFirst + 4, -1, HighFirst + 8, -1,
                                 HighFirst + 7, -1, HighFirst + 11, -1, HighFirst + 10, -1));
    const __m256i blue = _mm256_shuffle_epi8(
        pixels, _mm256_setr_epi8(LowFirst, -1, -1, -1, LowFirst + 3, -1, -1, -1, LowFirst + 6, -1, -1, -1, LowFirst + 9,
                                 -1, -1, -1, HighFirst, -1, -1, -1, HighFirst + 3, -1, -1, -1, HighFirst + 6, -1, -1,
                                 -1, HighFirst + 9, -1, -1, -1));
    return _mm256_add_epi32(_mm256_madd_epi16(redGreen, _mm256_set1_epi32((kGreenThousandths << 16) | kRedThousandths)),
                            _mm256_madd_epi16(blue, _mm256_set1_epi32(kBlueThousandths)));
}

inline __m256i loadTwoGroups(const std::uint8_t* low, const std::uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(loadBytes(low)), loadBytes(high), 1);
}

__attribute__((always_inline)) inline void convertColourBlock(std::uint8_t* block) {
    // Groups of four pixels 0 and 2 in one vector, 1 and 3 in the other, so that
    // packing the two gives the 16 pixels in order.
    const __m256i sums02 = weightedSumTimes1000<0, 0>(loadTwoGroups(block, block + 24));
    const __m256i sums13 = weightedSumTimes1000<0, 4>(loadTwoGroups(block + 12, block + 32));

    const __m256i eighths =
        _mm256_packus_epi32(_mm256_srli_epi32(sums02, kEighthsShift), _mm256_srli_epi32(sums13, kEighthsShift));
    const __m256i quotients = _mm256_srli_epi16(
        _mm256_mulhi_epu16(eighths, _mm256_set1_epi16(static_cast<short>(kEighthsReciprocal))), kQuotientShift);

    const __m256i lowBits = _mm256_set1_epi32((1 << kEighthsShift) - 1);
    const __m256i remainders =
        _mm256_packus_epi32(_mm256_and_si256(sums02, lowBits), _mm256_and_si256(sums13, lowBits));
    const __m256i timesInverse = _mm256_mullo_epi16(eighths, _mm256_set1_epi16(kInverseOfEighthsDivisor));
    const __m256i bound = _mm256_set1_epi16(kMultipleOfEighthsDivisorBound);
    const __m256i multipleOf125 = _mm256_cmpeq_epi16(_mm256_min_epu16(timesInverse, bound), timesInverse);
    const __m256i multipleOf1000 =
        _mm256_and_si256(multipleOf125, _mm256_cmpeq_epi16(remainders, _mm256_setzero_si256()));

    if (!_mm256_testz_si256(multipleOf1000, multipleOf1000)) {
        storeGrayBlock(block, grayLevelsInDoubles<false>(block));
        return;
    }
    storeGrayBlock(block, _mm_packus_epi16(_mm256_castsi256_si128(quotients), _mm256_extracti128_si256(quotients, 1)));
}

// Screens are mostly flat areas and gray text, where the integer route would
// find multiples of 1000 everywhere; blocks whose first pixel is gray are
// therefore tested for those cases first.
__attribute__((always_inline)) inline void convertBlockAvx2(std::uint8_t* block) {
    if (block[0] != block[1] || block[1] != block[2]) {
        convertColourBlock(block);
        return;
    }
    const BlockBytes bytes = loadBlock(block);
    if (isFlatBlock(bytes)) {
        storeGrayBlock(block, _mm_set1_epi8(static_cast<char>(grayLevel(block[0], block[0], block[0]))));
    } else if (isGrayBlock(bytes)) {
        storeGrayBlock(block, grayLevelsInDoubles<true>(block));
    } else {
        convertColourBlock(block);
    }
}

}  // namespace

const InstructionSetRows kAvx2Rows = {convertRow24<kAvx2BlockPixels, convertBlockAvx2>, convertBgrxRow<__m256i>,
                                      lightnessGrayRow<__m256i>};

}  // namespace velmora::rows
