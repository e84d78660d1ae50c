// Google Benchmark of the hue/saturation/lightness kernel over a 1920 x 1080
// buffer of 32-bit pixels: the program's call (saturation 0, hue and
// lightness kept) through HslKernel and through each gray variant, the plain
// per-pixel kernel with the same parameters, and the general kernel with all
// three parameters set, each against a memcpy of the buffer and the in-place
// floor (in_place_floor.h) in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "hsl_kernel.h"
#include "in_place_floor.h"
#include "recording_reporter.h"

namespace {

using namespace velmora::engine;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 2,073,600 pixels. Every buffer holds 4 bytes per pixel, 8,294,400 bytes in all.
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

// A fixed seed gives every run and every benchmark the same bytes. The buffer is built once on
// first use and then shared, read-only, by all the benchmarks.
const std::vector<std::uint8_t>& sourcePixels() {
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> bytes(4 * kPixels);
        std::mt19937 random(4);
        // Only the low byte of each generator output is kept.
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
        return bytes;
    }();
    return pixels;
}

// The reference that the other times are divided by in the final table. The target is allocated
// once outside the loop, so only the copy is timed.
void memcpyBuffer(benchmark::State& state) {
    std::vector<std::uint8_t> target(sourcePixels().size());
    for (auto _ : state) {
        std::memcpy(target.data(), sourcePixels().data(), target.size());
        benchmark::ClobberMemory();
    }
}

void inPlaceFloor(benchmark::State& state) {
    // A private copy, because the pass writes in place. Complementing twice restores the bytes, so
    // no reset is needed between iterations.
    std::vector<std::uint8_t> pixels = sourcePixels();
    for (auto _ : state) {
        velmora::bench::inPlaceFloorPass(pixels.data(), pixels.size());
        benchmark::ClobberMemory();
    }
}

// Only the source pointer, the target pointer and the target's width and height are set. The rest
// of PixelBufferInfo stays zero from the value-initialisation. The const_cast only fits the shared
// source into the bmBits field.
void kernel(benchmark::State& state, HslParameters parameters) {
    std::vector<std::uint8_t> target(sourcePixels().size());
    PixelBufferInfo info{};
    info.SourceBitmap.bmBits = const_cast<std::uint8_t*>(sourcePixels().data());
    info.TargetBitmap.bmBits = target.data();
    info.TargetBitmap.bmWidth = kWidth;
    info.TargetBitmap.bmHeight = kHeight;
    for (auto _ : state) {
        HslKernel(&info, parameters.hue, parameters.saturation, parameters.lightness);
        benchmark::ClobberMemory();
    }
    // Counts 4 bytes per pixel per iteration, so the report shows bytes of 32-bit pixels handled
    // per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 * kPixels);
}

// The same parameters as kernel, passed straight to recolourPlain over the pixel count, without a
// PixelBufferInfo.
void plainKernel(benchmark::State& state, HslParameters parameters) {
    std::vector<std::uint8_t> target(sourcePixels().size());
    for (auto _ : state) {
        recolourPlain(sourcePixels().data(), target.data(), kPixels, parameters);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4 * kPixels);
}

// Calls one gray converter directly, from the shared source into a private target. This leaves out
// whatever HslKernel does around it.
void grayVariant(benchmark::State& state, GrayConverter convert) {
    std::vector<std::uint8_t> target(sourcePixels().size());
    for (auto _ : state) {
        convert(sourcePixels().data(), target.data(), kPixels);
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // In the hue, saturation, lightness order that kernel passes on: saturation 0 with -1 for the
    // other two.
    const HslParameters grayCall{-1, 0, -1};
    // Hue 1.5, saturation 0.5 and lightness 0.9 times kOne, computed in 32-bit integers.
    const HslParameters everyParameter{static_cast<std::int32_t>(kOne) * 3 / 2, static_cast<std::int32_t>(kOne) / 2,
                                       static_cast<std::int32_t>(kOne) * 9 / 10};
    benchmark::RegisterBenchmark("memcpy", memcpyBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("in-place floor", inPlaceFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("HslKernel saturation 0", kernel, grayCall)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Only variants this CPU runs are registered, each named "gray " followed by the variant name.
    for (const auto& variant : lightnessGrayVariants()) {
        if (!variant.supportedByThisCpu) continue;
        benchmark::RegisterBenchmark((std::string("gray ") + variant.name).c_str(), grayVariant, variant.function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("plain kernel saturation 0", plainKernel, grayCall)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("HslKernel every parameter set", kernel, everyParameter)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    velmora::bench::RecordingReporter reporter;  // times in ms
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // reporter.times is keyed by the registered names, so these strings must match the
    // registrations exactly.
    const double memcpyMs = reporter.times["memcpy"];
    const double floorMs = reporter.times["in-place floor"];
    std::printf("\n%-32s %10s %10s %10s %12s\n", "1920 x 1080, 32-bit pixels", "ms", "x memcpy", "x floor",
                "Mpixel/s");
    for (const auto& [name, ms] : reporter.times) {
        // Mpixel/s is pixels per millisecond divided by 1000: 2,073,600 pixels in 2 ms gives
        // 1036.8.
        std::printf("%-32s %10.3f %10.2f %10.2f %12.1f\n", name.c_str(), ms, ms / memcpyMs, ms / floorMs,
                    kPixels / ms / 1000.0);
    }
    benchmark::Shutdown();
    return 0;
}
