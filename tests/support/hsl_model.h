// A plain model of the kernel's arithmetic, written for the tests: 64-bit
// integers throughout, the sector table for sectors 0 to 5 and the rotation
// rule beyond them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace velmora::test {

constexpr std::int64_t kModelOne = 1 << 20;

// component * 255 / 2^20 rounded half up, at most 255.
inline std::uint8_t modelByte(std::int64_t component) {
    const std::int64_t rounded = (component * 255 + kModelOne / 2) / kModelOne;
    return static_cast<std::uint8_t>(std::min<std::int64_t>(rounded, 255));
}

// One pixel (blue, green, red, fourth) through the model; a saturation above
// ONE counts as ONE.
inline void modelRecolour(const std::uint8_t* in, std::uint8_t* out, std::int32_t hue, std::int32_t saturation,
                          std::int32_t lightness) {
    const std::int64_t one = kModelOne;
    const std::int64_t b = in[0], g = in[1], r = in[2];
    const std::int64_t largest = std::max({b, g, r}), smallest = std::min({b, g, r});
    const std::int64_t sum = largest + smallest, delta = largest - smallest;

    std::int64_t sat;
    if (saturation >= 0) {
        sat = std::min<std::int64_t>(saturation, one);
    } else {
        const std::int64_t d = sum < 255 ? sum : 510 - sum;
        sat = d == 0 ? 0 : delta * one / d;
    }
    std::int64_t light = sum * (one / 2) / 255;
    if (lightness >= 0) light = light * lightness / one;
    light = std::min(light, one);

    std::int64_t blue = light, green = light, red = light;
    if (sat != 0) {
        const std::int64_t p = light >= one / 2 ? light - (one - light) * sat / one : (one - sat) * light / one;
        const std::int64_t q = 2 * light - p;
        std::int64_t h;
        if (hue >= 0) {
            h = hue;
        } else if (delta == 0) {
            h = (p + q) / 2;
        } else if (b == largest && g != largest) {
            h = one + (g - r) * one / delta;
        } else if (g == largest && r != largest) {
            h = 3 * one + (r - b) * one / delta;
        } else {
            h = 5 * one + (b - g) * one / delta;
        }
        const std::int64_t sector = h >> 20;
        std::int64_t fraction = h & (one - 1);
        if (sector % 2 == 0) fraction = one - fraction;
        const std::int64_t m = p + fraction * (q - p) / one;
        switch (sector) {
            case 0: blue = q, green = p, red = m; break;
            case 1: blue = q, green = m, red = p; break;
            case 2: blue = m, green = q, red = p; break;
            case 3: blue = p, green = q, red = m; break;
            case 4: blue = p, green = m, red = q; break;
            case 5: blue = m, green = p, red = q; break;
            default: {
                // Beyond sector 5: the triple (m, q, p), its ends exchanged in
                // odd sectors, turned (blue, green, red) -> (red, blue, green)
                // by j = (sector / 2) mod 128: not at all for j = 1, twice for
                // j = 0, once for any other j.
                std::array<std::int64_t, 3> triple = {m, q, p};
                if (sector & 1) std::swap(triple[0], triple[2]);
                const std::int64_t j = (sector / 2) & 127;
                const int rotations = j == 0 ? 2 : j == 1 ? 0 : 1;
                for (int r = 0; r < rotations; ++r) triple = {triple[2], triple[0], triple[1]};
                blue = triple[0], green = triple[1], red = triple[2];
            }
        }
    }
    const std::uint8_t fourth = in[3];
    out[0] = modelByte(blue);
    out[1] = modelByte(green);
    out[2] = modelByte(red);
    out[3] = fourth;
}

}  // namespace velmora::test
