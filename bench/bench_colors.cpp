// The palette's hex conversion: every kit object converts its colours when it is made (a layered
// text once per layer), so a remembered text must cost a look-up, not a parse.
#include <benchmark/benchmark.h>

#include "core/colors.h"

using namespace vendrix;

static void BM_ToRGBRemembered(benchmark::State& state) {
    colors::toRGB(colors::textBlue);
    for (auto _ : state)
        benchmark::DoNotOptimize(colors::toRGB(colors::textBlue, 0.5));
}
BENCHMARK(BM_ToRGBRemembered);

static void BM_ToRGBWholePalette(benchmark::State& state) {
    const std::string_view palette[] = {colors::darkBlue,   colors::textDrakBlue, colors::bronze,
                                        colors::simiWhite,  colors::toggleBgText, colors::red,
                                        colors::lightGreen, colors::orange,       colors::bgColor,
                                        colors::textColor};
    for (auto _ : state)
        for (auto hex : palette)
            benchmark::DoNotOptimize(colors::toRGB(hex));
    state.SetItemsProcessed(state.iterations() * std::size(palette));
}
BENCHMARK(BM_ToRGBWholePalette);

BENCHMARK_MAIN();
