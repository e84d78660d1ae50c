// What the CPU running this process can execute. Vectorised code is built into
// every x86 binary and chosen at run time, so the baseline build needs nothing
// beyond SSE2 (which 32-bit builds enable with -msse2).
#pragma once

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define VELMORA_HAS_X86_VARIANTS 1
#else
#define VELMORA_HAS_X86_VARIANTS 0
#endif

#if VELMORA_HAS_X86_VARIANTS
#include <cpuid.h>

#include <cstdint>

namespace velmora::cpu {

inline bool hasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

inline bool hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Whether the operating system saves and restores the vector, 256-bit, mask
// and 512-bit register state (XCR0 bits 1, 2, 5, 6 and 7) on a task switch:
// without it the CPU's AVX-512 must not be used.
inline bool systemSavesAvx512State() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & bit_OSXSAVE) == 0) return false;
    std::uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr std::uint32_t kVectorMaskAndZmmState = 0xE6;
    return (low & kVectorMaskAndZmmState) == kVectorMaskAndZmmState;
}

// The instruction sets the 512-bit variants are compiled for (the target of
// pixel_rows_avx512.cpp), and the system's support for their registers.
inline bool hasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vnni") && systemSavesAvx512State();
}

}  // namespace velmora::cpu
#endif
