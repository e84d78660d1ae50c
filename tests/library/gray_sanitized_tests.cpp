// Random sizes and contents in buffers of exactly the needed length, built
// with AddressSanitizer and UndefinedBehaviorSanitizer: any read or write past
// the last row, or any overflowing offset, stops the test.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Grayscale.h"
#include "gray_conversion.h"
#include "gray_conversion_bgrx.h"
#include "gray_model.h"
#include "padded_image.h"
#include "variant_test.h"

namespace {

using velmora::test::expectConvertedWithPaddingKept;
using velmora::test::PaddedImage;
using velmora::gray::RowConverter;

// ConvertToGray pinned to each variant in turn.
class GraySanitizedPinned : public velmora::test::PinnedVariantTest<RowConverter, velmora::gray::rowConverterDispatch> {
};

// Each 32-bit-pixel variant.
class GraySanitizedBgrx : public velmora::test::VariantTest<RowConverter> {};

TEST_P(GraySanitizedPinned, RandomSizesAndContents) {
    std::mt19937 random(424242);
    std::uniform_int_distribution<int> width(1, 700);
    std::uniform_int_distribution<int> height(1, 24);
    for (int round = 0; round < 300; ++round) {
        const PaddedImage image(width(random), height(random), random);
        // A heap block of exactly the image's size: ASan guards its ends.
        std::vector<std::uint8_t> converted = image.bytes;
        converted.shrink_to_fit();
        ConvertToGray(converted.data(), image.width, image.height);
        expectConvertedWithPaddingKept(image, converted);
    }
}

// 32-bit pixels with a stride, in blocks of exactly the image's size.
TEST_P(GraySanitizedBgrx, RandomImagesAndStrides) {
    std::mt19937 random(515151);
    std::uniform_int_distribution<std::size_t> width(1, 700);
    std::uniform_int_distribution<std::size_t> height(1, 12);
    std::uniform_int_distribution<std::size_t> extra(0, 9);
    for (int round = 0; round < 300; ++round) {
        const std::size_t w = width(random), h = height(random);
        const std::size_t stride = 4 * w + 4 * extra(random);
        std::vector<std::uint8_t> original(stride * (h - 1) + 4 * w);
        for (std::uint8_t& b : original) b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> converted = original;
        converted.shrink_to_fit();
        velmora::gray::convertBgrxImage(converted.data(), w, h, stride, variant());
        for (std::size_t r = 0; r < h; ++r) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t* in = &original[r * stride + 4 * x];
                const std::uint8_t* out = &converted[r * stride + 4 * x];
                const int gray = velmora::test::modelGray(in[2], in[1], in[0]);
                ASSERT_TRUE(out[0] == gray && out[1] == gray && out[2] == gray && out[3] == in[3])
                    << "pixel " << x << " of row " << r << " of " << w << " x " << h;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, GraySanitizedPinned,
                         velmora::test::everyVariant(velmora::gray::rowConverterVariants()),
                         velmora::test::VariantName());
INSTANTIATE_TEST_SUITE_P(Variants, GraySanitizedBgrx,
                         velmora::test::everyVariant(velmora::gray::bgrxRowConverterVariants()),
                         velmora::test::VariantName());

}  // namespace
