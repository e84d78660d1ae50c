/*
 * Holds the dispatch among the toward-gray row converters. It applies a chosen one, with a
 * strength percent, to each row of a strided 32-bit image.
 */
#include "gray_conversion_strength.h"

namespace velmora::gray {

VariantDispatch<StrengthRowConverter>& strengthRowConverterDispatch() {
    // constinit forces static initialization, so the dispatch object exists before any dynamic
    // initializer could reach this function.
    static constinit VariantDispatch<StrengthRowConverter> dispatch(strengthRowConverterVariants);
    return dispatch;
}

void convertBgrxImageTowardGray(std::uint8_t* pixels, std::size_t width, std::size_t height,
                                std::size_t bytesPerRow, unsigned percent, StrengthRowConverter convertRow) {
    if (pixels == nullptr || width == 0 || height == 0) return;
    for (std::size_t r = 0; r < height; ++r, pixels += bytesPerRow) convertRow(pixels, width, percent);
}

}  // namespace velmora::gray
