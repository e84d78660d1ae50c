/*
 * Recolours four-byte pixels by converting each one to HSL in 12.20 fixed point, setting or
 * scaling every component whose parameter is non-negative, and converting back to bytes. HslKernel
 * picks one of three paths. It uses the dispatched gray converter when saturation is 0 and
 * lightness is kept, and a plain copy when all three components are kept. Otherwise it uses
 * recolourPlain, which runs recolourPixel on each pixel.
 */
#include "hsl_kernel.h"

#include <algorithm>
#include <cstring>
#include <utility>


namespace velmora::engine {
namespace {

// A component 0..ONE as a byte: v * 255 / 2^20 rounded half up, at most 255.
std::uint8_t componentByte(std::uint32_t v) {
    const std::uint32_t x = v * 255u;
    // Bit 19 of x is the first bit below the byte, so adding it rounds: for kHalf, x >> 20 is 127
    // and bit 19 is set, giving 128.
    const std::uint32_t byte = (x >> 20) + ((x >> 19) & 1u);
    return static_cast<std::uint8_t>(std::min(byte, 255u));
}

std::uint32_t fixedProduct(std::uint32_t a, std::uint32_t b) {
    // Truncates the 64-bit product back to 12.20: kHalf times kHalf is 2^38 >> 20 = 2^18, a
    // quarter.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(a) * b) >> 20);
}

std::uint32_t saturationOf(std::int32_t saturation, std::uint32_t sum, std::uint32_t delta) {
    if (saturation >= 0) return std::min(static_cast<std::uint32_t>(saturation), kOne);
    // The HSL divisor is max + min below 255, else 510 minus it. For blue 200, green 100, red 0,
    // sum and delta are both 200, giving ONE. Black (sum 0) and white (510) give 0.
    const std::uint32_t d = sum < 255 ? sum : 510 - sum;
    return d == 0 ? 0 : (delta << 20) / d;
}

std::uint32_t lightnessOf(std::int32_t factor, std::uint32_t sum) {
    // This is sum / 510 in 12.20, so 510 gives exactly ONE and 255 gives kHalf.
    std::uint32_t lightness = (sum << 19) / 255;
    if (factor >= 0) lightness = fixedProduct(lightness, static_cast<std::uint32_t>(factor));
    return std::min(lightness, kOne);
}

std::uint32_t hueOf(std::int32_t hue, int blue, int green, int red, int max, int delta, std::uint32_t p,
                    std::uint32_t q) {
    if (hue >= 0) return static_cast<std::uint32_t>(hue);
    // This is reached only for a gray pixel given a positive saturation. Since p + q is twice the
    // lightness, the hue equals the lightness.
    if (delta == 0) return (p + q) >> 1;
    const auto sixth = [delta](int difference) {  // difference * ONE / delta, truncated toward zero
        return difference * static_cast<std::int32_t>(kOne) / delta;
    };
    constexpr auto one = static_cast<std::int32_t>(kOne);
    // Each difference lies within ±delta, so blue max spans 0..2, green 2..4 and red 4..6. Ties
    // fall through in order: blue with red at max gives 0, blue with green gives 2, and green with
    // red gives 4.
    if (blue == max && green != max) return static_cast<std::uint32_t>(1 * one + sixth(green - red));
    if (green == max && red != max) return static_cast<std::uint32_t>(3 * one + sixth(red - blue));
    return static_cast<std::uint32_t>(5 * one + sixth(blue - green));
}

void recolourPixel(const std::uint8_t* in, std::uint8_t* out, const HslParameters& parameters) {
    const int blue = in[0], green = in[1], red = in[2];
    // All four input bytes are read before any output is written, so in and out may be the same
    // pixel.
    const std::uint8_t fourth = in[3];
    const int max = std::max({blue, green, red});
    const int min = std::min({blue, green, red});
    const auto sum = static_cast<std::uint32_t>(max + min);
    const auto delta = static_cast<std::uint32_t>(max - min);

    const std::uint32_t saturation = saturationOf(parameters.saturation, sum, delta);
    const std::uint32_t lightness = lightnessOf(parameters.lightness, sum);
    std::uint32_t components[3] = {lightness, lightness, lightness};  // blue, green, red

    if (saturation != 0) {
        // p is the smallest component and q = 2·lightness − p the largest, on either side of one
        // half.
        const std::uint32_t p = lightness >= kHalf ? lightness - fixedProduct(kOne - lightness, saturation)
                                                   : fixedProduct(kOne - saturation, lightness);
        const std::uint32_t q = 2 * lightness - p;
        const std::uint32_t hue = hueOf(parameters.hue, blue, green, red, max, static_cast<int>(delta), p, q);

        const std::uint32_t sector = hue >> 20;
        std::uint32_t fraction = hue & (kOne - 1);
        // In even sectors m falls from q: hue 2.25·ONE gives fraction 0.75, so m = p + 0.75(q −
        // p), with blue easing off between cyan and green.
        if (sector % 2 == 0) fraction = kOne - fraction;
        const std::uint32_t m = p + fixedProduct(fraction, q - p);

        // Sector 2 is (m, q, p); odd sectors swap blue and red; then the triple
        // turns (blue, green, red) -> (red, blue, green) by the sector pair.
        components[0] = m, components[1] = q, components[2] = p;
        if (sector % 2 == 1) std::swap(components[0], components[2]);
        const std::uint32_t pair = (sector >> 1) % 128;
        // Pair 0 turns twice, pair 1 not at all, and any other pair once. For sector 4, where m =
        // q, (q, q, p) becomes (p, q, q), which is yellow.
        const int turns = pair == 1 ? 0 : pair == 0 ? 2 : 1;
        for (int turn = 0; turn < turns; ++turn) {
            const std::uint32_t blue = components[0], green = components[1];
            components[0] = components[2], components[1] = blue, components[2] = green;
        }
    }
    out[0] = componentByte(components[0]);
    out[1] = componentByte(components[1]);
    out[2] = componentByte(components[2]);
    out[3] = fourth;
}

std::size_t pixelCountOf(const BitmapRecord& target) {
    // The 64-bit product keeps width times height from wrapping in 32 bits.
    if (target.bmWidth <= 0 || target.bmHeight <= 0) return 0;
    return static_cast<std::size_t>(static_cast<std::uint64_t>(target.bmWidth) *
                                    static_cast<std::uint64_t>(target.bmHeight));
}

}  // namespace

void recolourPlain(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixelCount,
                   const HslParameters& parameters) {
    for (std::size_t i = 0; i < pixelCount; ++i, source += 4, destination += 4) {
        recolourPixel(source, destination, parameters);
    }
}

std::span<const Variant<GrayConverter>> lightnessGrayVariants() {
    return rows::variantsOf<lightnessGrayPlain, &rows::InstructionSetRows::lightnessGray>();
}

VariantDispatch<GrayConverter>& lightnessGrayDispatch() {
    return rows::dispatchOf<lightnessGrayPlain, &rows::InstructionSetRows::lightnessGray>();
}

std::int32_t HslKernel(PixelBufferInfo* info, std::int32_t hue, std::int32_t saturation, std::int32_t lightness) {
    // The count comes from TargetBitmap alone, and the source is read over the same count.
    const std::size_t pixels = info ? pixelCountOf(info->TargetBitmap) : 0;
    if (pixels == 0) return -1;
    const auto* source = static_cast<const std::uint8_t*>(info->SourceBitmap.bmBits);
    auto* destination = static_cast<std::uint8_t*>(info->TargetBitmap.bmBits);
    // A lightness factor with saturation 0 still goes through recolourPlain.
    if (saturation == 0 && lightness < 0) {
        lightnessGrayDispatch().chosen()(source, destination, pixels);
    } else if (hue < 0 && saturation < 0 && lightness < 0) {
        // memmove allows overlapping blocks, and the same block needs no copy.
        if (source != destination) std::memmove(destination, source, 4 * pixels);
    } else {
        recolourPlain(source, destination, pixels, {hue, saturation, lightness});
    }
    return -1;
}

}  // namespace velmora::engine
