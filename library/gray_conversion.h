// In-place luminance conversion of 24-bit pixel buffers whose rows are padded
// to a multiple of four bytes (the layout of an uncompressed 24-bit DIB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "exact_gray.h"
#include "pixel_rows.h"
#include "variant_dispatch.h"

namespace velmora::gray {

// grayLevel (exact_gray.h) gives each pixel's gray; RowConverter and the plain
// convertRowPlain (pixel_rows.h) convert a row of them.

// Every variant built into this binary, the plain one first, and the choice
// ConvertToGray runs with (tests pin each supported variant through it).
std::span<const Variant<RowConverter>> rowConverterVariants();
VariantDispatch<RowConverter>& rowConverterDispatch();

// Distance in bytes from one row to the next: 3 * width rounded up to a
// multiple of four. Computed in 64 bits so that no width can overflow it.
inline std::uint64_t rowPitch(std::int32_t width) {
    return (3 * static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) + 3) & ~std::uint64_t{3};
}

// Converts `height` rows of `width` pixels with `convertRow`, leaving each row's
// padding bytes alone. No buffer, or a width or height of zero or less,
// converts nothing.
void convertBuffer(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                   RowConverter convertRow);

}  // namespace velmora::gray
