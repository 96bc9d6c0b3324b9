// The numbered table of a multi-answer card: each row starts as its number and an empty line and
// gets an animated entry (picture, answer, dotted leader, counted value with units) when its
// answer is found. On a level solved in order only the first row shows at first, and each found
// answer brings up the next. Rows are kept by place, so two equal answers keep two rows.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include <nlohmann/json.hpp>

namespace vendrix {

// One answer's entry, its origin at its right end: [value units] ..... answer [picture].
class ResultEntryLayout : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        std::string text;
        std::string imagePath;
        std::string arabicUnit, englishUnit;
        std::optional<double> value;
        double fontSize = 20;
        std::string textColor = "#000000";
        std::string font, unitFont, numberFont;
        double labelSpacing = 0;
        std::optional<double> imgSpaceing;
        double spacing = 60;
        double delay = 0;
        std::function<void()> onComplete;
    };
    static std::shared_ptr<ResultEntryLayout> create(const Options& options);
    std::string_view typeName() const override { return "ResultEntryLayout"; }

    engine::GroupPtr labelGroup, valueGroup;
    engine::TextPtr label, leader, numberDisplay, arabicUnit, englishUnit;
    std::shared_ptr<engine::Image> picture;

  private:
    ResultEntryLayout() = default;
    void animate(const Options& o);
};

class orderedAnswers : public engine::Group {
  public:
    struct Options {
        engine::Group* parent = nullptr;
        std::vector<nlohmann::json> answers; // records {answer, img, val, aUnit, eUnit, footer}
        double width = 280, height = 400, fontSize = 30;
        double marginX = 10, marginY = 30;
        bool byOrder = false;
        std::string textColor = "#000000";
        std::string font;
    };
    static std::shared_ptr<orderedAnswers> create(const Options& options);
    std::string_view typeName() const override { return "orderedAnswers"; }

    // The first row not yet exposed whose answer is text; nothing happens for any other text.
    void expose(const std::string& text, bool animated, std::optional<double> delayMs = {});
    // The row at a place (1-based); nothing for a row exposed already or out of range.
    void exposeRow(int row, bool animated, std::optional<double> delayMs = {});

    struct Row {
        std::string answer;
        engine::GroupPtr group;
        engine::TextPtr number, emptyLine;
        std::shared_ptr<ResultEntryLayout> entry;
        bool exposed = false;
        double x = 0, y = 0; // origin, from the box's top right corner
    };
    std::vector<Row> rows;
    int columns = 1, rowsPerColumn = 0;
    double rowHeight = 0, topMargin = 0;
    engine::TextPtr footer;

  private:
    orderedAnswers() = default;
    void showRow(int row, bool popIn, double timeMs, double delayMs);
    Options m_options;
};

} // namespace vendrix
