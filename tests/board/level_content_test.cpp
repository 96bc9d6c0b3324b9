// The content rules of a book (level_check::checkContent) and the Arabic word helpers they stand
// on: the shipped books keep every rule, and each rule catches its own broken fixture.
#include <filesystem>

#include <gtest/gtest.h>

#include "board/level_check.h"
#include "board/level_words.h"
#include "board/puzzles.h"
#include "cards/ClueCard.h"
#include "engine/files.h"
#include "engine/resources.h"

using namespace vendrix;
using nlohmann::json;

namespace {

const std::filesystem::path kSource = VENDRIX_SOURCE_DIR;
const std::filesystem::path kBuiltAssets = std::filesystem::path(VENDRIX_BINARY_DIR) / "assets";

// The tables the build checks the shipped list with: the picture names, the accepted giveaways
// and the built question font.
level_check::ContentTables shippedTables() {
    level_check::ContentTables t;
    auto pictures = engine::readFile(kSource / "assets/x2/pictures.txt");
    EXPECT_TRUE(pictures);
    std::vector<std::string> errors;
    if (pictures) t.pictures = level_check::parsePictureList(*pictures, errors);
    for (const auto& e : errors)
        ADD_FAILURE() << "pictures.txt " << e;
    auto accepted = engine::readFile(kSource / "assets/levels/accepted.json");
    EXPECT_TRUE(accepted);
    std::string error;
    EXPECT_TRUE(accepted && level_check::parseAccepted(*accepted, t.accepted, error)) << error;
    // The resource folder is one setting shared by the whole process, so it is pointed at the
    // built assets just for the font lookup and put back afterwards. The lookup gives a name
    // relative to that folder, which is why the path is joined by hand before it is kept.
    auto old = engine::baseDir(engine::BaseDir::Resource);
    engine::setBaseDir(engine::BaseDir::Resource, kBuiltAssets);
    auto font = engine::fontForRole(ClueCard::kQuestionFontRole);
    EXPECT_TRUE(font) << "no built question font under " << kBuiltAssets;
    if (font) t.questionFont = (kBuiltAssets / *font).string();
    engine::setBaseDir(engine::BaseDir::Resource, old);
    return t;
}

std::vector<PuzzleRecord> shippedLevels() {
    auto text = engine::readFile(kSource / "assets/levels/levels.json");
    EXPECT_TRUE(text);
    std::vector<PuzzleRecord> out;
    std::string error;
    EXPECT_TRUE(text && puzzles::parseList(*text, out, error)) << error;
    return out;
}

// A list of n plain levels, none sharing a word, a question or a title with another: level k
// (from 1) asks "؟ k" and answers a word of its own three letters on a 3 x 4 grid.
std::vector<PuzzleRecord> plainBook(int n) {
    const std::u32string letters = U"بتثجحخدذرزسشصضطظعغفقكلمن";
    std::vector<PuzzleRecord> out;
    for (int k = 1; k <= n; ++k) {
        // The inner n is the alphabet size, 24, and hides the level count. The first two letters
        // are the base-24 digits of k, so no word repeats below k = 576: k = 1 takes indexes 1, 0
        // and 12, k = 25 takes 1, 1 and 12. The third letter depends on k % 24 alone and adds
        // nothing to uniqueness.
        const size_t n = letters.size(), i = static_cast<size_t>(k);
        std::u32string w{letters[i % n], letters[(i / n) % n], letters[(i * 5 + 7) % n]};
        out.push_back(
            {{"id", "r" + std::to_string(k)},
             {"gName", "g1_3_4"},
             {"clues", {{{"q", "؟ " + std::to_string(k)}, {"a", engine::utf32ToUtf8(w)}}}}});
    }
    return out;
}

// The severity must match as well as the name: "shared answers" exists both as an error and as a
// warning, and a fixture must not pass on the wrong one.
bool hasRule(const std::vector<level_check::Violation>& v, const std::string& rule, bool warning) {
    for (const auto& x : v)
        if (x.rule == rule && x.warning == warning) return true;
    return false;
}
std::string listed(const std::vector<level_check::Violation>& v) {
    std::string s;
    for (const auto& x : v)
        s += (x.warning ? "warning: " : "") + level_check::format(x) + "\n";
    return s.empty() ? "no violation" : s;
}

} // namespace

TEST(LevelContent, ShippedBooksKeepEveryContentRule) {
    auto levels = shippedLevels();
    // The size and table checks come first because a failed load leaves empty containers, and
    // checking those would say nothing about the shipped books.
    ASSERT_GE(levels.size(), 100u);
    auto tables = shippedTables();
    ASSERT_FALSE(tables.pictures.empty());
    ASSERT_FALSE(tables.questionFont.empty());
    auto v = level_check::checkContent(levels, tables);
    // Warnings included: a giveaway kept on purpose is in the accepted table, with its reason.
    EXPECT_TRUE(v.empty()) << listed(v);
    // size() counts bytes, and an Arabic letter takes two in UTF-8, so a reason written in Arabic
    // passes from about eleven letters on.
    for (const auto& a : tables.accepted)
        EXPECT_GT(a.reason.size(), 20u) << a.levelId << " " << a.word;
}

// One broken fixture per content rule: each starts from a plain book that keeps every rule and
// breaks one thing.
TEST(LevelContent, EachRuleCatchesItsBrokenFixture) {
    struct Case {
        const char* name;
        std::function<void(std::vector<PuzzleRecord>&, level_check::ContentTables&)> breakIt;
        const char* rule;
        bool warning;
    };
    auto answer = [](PuzzleRecord& r, const char* a) { r["clues"][0]["a"] = a; };
    auto question = [](PuzzleRecord& r, const char* q) { r["clues"][0]["q"] = q; };
    // The question is removed so that the clue is asked by its picture alone; img holds one file
    // name or an array of them.
    auto picture = [](PuzzleRecord& r, json img) {
        r["clues"][0].erase("q");
        r["clues"][0]["img"] = std::move(img);
    };
    // Levels are picked by zero-based index, so l[4] is level 5 with id r5. The highest index used
    // is 40, within the book of 60 built below.
    const Case cases[] = {
        {"a stem a third time, each far from the last",
         [&](auto& l, auto&) {
             // Levels 1, 13 and 25 are 12 apart, beyond the ten-level distance of the next case,
             // so what is wrong here is the third use. The article of الكتاب is folded away, which
             // makes all three one stem.
             answer(l[0], "كتاب"), answer(l[12], "الكتاب"), answer(l[24], "كتاب");
         },
         "repeated stem", false},
        {"a stem back within ten levels, singular after feminine",
         [&](auto& l, auto&) { answer(l[2], "نجمة"), answer(l[9], "نجم"); }, "stem too close",
         false},
        {"two levels sharing three answers",
         [&](auto& l, auto&) {
             // k goes into each question text to keep the questions different, so the two levels
             // share their answers and nothing else: level 1 asks "؟ أ0" and level 21 asks "؟ أ20"
             // for قمر.
             for (size_t k : {0u, 20u}) {
                 l[k]["clues"] = json::array({{{"q", "؟ أ" + std::to_string(k)}, {"a", "قمر"}},
                                              {{"q", "؟ ب" + std::to_string(k)}, {"a", "نهر"}},
                                              {{"q", "؟ ج" + std::to_string(k)}, {"a", "جبل"}}});
             }
         },
         "shared answers", false},
        {"two levels sharing two answers warn",
         [&](auto& l, auto&) {
             for (size_t k : {0u, 20u}) {
                 l[k]["clues"] = json::array({{{"q", "؟ أ" + std::to_string(k)}, {"a", "قمر"}},
                                              {{"q", "؟ ب" + std::to_string(k)}, {"a", "نهر"}}});
             }
         },
         "shared answers", true},
        {"one question text twice",
         [&](auto& l, auto&) { question(l[3], "عاصمة مصر"), question(l[30], "عاصمةُ مصر؟"); },
         "identical question", false},
        {"a clue word of the answer's root",
         [&](auto& l, auto&) { answer(l[4], "مقص"), question(l[4], "أداة نقص بها الورق"); },
         "root giveaway", true},
        {"a clue word that is another answer's plural",
         [&](auto& l, auto&) {
             // The giveaway crosses clues: the third question says الأيام, the plural of يوم,
             // which the second clue answers. A question word has to be compared with the other
             // answers of its level too, not just with its own.
             l[4]["clues"] = json::array({{{"q", "سبع ليال"}, {"a", "أسبوع"}},
                                          {{"q", "مدة أربع وعشرين ساعة"}, {"a", "يوم"}},
                                          {{"q", "تمر بها الأيام"}, {"a", "حياة"}}});
         },
         "root giveaway", true},
        {"an accepted giveaway that no clue holds any more",
         [&](auto&, auto& t) {
             // The fields are level id, answer, giveaway word and reason. Level 5 is left plain,
             // asking "؟ 5", so the entry matches nothing and is itself reported.
             t.accepted.push_back({"r5", "مقص", "نقص", "kept on purpose, long gone"});
         },
         "stale exception", true},
        {"a picture the list does not name", [&](auto& l, auto&) { picture(l[5], "nothing.png"); },
         "unknown picture", false},
        {"a picture a fourth time",
         [&](auto& l, auto&) {
             for (size_t k : {1u, 13u, 25u, 37u})
                 l[k]["clues"][0]["ex"] = {{"img", "cat.png"}};
         },
         "picture overused", false},
        {"first letters that do not spell the answer",
         [&](auto& l, auto&) {
             // The Arabic names قطة, ليمون and بطة begin with ق, ل and ب, which spell قلب and not
             // the answer قلم.
             picture(l[6], json::array({"cat.png", "lemon.png", "duck.png"}));
             l[6]["clues"][0]["conn"] = true;
             answer(l[6], "قلم");
         },
         "first letters", false},
        {"a word plus a word that are not the pictures' names",
         [&](auto& l, auto&) {
             // Ball and foot give كرة قدم, so the first word of the answer fits and the second,
             // يد, does not.
             picture(l[7], json::array({"ball.png", "foot.png"}));
             l[7]["clues"][0]["plus"] = true;
             answer(l[7], "كرة يد");
         },
         "word plus word", false},
        {"a single picture that shows another thing",
         [&](auto& l, auto&) { picture(l[8], "cat.png"), answer(l[8], "كلب"); }, "picture name",
         false},
        {"a question of three lines",
         [&](auto& l, auto&) {
             question(l[10], "حيوان صغير جدا يعيش في الغابات الكثيفة ويتسلق الأشجار العالية "
                             "بسرعة كبيرة ويأكل الجوز والبندق ويخبئه لأيام الشتاء الباردة");
         },
         "question too long", false},
        {"two opposites in one level",
         [&](auto& l, auto&) {
             // The two questions differ in text and in answer; what repeats is the عكس form,
             // asking for an opposite.
             l[11]["clues"] = json::array(
                 {{{"q", "عكس قريب"}, {"a", "بعيد"}}, {{"q", "عكس نجح"}, {"a", "رسب"}}});
         },
         "opposite asked twice", false},
        {"one category twice in a book",
         [&](auto& l, auto&) { l[14]["title"] = "الطبيعة", l[40]["title"] = "الطبيعة"; },
         "category title repeated", false},
        {"a band of smaller grids after bigger ones",
         [&](auto& l, auto&) {
             // The first ten levels get 20 cells each while the rest keep 12, so the average falls
             // from the first band to the second.
             for (size_t k = 0; k < 10; ++k)
                 l[k]["gName"] = "g1_4_5";
         },
         "difficulty falls", false},
    };
    const auto shipped = shippedTables();
    for (const auto& c : cases) {
        auto levels = plainBook(60);
        auto tables = shipped;
        // The shipped exceptions name giveaways that a plain book does not contain and would be
        // reported as stale.
        tables.accepted.clear();
        // The untouched book must pass first; otherwise a violation found later could come from
        // the base and not from the break.
        ASSERT_TRUE(level_check::checkContent(levels, tables).empty())
            << listed(level_check::checkContent(levels, tables));
        c.breakIt(levels, tables);
        auto v = level_check::checkContent(levels, tables);
        EXPECT_TRUE(hasRule(v, c.rule, c.warning)) << c.name << ": " << listed(v);
    }
}

TEST(LevelContent, RulesHoldTheirBounds) {
    auto tables = shippedTables();
    tables.accepted.clear();
    // A stem twice, eleven levels apart; three pictures of one kind; a category once per book;
    // an accepted giveaway is not reported.
    auto levels = plainBook(120);
    // Levels 1 and 12: eleven apart is just outside the ten-level window, and two uses are still
    // below the third that is refused.
    levels[0]["clues"][0]["a"] = "نجم";
    levels[11]["clues"][0]["a"] = "نجم";
    for (size_t k : {1u, 13u, 25u})
        levels[k]["clues"][0]["ex"] = {{"img", "cat.png"}};
    // Levels 15 and 115 are 100 apart and fall in different books; levels 15 and 41 of the broken
    // fixture fall in one.
    levels[14]["title"] = "الطبيعة";
    levels[114]["title"] = "الطبيعة";
    levels[4]["clues"][0]["a"] = "مقص";
    levels[4]["clues"][0]["q"] = "أداة نقص بها الورق";
    tables.accepted.push_back({"r5", "مقص", "نقص", "the fixture keeps it on purpose"});
    auto v = level_check::checkContent(levels, tables);
    EXPECT_TRUE(v.empty()) << listed(v);
    // A band that falls by less than half a cell passes; by more it fails.
    tables.accepted.clear();
    // Twenty levels make two bands of ten. With one 13-cell grid the first band averages (9 * 15 +
    // 13) / 10 = 14.8, with three the second averages (7 * 15 + 3 * 13) / 10 = 14.4, a fall of
    // 0.4.
    auto bands = plainBook(20);
    for (size_t k = 0; k < 20; ++k)
        bands[k]["gName"] = "g1_3_5"; // 15 cells
    for (size_t k = 10; k < 13; ++k)
        bands[k]["gName"] = "g2_3_5"; // 13 cells: the second band averages 14.4
    bands[0]["gName"] = "g4_3_5";     // 13 cells: the first band averages 14.8
    EXPECT_TRUE(level_check::checkContent(bands, tables).empty())
        << listed(level_check::checkContent(bands, tables));
    bands[0]["gName"] = "g1_3_5"; // 15 against 14.4: a fall of 0.6 cells
    EXPECT_TRUE(hasRule(level_check::checkContent(bands, tables), "difficulty falls", false));
}

TEST(LevelWords, StemsFoldArticleAndFeminineEndings) {
    struct Case {
        const char *a, *b;
        bool same;
    };
    // The false rows guard against folding too much: a two-word answer is not cut to its first
    // word, and بحيرة keeps the ي that sets it apart from بحر.
    const Case cases[] = {
        {"النجمة", "نجم", true},       {"نجمة", "نجم", true},    {"الجمعة", "جمعة", true},
        {"سيارات", "سيارة", true},     {"أرنب", "الأرنب", true}, {"ساعة يد", "ساعة", false},
        {"كرة قدم", "كرة سلة", false}, {"الياء", "ياء", true},   {"بحر", "بحيرة", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(level_words::stem(c.a) == level_words::stem(c.b), c.same)
            << c.a << " / " << c.b << ": " << level_words::stem(c.a) << " "
            << level_words::stem(c.b);
}

TEST(LevelWords, RootsMeetAcrossTheCommonPatterns) {
    struct Case {
        const char *word, *answer;
        bool share;
    };
    const Case cases[] = {
        // The giveaways found in the first book.
        {"نقص", "مقص", true},
        {"تطير", "طائرة", true},
        {"نفتح", "مفتاح", true},
        {"الكتب", "مكتبة", true},
        {"والكتب", "كاتب", true},
        {"لنسمع", "سماعة", true},
        {"الطائرة", "طيار", true},
        {"نقلي", "مقلاة", true},
        {"يرسم", "رسام", true},
        {"يطبع", "طابعة", true},
        {"ويحلق", "حلاق", true},
        {"ويخيطها", "خياط", true},
        {"ليصطاد", "صياد", true},
        {"نحسب", "حاسبة", true},
        {"ترحيب", "مرحبا", true},
        {"بنوره", "منارة", true},
        {"طبع", "مطبعة", true},
        {"سبعة", "أسبوع", true},
        {"أيام", "يوم", true},
        {"الجذور", "الجذر", true},
        {"مزروعة", "زرع", true},
        // Words that only look alike.
        {"سائق", "يسقي", false},
        {"أداة", "ندى", false},
        {"نبات", "أنبوب", false},
        {"ستون", "سنة", false},
        {"قوية", "ناقة", false},
        {"البحارة", "بحر", true},
        {"قلم", "ملعب", false},
        {"باب", "كتاب", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(level_words::shareRoot(c.word, c.answer), c.share) << c.word << " / " << c.answer;
    // The two words share their first letters في, so a function word has to match as a whole and
    // not by its beginning. Both go through plain first.
    EXPECT_TRUE(level_words::isFunctionWord(level_words::plain("فيها")));
    EXPECT_FALSE(level_words::isFunctionWord(level_words::plain("فيل")));
}

TEST(LevelContent, PictureListAndAcceptedTableReadTheirForms) {
    std::vector<std::string> errors;
    // A line is a name, a drawing and, after =, the accepted Arabic names split by /. The name
    // becomes the key with .png added, and the carriage return of a Windows line end must not stay
    // on the last name.
    auto list = level_check::parsePictureList("# a comment\n"
                                              "cat 🐱 = قطة/قط/هر\n"
                                              "dawn art:dawn = فجر\n"
                                              "mark ⭐ @0.5,0.5,0.2 = نجمة\r\n"
                                              "nameless 🐶\n"
                                              "empty 🐶 = \n"
                                              "cat 🐈 = قطة\n",
                                              errors);
    EXPECT_EQ(list.size(), 3u);
    // The later cat line is refused and the first one stands; otherwise قط and هر would be lost.
    EXPECT_EQ(list["cat.png"], (std::vector<std::string>{"قطة", "قط", "هر"}));
    EXPECT_EQ(list["dawn.png"], (std::vector<std::string>{"فجر"}));
    EXPECT_EQ(list["mark.png"], (std::vector<std::string>{"نجمة"}));
    EXPECT_EQ(errors.size(), 3u); // no name, an empty name, a picture listed twice
    std::vector<level_check::ContentTables::Accepted> accepted;
    std::string error;
    EXPECT_TRUE(level_check::parseAccepted(
        R"([{"level": "r1", "answer": "أ", "word": "ب", "reason": "سبب"}])", accepted, error));
    EXPECT_EQ(accepted.size(), 1u);
    for (const char* bad : {"{}", R"([{"level": "r1", "answer": "أ", "word": "ب"}])",
                            R"([{"level": "", "answer": "أ", "word": "ب", "reason": "س"}])", "[1]"})
        EXPECT_FALSE(level_check::parseAccepted(bad, accepted, error)) << bad;
}
