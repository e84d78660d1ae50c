// Google Benchmark of the gray conversion at 1920 x 1080: a memcpy of the
// buffer, the in-place floor and ConvertToGray pinned to each variant, on random and on
// screen-like content; a ratio table follows the usual report.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gray_timing.h"
#include "recording_reporter.h"

namespace {

using namespace velmora::bench;

// Built once on first use and kept for the program's life, so the Scene pointers handed to
// RegisterBenchmark stay valid through every run. The ratio table afterwards walks the same two
// scenes in the same order.
const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {randomScene(1920, 1080), screenLikeScene(1920, 1080)};
    return all;
}

// The target is allocated once, outside the loop, so only the copy is timed. DoNotOptimize and
// ClobberMemory stop the compiler from dropping the copy, whose result is otherwise unused.
void memcpyScene(benchmark::State& state, const Scene* original) {
    std::vector<std::uint8_t> target(original->pixels.size());
    for (auto _ : state) {
        std::memcpy(target.data(), original->pixels.data(), original->pixels.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

// Works on its own copy so the shared original stays intact. The pass complements every byte, so
// repeated iterations just toggle the buffer and need no reset between them.
void floorScene(benchmark::State& state, const Scene* original) {
    Scene scene = *original;
    for (auto _ : state) {
        inPlaceFloorPass(scene.pixels.data(), scene.pixels.size());
        benchmark::ClobberMemory();
    }
}

// The PinnedVariant lives for the whole benchmark, so every ConvertToGray call runs the named
// variant. The colour pixels are restored with timing paused, so each conversion starts from the
// original picture rather than from an already gray one.
void convertPinned(benchmark::State& state, const Scene* original, std::string variant) {
    const velmora::PinnedVariant pinned(velmora::gray::rowConverterDispatch(), variant);
    Scene scene = *original;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(scene.pixels.data(), original->pixels.data(), original->pixels.size());
        state.ResumeTiming();
        convertScene(scene);
        benchmark::ClobberMemory();
    }
}

// Gives names such as "memcpy/random". main builds each name twice, once to register and once to
// look up its time, so both must come from here.
std::string benchmarkName(const Scene& scene, const std::string& routine) {
    return routine + "/" + scene.name;
}

}  // namespace

int main(int argc, char** argv) {
    for (const Scene& scene : scenes()) {
        benchmark::RegisterBenchmark(benchmarkName(scene, "memcpy").c_str(), memcpyScene, &scene)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(benchmarkName(scene, "floor").c_str(), floorScene, &scene)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const std::string& variant : supportedVariants()) {
            benchmark::RegisterBenchmark(benchmarkName(scene, variant).c_str(), convertPinned, &scene, variant)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;  // times in ms
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<std::string> names;
    std::vector<std::vector<double>> table;
    for (const Scene& scene : scenes()) {
        // Each row follows the layout printRatioTable reads: memcpy at index 0, floor at 1, then
        // the variants in supportedVariants() order.
        std::vector<double> row = {reporter.times[benchmarkName(scene, "memcpy")],
                                   reporter.times[benchmarkName(scene, "floor")]};
        for (const std::string& variant : supportedVariants()) {
            row.push_back(reporter.times[benchmarkName(scene, variant)]);
        }
        names.push_back(scene.name);
        table.push_back(row);
    }
    printRatioTable(names, table);
    benchmark::Shutdown();
    return 0;
}
