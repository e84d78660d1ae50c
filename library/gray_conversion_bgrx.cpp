/*
 * Exposes the 32-bit BGRX row-converter variants and the dispatch among them. It also runs a
 * chosen converter over each row of a strided image.
 */
#include "gray_conversion_bgrx.h"

namespace velmora::gray {

std::span<const Variant<RowConverter>> bgrxRowConverterVariants() {
    return rows::variantsOf<convertBgrxRowPlain, &rows::InstructionSetRows::grayBgrx>();
}

VariantDispatch<RowConverter>& bgrxRowConverterDispatch() {
    return rows::dispatchOf<convertBgrxRowPlain, &rows::InstructionSetRows::grayBgrx>();
}

void convertBgrxImage(std::uint8_t* pixels, std::size_t width, std::size_t height, std::size_t bytesPerRow,
                      RowConverter convertRow) {
    if (pixels == nullptr || width == 0 || height == 0) return;
    // The caller's stride is used exactly as given. The converter sees `width` pixels per row and
    // never the bytes that follow them.
    for (std::size_t r = 0; r < height; ++r, pixels += bytesPerRow) convertRow(pixels, width);
}

}  // namespace velmora::gray
