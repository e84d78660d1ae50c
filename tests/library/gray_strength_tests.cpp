// The strength converters against a model written from the definition: each
// channel c moves (gray - c) x percent / 100 toward the model's gray, rounded
// to nearest with halves up. Every colour through every variant at the
// strengths where rounding and the ends matter and at random others, rows of
// every length, and images with row strides. The fourth byte keeps its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "gray_conversion_strength.h"
#include "gray_model.h"
#include "variant_test.h"

namespace {

using velmora::gray::StrengthRowConverter;
using velmora::test::kColourCount;
using velmora::test::modelGray;
using velmora::test::modelTowardGray;

class StrengthVariant : public velmora::test::VariantTest<StrengthRowConverter> {};

std::uint8_t fourthByteOf(std::uint32_t index) { return static_cast<std::uint8_t>(index * 2654435761u >> 24); }

// Expects every pixel of `converted` to be the model's of the same pixel of
// `original` at `percent`, with the original fourth byte.
::testing::AssertionResult movedExactly(const std::uint8_t* original, const std::uint8_t* converted,
                                        std::size_t pixelCount, int percent) {
    for (std::size_t p = 0; p < pixelCount; ++p) {
        const std::uint8_t* before = original + 4 * p;
        const std::uint8_t* after = converted + 4 * p;
        const int gray = modelGray(before[2], before[1], before[0]);
        bool exact = after[3] == before[3];
        for (int channel = 0; channel < 3; ++channel) {
            exact = exact && after[channel] == modelTowardGray(before[channel], gray, percent);
        }
        if (!exact) {
            return ::testing::AssertionFailure()
                   << "pixel " << p << " at " << percent << " %: blue " << int{before[0]} << ", green "
                   << int{before[1]} << ", red " << int{before[2]} << " (gray " << gray << ") gave " << int{after[0]}
                   << ' ' << int{after[1]} << ' ' << int{after[2]} << ' ' << int{after[3]};
        }
    }
    return ::testing::AssertionSuccess();
}

// The strengths where the ends and the rounding matter, and random others.
std::vector<unsigned> strengthsToProve() {
    std::vector<unsigned> strengths{0, 1, 50, 99, 100};
    std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
    for (int i = 0; i < 3; ++i) strengths.push_back(static_cast<unsigned>(random() % 101));
    return strengths;
}

TEST_P(StrengthVariant, EveryColourMatchesTheModelAtEveryStrengthProved) {
    std::vector<std::uint8_t> original(4 * static_cast<std::size_t>(kColourCount));
    for (std::uint32_t colour = 0; colour < kColourCount; ++colour) {
        std::uint8_t* at = &original[4 * static_cast<std::size_t>(colour)];
        at[0] = static_cast<std::uint8_t>(colour);
        at[1] = static_cast<std::uint8_t>(colour >> 8);
        at[2] = static_cast<std::uint8_t>(colour >> 16);
        at[3] = fourthByteOf(colour);
    }
    std::vector<std::uint8_t> pixels(original.size());
    for (const unsigned percent : strengthsToProve()) {
        pixels = original;
        variant()(pixels.data(), kColourCount, percent);
        ASSERT_TRUE(movedExactly(original.data(), pixels.data(), kColourCount, static_cast<int>(percent)));
    }
}

// Rows of every length from 0 to 70, flat, gray and mixed, each followed by
// guard bytes that must stay untouched.
TEST_P(StrengthVariant, RowsOfEveryLengthMatchTheModelAndStayInTheirRow) {
    std::mt19937 random(515);
    constexpr std::size_t kGuardBytes = 64;
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = static_cast<std::size_t>(round % 71);
        const unsigned percent = static_cast<unsigned>(random() % 101);
        std::vector<std::uint8_t> original(4 * length + kGuardBytes);
        for (std::uint8_t& b : original) b = static_cast<std::uint8_t>(random());
        const std::uint8_t gray = static_cast<std::uint8_t>(random());
        for (std::size_t i = 0; i < length && round % 3 != 2; ++i) {
            std::uint8_t* pixel = &original[4 * i];
            if (round % 3 == 0) pixel[0] = pixel[1] = pixel[2] = gray;  // a flat area
            if (round % 3 == 1) pixel[1] = pixel[2] = pixel[0];         // gray text
        }
        std::vector<std::uint8_t> pixels = original;
        variant()(pixels.data(), length, percent);
        ASSERT_TRUE(movedExactly(original.data(), pixels.data(), length, static_cast<int>(percent)))
            << "length " << length;
        ASSERT_TRUE(std::equal(original.end() - kGuardBytes, original.end(), pixels.end() - kGuardBytes))
            << "wrote past a row of " << length;
    }
}

TEST_P(StrengthVariant, ImagesWithRowStridesLeaveTheBytesBetweenRowsAlone) {
    std::mt19937 random(88);
    for (const std::size_t width : {std::size_t{1}, std::size_t{17}, std::size_t{1366}}) {
        const std::size_t height = 4;
        const std::size_t stride = 4 * width + 12;
        std::vector<std::uint8_t> original(stride * height);
        for (std::uint8_t& b : original) b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> pixels = original;
        velmora::gray::convertBgrxImageTowardGray(pixels.data(), width, height, stride, 37, variant());
        for (std::size_t r = 0; r < height; ++r) {
            const std::size_t row = r * stride;
            ASSERT_TRUE(movedExactly(&original[row], &pixels[row], width, 37)) << "width " << width << ", row " << r;
            ASSERT_TRUE(std::equal(original.begin() + static_cast<long>(row + 4 * width),
                                   original.begin() + static_cast<long>(row + stride),
                                   pixels.begin() + static_cast<long>(row + 4 * width)))
                << "wrote between rows, width " << width << ", row " << r;
        }
    }
    velmora::gray::convertBgrxImageTowardGray(nullptr, 8, 8, 32, 50, variant());
    std::vector<std::uint8_t> untouched(4 * 8 * 8, 200);
    velmora::gray::convertBgrxImageTowardGray(untouched.data(), 0, 8, 32, 50, variant());
    velmora::gray::convertBgrxImageTowardGray(untouched.data(), 8, 0, 32, 50, variant());
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(4 * 8 * 8, 200));
}

// The dispatch offers every variant and chooses one the CPU runs.
TEST(Strength, DispatchChoosesASupportedVariant) {
    auto& dispatch = velmora::gray::strengthRowConverterDispatch();
    const auto variants = velmora::gray::strengthRowConverterVariants();
    EXPECT_TRUE(std::any_of(variants.begin(), variants.end(), [&](const auto& variant) {
        return variant.supportedByThisCpu && variant.function == dispatch.chosen();
    }));
}

INSTANTIATE_TEST_SUITE_P(Variants, StrengthVariant,
                         velmora::test::everyVariant(velmora::gray::strengthRowConverterVariants()),
                         velmora::test::VariantName());

}  // namespace
