// The SSE2 variants: the 24-bit converter's own route in blocks of 32 pixels,
// and the 32-bit-pixel converter and lightness gray of the shared vector code.
#include <immintrin.h>

#include <cstring>

#include "exact_gray.h"
#include "pixel_rows.h"

#pragma GCC target("sse2")

#include "vector_rows.h"

namespace velmora::rows {
namespace {

inline __m128i loadBytes(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Blocks of 32 pixels: 96 bytes, six vectors. Without byte shuffles the
// channels are separated by interleaving: three rounds of pairing vector i
// with vector i + 3 (unpacklo/unpackhi_epi8) move byte k < 95 of the block to
// position 8k mod 95, so that each 8-byte group holds one channel of the
// pixels 4s + t (s = 0..7) for one t. Widened to 16-bit lanes these four
// pixel classes are computed eight pixels at a time, and consecutive pixels
// (classes 0 and 1, 2 and 3) are written back in pairs: the dword
// q0 + 2^24 q1 times 0x010101 is the six bytes q0 q0 q0 q1 q1 q1.

constexpr std::size_t kSse2BlockPixels = 32;
constexpr std::size_t kSse2BlockBytes = 3 * kSse2BlockPixels;

struct Sse2Block {
    __m128i v[6];
};

inline Sse2Block interleaveHalves(const Sse2Block& b) {
    Sse2Block r;
    for (int i = 0; i < 3; ++i) {
        r.v[2 * i] = _mm_unpacklo_epi8(b.v[i], b.v[i + 3]);
        r.v[2 * i + 1] = _mm_unpackhi_epi8(b.v[i], b.v[i + 3]);
    }
    return r;
}

// The block's bytes after three rounds of interleaving.
inline Sse2Block sortedBlock(const std::uint8_t* block) {
    Sse2Block b;
    for (int i = 0; i < 6; ++i) b.v[i] = loadBytes(block + 16 * i);
    return interleaveHalves(interleaveHalves(interleaveHalves(b)));
}

// Blue, green and red of the pixels 4s + t, s = 0..7, as 16-bit lanes.
struct PixelClass {
    __m128i blue, green, red;
};

// After three rounds the 8-byte groups are, in order, blue, green, red of
// class 0, then of class 1, 2 and 3: group 3t + c is channel c of class t.
inline __m128i widenedGroup(const Sse2Block& sorted, int group) {
    const __m128i v = sorted.v[group / 2];
    const __m128i zero = _mm_setzero_si128();
    return group % 2 == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
}

inline PixelClass pixelClass(const Sse2Block& sorted, int t) {
    return {widenedGroup(sorted, 3 * t), widenedGroup(sorted, 3 * t + 1), widenedGroup(sorted, 3 * t + 2)};
}

// GCC would turn a multiplication by a constant into shifts and additions,
// which compete with the interleaving for the same execution ports; hiding
// the constant keeps the single multiplication.
inline __m128i opaque(__m128i constant) {
    __asm__("" : "+x"(constant));
    return constant;
}

// N / 1000 of eight pixels. N = 256 A + C with A = R + 2 G and
// C = 43 R + 75 G + 114 B, both within 16 bits, so N / 8 = 32 A + C / 8.
// `scaled` is 2 (N / 8) * kEighthsReciprocal / 2^16, whose bits from 7 up are
// the quotient and whose low seven bits are zero exactly when N / 8 is a
// multiple of 125;
// `remainder` is zero exactly when that holds and N is a multiple of 8 too.
struct Thousandths {
    __m128i scaled;
    __m128i remainder;
};

constexpr short kRedBeyond256 = kRedThousandths - 256;
constexpr short kGreenBeyond512 = kGreenThousandths - 512;
constexpr int kScaledQuotientShift = kQuotientShift + 1;
constexpr short kScaledRemainderBits = (1 << kScaledQuotientShift) - 1;
constexpr short kEighthsLowBits = (1 << kEighthsShift) - 1;

inline Thousandths thousandthsOf(const PixelClass& p) {
    const __m128i a = _mm_add_epi16(_mm_add_epi16(p.red, p.green), p.green);
    const __m128i c = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p.red, opaque(_mm_set1_epi16(kRedBeyond256))),
                                                  _mm_mullo_epi16(p.green, opaque(_mm_set1_epi16(kGreenBeyond512)))),
                                    _mm_mullo_epi16(p.blue, opaque(_mm_set1_epi16(kBlueThousandths))));
    const __m128i eighths = _mm_add_epi16(_mm_slli_epi16(a, 8 - kEighthsShift), _mm_srli_epi16(c, kEighthsShift));
    const __m128i scaled =
        _mm_mulhi_epu16(_mm_add_epi16(eighths, eighths), _mm_set1_epi16(static_cast<short>(kEighthsReciprocal)));
    const __m128i remainder = _mm_or_si128(_mm_and_si128(scaled, _mm_set1_epi16(kScaledRemainderBits)),
                                           _mm_and_si128(c, _mm_set1_epi16(kEighthsLowBits)));
    return {scaled, remainder};
}

inline __m128i quotientOf(const Thousandths& t) { return _mm_srli_epi16(t.scaled, kScaledQuotientShift); }

// The quotient already moved to the high byte of each lane.
inline __m128i quotientTimes256Of(const Thousandths& t) {
    return _mm_and_si128(_mm_add_epi16(t.scaled, t.scaled), _mm_set1_epi16(static_cast<short>(0xFF00)));
}

// Bit 8t + s set where pixel 4s + t of class t in {first, first + 1} has a
// multiple of 1000.
inline unsigned multiplesOf1000(const Thousandths& first, const Thousandths& second) {
    const __m128i zero = _mm_setzero_si128();
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpeq_epi16(first.remainder, zero), _mm_cmpeq_epi16(second.remainder, zero))));
}

// Gray levels 0..255 of the four pixel classes, as 16-bit lanes; the odd
// classes already in the high byte of each lane.
struct ClassGrays {
    __m128i class0, class1Times256, class2, class3Times256;
};

// For the pairs of neighbours in dwords 0 and 2 (or 1 and 3) of `pairs`, each
// the dword q + 2^24 q', the eight bytes q q q q' q' q' 0 0.
inline __m128i sixBytesOfPairs02(__m128i pairs) { return _mm_mul_epu32(pairs, _mm_set1_epi32(0x010101)); }

inline __m128i sixBytesOfPairs13(__m128i pairs) { return sixBytesOfPairs02(_mm_srli_epi64(pairs, 32)); }

inline void storeLowEight(std::uint8_t* at, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v); }

inline void storeHighEight(std::uint8_t* at, __m128i v) {
    _mm_storeh_pi(reinterpret_cast<__m64*>(at), _mm_castsi128_ps(v));
}

// Writes 16 gray pixels from the pairs (4s, 4s + 1) and (4s + 2, 4s + 3),
// s = 0..3. Each pair is an 8-byte store of its six bytes and two zeros that
// the next store overwrites, in ascending order; at the end of the block the
// last pair is stored with the two bytes before it instead, so that nothing
// beyond the block is written.
inline void storeSixteenGrayPixels(std::uint8_t* at, __m128i pairs01, __m128i pairs23, bool endOfBlock) {
    const __m128i first02 = sixBytesOfPairs02(pairs01);
    const __m128i first13 = sixBytesOfPairs13(pairs01);
    const __m128i second02 = sixBytesOfPairs02(pairs23);
    const __m128i second13 = sixBytesOfPairs13(pairs23);
    storeLowEight(at, first02);
    storeLowEight(at + 6, second02);
    storeLowEight(at + 12, first13);
    storeLowEight(at + 18, second13);
    storeHighEight(at + 24, first02);
    storeHighEight(at + 30, second02);
    storeHighEight(at + 36, first13);
    if (endOfBlock) {
        const __m128i lastTwoPixelsAndTwoBytesBefore =
            _mm_or_si128(_mm_srli_epi64(first13, 32), _mm_slli_epi64(second13, 16));
        storeHighEight(at + 40, lastTwoPixelsAndTwoBytesBefore);
    } else {
        storeHighEight(at + 42, second13);
    }
}

inline void storeGrayPixelsSse2(std::uint8_t* block, const ClassGrays& g) {
    storeSixteenGrayPixels(block, _mm_unpacklo_epi16(g.class0, g.class1Times256),
                           _mm_unpacklo_epi16(g.class2, g.class3Times256), false);
    storeSixteenGrayPixels(block + 48, _mm_unpackhi_epi16(g.class0, g.class1Times256),
                           _mm_unpackhi_epi16(g.class2, g.class3Times256), true);
}

// Gray levels of eight pixels whose three channels all equal `value`, computed
// as grayLevel does, one conversion per pixel.
inline __m128i grayOfEqualChannels(__m128i value) {
    using U32 = LaneTypes<__m128i>::U32;
    const __m128i zero = _mm_setzero_si128();
    const U32 low = U32(_mm_unpacklo_epi16(value, zero)), high = U32(_mm_unpackhi_epi16(value, zero));
    return _mm_packs_epi32(__m128i(grayInDoubles<__m128i>(low, low, low)),
                           __m128i(grayInDoubles<__m128i>(high, high, high)));
}

inline bool allBytesEqual(const std::uint8_t* block, std::uint8_t value) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    __m128i equal = _mm_cmpeq_epi8(loadBytes(block), v);
    for (std::size_t at = 16; at < kSse2BlockBytes; at += 16) {
        equal = _mm_and_si128(equal, _mm_cmpeq_epi8(loadBytes(block + at), v));
    }
    return _mm_movemask_epi8(equal) == 0xFFFF;
}

inline bool allChannelsEqual(const PixelClass (&classes)[4]) {
    __m128i equal = _mm_set1_epi8(-1);
    for (const PixelClass& p : classes) {
        equal = _mm_and_si128(equal, _mm_and_si128(_mm_cmpeq_epi16(p.blue, p.green), _mm_cmpeq_epi16(p.green, p.red)));
    }
    return _mm_movemask_epi8(equal) == 0xFFFF;
}

inline void convertEqualChannelBlockSse2(std::uint8_t* block, const PixelClass (&classes)[4]) {
    storeGrayPixelsSse2(
        block, {grayOfEqualChannels(classes[0].blue), _mm_slli_epi16(grayOfEqualChannels(classes[1].blue), 8),
                grayOfEqualChannels(classes[2].blue), _mm_slli_epi16(grayOfEqualChannels(classes[3].blue), 8)});
}

inline void storeQuotients(std::uint8_t* block, const Thousandths (&t)[4]) {
    storeGrayPixelsSse2(block,
                        {quotientOf(t[0]), quotientTimes256Of(t[1]), quotientOf(t[2]), quotientTimes256Of(t[3])});
}

// Pixels whose N is a multiple of 1000 get the plain routine's gray level,
// computed from their bytes before the stores overwrite them. Rare in colour
// content; kept out of line.
__attribute__((noinline, cold)) void storeQuotientsAndExactMultiples(std::uint8_t* block, const Thousandths (&t)[4]) {
    const unsigned multiples = multiplesOf1000(t[0], t[1]) | multiplesOf1000(t[2], t[3]) << 16;
    // Bit 8t + s stands for pixel 4s + t.
    const auto pixelOfBit = [](unsigned bits) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(bits));
        return 4 * (bit % 8) + bit / 8;
    };
    std::uint8_t exactGray[kSse2BlockPixels];
    for (unsigned bits = multiples; bits != 0; bits &= bits - 1) {
        const std::uint8_t* pixel = block + 3 * pixelOfBit(bits);
        exactGray[pixelOfBit(bits)] = grayLevel(pixel[0], pixel[1], pixel[2]);
    }
    storeQuotients(block, t);
    for (unsigned bits = multiples; bits != 0; bits &= bits - 1) {
        std::memset(block + 3 * pixelOfBit(bits), exactGray[pixelOfBit(bits)], 3);
    }
}

inline void convertColourBlockSse2(std::uint8_t* block, const PixelClass (&classes)[4]) {
    const Thousandths t[4] = {thousandthsOf(classes[0]), thousandthsOf(classes[1]), thousandthsOf(classes[2]),
                              thousandthsOf(classes[3])};
    const __m128i smallest =
        _mm_min_epi16(_mm_min_epi16(t[0].remainder, t[1].remainder), _mm_min_epi16(t[2].remainder, t[3].remainder));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(smallest, _mm_setzero_si128())) != 0) {
        storeQuotientsAndExactMultiples(block, t);
    } else {
        storeQuotients(block, t);
    }
}

// Screens are mostly flat areas and gray text, where every pixel's N is a
// multiple of 1000; blocks whose first pixel is gray are tested for those
// cases first.
inline void convertBlockSse2(std::uint8_t* block) {
    const bool startsGray = block[0] == block[1] && block[1] == block[2];
    if (startsGray && allBytesEqual(block, block[0])) {
        std::memset(block, grayLevel(block[0], block[0], block[0]), kSse2BlockBytes);
        return;
    }
    const Sse2Block sorted = sortedBlock(block);
    const PixelClass classes[4] = {pixelClass(sorted, 0), pixelClass(sorted, 1), pixelClass(sorted, 2),
                                   pixelClass(sorted, 3)};
    if (startsGray && allChannelsEqual(classes)) {
        convertEqualChannelBlockSse2(block, classes);
    } else {
        convertColourBlockSse2(block, classes);
    }
}

}  // namespace

const InstructionSetRows kSse2Rows = {convertRow24<kSse2BlockPixels, convertBlockSse2>, convertBgrxRow<__m128i>,
                                      lightnessGrayRow<__m128i>};

}  // namespace velmora::rows
