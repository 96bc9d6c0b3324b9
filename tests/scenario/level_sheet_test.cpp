// The level sheet: every shipped level on pages a person reads as a player would: its id, kind,
// flags and grid shape, the grid with the letters in their cells (each answer's cells in its own
// colour, empty cells grey), and its cards in deck order with their titles, questions or pictures,
// back faces and answers in the same colours. Written headless to PNG, with a dump per page.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/dump_sections.h"
#include "board/Puzzle.h"
#include "board/level_check.h"
#include "board/puzzles.h"
#include "core/stringUtils.h"
#include "engine/image.h"
#include "engine/resources.h"
#include "engine/shapes.h"
#include "engine/text.h"
#include "engine/texture.h"
#include "support/scenario.h"

using namespace vendrix;
using namespace vendrix::engine;
using namespace vendrix::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Lays out the shipped levels in one column per page and checks the result as it goes. The test
// parses the level list and hands each record to the sheet builder, which draws it into a group of
// its own and reports the height used. That height decides where the next level starts and when a
// page is full. A full page is rendered, saved with its dump, checked for levels off the page or
// overlapping, and replaced by an empty one. Missing pictures are collected in the builder across
// all pages and fail the test only at the end, so the sheet is still written.
constexpr double kPageW = 1080, kPageH = 1920, kMargin = 20;
constexpr double kCell = 50;       // hexagon cell pitch of the drawn grid
constexpr double kCluesLeft = 470; // the cards' column runs from here to the right margin
constexpr double kThumb = 64;      // clue pictures

const Color kPalette[] = {{0.86f, 0.27f, 0.27f, 1}, {0.20f, 0.55f, 0.85f, 1},
                          {0.25f, 0.65f, 0.30f, 1}, {0.90f, 0.55f, 0.10f, 1},
                          {0.60f, 0.35f, 0.75f, 1}, {0.10f, 0.65f, 0.65f, 1},
                          {0.80f, 0.40f, 0.60f, 1}, {0.55f, 0.50f, 0.15f, 1},
                          {0.35f, 0.40f, 0.85f, 1}, {0.45f, 0.30f, 0.20f, 1}};
// The palette repeats after ten answers: answer 12 takes the colour of answer 2. The modulo also
// keeps the SIZE_MAX of an entry without cells inside the table.
Color answerColor(size_t k) {
    return kPalette[k % std::size(kPalette)];
}

// A type without a case of its own prints as Regular, so a new kind needs a case here to be told
// apart on the sheet.
const char* kindName(Puzzle::Type t) {
    switch (t) {
    case Puzzle::Type::Images:
        return "Images";
    case Puzzle::Type::Fill:
        return "Fill";
    case Puzzle::Type::Group:
        return "Group";
    case Puzzle::Type::Complete:
        return "Complete";
    case Puzzle::Type::Proverb:
        return "Proverb";
    default:
        return "Regular";
    }
}

// Flags of a record and of an entry, as short Latin words.
std::string recordFlags(const PuzzleRecord& r) {
    // Each flag brings its own leading space, so the result can be appended straight to the header
    // and is empty when nothing is set.
    std::string out;
    for (const char* k : {"bo", "thel", "listAns", "byOrder"})
        if (r.value(k, false)) out += std::string(" ") + k;
    if (r.contains("timers")) out += " timers" + r["timers"].dump();
    return out;
}
std::string entryFlags(const json& e) {
    std::string out;
    for (const char* k : {"comp", "thel", "ml", "plus", "conn"})
        if (e.value(k, false)) out += std::string(" ") + k;
    // For these only their presence is noted; the pictures and the back face themselves are drawn
    // with the card.
    if (e.contains("img2")) out += " img2";
    if (e.contains("diff")) out += " diff";
    if (e.contains("ex") && e["ex"].value("two", false)) out += " ex.two";
    if (e.contains("f2")) out += " f2";
    if (e.contains("c")) out += " c=" + e["c"].dump();
    return out;
}

// Accepts one name or an array of names. Anything else, including a non-string element of the
// array, yields no picture.
std::vector<std::string> pictureNames(const json& v) {
    std::vector<std::string> out;
    if (v.is_string()) out.push_back(v.get<std::string>());
    if (v.is_array())
        for (const auto& x : v)
            if (x.is_string()) out.push_back(x.get<std::string>());
    return out;
}

// The height is counted from the group's own top and includes the gap under the closing rule, so
// the next level starts at this one's y plus its height.
struct Block {
    std::shared_ptr<Group> group;
    double height = 0;
};

class SheetBuilder {
  public:
    // A name can occur more than once: a level that did not fit is drawn a second time on the next
    // page.
    std::vector<std::string> missingPictures;

    // The y given is the top edge of the text, and x is its left edge, middle or right edge
    // according to the alignment.
    std::shared_ptr<Text> text(Group* g, const std::string& s, double x, double y, double size,
                               TextAlign align, double width = 0, Color c = {1, 1, 1, 1}) {
        TextOptions o;
        o.text = s;
        o.x = x, o.y = y, o.fontSize = size, o.align = align, o.width = width;
        auto t = Text::create(o, g);
        t->setAnchor(align == TextAlign::Right ? 1 : align == TextAlign::Left ? 0 : 0.5, 0);
        t->setFillColor(c);
        return t;
    }
    // Gives content coordinates, which serve as positions inside a level only while its group
    // still stands at y 0.
    double bottom(const DisplayObject& o) { return o.contentBounds().yMax; }

    // One picture, right edge at x; the next picture goes to its left.
    double picture(Group* g, const std::string& name, double right, double top) {
        auto tex = textureForFile("x2/" + name);
        if (!tex) {
            missingPictures.push_back(name);
            // The red box takes exactly the picture's place, so the layout stays the same and the
            // page shows where the picture is wanted. Positions are centres: with the right edge
            // at 1060 the centre is at 1028, and the next picture's right edge is 988.
            auto box = Rect::create(right - kThumb / 2, top + kThumb / 2, kThumb, kThumb, g);
            box->setFillColor(1, 0, 0, 0.6f);
            return right - kThumb - 8;
        }
        auto img = Image::fromTexture(tex, kThumb, kThumb, g);
        img->name = "x2/" + name;
        img->x = right - kThumb / 2, img->y = top + kThumb / 2;
        return right - kThumb - 8;
    }

    // Draws the whole level from y 0 and moves it to its top at the very end. A record whose grid
    // or letters don't resolve still gets its header and cards, with the grid left out.
    Block level(const PuzzleRecord& r, Group* page, double top) {
        Block b{Group::create(page), 0};
        Group* g = b.group.get();
        const std::string id = r.value("id", "?");
        g->name = "level " + id;
        auto grid = Puzzle::resolveGrid(r);
        auto letters = level_check::letterGrid(r);
        const auto& clues = r["clues"];

        // Header: id, kind, shape, flags; the title under it.
        std::string head = id + "   " + kindName(Puzzle::typeOf(r)) + "   " +
                           r.value("gName", std::string("?")) + " (" +
                           std::to_string(grid ? grid->rows : 0) + "x" +
                           std::to_string(grid ? grid->cols : 0) + ")" + recordFlags(r);
        auto h = text(g, head, kMargin, 0, 26, TextAlign::Left, 0, {1, 0.93f, 0.6f, 1});
        double bodyTop = bottom(*h) + 8;
        if (r.contains("title"))
            bodyTop =
                std::max(bodyTop, bottom(*text(g, r["title"].get<std::string>(), kPageW - kMargin,
                                               0, 30, TextAlign::Right, 0, {1, 0.93f, 0.6f, 1})) +
                                      8);

        // Grid: odd columns stand half a cell lower, as on the board.
        std::map<int, size_t> owner;        // cell -> answer number (0-based)
        std::map<int, std::string> written; // cell -> its letter as the tile shows it
        // Counts only the entries that have cells, so colours follow the answers and not the
        // entries. With a question-only entry first and two answers after it, the answers get 0
        // and 1.
        size_t answerNo = 0;
        std::vector<size_t> answerOfEntry(clues.size(), SIZE_MAX);
        for (size_t k = 0; k < clues.size(); ++k) {
            if (!clues[k].contains("p")) continue;
            auto units = stringUtils::strToArr(clues[k]["a"].get<std::string>());
            // Stops at the shorter of the cell list and the letters, so a mismatch in length reads
            // past neither.
            for (size_t i = 0; i < clues[k]["p"].size() && i < units.size(); ++i) {
                int c = clues[k]["p"][i].get<int>();
                // Where answers cross, the later one gives the shared cell both its colour and its
                // letter.
                owner[c] = answerNo;
                written[c] = units[i];
            }
            answerOfEntry[k] = answerNo++;
        }
        double gridBottom = bodyTop;
        if (grid && letters) {
            std::set<int> holes(grid->removed.begin(), grid->removed.end());
            for (int row = 1; row <= grid->rows; ++row)
                for (int col = 1; col <= grid->cols; ++col) {
                    // Cells are numbered from 1 along the rows: with 5 columns, row 2, column 3 is
                    // cell 8. Holes are skipped in drawing but keep their numbers, so the cells
                    // after them don't shift.
                    int idx = grid->cols * (row - 1) + col;
                    if (holes.count(idx)) continue;
                    // Columns stand 44 apart and rows 50. With the half-cell shift, neighbours in
                    // adjacent columns are about 50.6 apart, which leaves room between circles of
                    // radius 23.5.
                    double cx = kMargin + kCell / 2 + (col - 1) * kCell * 0.88;
                    double cy = bodyTop + kCell / 2 + (row - 1) * kCell + (col % 2 ? kCell / 2 : 0);
                    auto cell = Circle::create(cx, cy, kCell * 0.47, g);
                    cell->name = "cell " + id + " " + std::to_string(idx);
                    auto it = owner.find(idx);
                    if (it == owner.end())
                        cell->setFillColor(0.55f, 0.58f, 0.62f);
                    else
                        cell->setFillColor(answerColor(it->second));
                    // The drag reads the letters of the checker's grid; the tile shows them
                    // as written.
                    EXPECT_EQ(letters->letters[static_cast<size_t>(idx)].empty(),
                              !written.count(idx))
                        << id << " cell " << idx;
                    // Indexing the map adds an empty letter for a cell that had none, so this has
                    // to come after the check above, which counts the entry.
                    const auto& l = written[idx];
                    if (!l.empty()) {
                        auto t = text(g, l, cx, cy - 22, 30, TextAlign::Center);
                        t->name = "letter " + id + " " + std::to_string(idx);
                    }
                    gridBottom = std::max(gridBottom, cy + kCell / 2);
                }
        }

        // Cards in record order: number and flags at the left of the column, the clue at the
        // right, the card's answers under it.
        double cy = bodyTop;
        // The width is 500: from 1060 back to 560, leaving 90 at the left of the column for the
        // number and flags.
        const double right = kPageW - kMargin, width = right - kCluesLeft - 90;
        int card = 0;
        for (size_t k = 0; k < clues.size(); ++k) {
            const auto& e = clues[k];
            // An entry with neither a question nor a picture is no card; its answer is drawn by
            // the card before it.
            bool opens = e.contains("q") || e.contains("img");
            if (!opens) continue;
            ++card;
            double top = cy;
            auto num = text(g, "#" + std::to_string(card) + entryFlags(e), kCluesLeft, top, 20,
                            TextAlign::Left, 90, {0.75f, 0.85f, 1, 1});
            double lineBottom = bottom(*num);
            // Draws one face from the given y and returns the y below it, so the front and the
            // back share the same code. A face with pictures shows those and not its question.
            auto face = [&](const json& f, double at) {
                double yy = at;
                for (const char* key : {"t", "st"})
                    if (f.contains(key))
                        yy = bottom(*text(g, f[key].get<std::string>(), right, yy, 24,
                                          TextAlign::Right, width, {1, 0.85f, 0.5f, 1}));
                if (f.contains("img")) {
                    double x = right;
                    for (const auto& p : pictureNames(f["img"]))
                        x = picture(g, p, x, yy);
                    // The label goes left of the pictures drawn so far, and its own picture left
                    // of the label.
                    for (const char* key : {"img2", "diff"})
                        if (f.contains(key)) {
                            auto t = text(g, key, x, yy + 20, 18, TextAlign::Right);
                            x = picture(g, f[key].get<std::string>(), t->contentBounds().xMin - 6,
                                        yy);
                        }
                    // Pictures stand in one row going left, so the row takes the same height
                    // however many there are.
                    yy += kThumb + 4;
                } else if (f.contains("q")) {
                    yy = bottom(*text(g, f["q"].get<std::string>(), right, yy, 28, TextAlign::Right,
                                      width));
                }
                return yy;
            };
            double yy = face(e, top);
            if (e.contains("f2")) {
                auto t = text(g, "f2:", kCluesLeft + 90, yy + 4, 18, TextAlign::Left);
                yy = std::max(bottom(*t), face(e["f2"], yy + 2));
            }
            // Answers of the card: this entry's and those of the answer-only entries after it;
            // on a proverb card every later answer.
            bool proverb = Puzzle::typeOf(r) == Puzzle::Type::Proverb && k == 0;
            double ax = right;
            // Starts at the card's own entry, which the stop test exempts, or the card would end
            // at itself. For question with answer, answer, answer, question, the first card lists
            // three answers and stops at the fourth entry.
            for (size_t j = k; j < clues.size(); ++j) {
                const auto& x = clues[j];
                if (j > k && !proverb && (x.contains("q") || x.contains("img"))) break;
                if (!x.contains("a")) continue;
                std::string a = x["a"].get<std::string>();
                if (x.contains("ex")) {
                    const auto& ex = x["ex"];
                    if (ex.contains("val"))
                        a += " (" + ex["val"].dump() + " " + ex.value("aUnit", std::string()) + ")";
                }
                // The colour comes from the entry's answer number, the same one its grid cells
                // were filled with.
                auto t =
                    text(g, a, ax, yy + 2, 28, TextAlign::Right, 0, answerColor(answerOfEntry[j]));
                t->name = "answer " + id + " " + x["a"].get<std::string>();
                ax = t->contentBounds().xMin - 8;
                if (x.contains("ex") && x["ex"].contains("img"))
                    ax = picture(g, x["ex"]["img"].get<std::string>(), ax, yy + 2);
                // Tested after drawing, so an answer is not split: once the free edge falls below
                // 620, the next one starts at the right on a new line. The comma keeps both
                // assignments under the condition.
                if (ax < kCluesLeft + 150) ax = right, yy = bottom(*t) + 2; // next line
                lineBottom = std::max(lineBottom, bottom(*t));
            }
            if (clues[k].contains("ex") && clues[k]["ex"].contains("footer"))
                lineBottom = bottom(*text(g, clues[k]["ex"]["footer"].get<std::string>(), right,
                                          lineBottom + 2, 20, TextAlign::Right, width,
                                          {0.85f, 0.85f, 0.85f, 1}));
            // The face can reach lower than the number and answers, as on a card without answers,
            // so the lower of the two counts.
            cy = std::max(lineBottom, yy) + 12;
        }
        // The longer of the two columns sets the height: with the grid ending at 400 and the cards
        // at 520, the rule is at 530 and the block is 544 high.
        b.height = std::max(gridBottom, cy) + 10;
        auto rule = Line::create(kMargin, b.height, kPageW - kMargin, b.height, g);
        rule->setStrokeColor(1, 1, 1, 0.35f);
        b.height += 14;
        // Moved only now, because the positions above were measured with the group at 0.
        g->y = top;
        return b;
    }
};

} // namespace

// Each level is drawn first and measured afterwards, as its height depends on the laid-out text.
// One that overruns the page is taken off, the page is written, and the level is drawn again on
// the next.
TEST(LevelSheet, EveryLevelStandsOnAPageWithItsGridAndCards) {
    auto dir = outDir("level_sheet");
    app::App game(headlessOptions(dir, 1080, 1920)); // one pixel per content unit
    ASSERT_TRUE(game.init());
    setBaseDir(BaseDir::Resource, fs::path(VENDRIX_BINARY_DIR) / "assets");

    auto text = readFile(fs::path(VENDRIX_SOURCE_DIR) / "assets/levels/levels.json");
    ASSERT_TRUE(text);
    std::vector<PuzzleRecord> levels;
    std::string error;
    ASSERT_TRUE(puzzles::parseList(*text, levels, error)) << error;

    SheetBuilder sheet;
    auto& d = game.display();
    int pageNo = 0;
    size_t shown = 0;
    std::ofstream index(dir / "index.txt");
    auto page = Group::create(d.scenes().get());
    // The bounds are taken after the level has been moved into place, so they are page positions.
    std::vector<std::pair<std::string, Bounds>> placed;
    // Reads the page variable by reference, so it fills whichever page is current. It is called
    // before any level is added, to lie under them.
    auto background = [&] {
        auto bg = Rect::create(540, 960, kPageW, kPageH, page.get());
        bg->setFillColor(0.16f, 0.20f, 0.26f);
    };
    background();
    double y = kMargin;
    auto flush = [&] {
        std::string file = "levels_" + std::to_string(++pageNo);
        // The frame has to be rendered before the picture is saved, or the PNG would not show this
        // page.
        game.renderFrame();
        ASSERT_TRUE(game.renderer()->savePng(dir / (file + ".png")));
        auto dump = app::makeDump();
        std::ofstream(dir / (file + ".json")) << dump.dump(1);
        for (const auto& [id, box] : placed) {
            index << file << "\t" << id << "\n";
            EXPECT_NE(findNamed(dump["tree"], "level " + id), nullptr) << id;
            // Each level stays on its page and clear of the others.
            EXPECT_TRUE(box.yMin >= 0 && box.yMax <= kPageH && box.xMin >= 0 && box.xMax <= kPageW)
                << id;
            // Levels span the page's width, so only their heights are compared, with one unit of
            // tolerance: 20 to 300 followed by a start at 299.5 passes.
            for (const auto& [other, b] : placed) {
                if (other == id) continue;
                EXPECT_FALSE(box.yMin < b.yMax - 1 && b.yMin < box.yMax - 1)
                    << id << " overlaps " << other;
            }
            ++shown;
        }
        placed.clear();
        page->removeSelf();
        page = Group::create(d.scenes().get());
        background();
        y = kMargin;
    };
    for (const auto& r : levels) {
        auto block = sheet.level(r, page.get(), y);
        // The limit is 1900: a level 450 high at y 1500 would end at 1950 and moves on. On an
        // empty page it stays however tall it is, since a new page would give no more room; the
        // bounds check then reports it.
        if (y + block.height > kPageH - kMargin && !placed.empty()) {
            // Taken off before the page is written, or the overrunning level would appear in that
            // page's picture and dump.
            block.group->removeSelf();
            flush();
            // The flush has replaced the page and reset y to the top margin, so both are read
            // afresh here.
            block = sheet.level(r, page.get(), y);
        }
        placed.push_back({r.value("id", "?"), block.group->contentBounds()});
        y += block.height;
    }
    // The last page is rarely full, so nothing in the loop writes it.
    if (!placed.empty()) flush();
    // Levels are counted as their pages are written, so one that was parsed but reached no page
    // shows up here.
    EXPECT_EQ(shown, levels.size());
    // Every picture a level names is one the asset pipeline made.
    EXPECT_TRUE(sheet.missingPictures.empty())
        << sheet.missingPictures.size() << " missing, first " << sheet.missingPictures[0];
}
