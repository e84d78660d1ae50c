// The AVX-512 variants (with byte permutes and 8-bit dot products): the
// 24-bit converter in blocks of 64 pixels, and the 32-bit-pixel converter and
// lightness gray of the shared vector code.
#include "pixel_rows.h"

// GCC 12 takes the deliberately undefined start values inside some AVX-512
// intrinsics for uninitialised variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <array>
#include <cstring>

#include "exact_gray.h"

// The sets cpu::hasAvx512 tests for.
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni")

#include "vector_rows.h"

namespace velmora::rows {
namespace {

// A block is 64 pixels, 192 bytes: four groups of 16 pixels, each spread to
// 32-bit lanes by one byte permute, computed by the shared exact route, and
// the 64 gray levels spread back to 192 bytes by three more permutes.
constexpr std::size_t kBlockPixels = 64;
constexpr std::size_t kGroupPixels = 16;
constexpr std::size_t kGroups = kBlockPixels / kGroupPixels;
// Where each group's 64-byte load starts: the last one ends with the block.
constexpr std::array<std::size_t, kGroups> kGroupLoadAt = {0, 48, 96, 128};

using ByteTable = std::array<std::uint8_t, 64>;

constexpr std::array<ByteTable, kGroups> kGroupPermutes = [] {
    std::array<ByteTable, kGroups> tables{};
    for (std::size_t group = 0; group < kGroups; ++group) {
        for (std::size_t lane = 0; lane < kGroupPixels; ++lane) {
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const std::size_t byte = 3 * (kGroupPixels * group + lane) + channel - kGroupLoadAt[group];
                tables[group][4 * lane + channel] = static_cast<std::uint8_t>(byte);
            }
        }
    }
    return tables;
}();

// Where pixel p's gray level lands when the four groups' lanes are packed to
// bytes, pairs of groups to words first: the packs work within 128-bit lanes.
constexpr std::array<std::uint8_t, kBlockPixels> kPackedPositions = [] {
    std::array<std::uint8_t, kBlockPixels> positions{};
    for (std::size_t lane128 = 0; lane128 < 4; ++lane128) {
        for (std::size_t byte = 0; byte < 16; ++byte) {
            const std::size_t group = 2 * (byte / 8) + (byte % 8) / 4;
            const std::size_t pixel = kGroupPixels * group + 4 * lane128 + byte % 4;
            positions[pixel] = static_cast<std::uint8_t>(16 * lane128 + byte);
        }
    }
    return positions;
}();

// For each 64-byte part of the block, the packed gray level of each byte's pixel.
constexpr std::array<ByteTable, 3> kSpreadPermutes = [] {
    std::array<ByteTable, 3> tables{};
    for (std::size_t part = 0; part < 3; ++part) {
        for (std::size_t byte = 0; byte < 64; ++byte) tables[part][byte] = kPackedPositions[(64 * part + byte) / 3];
    }
    return tables;
}();

inline __m512i loadTable(const ByteTable& table) { return _mm512_loadu_si512(table.data()); }

// The gray levels of a group. In a block that starts gray (text, its
// smoothed edges) a group of gray pixels takes the gray of gray pixels.
template <std::size_t Group, bool StartsGray>
inline __m512i grayOfGroup(const std::uint8_t* block, const ExactRoute<__m512i>& route) {
    using U32 = LaneTypes<__m512i>::U32;
    const __m512i bytes = _mm512_loadu_si512(block + kGroupLoadAt[Group]);
    // The fourth byte of each lane is the block's first byte: the exact route
    // gives it no weight, and every test of a lane masks it off.
    const U32 pixels = U32(_mm512_permutexvar_epi8(loadTable(kGroupPermutes[Group]), bytes));
    if constexpr (StartsGray) {
        const bool allGray = everyLane(__m512i(((pixels ^ (pixels >> 8)) & 0xFFFFu) == 0));
        if (allGray) return __m512i(grayOfGrayPixels<__m512i>(pixels));
    }
    return __m512i(exactGrays<__m512i>(pixels, route));
}

template <bool StartsGray>
inline __m512i grayOfBlock(const std::uint8_t* block, const ExactRoute<__m512i>& route) {
    return _mm512_packus_epi16(_mm512_packus_epi32(grayOfGroup<0, StartsGray>(block, route),
                                                   grayOfGroup<1, StartsGray>(block, route)),
                               _mm512_packus_epi32(grayOfGroup<2, StartsGray>(block, route),
                                                   grayOfGroup<3, StartsGray>(block, route)));
}

// True when all 192 bytes of the block equal `value`.
inline bool isFlatBlock(const std::uint8_t* block, std::uint8_t value) {
    const __m512i v = _mm512_set1_epi8(static_cast<char>(value));
    const __mmask64 first = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(block), v);
    const __mmask64 second = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(block + 64), v);
    const __mmask64 third = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(block + 128), v);
    // Tested in mask registers: 32-bit code would move 64-bit masks through memory.
    return _kortestz_mask64_u8(_kor_mask64(first, second), third);
}

// Screens are mostly flat areas and gray text: a block whose first pixel is
// gray is tested for those first.
inline void convertBlockAvx512(std::uint8_t* block, const ExactRoute<__m512i>& route) {
    const bool startsGray = block[0] == block[1] && block[1] == block[2];
    if (startsGray && isFlatBlock(block, block[0])) {
        const __m512i gray = _mm512_set1_epi8(static_cast<char>(grayLevel(block[0], block[0], block[0])));
        for (std::size_t part = 0; part < 3; ++part) _mm512_storeu_si512(block + 64 * part, gray);
        return;
    }
    const __m512i packed = startsGray ? grayOfBlock<true>(block, route) : grayOfBlock<false>(block, route);
    for (std::size_t part = 0; part < 3; ++part) {
        _mm512_storeu_si512(block + 64 * part, _mm512_permutexvar_epi8(loadTable(kSpreadPermutes[part]), packed));
    }
}

void convertRowAvx512(std::uint8_t* row, std::size_t pixelCount) {
    const ExactRoute<__m512i> route = exactRoute<__m512i>();
    convertRow24<kBlockPixels>(row, pixelCount, [&route](std::uint8_t* block) { convertBlockAvx512(block, route); });
}

}  // namespace

const InstructionSetRows kAvx512Rows = {convertRowAvx512, convertBgrxRow<__m512i>, lightnessGrayRow<__m512i>};

}  // namespace velmora::rows
