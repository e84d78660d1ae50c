/*
 * The plain strength converter, and the table of variants a caller picks from, each with its name,
 * its routine and whether this processor can run it; without x86 variants only the plain entry
 * exists.
 */
#include "strength_rows.h"

#include <array>

#include "exact_gray.h"

namespace velmora::gray {

void strengthBgrxRowPlain(std::uint8_t* row, std::size_t pixelCount, unsigned percent) {
    for (std::size_t i = 0; i < pixelCount; ++i, row += 4) {
        // Taken before the loop below writes any channel, since it reads all three.
        const unsigned gray = grayLevel(row[0], row[1], row[2]);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Adding 50 before the division rounds halves up: c = 0, gray = 1, percent = 50 gives
            // (0 + 50 + 50) / 100 = 1.
            row[channel] = static_cast<std::uint8_t>((row[channel] * (100 - percent) + gray * percent + 50) / 100);
        }
    }
}

std::span<const Variant<StrengthRowConverter>> strengthRowConverterVariants() {
#if VELMORA_HAS_X86_VARIANTS
    static const std::array<Variant<StrengthRowConverter>, 4> table{{
        {"plain", strengthBgrxRowPlain, true},
        {"sse2", rows::kSse2StrengthRow, cpu::hasSse2()},
        {"avx2", rows::kAvx2StrengthRow, cpu::hasAvx2()},
        {"avx512", rows::kAvx512StrengthRow, cpu::hasAvx512()},
    }};
#else
    static const std::array<Variant<StrengthRowConverter>, 1> table{{{"plain", strengthBgrxRowPlain, true}}};
#endif
    return table;
}

}  // namespace velmora::gray
