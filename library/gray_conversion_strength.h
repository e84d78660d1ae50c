// 32-bit pixels (blue, green, red and a fourth byte that keeps its value)
// moved part of the way toward their exact gray: each channel c becomes
// c + (gray - c) x percent / 100 rounded to nearest, halves up, where gray is
// the level ConvertToGray gives the pixel. The readable reference is
// strengthBgrxRowPlain (strength_rows.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "strength_rows.h"

namespace velmora::gray {

// The choice among strengthRowConverterVariants() (tests pin each one).
VariantDispatch<StrengthRowConverter>& strengthRowConverterDispatch();

// Converts `height` rows of `width` 4-byte pixels that lie `bytesPerRow`
// apart `percent` (0 to 100) of the way to gray with `convertRow`; bytes
// between rows are left alone. No buffer, or a width or height of zero,
// converts nothing.
void convertBgrxImageTowardGray(std::uint8_t* pixels, std::size_t width, std::size_t height,
                                std::size_t bytesPerRow, unsigned percent, StrengthRowConverter convertRow);

}  // namespace velmora::gray
