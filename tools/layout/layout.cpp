// layout: places the answers of levels on their grid shapes and writes the cell lists.
//   layout [--seed N] [--relayout] IN.json [-o OUT.json]
//       lays out every level whose answers lack cells (all of them with --relayout); level k uses
//       seed N + k, so one level's layout does not change when another level is edited.
//   layout --synth COUNT [--seed N] [--sp P1,P2,...] -o OUT.json
//       writes a synthetic well-formed list of COUNT levels (tests and benchmarks).
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "board/level_check.h"
#include "board/level_layout.h"
#include "board/puzzles.h"
#include "engine/files.h"

using namespace vendrix;

namespace {
int usage() {
    std::fprintf(stderr, "usage: layout [--seed N] [--relayout] IN.json [-o OUT.json]\n"
                         "       layout --synth COUNT [--seed N] [--sp P1,P2,...] -o OUT.json\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    bool relayout = false;
    int synth = 0;
    std::vector<int> sp;
    std::string in, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seed")
            seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (a == "--relayout")
            relayout = true;
        else if (a == "--synth")
            synth = std::atoi(value().c_str());
        else if (a == "--sp") {
            std::stringstream ss(value());
            for (std::string item; std::getline(ss, item, ',');)
                sp.push_back(std::atoi(item.c_str()));
        } else if (a == "-o")
            out = value();
        else if (!a.empty() && a[0] != '-' && in.empty())
            in = a;
        else
            return usage();
    }
    std::vector<PuzzleRecord> levels;
    if (synth > 0) {
        if (out.empty()) return usage();
        levels = level_layout::synthesize(synth, seed, sp);
    } else {
        if (in.empty()) return usage();
        if (out.empty()) out = in;
        auto text = engine::readFile(in);
        std::string error;
        if (!text || !puzzles::parseList(*text, levels, error)) {
            std::fprintf(stderr, "%s: %s\n", in.c_str(), text ? error.c_str() : "cannot be read");
            return 1;
        }
        int failed = 0;
        for (size_t k = 0; k < levels.size(); ++k) {
            std::string error2;
            if (!level_layout::layoutRecord(levels[k], seed + k, relayout, &error2)) {
                auto id = levels[k].find("id");
                std::string name = id != levels[k].end() && id->is_string() ? id->get<std::string>()
                                                                            : std::string("?");
                std::fprintf(stderr, "level %zu (%s): %s\n", k + 1, name.c_str(), error2.c_str());
                ++failed;
            }
        }
        if (failed) return 1;
    }
    // One record per line block, readable in review; Arabic stays as written.
    std::string text = "[\n";
    for (size_t k = 0; k < levels.size(); ++k)
        text += levels[k].dump(-1, ' ', false) + (k + 1 < levels.size() ? ",\n" : "\n");
    text += "]\n";
    if (!engine::writeFileAtomic(out, text)) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    for (const auto& v : level_check::checkLevels(levels))
        std::fprintf(stderr, "warning: %s\n", level_check::format(v).c_str());
    std::printf("%s: %zu levels\n", out.c_str(), levels.size());
    return 0;
}
