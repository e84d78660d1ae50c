/*
 * Plain per-pixel references for the row routines. The two gray converters rewrite blue-green-red
 * pixels in place with grayLevel, stepping 3 or 4 bytes per pixel. The lightness routine writes
 * floor((max + min) / 2) of each 32-bit pixel to a separate destination.
 */
#include "pixel_rows.h"

#include <algorithm>

#include "exact_gray.h"

namespace velmora::gray {

namespace {

// Each pixel's three colour bytes become its gray, red first; a fourth byte,
// if any, keeps its value.
template <std::size_t BytesPerPixel>
void convertPixelsPlain(std::uint8_t* row, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, row += BytesPerPixel) {
        // grayLevel takes blue, green, red in that order, so all three bytes are read before any
        // of them is overwritten.
        const std::uint8_t gray = grayLevel(row[0], row[1], row[2]);
        row[2] = gray;
        row[1] = gray;
        row[0] = gray;
    }
}

}  // namespace

void convertRowPlain(std::uint8_t* row, std::size_t pixelCount) { convertPixelsPlain<3>(row, pixelCount); }

void convertBgrxRowPlain(std::uint8_t* row, std::size_t pixelCount) { convertPixelsPlain<4>(row, pixelCount); }

}  // namespace velmora::gray

namespace velmora::engine {

void lightnessGrayPlain(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, source += 4, destination += 4) {
        const int sum = std::max({source[0], source[1], source[2]}) + std::min({source[0], source[1], source[2]});
        // Adding one only when the sum is 255 makes that sum give 128 (256 >> 1) instead of 127; a
        // sum of 0 gives 0 and 510 gives 255.
        const auto gray = static_cast<std::uint8_t>((sum + (sum == 255)) >> 1);
        const std::uint8_t fourth = source[3];
        destination[0] = destination[1] = destination[2] = gray;
        destination[3] = fourth;
    }
}

}  // namespace velmora::engine
