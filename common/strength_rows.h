// Colours moved part of the way toward their exact gray: each channel c of a
// 32-bit pixel (blue, green, red and a fourth byte that keeps its value)
// becomes c + (gray - c) x percent / 100, rounded to nearest with halves up,
// where gray is grayLevel of the pixel. 100 percent gives the gray itself, 0
// the colour as it was. A plain routine and its vectorised variants, each
// giving exactly the plain routine's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cpu_features.h"
#include "variant_dispatch.h"

namespace velmora::gray {

// Converts `pixelCount` 4-byte pixels starting at `row` in place, `percent`
// (0 to 100) of the way to gray, reading and writing exactly their bytes.
using StrengthRowConverter = void (*)(std::uint8_t* row, std::size_t pixelCount, unsigned percent);

void strengthBgrxRowPlain(std::uint8_t* row, std::size_t pixelCount, unsigned percent);

// Every variant built into this binary, the plain one first.
std::span<const Variant<StrengthRowConverter>> strengthRowConverterVariants();

}  // namespace velmora::gray

namespace velmora::rows {

#if VELMORA_HAS_X86_VARIANTS
extern const gray::StrengthRowConverter kSse2StrengthRow;
extern const gray::StrengthRowConverter kAvx2StrengthRow;
extern const gray::StrengthRowConverter kAvx512StrengthRow;
#endif

}  // namespace velmora::rows
