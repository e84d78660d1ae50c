// The hue/saturation/lightness kernel against a model of its arithmetic:
// every colour, telling cases, random parameters, and every fast path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "adjust_hsl.h"
#include "hsl_kernel.h"
#include "hsl_model.h"
#include "runtime_error.h"
#include "variant_test.h"

namespace {

using namespace velmora::engine;
using velmora::test::modelRecolour;

// Two to the 24th, 16,777,216 pixels: one for each blue, green and red triple.
constexpr std::uint32_t kColours = 1u << 24;
// A parameter of -1 leaves its component as it was, in the kernel and in AdjustHSL.
constexpr std::int32_t kKeep = -1;

// Every 24-bit colour once as 32-bit pixels, the fourth bytes random.
std::vector<std::uint8_t> everyColour() {
    // 4 × 16,777,216 = 67,108,864 bytes. The fixed seed gives the same fourth bytes on each run,
    // so a failing pixel index can be reproduced.
    std::vector<std::uint8_t> pixels(4 * static_cast<std::size_t>(kColours));
    std::mt19937 random(5);
    for (std::uint32_t colour = 0; colour < kColours; ++colour) {
        // The colour's low byte goes first as blue, then green, then red: 0x123456 is stored as
        // 0x56, 0x34, 0x12.
        pixels[4 * colour] = static_cast<std::uint8_t>(colour);
        pixels[4 * colour + 1] = static_cast<std::uint8_t>(colour >> 8);
        pixels[4 * colour + 2] = static_cast<std::uint8_t>(colour >> 16);
        pixels[4 * colour + 3] = static_cast<std::uint8_t>(random());
    }
    return pixels;
}

PixelBufferInfo recordFor(const std::uint8_t* source, std::uint8_t* destination, std::int32_t width,
                          std::int32_t height) {
    PixelBufferInfo info{};
    // Source and target get the same shape: 32 bits per pixel and 4 × width bytes a row, so the
    // pixels form one unpadded block of width × height.
    for (BitmapRecord* record : {&info.SourceBitmap, &info.TargetBitmap}) {
        record->bmWidth = width;
        record->bmHeight = height;
        record->bmWidthBytes = 4 * width;
        record->bmPlanes = 1;
        record->bmBitsPixel = 32;
    }
    info.SourceBitmap.bmBits = const_cast<std::uint8_t*>(source);
    info.TargetBitmap.bmBits = destination;
    return info;
}

// The index of the first pixel that differs from the model, or `count`.
std::size_t firstPixelOffModel(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& result,
                               const HslParameters& parameters) {
    const std::size_t count = source.size() / 4;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t expected[4];
        modelRecolour(&source[4 * i], expected, parameters.hue, parameters.saturation, parameters.lightness);
        // The index of the first mismatch lets the caller report which pixel failed; a full match
        // returns count, which the callers compare with the pixel total.
        if (!std::equal(expected, expected + 4, &result[4 * i])) return i;
    }
    return count;
}

TEST(HslKernel, AllKeptLeavesEveryColourAsItWas) {
    const std::vector<std::uint8_t> colours = everyColour();
    std::vector<std::uint8_t> plain(colours.size());
    // With all three components kept, the plain path must copy every byte, the random fourth bytes
    // included.
    recolourPlain(colours.data(), plain.data(), kColours, {kKeep, kKeep, kKeep});
    EXPECT_EQ(plain, colours);

    std::vector<std::uint8_t> dispatched(colours.size());
    // 4096 × 4096 = 16,777,216, so the kernel sees exactly the every-colour buffer; it reports -1
    // when it has run.
    PixelBufferInfo info = recordFor(colours.data(), dispatched.data(), 4096, 4096);
    EXPECT_EQ(HslKernel(&info, kKeep, kKeep, kKeep), -1);
    EXPECT_EQ(dispatched, colours);
}

TEST(HslKernel, SaturationZeroMatchesTheModelForEveryColour) {
    const std::vector<std::uint8_t> colours = everyColour();
    std::vector<std::uint8_t> result(colours.size());
    // Saturation 0 should make the hue irrelevant, so the kept hue, 0, half a unit and the
    // multiples 3 and 7 of kOne are each checked.
    for (std::int32_t hue : {kKeep, 0, static_cast<std::int32_t>(kHalf), 3 * static_cast<std::int32_t>(kOne),
                             7 * static_cast<std::int32_t>(kOne)}) {
        SCOPED_TRACE(hue);
        recolourPlain(colours.data(), result.data(), kColours, {hue, 0, kKeep});
        // ASSERT ends the test at the first failing hue, which the SCOPED_TRACE above names.
        ASSERT_EQ(firstPixelOffModel(colours, result, {hue, 0, kKeep}), kColours);
    }
}

// HslKernel pinned to each variant of its gray path in turn.
class HslGrayPathPinned : public velmora::test::PinnedVariantTest<GrayConverter, lightnessGrayDispatch> {};

TEST_P(HslGrayPathPinned, SaturationZeroMatchesTheModelForEveryColour) {
    const std::vector<std::uint8_t> colours = everyColour();
    std::vector<std::uint8_t> result(colours.size());
    PixelBufferInfo separate = recordFor(colours.data(), result.data(), 4096, 4096);
    // The kernel gets hue 2 × kOne but is compared with a model run with the hue kept, so on the
    // gray path the hue must have no effect.
    EXPECT_EQ(HslKernel(&separate, 2 * static_cast<std::int32_t>(kOne), 0, kKeep), -1);
    ASSERT_EQ(firstPixelOffModel(colours, result, {kKeep, 0, kKeep}), kColours);
    // The same pixels converted in place, with source and target as one buffer, must give exactly
    // the separate result.
    std::vector<std::uint8_t> inPlace = colours;
    PixelBufferInfo same = recordFor(inPlace.data(), inPlace.data(), 4096, 4096);
    HslKernel(&same, kKeep, 0, kKeep);
    ASSERT_EQ(inPlace, result);
}

TEST(HslKernel, UnpinnedGrayPathRunsTheLastSupportedVariant) {
    const auto variants = lightnessGrayVariants();
    ASSERT_STREQ(variants.front().name, "plain");
    // Searching from the back finds the last variant this CPU supports; at least one must qualify,
    // and the dispatcher must have chosen that one.
    const auto lastSupported = std::find_if(variants.rbegin(), variants.rend(),
                                            [](const auto& v) { return v.supportedByThisCpu; });
    ASSERT_NE(lastSupported, variants.rend());
    EXPECT_EQ(lightnessGrayDispatch().chosen(), lastSupported->function);
}

TEST_P(HslGrayPathPinned, EveryLengthAndAlignmentMatchesTheModel) {
    std::mt19937 random(8);
    // 403 bytes: the largest read, offset 3 plus 70 pixels of 4 bytes, ends at byte 283, inside
    // the source.
    std::vector<std::uint8_t> source(4 * 100 + 3);
    for (std::uint8_t& b : source) b = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 4; ++offset) {
        // Every count up to 70 takes each variant through its vector loops and every tail, and
        // offsets 1 to 3 misalign the source.
        for (std::size_t count = 0; count <= 70; ++count) {
            // There are four 0xEE guard bytes before and after the run. The output starts at byte
            // 4, so any write outside the count pixels changes a guard and fails the comparison.
            std::vector<std::uint8_t> expected(4 * count + 8, 0xEE);
            for (std::size_t i = 0; i < count; ++i) {
                modelRecolour(&source[offset + 4 * i], &expected[4 + 4 * i], kKeep, 0, kKeep);
            }
            std::vector<std::uint8_t> actual(4 * count + 8, 0xEE);
            variant()(source.data() + offset, actual.data() + 4, count);
            ASSERT_EQ(actual, expected) << "count " << count << " offset " << offset;
        }
    }
}

// Each pinned test gets one instance per variant that lightnessGrayVariants lists, named through
// VariantName.
INSTANTIATE_TEST_SUITE_P(Variants, HslGrayPathPinned, velmora::test::everyVariant(lightnessGrayVariants()),
                         velmora::test::VariantName());

// Pixels as (blue, green, red, fourth) through AdjustHSL in natural units.
std::array<std::uint8_t, 4> adjusted(std::array<std::uint8_t, 4> pixel, float hue, float saturation,
                                     float lightness) {
    std::array<std::uint8_t, 4> out{};
    // A one-pixel record with separate input and output, so the input array is never changed.
    PixelBufferInfo info = recordFor(pixel.data(), out.data(), 1, 1);
    EXPECT_EQ(AdjustHSL(&info, hue, saturation, lightness), -1);
    return out;
}

using Pixel = std::array<std::uint8_t, 4>;
Pixel bgr(int blue, int green, int red) {
    // The fourth byte is 9 in inputs and expectations alike, so every comparison also checks that
    // it passes through.
    return {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red), 9};
}

TEST(AdjustHsl, SaturationZeroGivesTheGrayOfTheLightness) {
    // Gray follows max + min: pure red, green and blue each have 255 and give 128, and bgr(10, 20,
    // 30) has 40 and gives 20.
    EXPECT_EQ(adjusted(bgr(0, 0, 255), -1, 0, -1), bgr(128, 128, 128));
    EXPECT_EQ(adjusted(bgr(0, 255, 0), -1, 0, -1), bgr(128, 128, 128));
    EXPECT_EQ(adjusted(bgr(255, 0, 0), -1, 0, -1), bgr(128, 128, 128));
    EXPECT_EQ(adjusted(bgr(255, 255, 255), -1, 0, -1), bgr(255, 255, 255));
    EXPECT_EQ(adjusted(bgr(0, 0, 0), -1, 0, -1), bgr(0, 0, 0));
    EXPECT_EQ(adjusted(bgr(10, 20, 30), -1, 0, -1), bgr(20, 20, 20));
    EXPECT_EQ(adjusted(bgr(200, 100, 50), -1, 0, -1), bgr(125, 125, 125));
    EXPECT_EQ(adjusted(bgr(100, 155, 120), -1, 0, -1), bgr(128, 128, 128));  // max + min = 255
    EXPECT_EQ(adjusted(bgr(1, 40, 30), -1, 0, -1), bgr(20, 20, 20));        // max + min = 41
}

TEST(AdjustHsl, LightnessFactorScalesAndCaps) {
    // White at lightness factor 0.5 becomes 128. Red at 1.5 keeps its red byte at 255 while blue
    // and green rise from 0 to 128.
    EXPECT_EQ(adjusted(bgr(255, 255, 255), -1, 0, 0.5f), bgr(128, 128, 128));
    EXPECT_EQ(adjusted(bgr(0, 0, 255), -1, -1, 1.5f), bgr(128, 128, 255));
}

TEST(AdjustHsl, HueSettingsTurnRedAroundTheCircle) {
    const Pixel red = bgr(0, 0, 255);
    // Each whole hue unit is a sixth of the circle, and 5 brings red back. 0.5 lands between
    // magenta and blue, with red at 128.
    EXPECT_EQ(adjusted(red, 0, -1, -1), bgr(255, 0, 255));  // magenta
    EXPECT_EQ(adjusted(red, 1, -1, -1), bgr(255, 0, 0));    // blue
    EXPECT_EQ(adjusted(red, 2, -1, -1), bgr(255, 255, 0));  // cyan
    EXPECT_EQ(adjusted(red, 3, -1, -1), bgr(0, 255, 0));    // green
    EXPECT_EQ(adjusted(red, 4, -1, -1), bgr(0, 255, 255));  // yellow
    EXPECT_EQ(adjusted(red, 5, -1, -1), bgr(0, 0, 255));    // red
    EXPECT_EQ(adjusted(red, 0.5f, -1, -1), bgr(255, 0, 128));
}

TEST(AdjustHsl, FullSaturationOnGrayTakesItsHueFromTheLightness) {
    // A gray pixel has no hue, so at full saturation its colour follows from the lightness alone;
    // black, with lightness 0, stays black.
    EXPECT_EQ(adjusted(bgr(100, 100, 100), -1, 1, -1), bgr(200, 0, 122));
    EXPECT_EQ(adjusted(bgr(0, 0, 0), -1, 1, -1), bgr(0, 0, 0));
}

// A negative parameter keeps its component only if it rounds to -1. One that rounds to 0 sets its
// component, whether saturation, lightness factor or hue, to 0.
TEST(AdjustHsl, SmallNegativeValuesRoundToZeroAndSetTheComponent) {
    const Pixel colour = bgr(30, 200, 90);
    EXPECT_EQ(adjusted(colour, -1, -0.5f, -1), adjusted(colour, -1, 0, -1));  // saturation 0
    EXPECT_EQ(adjusted(colour, -1, -0.25f, -1), adjusted(colour, -1, 0, -1));
    EXPECT_EQ(adjusted(colour, -1, -1, -0.5f), bgr(0, 0, 0));                  // lightness factor 0
    EXPECT_EQ(adjusted(bgr(0, 0, 255), -0.5f, -1, -1), bgr(255, 0, 255));      // hue 0
    EXPECT_EQ(adjusted(colour, -1, -1, -1), colour);                           // -1 keeps
    EXPECT_EQ(adjusted(colour, -1, -0.51f, -1), colour);                       // rounds to -1: keeps
}

TEST(AdjustHsl, SaturationAboveOneCountsAsOne) {
    // The fixed seed gives the same 2000 pixels on each run. The second check shows that the clamp
    // holds while hue and lightness are also set.
    std::mt19937 random(3);
    for (int i = 0; i < 2000; ++i) {
        const Pixel pixel = bgr(random() % 256, random() % 256, random() % 256);
        EXPECT_EQ(adjusted(pixel, -1, 2.5f, -1), adjusted(pixel, -1, 1, -1));
        EXPECT_EQ(adjusted(pixel, 0.25f, 1500.0f, 0.75f), adjusted(pixel, 0.25f, 1, 0.75f));
    }
}

TEST(AdjustHsl, ParametersBeyondThirtyTwoBitsRaiseOverflowAndConvertNothing) {
    // Each set has one parameter out of range: too large, too small, infinite or NaN. Lightness
    // fails at 2048, while hue 2047.99 below passes, which puts the bound between them.
    for (const std::array<float, 3>& parameters :
         {std::array<float, 3>{3000.0f, -1, -1}, std::array<float, 3>{-1, -1, 2048.0f},
          std::array<float, 3>{-1, INFINITY, -1}, std::array<float, 3>{NAN, -1, -1},
          std::array<float, 3>{-3e9f, -1, -1}}) {
        Pixel in = bgr(1, 2, 3), out = bgr(7, 7, 7);
        PixelBufferInfo info = recordFor(in.data(), out.data(), 1, 1);
        try {
            AdjustHSL(&info, parameters[0], parameters[1], parameters[2]);
            ADD_FAILURE() << "no error";
        } catch (const velmora::runtime::RuntimeError& error) {
            EXPECT_EQ(error.number(), 6);
        }
        // The output still holds its 7s, so the check comes before any pixel is written.
        EXPECT_EQ(out, bgr(7, 7, 7));
    }
    Pixel in = bgr(1, 2, 3), out{};
    PixelBufferInfo info = recordFor(in.data(), out.data(), 1, 1);
    EXPECT_EQ(AdjustHSL(&info, 2047.99f, -1, -1), -1);  // just inside the range
}

TEST(HslKernel, RandomParametersOverRandomPixelsMatchTheModel) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::int32_t one = static_cast<std::int32_t>(kOne);
    // The values sit at and beside kOne, its fractions and its multiples, including 6 × kOne and
    // beyond, up to both int32 limits.
    const std::vector<std::int32_t> interesting = {
        -1, -one, 0, 1, one / 3, one / 2, one - 1, one, one + 1, 3 * one / 2, 2 * one, 5 * one + 12345,
        6 * one, 6 * one + one / 2, 7 * one, 13 * one, 255 * one, 256 * one + 77, 2000 * one,
        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
    const auto pick = [&] {
        // About a third of the picks are raw 32-bit random numbers instead.
        return random() % 3 == 0 ? static_cast<std::int32_t>(random())
                                 : interesting[random() % interesting.size()];
    };
    for (int round = 0; round < 400; ++round) {
        const HslParameters parameters{pick(), pick(), pick()};
        // 997 pixels is a prime count, so no vector width divides it and every path ends in a
        // tail.
        std::vector<std::uint8_t> source(4 * 997);
        for (std::uint8_t& b : source) b = static_cast<std::uint8_t>(byte(random));
        std::vector<std::uint8_t> separate(source.size());
        PixelBufferInfo info = recordFor(source.data(), separate.data(), 997, 1);
        HslKernel(&info, parameters.hue, parameters.saturation, parameters.lightness);
        ASSERT_EQ(firstPixelOffModel(source, separate, parameters), 997u)
            << parameters.hue << " " << parameters.saturation << " " << parameters.lightness;

        std::vector<std::uint8_t> inPlace = source;
        PixelBufferInfo same = recordFor(inPlace.data(), inPlace.data(), 997, 1);
        HslKernel(&same, parameters.hue, parameters.saturation, parameters.lightness);
        ASSERT_EQ(inPlace, separate);
    }
}

TEST(HslKernel, ARecordWithoutPixelsReadsAndWritesNothing) {
    // A zeroed record has no pixel pointer and zero size. With negative sizes or a null record the
    // calls must still return -1 without touching memory, since every pointer here is null.
    PixelBufferInfo empty{};
    EXPECT_EQ(HslKernel(&empty, -1, 0, -1), -1);
    EXPECT_EQ(AdjustHSL(&empty, -1, 0, -1), -1);
    EXPECT_EQ(AdjustHSL(&empty, 0.5f, 0.5f, 0.5f), -1);
    PixelBufferInfo negative = recordFor(nullptr, nullptr, -5, 10);
    EXPECT_EQ(HslKernel(&negative, 1, 1, 1), -1);
    negative = recordFor(nullptr, nullptr, 10, -5);
    EXPECT_EQ(HslKernel(&negative, 1, 1, 1), -1);
    EXPECT_EQ(HslKernel(nullptr, -1, 0, -1), -1);
    EXPECT_EQ(AdjustHSL(nullptr, -1, 0, -1), -1);
}

// The target's width and height say how many pixels there are; the source's
// may differ (a record filled by hand) and must not widen the run.
TEST(HslKernel, CountsThePixelsOfTheTargetRecord) {
    // Source pixels of 200 against a target of 7s, so a written byte shows as no longer 7.
    std::vector<std::uint8_t> source(4 * 64, 200), destination(4 * 64, 7);
    const std::int32_t one = static_cast<std::int32_t>(kOne);
    // The three sets take the gray path, the all-kept copy and the general path, so each of them
    // must count from the target.
    for (const auto& [hue, saturation, lightness] : {std::tuple{-1, 0, -1}, std::tuple{-1, -1, -1},
                                                     std::tuple{one, one / 2, one}}) {
        std::fill(destination.begin(), destination.end(), 7);
        PixelBufferInfo info = recordFor(source.data(), destination.data(), 8, 8);
        // The target says 3 × 2 = 6 pixels while the source says 8 × 8 = 64. Byte 23, the last of
        // the sixth pixel, must be written, and bytes from 24 on must stay 7.
        info.TargetBitmap.bmWidth = 3;
        info.TargetBitmap.bmHeight = 2;
        EXPECT_EQ(HslKernel(&info, hue, saturation, lightness), -1);
        EXPECT_NE(destination[4 * 6 - 1], 7) << "the sixth pixel was written";
        EXPECT_TRUE(std::all_of(destination.begin() + 4 * 6, destination.end(), [](std::uint8_t b) { return b == 7; }))
            << "only 3 x 2 pixels were to be written";
    }
}

}  // namespace
