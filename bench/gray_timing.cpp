/*
 * Supplies the helpers shared by both gray-conversion timing programs: the variants this CPU can
 * run, a whole-scene in-place conversion, and the ratio table. The table's columns follow the
 * order that supportedVariants returns. Each caller must therefore lay out a row as memcpy, floor,
 * then the variants in that same order, and call supportedVariants on the same CPU for both.
 */
#include "gray_timing.h"

#include <cstdio>

#include "Grayscale.h"

namespace velmora::bench {

std::vector<std::string> supportedVariants() {
    std::vector<std::string> names;
    // Keeps the order of rowConverterVariants and drops only the variants this CPU cannot run.
    for (const auto& variant : velmora::gray::rowConverterVariants()) {
        if (variant.supportedByThisCpu) names.push_back(variant.name);
    }
    return names;
}

void convertScene(Scene& scene) { ConvertToGray(scene.pixels.data(), scene.width, scene.height); }

void printRatioTable(const std::vector<std::string>& sceneNames,
                     const std::vector<std::vector<double>>& milliseconds) {
    const std::vector<std::string> variants = supportedVariants();
    std::printf("\nConvertToGray pinned to each variant; unpinned it runs %s.\n", variants.back().c_str());
    std::printf("%-12s %-8s %10s %10s %10s %14s\n", "scene", "variant", "ms", "x memcpy", "x floor", "plain / this");
    for (std::size_t s = 0; s < sceneNames.size(); ++s) {
        const double memcpyMs = milliseconds[s][0];
        const double floorMs = milliseconds[s][1];
        // The first supported variant is the baseline of the last column. "plain / this" above 1
        // means faster: 12 ms plain against 4 ms gives 3.00.
        const double plainMs = milliseconds[s][2];
        std::printf("%-12s %-8s %10.3f %10.2f %10.2f %14s\n", sceneNames[s].c_str(), "memcpy", memcpyMs, 1.0,
                    memcpyMs / floorMs, "");
        std::printf("%-12s %-8s %10.3f %10.2f %10.2f %14s\n", sceneNames[s].c_str(), "floor", floorMs,
                    floorMs / memcpyMs, 1.0, "");
        // Variant v sits at column v + 2 because memcpy and floor hold columns 0 and 1.
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const double ms = milliseconds[s][v + 2];
            std::printf("%-12s %-8s %10.3f %10.2f %10.2f %14.2f\n", sceneNames[s].c_str(), variants[v].c_str(), ms,
                        ms / memcpyMs, ms / floorMs, plainMs / ms);
        }
    }
}

}  // namespace velmora::bench
