// Row routines of the library and the pixel engine: a plain reference per
// operation and its vectorised variants, one file per instruction set. Each
// variant gives exactly the bytes of its plain routine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cpu_features.h"
#include "variant_dispatch.h"

namespace velmora::gray {

// Converts `pixelCount` consecutive pixels starting at `row` in place, reading
// and writing exactly their bytes.
using RowConverter = void (*)(std::uint8_t* row, std::size_t pixelCount);

// 24-bit blue-green-red pixels.
void convertRowPlain(std::uint8_t* row, std::size_t pixelCount);
// 32-bit pixels: blue, green, red and a fourth byte that keeps its value.
void convertBgrxRowPlain(std::uint8_t* row, std::size_t pixelCount);

}  // namespace velmora::gray

namespace velmora::engine {

// The kernel's gray path for 32-bit pixels: floor((max + min) / 2) of the
// channels, 128 for max + min = 255; the fourth byte is copied.
using GrayConverter = void (*)(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixelCount);

void lightnessGrayPlain(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixelCount);

}  // namespace velmora::engine

namespace velmora::rows {

// One instruction set's variant of each routine.
struct InstructionSetRows {
    gray::RowConverter gray24;
    gray::RowConverter grayBgrx;
    engine::GrayConverter lightnessGray;
};

#if VELMORA_HAS_X86_VARIANTS
extern const InstructionSetRows kSse2Rows;
extern const InstructionSetRows kAvx2Rows;
extern const InstructionSetRows kAvx512Rows;
#endif

// A routine's variant table: the plain one first, then ever wider ones, each
// marked with whether this CPU and operating system run it.
template <typename Function>
auto variantTable(Function plain, [[maybe_unused]] Function InstructionSetRows::*routine) {
#if VELMORA_HAS_X86_VARIANTS
    return std::array<Variant<Function>, 4>{{{"plain", plain, true},
                                             {"sse2", kSse2Rows.*routine, cpu::hasSse2()},
                                             {"avx2", kAvx2Rows.*routine, cpu::hasAvx2()},
                                             {"avx512", kAvx512Rows.*routine, cpu::hasAvx512()}}};
#else
    return std::array<Variant<Function>, 1>{{{"plain", plain, true}}};
#endif
}

// The variant table of the routine whose plain reference is `Plain` and whose
// vectorised variants are `Routine`, and the choice among them, each made once.
template <auto Plain, auto Routine>
auto variantsOf() {
    using Function = decltype(Plain);
    static const auto table = variantTable<Function>(Plain, Routine);
    return std::span<const Variant<Function>>(table);
}

template <auto Plain, auto Routine>
VariantDispatch<decltype(Plain)>& dispatchOf() {
    static constinit VariantDispatch<decltype(Plain)> dispatch(variantsOf<Plain, Routine>);
    return dispatch;
}

}  // namespace velmora::rows
