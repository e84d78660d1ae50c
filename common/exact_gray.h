// The exact gray of a blue-green-red pixel, and the integer route by which
// the vectorised converters reach the same byte without floating point for
// almost every pixel.
//
// The gray is 0.299 R + 0.587 G + 0.114 B formed in doubles in that order
// (each product and each sum rounded to double) and truncated toward zero.
//
// Why integers give the same result: N = 299 R + 587 G + 114 B is the exact
// weighted sum times 1000. The double sum is made of two products and two
// sums below 256, each rounded once, so it lies within 1e-12 of N / 1000.
// Where N is not a multiple of 1000 the exact sum is at least 0.001 away from
// every integer, so both truncate to the same value: N / 1000.
//
// Where it does not: where N is a multiple of 1000 (every pixel with three
// equal channels among them) the exact sum is an integer and the double sum
// may lie just below it (128, 128, 128 gives 127.99999999999999). Only the
// double arithmetic decides those pixels, and every routine computes them
// with grayLevel's products and sums, or, for pixels of three equal channels,
// reads them from a table made by grayLevel (kGrayOfGrayIsLower).
//
// Vector lanes divide by 1000 in two steps: N / 8 fits 16 bits, and
// (N / 8) / 125 is the high half of a 16-bit product shifted right.
#pragma once

#include <array>
#include <cstdint>

namespace velmora::gray {

// Weights of red, green and blue; each is the double nearest to its decimal.
inline constexpr double kRedWeight = 0.299;
inline constexpr double kGreenWeight = 0.587;
inline constexpr double kBlueWeight = 0.114;

// The same weights in thousandths, and their divisor.
inline constexpr int kRedThousandths = 299;
inline constexpr int kGreenThousandths = 587;
inline constexpr int kBlueThousandths = 114;
inline constexpr int kWeightDivisor = 1000;
static_assert(kRedThousandths + kGreenThousandths + kBlueThousandths == kWeightDivisor);

// The largest weighted sum N, and the largest N / 8.
inline constexpr int kMaxWeightedSum = 255 * kWeightDivisor;
inline constexpr int kEighthsShift = 3;
inline constexpr int kMaxEighths = kMaxWeightedSum >> kEighthsShift;
inline constexpr int kEighthsDivisor = kWeightDivisor >> kEighthsShift;  // 125

// (N / 8) / 125 = (N / 8) * kEighthsReciprocal >> kEighthsReciprocalShift for
// every N / 8 up to kMaxEighths: the high half of the 16-bit product, shifted
// right by kQuotientShift.
inline constexpr int kEighthsReciprocal = 33555;
inline constexpr int kEighthsReciprocalShift = 22;
inline constexpr int kQuotientShift = kEighthsReciprocalShift - 16;

// N / 8 is a multiple of 125 exactly when (N / 8) times the inverse of 125
// modulo 2^16 is at most 65535 / 125.
inline constexpr int kInverseOfEighthsDivisor = 30933;
inline constexpr int kMultipleOfEighthsDivisorBound = 0xFFFF / kEighthsDivisor;

namespace detail {
constexpr bool eighthsArithmeticHolds() {
    for (int eighths = 0; eighths <= kMaxEighths; ++eighths) {
        if ((eighths * kEighthsReciprocal) >> kEighthsReciprocalShift != eighths / kEighthsDivisor) return false;
        const bool multiple = ((eighths * kInverseOfEighthsDivisor) & 0xFFFF) <= kMultipleOfEighthsDivisorBound;
        if (multiple != (eighths % kEighthsDivisor == 0)) return false;
    }
    return true;
}
}  // namespace detail
static_assert(kMaxEighths < 0x8000 && detail::eighthsArithmeticHolds());

// The gray level of one pixel: the weighted sum formed in double precision in
// the order red, green, blue (each product and sum rounded to double), then
// truncated toward zero.
constexpr std::uint8_t grayLevel(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    double sum = red * kRedWeight;
    sum = sum + green * kGreenWeight;
    sum = sum + blue * kBlueWeight;
    return static_cast<std::uint8_t>(static_cast<int>(sum));
}

// A gray pixel (value v in every channel) has the gray v or v - 1; bit v of
// this table is set where it is v - 1.
inline constexpr std::array<std::uint32_t, 8> kGrayOfGrayIsLower = [] {
    std::array<std::uint32_t, 8> table{};
    for (int value = 0; value < 256; ++value) {
        const auto v = static_cast<std::uint8_t>(value);
        if (grayLevel(v, v, v) != value) table[value / 32] |= 1u << (value % 32);
    }
    return table;
}();

namespace detail {
constexpr bool grayOfGrayIsValueOrOneLower() {
    for (int value = 0; value < 256; ++value) {
        const auto v = static_cast<std::uint8_t>(value);
        const int lower = (kGrayOfGrayIsLower[value / 32] >> (value % 32)) & 1;
        if (grayLevel(v, v, v) != value - lower) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::grayOfGrayIsValueOrOneLower());

}  // namespace velmora::gray
