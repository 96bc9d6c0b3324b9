// The palette's hex conversion: every kit object converts its colours when it is made (a layered
// text once per layer), so a remembered text must cost a look-up, not a parse. Each conversion is
// measured beside its reference, a hash look-up of the same text in a table of ready colours,
// one text and the whole palette of ten. Prints both ratios.
// Run: build/bench/bench_colors
#include <string_view>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "core/colors.h"
#include "ratios.h"

using namespace vendrix;

namespace {

const std::string_view kPalette[] = {
    colors::darkBlue, colors::textDrakBlue, colors::bronze, colors::simiWhite, colors::toggleBgText,
    colors::red,      colors::lightGreen,   colors::orange, colors::bgColor,   colors::textColor};

// The reference: the colours made once and looked up by their text.
const std::unordered_map<std::string_view, engine::Color>& table() {
    static const auto t = [] {
        std::unordered_map<std::string_view, engine::Color> m;
        for (auto hex : kPalette)
            m[hex] = colors::toRGB(hex);
        m[colors::textBlue] = colors::toRGB(colors::textBlue);
        return m;
    }();
    return t;
}

engine::Color lookUp(std::string_view hex, double alpha) {
    engine::Color c = table().find(hex)->second;
    c.a = static_cast<float>(alpha);
    return c;
}

void BM_ToRGBRemembered(benchmark::State& state) {
    colors::toRGB(colors::textBlue);
    for (auto _ : state)
        benchmark::DoNotOptimize(colors::toRGB(colors::textBlue, 0.5));
}
BENCHMARK(BM_ToRGBRemembered)->Repetitions(5);

void BM_HashLookUpOfOneColour(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(lookUp(colors::textBlue, 0.5));
}
BENCHMARK(BM_HashLookUpOfOneColour)->Repetitions(5);

void BM_ToRGBWholePalette(benchmark::State& state) {
    for (auto _ : state)
        for (auto hex : kPalette)
            benchmark::DoNotOptimize(colors::toRGB(hex));
    state.SetItemsProcessed(state.iterations() * std::size(kPalette));
}
BENCHMARK(BM_ToRGBWholePalette)->Repetitions(5);

void BM_HashLookUpOfThePalette(benchmark::State& state) {
    for (auto _ : state)
        for (auto hex : kPalette)
            benchmark::DoNotOptimize(lookUp(hex, 1));
    state.SetItemsProcessed(state.iterations() * std::size(kPalette));
}
BENCHMARK(BM_HashLookUpOfThePalette)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        {{"BM_ToRGBRemembered", "BM_HashLookUpOfOneColour", "a hash look-up of the same text"},
         {"BM_ToRGBWholePalette", "BM_HashLookUpOfThePalette",
          "hash look-ups of the same ten texts"}});
}
