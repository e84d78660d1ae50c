/*
 * Exposes the 24-bit gray row-converter variants and the dispatch among them. It also applies a
 * chosen row converter to each padded row of a buffer.
 */
#include "gray_conversion.h"

namespace velmora::gray {

std::span<const Variant<RowConverter>> rowConverterVariants() {
    return rows::variantsOf<convertRowPlain, &rows::InstructionSetRows::gray24>();
}

VariantDispatch<RowConverter>& rowConverterDispatch() {
    return rows::dispatchOf<convertRowPlain, &rows::InstructionSetRows::gray24>();
}

void convertBuffer(std::uint8_t* pixels, std::int32_t width, std::int32_t height, RowConverter convertRow) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    // Rows advance by the padded pitch, but each row converts only `width` pixels, so padding is
    // skipped. For example, width 5 gives (15 + 3) & ~3 = 16 bytes per row, of which 15 are
    // converted.
    const auto pitch = static_cast<std::size_t>(rowPitch(width));
    const auto pixelsPerRow = static_cast<std::size_t>(width);
    for (std::int32_t r = 0; r < height; ++r, pixels += pitch) {
        convertRow(pixels, pixelsPerRow);
    }
}

}  // namespace velmora::gray
