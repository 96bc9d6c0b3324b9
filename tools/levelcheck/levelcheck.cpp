// levelcheck [--pictures FILE] [--accepted FILE] [--resources DIR] FILE...
// Checks every level of each file (a JSON list of level records) against the rules a level must
// keep to be built, solved and played fairly, and the whole list against the content rules of a
// book: --pictures names the clue picture list (its Arabic names), --accepted the root giveaways
// kept on purpose, --resources the built resources whose question font measures the cards'
// questions. Prints one line per violation and exits non-zero when there is any; warnings are
// printed too but pass.
#include <cstdio>
#include <string>
#include <vector>

#include "board/level_check.h"
#include "board/puzzles.h"
#include "cards/ClueCard.h"
#include "engine/files.h"
#include "engine/resources.h"

using namespace vendrix;

namespace {
int usage() {
    std::fprintf(
        stderr,
        "usage: levelcheck [--pictures FILE] [--accepted FILE] [--resources DIR] FILE...\n");
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string pictures, accepted, resources;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--pictures")
            pictures = value();
        else if (a == "--accepted")
            accepted = value();
        else if (a == "--resources")
            resources = value();
        else if (!a.empty() && a[0] != '-')
            files.push_back(a);
        else
            return usage();
    }
    if (files.empty()) return usage();

    level_check::ContentTables tables;
    int bad = 0;
    if (!pictures.empty()) {
        auto text = engine::readFile(pictures);
        std::vector<std::string> errors;
        if (text) tables.pictures = level_check::parsePictureList(*text, errors);
        if (!text) errors.push_back("cannot be read");
        for (const auto& e : errors)
            std::printf("%s: %s\n", pictures.c_str(), e.c_str());
        bad += static_cast<int>(errors.size());
    }
    if (!accepted.empty()) {
        auto text = engine::readFile(accepted);
        std::string error = text ? "" : "cannot be read";
        if (!text || !level_check::parseAccepted(*text, tables.accepted, error)) {
            std::printf("%s: %s\n", accepted.c_str(), error.c_str());
            ++bad;
        }
    }
    if (!resources.empty()) {
        engine::setBaseDir(engine::BaseDir::Resource, resources);
        auto font = engine::fontForRole(ClueCard::kQuestionFontRole);
        if (!font) {
            std::printf("%s: no font for the cards' questions\n", resources.c_str());
            ++bad;
        } else {
            tables.questionFont = *font;
        }
    }

    for (const auto& file : files) {
        auto text = engine::readFile(file);
        std::vector<PuzzleRecord> levels;
        std::string error;
        if (!text) {
            std::printf("%s: cannot be read\n", file.c_str());
            ++bad;
            continue;
        }
        if (!puzzles::parseList(*text, levels, error)) {
            std::printf("%s: %s\n", file.c_str(), error.c_str());
            ++bad;
            continue;
        }
        int errors = 0;
        auto report = [&](const std::vector<level_check::Violation>& found) {
            for (const auto& v : found) {
                std::printf("%s: %s%s\n", file.c_str(), v.warning ? "warning: " : "",
                            level_check::format(v).c_str());
                errors += v.warning ? 0 : 1;
            }
        };
        auto structural = level_check::checkLevels(levels);
        report(structural);
        // The content rules read answers, cells and pictures that the rules above vouch for.
        if (errors == 0) report(level_check::checkContent(levels, tables));
        bad += errors;
        if (errors == 0) std::printf("%s: %zu levels OK\n", file.c_str(), levels.size());
    }
    return bad == 0 ? 0 : 1;
}
