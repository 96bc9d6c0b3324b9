// Each benchmark beside its named reference, both measured in the same run, so that a regression
// reads without the machine's speed. A program lists its pairs and runs them from main:
//
//     int main(int argc, char** argv) {
//         return vendrix::bench::runWithRatios(argc, argv, {
//             {"BM_Turning", "BM_AtRest", "the frame at rest", 2.0}});
//     }
//
// After the usual table it prints one line a pair,
//
//     ratio BM_Turning / BM_AtRest (the frame at rest): 1.43 (target 2 or less)
//
// each side the median of its repetitions when it repeats (else its one run), in wall time per
// iteration unless the pair asks for CPU time. A pair whose reference is measured inside the same
// benchmark names no reference and the counter that holds the ratio instead. Benchmarks take
// turns (random interleaving) when they repeat, so a busy machine weighs on both sides alike.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace vendrix::bench {

struct Ratio {
    std::string measure;           // the benchmark's function name, with "/args" if it has any
    std::string reference;         // the reference's function name; empty: `counter` of measure
    std::string what;              // the reference in words
    double target = 0;             // the ratio's upper bound, printed beside it (0: none)
    bool cpu = false;              // CPU time instead of wall time
    std::string counter = "ratio"; // with no reference: the counter that holds the ratio
    std::vector<std::string> show = {}; // counters printed from both sides ("drawCalls")
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Figures {
        double realS = 0, cpuS = 0;
        std::map<std::string, double> counters;
        bool median = false;
    };
    std::map<std::string, Figures> figures;

    // Colours only on a terminal, as the library's own reporter does.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            // A benchmark run with arguments is named with them: "BM_Frame/1".
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            auto& f = figures[name];
            // A median wins over the single repetitions reported before it.
            if (f.median && !median) continue;
            const double perSecond = benchmark::GetTimeUnitMultiplier(r.time_unit);
            f.realS = r.GetAdjustedRealTime() / perSecond;
            f.cpuS = r.GetAdjustedCPUTime() / perSecond;
            f.median = median;
            for (const auto& [name, c] : r.counters)
                f.counters[name] = c.value;
        }
    }
};

// Seconds in the unit that suits them: "12.3 ms", "4.56 us", "5.27 ns".
inline std::string duration(double s) {
    char buf[32];
    if (s >= 1)
        std::snprintf(buf, sizeof buf, "%.3g s", s);
    else if (s >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.3g ms", s * 1e3);
    else if (s >= 1e-6)
        std::snprintf(buf, sizeof buf, "%.3g us", s * 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.3g ns", s * 1e9);
    return buf;
}

inline void printRatios(const RatioReporter& rep, const std::vector<Ratio>& ratios) {
    std::printf("\n");
    for (const auto& q : ratios) {
        const auto m = rep.figures.find(q.measure);
        if (m == rep.figures.end()) continue;
        double value = 0;
        std::string left = q.measure, sides;
        if (q.reference.empty()) {
            const auto c = m->second.counters.find(q.counter);
            if (c == m->second.counters.end()) continue;
            value = c->second;
            if (q.counter != "ratio") left += " " + q.counter;
        } else {
            const auto r = rep.figures.find(q.reference);
            if (r == rep.figures.end()) continue;
            const double a = q.cpu ? m->second.cpuS : m->second.realS;
            const double b = q.cpu ? r->second.cpuS : r->second.realS;
            if (b <= 0) continue;
            value = a / b;
            left += " / " + q.reference;
            char buf[96];
            std::snprintf(buf, sizeof buf, " [%s / %s%s]", duration(a).c_str(), duration(b).c_str(),
                          q.cpu ? " of CPU" : "");
            sides = buf;
            for (const auto& name : q.show) {
                auto value = [&](const RatioReporter::Figures& f) {
                    const auto c = f.counters.find(name);
                    return c == f.counters.end() ? 0.0 : c->second;
                };
                std::snprintf(buf, sizeof buf, " %s %g / %g", name.c_str(), value(m->second),
                              value(r->second));
                sides += buf;
            }
        }
        std::printf("ratio %s (%s): %.2f", left.c_str(), q.what.c_str(), value);
        if (q.target > 0) std::printf(" (target %.2g or less)", q.target);
        std::printf("%s\n", sides.c_str());
    }
}

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave); // the command line's own choice comes after it
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter, ratios);
    benchmark::Shutdown();
    return 0;
}

} // namespace vendrix::bench
