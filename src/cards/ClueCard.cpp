/*
 * Builds and runs one clue card on the display: a front face, an optional back face, dots, a
 * progress bar, and a row of answer tiles under the card. A record's fields decide what kind of
 * body each face gets, and the dots, bar and title lines are measured first because a picture is
 * fitted into the room they leave. Found words mark the shared clue entries as solved, retire
 * colours and point the tile row at the next answer, while separate methods play the matching
 * effects. Turning, glowing and enlarging work on whichever face is showing. Animation callbacks
 * hold the card weakly, so most of them do nothing once it is gone, though completion callbacks
 * may still run.
 */
#include "cards/ClueCard.h"

#include <algorithm>
#include <cmath>

#include "cards/ImageDiff.h"
#include "cards/ImageSequenceGroup.h"
#include "ui/qa_sheet.h"
#include "core/comm/comm_device.h"
#include "core/comm/utils.h"
#include "engine/display.h"
#include "engine/effects.h"
#include "engine/transition.h"
#include "core/colors.h"
#include "ui/imageUtil.h"
#include "ui/kit_text.h"
#include "ui/transition_color.h"

namespace vendrix {

using namespace engine;
using transition::tween;

namespace {
// The card's body and its glow are both raised by this amount, so they stay aligned with each
// other.
constexpr double kHalfTile = AnswerTiles::tileHeight / 2;
constexpr double kFlipW = 44.8, kFlipH = 47.6;

std::string picture(const std::string& name) {
    return std::string(ClueCard::kPictureFolder) + name;
}

// Entries that are not texts are dropped, so the result can be shorter than the source list, and a
// value that is not a list gives an empty result.
std::vector<std::string> pictureList(const nlohmann::json& image) {
    std::vector<std::string> out;
    if (image.is_array())
        for (const auto& e : image)
            if (e.is_string()) out.push_back(picture(e.get<std::string>()));
    return out;
}

// With the anchor on the top edge, y plus height() is the line's bottom edge, which is how the
// subtitle and the body are stacked below it.
TextPtr titleText(const std::string& s, double size, std::string_view colour, Group* parent) {
    TextOptions to;
    to.text = s;
    to.font = kit_text::fontOf("bold");
    to.fontSize = size;
    to.align = TextAlign::Center;
    auto t = Text::create(to, parent);
    t->setFillColor(colors::toRGB(colour));
    t->setAnchorY(0); // placed by its top edge
    return t;
}

// These kinds have a body scaled to a box, so they are the ones that can grow when the dots or bar
// are hidden.
bool isPictureKind(CardKind k) {
    return k == CardKind::TWO_IMAGES || k == CardKind::IMAGE_SEQUENCE ||
           k == CardKind::IMAGE_DIFF || k == CardKind::SINGLE_IMAGE;
}

} // namespace

// Also called with a null parent by buildAnswersTable, just to learn the height. Both uses must
// keep the same font, size and wrap width, or the table would be placed against a height the drawn
// question does not have.
TextPtr ClueCard::questionText(const Clue& r, Group* parent) const {
    TextOptions to;
    to.text = r.question.value_or("");
    const auto look = questionLook(cardWidth, comm_device::isTablet());
    to.font = kit_text::fontOf(kQuestionFontRole);
    to.fontSize = look.fontSize;
    to.width = look.wrapWidth;
    to.align = TextAlign::Center;
    auto t = Text::create(to, parent);
    t->setFillColor(colors::toRGB(colors::textBlue));
    return t;
}

// The order of the tests decides the kind. A question wins over a picture; a list marked `two`
// wins over `diff`; a list without `diff` is a sequence, even when empty.
CardKind cardKindOf(const Clue& c) {
    if (c.question) return c.comp ? CardKind::HIDDEN_WORDS : CardKind::QUESTION;
    if (c.image.is_array()) {
        if (c.extra.is_object() && c.extra.value("two", false)) return CardKind::TWO_IMAGES;
        if (!c.diff) return CardKind::IMAGE_SEQUENCE;
    }
    // A list of pictures that also has `diff` falls through to here, so it counts as IMAGE_DIFF
    // just as a single text with `diff` does.
    if (c.diff && !c.image.is_null()) return CardKind::IMAGE_DIFF;
    if (c.image.is_string()) return CardKind::SINGLE_IMAGE;
    return CardKind::NONE;
}

const char* cardKindName(CardKind k) {
    switch (k) {
    case CardKind::QUESTION:
        return "QUESTION";
    case CardKind::HIDDEN_WORDS:
        return "HIDDEN_WORDS";
    case CardKind::TWO_IMAGES:
        return "TWO_IMAGES";
    case CardKind::IMAGE_SEQUENCE:
        return "IMAGE_SEQUENCE";
    case CardKind::IMAGE_DIFF:
        return "IMAGE_DIFF";
    case CardKind::SINGLE_IMAGE:
        return "SINGLE_IMAGE";
    case CardKind::NONE:
        break;
    }
    return "NONE";
}

// showAnswer animates the card by the names xScale2 and yScale2, so this pair of overrides has to
// know them; other keys are left to Group.
std::optional<double> ClueCard::getProperty(std::string_view key) const {
    if (key == "xScale2") return xScale2;
    if (key == "yScale2") return yScale2;
    return Group::getProperty(key);
}

bool ClueCard::setProperty(std::string_view key, double value) {
    if (key == "xScale2") {
        xScale2 = value;
        return true;
    }
    if (key == "yScale2") {
        yScale2 = value;
        return true;
    }
    return Group::setProperty(key, value);
}

double ClueCard::CardWidth() {
    return 0.75 * Display::get().contentWidth();
}

// A tablet card takes a larger share of the screen height: a content height of 760 gives 200
// there, while a phone needs 884 for the same 200.
double ClueCard::CardHeight() {
    return Display::get().contentHeight() / (comm_device::isTablet() ? 3.8 : 4.42);
}

// Starts from a copy of the front and lets the back replace just the fields it sets, so a back
// face with nothing but a new picture keeps the front's titles and answer. Flags can be switched
// on by the back but not off. The copied `answers` list points to the same entries, so solving one
// shows on both records, whereas the record's own `solved` is a separate copy.
std::shared_ptr<Clue> ClueCard::mergeBack(const Clue& front, const Clue& back) {
    auto m = std::make_shared<Clue>(front);
    // The merged record stands for the back itself, so it must not offer a further back face.
    m->face2 = nullptr;
    auto over = [](auto& field, const auto& from) {
        if (from) field = from;
    };
    over(m->title, back.title);
    over(m->subTitle, back.subTitle);
    over(m->question, back.question);
    over(m->answer, back.answer);
    over(m->image2, back.image2);
    over(m->diff, back.diff);
    over(m->imgRatioX, back.imgRatioX);
    over(m->imgRatioY, back.imgRatioY);
    over(m->price, back.price);
    if (!back.image.is_null()) m->image = back.image;
    if (!back.extra.is_null()) m->extra = back.extra;
    m->comp = m->comp || back.comp;
    m->thel = m->thel || back.thel;
    m->magicLink = m->magicLink || back.magicLink;
    m->conn = m->conn || back.conn;
    m->plus = m->plus || back.plus;
    // cardKindOf prefers a question to a picture, so a question inherited from the front would
    // otherwise hide the back's picture.
    if (!m->image.is_null()) m->question.reset();
    return m;
}

// The order matters: the front face is built before the back, the back before the flip controls
// that touch both, and the colours are set before the tile row takes its first one.
std::shared_ptr<ClueCard> ClueCard::create(const Options& o) {
    std::shared_ptr<ClueCard> card(new ClueCard());
    if (o.parent) o.parent->insert(card);
    card->name = "card" + std::to_string(o.index);
    card->clue = o.clue ? o.clue : std::make_shared<Clue>();
    card->controller = o.controller;
    card->index = o.index;
    // The list is never left empty here; front() below and the clamp in getColor both rely on at
    // least one colour.
    card->colors = o.colors.empty() ? std::vector<int>{6} : o.colors;
    card->solved = o.solved;
    card->isCopy = o.isCopy;
    card->solveByOrder = o.solveByOrder;
    card->cardWidth = o.width.value_or(CardWidth());
    card->golden = card->clue->comp && card->clue->isProverb;
    // Both sets start full. A colour leaves the first when a word takes it and the second when it
    // is retired for good, which gives chooseCurrentColor its two levels of choice.
    card->availColors = card->partAvailColors =
        std::set<int>(card->colors.begin(), card->colors.end());

    card->cardGroup = Group::create(card.get());
    card->cardGroup->name = "cardGroup";
    card->cardGroup->y = -kHalfTile;
    card->front = card->buildFace(card->clue, true, o);
    if (card->dots) card->dots->toFront();
    if (card->progressBar) card->progressBar->toFront();

    // An enlarged copy gets neither a back face nor a tap handler, so it cannot turn or report
    // taps to the controller.
    if (!o.isCopy && card->clue->face2) {
        card->backClue = mergeBack(*card->clue, *card->clue->face2);
        card->backContent = card->buildFace(card->backClue, false, o);
        card->backContent->group->isVisible = false;
        // Needs backClue for the price and backContent for the second icon, so it has to come
        // after both are set.
        card->buildFlipControls();
    }
    if (!o.isCopy) {
        // The card owns this listener, so a strong pointer inside it would keep the card alive for
        // ever.
        std::weak_ptr<ClueCard> weak = card;
        card->addEventListener("tap", [weak](Event&) {
            auto c = weak.lock();
            if (c && c->controller) c->controller->cardTapped(*c);
            return true;
        });
    }

    card->answerArea = Group::create();
    card->insert(1, card->answerArea);
    card->answerArea->name = "answerArea";
    AnswerTiles::Options t;
    t.parent = card->answerArea.get();
    // detachAnswerTiles uses the same formula for the replacement row; change both together or the
    // rows will not line up.
    t.y = CardHeight() / 2 + (AnswerTiles::tileHeight - AnswerTiles::tileActHeight) / 2;
    t.color = card->colors.front();
    t.spacePos = card->soughtSpacePos();
    t.name = std::to_string(o.index);
    card->answerTiles = AnswerTiles::create(t);

    // A card that is already solved shows its answer bar at once, at the height where showAnswer
    // would leave it. With a list of answers, the first one is shown.
    if (card->solved) {
        const auto& c = *card->clue;
        std::string first = c.hasAnswersList && !c.answers.empty() && c.answers.front()->answer
                                ? *c.answers.front()->answer
                                : c.answer.value_or("");
        auto bar = card->createFullAnswer(first, CardHeight() / 2 + 4 - answerHeight / 2);
        bar->toBack();
    }
    card->chooseCurrentColor();
    return card;
}

// Used for both sides. The parts of the front are built first and kept in the card's own fields;
// the back fills just those still null, so `title` or `image` means the front's part whenever the
// front has one.
ClueCard::Face ClueCard::buildFace(const std::shared_ptr<Clue>& record, bool first,
                                   const Options& o) {
    const double H = CardHeight(), w = cardWidth;
    Face f;
    f.clue = record;
    f.group = Group::create(cardGroup.get());
    f.group->name = first ? "front" : "back";
    f.bg = qCard::create({f.group.get(), w, H, golden});
    if (!bg) bg = f.bg;
    // Must precede the titles and the body: the dots and bar limit the picture's room, and the
    // table sets m_hasTable, which shifts the subtitle and the question.
    if (first) buildFirstFaceParts(f, o);

    const std::string_view titleColour = golden ? colors::textBrown : colors::textBlue;
    const bool hasTitle = record->title && !o.skipTitle;
    if (hasTitle) {
        f.title = titleText(*record->title, 54, titleColour, f.group.get());
        f.title->name = "title";
        f.title->y = -H / 2;
    }
    if (record->subTitle) {
        f.subTitle =
            titleText(*record->subTitle, hasTitle ? 36 : 40, colors::textBlue, f.group.get());
        f.subTitle->name = "subTitle";
        f.subTitle->y = hasTitle ? f.title->y + f.title->height() : -H / 2 + 2;
        if (m_hasTable) f.subTitle->y -= 10;
    }
    // Stays null on a face with neither line; buildContent reads it unchecked just where hasTitle
    // or hasSubTitle is true.
    Text* lastLine = f.subTitle ? f.subTitle.get() : f.title.get();
    buildContent(f, o, -H / 2 + 6, H / 2 - 28, hasTitle, f.subTitle != nullptr, lastLine);

    if (!title) title = f.title;
    if (!subTitle) subTitle = f.subTitle;
    if (!text) text = f.text;
    if (!compClue) compClue = f.compClue;
    if (!qBody) qBody = f.qBody;
    // The scale is taken together with its picture, so the pair always describes the same face.
    if (!image && f.image) {
        image = f.image;
        imgScale = f.imgScale;
    }
    if (!image2 && f.image2) {
        image2 = f.image2;
        imgScale2 = f.imgScale2;
    }
    return f;
}

// Places things from the bottom edge upwards: the dots first, then the bar above them, then the
// table above the bar. With H 260 and dots 20 high, the dots stand at 130 - 25 - 19 = 86, and a
// bar 16 high at 86 - 10 - 8 - 6 = 62.
void ClueCard::buildFirstFaceParts(Face& f, const Options& o) {
    const double H = CardHeight(), w = cardWidth;
    if (o.dots) {
        dots = o.dots;
        cardGroup->insert(dots);
        const double dh = dots->height() > 0 ? dots->height() : 20;
        dots->y = H / 2 - 25 - 0.95 * dh;
    }
    // Without a list of answers there is no bar, and without the bar no table, since the table
    // takes its lower limit from the bar.
    if (!clue->hasAnswersList || o.skipBar) return;
    ProgressBar::Options p;
    p.parent = cardGroup.get();
    p.width = w / 2;
    p.steps = static_cast<int>(clue->answers.size());
    p.gold = golden;
    progressBar = ProgressBar::create(p);
    const double barH = progressBar->height();
    if (dots) {
        const double dh = dots->height() > 0 ? dots->height() : 20;
        progressBar->y = dots->y - dh / 2 - barH / 2 - 6;
    } else {
        progressBar->y = H / 2 - barH / 2 - 30;
    }
    if (o.showAnswersTable) buildAnswersTable(f, o, barH);
    // Row numbers start at 1 and need not be consecutive, as answers can be found in any order.
    std::vector<int> solvedRows;
    for (size_t i = 0; i < clue->answers.size(); ++i)
        if (clue->answers[i]->solved) solvedRows.push_back(static_cast<int>(i) + 1);
    const int n = static_cast<int>(solvedRows.size());
    // Rows solved earlier are revealed one after another: three of them get delays of 1150, 1300
    // and 1450, and the last one is flagged as such.
    for (int k = 1; k <= n && answersTable; ++k)
        answersTable->exposeRow(solvedRows[k - 1], k == n, 1000 + 150.0 * k);
    if (n > 0) progressBar->setFill(n);
}

// For a picture, the box between top and bottom is cut down by the title lines, the dots and the
// bar, and each cut is stored so placePicture can give it back later. With H 260 the box starts as
// -124 to 102. A title 60 high moves the top to -76 (48 taken), dots at 86 move the bottom to 63
// (39 taken), and a bar at 62 moves it to 47 (16 taken), leaving 123.
void ClueCard::buildContent(Face& f, const Options& o, double top, double bottom, bool hasTitle,
                            bool hasSubTitle, Text* lastLine) {
    const Clue& r = *f.clue;
    const double w = cardWidth;
    const bool tablet = comm_device::isTablet();
    f.kind = cardKindOf(r);
    if (isPictureKind(f.kind)) {
        const double oldTop = top, oldBottom = bottom;
        if (hasTitle)
            top = hasSubTitle ? lastLine->y + lastLine->height()
                              : lastLine->y + lastLine->height() - 6;
        else if (hasSubTitle)
            top = lastLine->y + lastLine->height() - 6;
        titleAreaHeight = top - oldTop;
        if (dots) {
            const double dh = dots->height() > 0 ? dots->height() : 20;
            bottom = std::min(bottom, dots->y - dh / 2 - 0.65 * dh);
        }
        dotsAreaHeight = oldBottom - bottom;
        // Measured from the bottom already raised by the dots, so the two stored heights add up
        // without counting any strip twice.
        if (progressBar) {
            const double before = bottom;
            bottom = std::min(bottom, progressBar->y - progressBar->height() / 2 - 7);
            barAreaHeight = before - bottom;
        }
        imgWidth = w - 24;
        imgHeight = (bottom - top) * r.imgRatioY.value_or(1);
    }
    // The other kinds keep the full box, so this comes to -11 for them whatever the card's height
    // is.
    const double y = (top + bottom) / 2;
    const double boxW = w - 24, boxH = imgHeight;
    Group* g = f.group.get();

    switch (f.kind) {
    case CardKind::QUESTION: {
        f.text = questionText(r, g);
        f.text->name = "question";
        f.text->y = y;
        // With a table the question hangs directly under the title lines and the table takes the
        // rest. The name check is needed because m_hasTable stays set while the back is built, and
        // a question there should remain centred.
        if (m_hasTable && f.group->name == "front") {
            f.text->setAnchorY(0);
            f.text->y = lastLine ? lastLine->y + lastLine->height() : top;
        }
        f.qBody = f.text;
        break;
    }
    case CardKind::HIDDEN_WORDS: {
        HiddenWordsDisplay::Options h;
        h.parent = g;
        h.sentence = *r.question;
        // An enlarged copy keeps the words already found in clear.
        auto found = [&](const std::string& word) {
            // A live card starts with its words hidden; setFoundWord uncovers them later through
            // compClue.
            if (!o.isCopy) return false;
            if (!r.hasAnswersList) return o.solved || r.solved;
            return std::any_of(r.answers.begin(), r.answers.end(),
                               [&](const auto& a) { return a->solved && a->answer == word; });
        };
        if (r.hasAnswersList)
            for (const auto& a : r.answers) {
                // A word left out of wordsToHide is simply drawn readable, so skipping the found
                // ones is what uncovers them.
                if (a->answer && !found(*a->answer)) h.wordsToHide.push_back(*a->answer);
            }
        else if (r.answer && !found(*r.answer))
            h.wordsToHide.push_back(*r.answer);
        h.width = w - 60;
        h.fontSize = tablet ? 43 : 39;
        h.font = kit_text::fontOf("titleText");
        h.color = std::string(golden ? colors::textBrown : colors::textBlue);
        h.rtl = true;
        f.compClue = HiddenWordsDisplay::create(h);
        f.compClue->y = y;
        f.qBody = f.compClue;
        break;
    }
    case CardKind::TWO_IMAGES: {
        auto files = pictureList(r.image);
        TwoImagesCard::Options t;
        t.parent = g;
        t.y = y;
        t.width = boxW;
        t.height = boxH;
        // The list runs from right to left: its first picture goes on the right, its second on the
        // left.
        t.leftImage = files.size() > 1 ? files[1] : "";
        t.rightImage = !files.empty() ? files[0] : "";
        f.qBody = TwoImagesCard::create(t);
        break;
    }
    case CardKind::IMAGE_SEQUENCE: {
        ImageSequenceGroup::Options s;
        s.parent = g;
        s.width = boxW;
        s.height = boxH;
        s.images = pictureList(r.image);
        // When both flags are set, magicLink wins over plus.
        s.type = r.magicLink
                     ? ImageSequenceGroup::MagicLink
                     : (r.plus ? ImageSequenceGroup::WordAndWord : ImageSequenceGroup::None);
        s.skipShowAnime = o.isCopy;
        auto [row, scale] = ImageSequenceGroup::create(s);
        row->y = y;
        f.qBody = row;
        f.imgScale = scale;
        break;
    }
    case CardKind::IMAGE_DIFF: {
        ImageDiff::Options d;
        d.parent = g;
        d.width = boxW;
        d.height = boxH;
        std::string src;
        // The main picture may be a plain text or the first entry of a list, since cardKindOf
        // accepts both together with `diff`.
        if (r.image.is_string())
            src = r.image.get<std::string>();
        else if (r.image.is_array() && !r.image.empty() && r.image[0].is_string())
            src = r.image[0].get<std::string>();
        d.srcImage = picture(src);
        d.diffImage = picture(*r.diff);
        auto diff = ImageDiff::create(d);
        diff->y = y;
        f.qBody = diff;
        f.imgScale = diff->scale;
        break;
    }
    case CardKind::SINGLE_IMAGE: {
        // A copy has no way to swap pictures, so it takes the one that is visible on the original.
        // Reading `image` as a text cannot fail here, because cardKindOf returns SINGLE_IMAGE just
        // for texts.
        const std::string name =
            o.isCopy && o.img2Vis && r.image2 ? *r.image2 : r.image.get<std::string>();
        auto fit = imageUtil::fitIn(picture(name), boxW * r.imgRatioX.value_or(1), boxH, 0, y);
        if (!fit.image) break; // no picture: the face shows its titles only
        g->insert(fit.image);
        fit.image->name = "picture";
        f.image = fit.image;
        f.imgScale = fit.scale;
        f.qBody = fit.image;
        // A silhouette stays black only while the answer it stands for is still sought.
        if (r.thel && !answerShownOnFaceFound(r)) {
            fit.image->setFillColor(0, 0, 0);
            f.silhouette = true;
        }
        if (r.image2 && !o.isCopy) {
            auto alt = imageUtil::fitIn(picture(*r.image2), boxW, boxH, 0, y);
            if (alt.image) {
                g->insert(alt.image);
                alt.image->name = "picture2";
                alt.image->isVisible = false;
                f.image2 = alt.image;
                f.imgScale2 = alt.scale;
                // The images own the listeners that hold `swap`, so strong pointers would tie the
                // two pictures together and neither could be freed.
                std::weak_ptr<Image> a = alt.image, m = fit.image;
                auto swap = [a, m](bool toAlt) {
                    auto ai = a.lock();
                    auto mi = m.lock();
                    if (!ai || !mi) return;
                    ai->isVisible = toAlt;
                    mi->isVisible = !toAlt;
                };
                fit.image->addEventListener("tap", [swap](Event&) {
                    swap(true);
                    return true;
                });
                alt.image->addEventListener("tap", [swap](Event&) {
                    swap(false);
                    return true;
                });
            }
        }
        break;
    }
    case CardKind::NONE:
        break;
    }
}

// The table fills the room between the card's title lines (and its question) and the progress
// bar, its footer just above the bar, so rows, question, footer and bar never overlap whatever
// the fonts' line heights are.
void ClueCard::buildAnswersTable(Face& f, const Options& o, double barH) {
    const double H = CardHeight();
    // The title lines do not exist yet when the table is built, so parentless texts are measured
    // instead. The font and the sizes 54, 36 and 40 must match those in buildFace.
    const auto measure = [](const std::string& s, double size) {
        TextOptions to;
        to.text = s;
        to.font = kit_text::fontOf("bold");
        to.fontSize = size;
        return Text::create(to)->height();
    };
    const bool hasTitle = clue->title && !o.skipTitle;
    double top = -H / 2 + 6;
    if (hasTitle) top = -H / 2 + measure(*clue->title, 54);
    // Repeats the subtitle's placement in buildFace, including the 10 units it is raised when
    // there is a table.
    if (clue->subTitle)
        top = (hasTitle ? top : -H / 2 + 2) + measure(*clue->subTitle, hasTitle ? 36 : 40) - 10;
    if (cardKindOf(*clue) == CardKind::QUESTION) top += questionText(*clue, nullptr)->height();
    const double barTop = progressBar->y - barH / 2;
    std::string footer;
    if (!clue->answers.empty() && clue->answers.front()->extra.is_object())
        footer = clue->answers.front()->extra.value("footer", std::string());
    double bottom = barTop - 4 - (footer.empty() ? 0 : measure(footer, 25));
    // The floor of 40 keeps the height positive when long titles or a long question leave no room
    // above the bar.
    const double h = std::max(40.0, bottom - top);
    const int n = static_cast<int>(clue->answers.size());
    // Up to five answers count as one place each; beyond that, half of them rounded up plus one,
    // so seven answers need 4 + 1 = 5 places.
    const double places = n <= 5 ? n : std::ceil(n / 2.0) + 1;

    auto holder = Group::create(f.group.get());
    holder->name = "tableArea";
    holder->y = top + h / 2;
    orderedAnswers::Options t;
    t.parent = holder.get();
    for (const auto& a : clue->answers) {
        // Works on a copy, so the added answer and the changed picture path do not end up in the
        // clue record.
        nlohmann::json r = a->extra.is_object() ? a->extra : nlohmann::json::object();
        r["answer"] = a->answer.value_or("");
        if (auto img = r.find("img"); img != r.end() && img->is_string())
            *img = picture(img->get<std::string>());
        t.answers.push_back(std::move(r));
    }
    t.byOrder = o.solveByOrder;
    t.width = CardWidth();
    t.height = h;
    // Half of one place's height, capped at half of 63. A table 200 high gives 25 for four
    // answers, but 31.5 rather than 50 for two. The inner max avoids a division by zero when there
    // are no answers.
    t.marginY = std::min(1.8 * 35, h / std::max(1.0, places)) / 2;
    t.marginX = 15;
    t.textColor = std::string(golden ? colors::textBrown : colors::textBlue);
    t.fontSize = 35;
    t.font = kit_text::fontOf("bold");
    answersTable = orderedAnswers::create(t);
    // The footer's position is relative to the table, so the offsets of the holder and the table
    // are taken off the face position.
    if (answersTable->footer) answersTable->footer->y = barTop - 4 - holder->y - answersTable->y;
    m_hasTable = true;
}

// Goes by the card's own clue whichever record is passed, because the merged back record's
// `solved` does not follow later changes. In a list, one solved answer is enough.
bool ClueCard::answerShownOnFaceFound(const Clue&) const {
    if (clue->hasAnswersList)
        return std::any_of(clue->answers.begin(), clue->answers.end(),
                           [](const auto& a) { return a->solved; });
    return solved || clue->solved;
}

// Puts the same icon at the same spot on both faces, so it seems to stay put while the card turns.
// The price stands on the front alone, and turning back costs nothing.
void ClueCard::buildFlipControls() {
    const double W = cardWidth, H = CardHeight();
    auto icons = [&](Face& face, double shadowAlpha) {
        face.flipGroup = Group::create(face.group.get());
        face.flipGroup->name = "flipGroup";
        face.flipIcon = Group::create(face.flipGroup.get());
        face.flipIcon->name = "flipIcon";
        if (auto s =
                ImageRect::create("res2/gameplay/flip3.png", kFlipW, kFlipH, face.flipIcon.get())) {
            s->setFillColor(0, 0, 0);
            s->alpha = shadowAlpha;
            s->x = 0.5;
            s->y = 2;
        }
        if (auto i =
                ImageRect::create("res2/gameplay/flip3.png", kFlipW, kFlipH, face.flipIcon.get()))
            i->tint = colors::toRGB(colors::textBlue);
    };
    icons(front, 0.2);
    auto& icon = *front.flipIcon;
    icon.x = W / 2 - 0.25 * kFlipW - 30;
    icon.y = H / 2 - 0.25 * kFlipH - 37;
    double iconW = kFlipW, iconH = kFlipH;
    // Keep the icon off the picture's lower right corner (a picture that did not load has none).
    if (isPictureKind(front.kind) && front.qBody) {
        // The bounds are unscaled, so they are multiplied by the body's scale and then shifted by
        // its position. A picture at y -14 with yMax 100 and scale 0.5 ends at 36.
        Bounds pb = front.qBody->localBounds();
        if (!pb.empty()) {
            const double s = front.qBody->xScale, ys = front.qBody->yScale;
            const double picBottom = front.qBody->y + pb.yMax * ys;
            const double picRight = front.qBody->x + pb.xMax * s;
            // The icon moves just when it overlaps on both axes; it is then shrunk a little and
            // set with its top edge on the picture's bottom.
            if (icon.y - iconH / 2 < picBottom && icon.x - iconW / 2 < picRight) {
                icon.xScale = 0.95;
                icon.yScale = 0.92;
                iconW *= 0.95;
                iconH *= 0.92;
                icon.y = picBottom + iconH / 2;
            }
        }
    }
    // Asked once, while the card is being built. Without a controller the price is 0 and no label
    // is made.
    const int price = controller ? controller->getFlipPrice(*this, *backClue) : 0;
    if (price > 0) {
        icon.x += 2;
        front.priceLabel = Group::create(front.flipGroup.get());
        front.priceLabel->name = "priceLabel";
        // The coin is 8 units wider than the icon is high: an icon of 47.6 gives a coin 55.6 wide.
        const double coinS = (iconH + 8) / 108;
        auto coin = ImageRect::create("res2/gameplay/header/coin.png", coinS * 108, coinS * 107,
                                      front.priceLabel.get());
        const double coinW = coinS * 108, coinH = coinS * 107;
        const double coinX = icon.x - iconW / 2 - 2 - coinW / 2;
        const double coinY = icon.y + iconH / 2 + 6 - coinH / 2;
        if (coin) {
            coin->x = coinX;
            coin->y = coinY;
        }
        // The first pass draws a faint black shadow one unit right and down, the second the blue
        // figures over it. Anchored at the right edge, longer prices grow to the left, away from
        // the coin.
        for (int layer = 0; layer < 2; ++layer) {
            TextOptions to;
            to.text = std::to_string(price);
            to.font = kit_text::fontOf("bold");
            to.fontSize = 55;
            auto t = Text::create(to, front.priceLabel.get());
            t->setAnchor(1, 0.5);
            t->x = coinX - coinW / 2 + (layer == 0 ? 1 : 0);
            t->y = coinY + 2 + (layer == 0 ? 1 : 0);
            if (layer == 0) {
                t->setFillColor(0, 0, 0, 1);
                t->alpha = 0.2;
            } else {
                t->setFillColor(colors::toRGB(colors::textBlue));
            }
        }
    }
    std::weak_ptr<ClueCard> weak = std::static_pointer_cast<ClueCard>(shared_from_this());
    comm_utils::TouchAreaOptions fa;
    fa.object = front.flipIcon;
    fa.parent = front.flipGroup.get();
    fa.widthMult = 2.5;
    fa.heightMult = 1.3;
    fa.dx = -iconW / 2;
    fa.onTap = [weak](const DisplayObjectPtr&) {
        auto c = weak.lock();
        // turn sets this flag before its animation starts, so a second tap during the turn is
        // ignored.
        if (!c || c->m_backShowing) return true;
        // With a controller, the card turns when the controller calls this, not on the tap itself.
        // The label is removed here, so the price is gone when the front comes back.
        auto turnNow = [weak] {
            auto card = weak.lock();
            if (!card) return;
            if (card->front.priceLabel) {
                card->front.priceLabel->removeSelf();
                card->front.priceLabel = nullptr;
            }
            card->turn(true);
        };
        if (c->controller)
            c->controller->flipCard(*c, *c->backClue, turnNow);
        else
            turnNow();
        return true;
    };
    front.flipArea = comm_utils::addTouchArea(fa);

    icons(*backContent, 0.15);
    backContent->flipIcon->x = icon.x;
    backContent->flipIcon->y = icon.y;
    backContent->flipIcon->xScale = icon.xScale;
    backContent->flipIcon->yScale = icon.yScale;
    comm_utils::TouchAreaOptions ba;
    ba.object = backContent->flipIcon;
    ba.parent = backContent->flipGroup.get();
    ba.widthMult = 1.2;
    ba.heightMult = 1.3;
    ba.onTap = [weak](const DisplayObjectPtr&) {
        if (auto c = weak.lock(); c && c->m_backShowing) c->turn(false);
        return true;
    };
    backContent->flipArea = comm_utils::addTouchArea(ba);

    // Runs last because the price label widens the control to the left. A gap of 12 between the
    // dots and the control moves the dots 18 to the left, restoring the minimum of 30.
    if (dots) {
        Bounds fg = front.flipGroup->localBounds();
        Bounds db = dots->localBounds();
        if (!fg.empty() && !db.empty()) {
            const double dotsRight = dots->x + db.xMax, controlLeft = fg.xMin;
            if (controlLeft - dotsRight < 30) dots->x -= 30 - (controlLeft - dotsRight);
        }
    }
}

std::shared_ptr<Rect> ClueCard::getFlipArea() const {
    if (!backContent) return nullptr;
    return m_backShowing ? backContent->flipArea : front.flipArea;
}

std::shared_ptr<Clue> ClueCard::getClue() const {
    return m_backShowing && backClue ? backClue : clue;
}

// Narrows the body to almost nothing, swaps the faces while it is edge-on, then widens it again.
// delayMs does not postpone the start: it holds the card narrow between the two halves, so the
// whole turn takes 400 plus the delay.
void ClueCard::turn(bool toBack, double delayMs) {
    if (!backContent || toBack == m_backShowing) return;
    m_backShowing = toBack;
    std::weak_ptr<ClueCard> weak = std::static_pointer_cast<ClueCard>(shared_from_this());
    tween(cardGroup, {{"xScale", 0.01}}, 200, 0, "outSine", [weak, toBack, delayMs] {
        auto c = weak.lock();
        if (!c) return;
        c->backContent->group->isVisible = toBack;
        c->front.group->isVisible = !toBack;
        // The back group was added after the dots and bar, so without this it would cover them.
        if (c->dots) c->dots->toFront();
        if (c->progressBar) c->progressBar->toFront();
        tween(c->cardGroup, {{"xScale", 1.0}}, 200, delayMs, "inSine");
    });
    // The answer bar dips by 35 and returns. The second move starts 50 after the first one ends,
    // so the two do not compete for y.
    if (fullAnswer) {
        const double y0 = fullAnswer->y;
        tween(fullAnswer, {{"y", y0 + 35}}, 200, delayMs, "linear");
        tween(fullAnswer, {{"y", y0}}, 200, delayMs + 250, "linear");
    }
}

// ---- letters, colours and found words ----

std::vector<std::string> ClueCard::answerTexts() const {
    std::vector<std::string> out;
    if (clue->hasAnswersList) {
        for (const auto& a : clue->answers)
            out.push_back(a->answer.value_or(""));
    } else {
        out.push_back(clue->answer.value_or(""));
    }
    return out;
}

// The first unsolved entry is the one being typed, and its spaces shape the tile row. A fully
// solved list has none.
std::vector<int> ClueCard::soughtSpacePos() const {
    if (clue->hasAnswersList) {
        for (const auto& a : clue->answers)
            if (!a->solved) return a->spacePos();
        return {};
    }
    return clue->spacePos();
}

void ClueCard::addLetter(const std::string& letter, bool isHint) {
    if (!answerTiles) return;
    if (isHint) {
        answerTiles->exposeHint(letter);
        answerTiles->addHintTile(letter);
    } else {
        answerTiles->addLetter(letter);
    }
}

void ClueCard::removeLastLetter() {
    if (answerTiles) answerTiles->removeLastLetter();
}

void ClueCard::clearAnswer(bool all) {
    if (answerTiles) answerTiles->clear(all);
}

// Picks the first unsolved entry, as soughtSpacePos does, and sets its spaces before its length.
// With the whole list solved nothing is shown.
void ClueCard::exposeAnswerLen() {
    if (!answerTiles) return;
    if (!clue->hasAnswersList) {
        answerTiles->showEmptyTiles(clue->AnswerLen());
        return;
    }
    for (const auto& a : clue->answers)
        if (!a->solved) {
            answerTiles->setSpacePos(a->spacePos());
            answerTiles->showEmptyTiles(a->AnswerLen());
            return;
        }
}

// The index counts from 1 and is clamped into the list: with colours 3 and 5, index 0 gives 3 and
// index 4 gives 5.
int ClueCard::getColor() const {
    const int i = std::clamp(currColorIndex, 1, static_cast<int>(colors.size()));
    return colors[i - 1];
}

// Prefers a colour no word has taken, then one taken but not yet retired, in the order of
// `colors`. When neither exists the current colour stays.
void ClueCard::chooseCurrentColor() {
    if (!clue->hasAnswersList) {
        currColorIndex = 1;
        return;
    }
    auto pick = [&](const std::set<int>& from) {
        for (size_t i = 0; i < colors.size(); ++i)
            if (from.count(colors[i])) return static_cast<int>(i) + 1;
        return 0;
    };
    int i = pick(availColors);
    if (!i) i = pick(partAvailColors);
    if (!i) return;
    currColorIndex = i;
    if (answerTiles) answerTiles->changeColor(getColor());
}

// A word keeps the colour it was first given. With colours 3 and 5, the first new word takes 3 and
// the second 5; a third falls back to 3, as long as that one has not been retired. Without a word,
// nothing is reserved.
int ClueCard::getAnswerColor(const std::optional<std::string>& word) {
    if (word)
        if (auto it = wordToColor.find(*word); it != wordToColor.end()) return it->second;
    chooseCurrentColor();
    const int c = getColor();
    if (word) {
        wordToColor[*word] = c;
        availColors.erase(c);
    }
    return c;
}

void ClueCard::setAnswerColor(const std::string& word, int colour, bool full) {
    wordToColor[word] = colour;
    availColors.erase(colour);
    if (full) partAvailColors.erase(colour);
}

// Returns true once the whole card is solved. Without a list, any word passed in solves it, so the
// caller must have checked the word beforehand.
bool ClueCard::setFoundWord(const std::string& word, bool showNow, bool noColour) {
    if (compClue) compClue->expose(word, showNow, 80);
    if (!clue->hasAnswersList) {
        solved = clue->solved = true;
        return true;
    }
    // The first entry still sought with that text: two equal answers are two entries.
    for (auto& a : clue->answers)
        if (!a->solved && a->answer == word) {
            a->solved = true;
            break;
        }
    // The word's colour is looked up before it is retired from both sets; the next choice comes
    // last, so that it cannot pick the same colour again.
    if (!noColour) {
        const int c = getAnswerColor(word);
        availColors.erase(c);
        partAvailColors.erase(c);
        chooseCurrentColor();
    }
    if (answerTiles) answerTiles->setSpacePos(soughtSpacePos());
    if (clue->isSolved()) {
        solved = true;
        return true;
    }
    return false;
}

// Uses the word's own colour if it has one, otherwise the current one, so for a found word this
// should follow setFoundWord, which records the colour.
std::shared_ptr<FullAnswerTile> ClueCard::createFullAnswer(const std::string& word, double y) {
    FullAnswerTile::Options b;
    b.parent = this;
    auto it = wordToColor.find(word);
    b.color = it != wordToColor.end() ? it->second : getColor();
    b.answer = word;
    b.width = FullAnswerTile::widthFor(word);
    fullAnswer = FullAnswerTile::create(b);
    fullAnswer->y = y;
    return fullAnswer;
}

void ClueCard::onCenter() {
    if (answerTiles) answerTiles->showUp(150);
    // The body is a sequence just for that kind of card; for the others the cast gives null and
    // nothing happens.
    if (auto row = std::dynamic_pointer_cast<ImageSequenceGroup>(qBody)) row->showUp();
}

void ClueCard::outOfCenter() {
    if (answerTiles) answerTiles->hide(100);
}

// ---- the tile row while the deck moves ----

std::shared_ptr<AnswerTiles> ClueCard::detachAnswerTiles() {
    auto old = answerTiles;
    if (old && !old->isRemoved() && old->parent())
        comm_utils::changeObjGroup(old, *Display::get().top());
    AnswerTiles::Options t;
    t.parent = answerArea.get();
    // Where the card's own row stands, so a carried-over row and a new one line up.
    t.x = 0;
    t.y = CardHeight() / 2 + (AnswerTiles::tileHeight - AnswerTiles::tileActHeight) / 2;
    t.color = getColor();
    t.spacePos = soughtSpacePos();
    t.copyFrom = old.get();
    t.name = std::to_string(index);
    answerTiles = AnswerTiles::create(t);
    answerTiles->alpha = 0;
    return old;
}

// The pointer is kept after the removal, which is why detachAnswerTiles checks isRemoved before
// moving the row.
void ClueCard::removeAnswerTiles() {
    if (answerTiles) {
        transition::cancel(answerTiles);
        answerTiles->removeSelf();
    }
}

void ClueCard::attachAnswerTiles(const std::shared_ptr<AnswerTiles>& row) {
    // Attaching the row the card already has must do nothing, as the code below would remove it
    // first.
    if (!row || row == answerTiles) return;
    if (answerTiles) {
        transition::cancel(answerTiles);
        answerTiles->removeSelf();
    }
    // Any running move is stopped before the row is set to its home place; otherwise the animation
    // would go on overwriting these values.
    transition::cancel(row);
    answerArea->insert(row);
    row->x = row->homeX;
    row->y = row->homeY;
    row->xScale = row->yScale = 1;
    answerTiles = row;
}

// ---- answer effects ----

void ClueCard::showAnswer(const std::string& word, bool more, std::function<void()> done) {
    const double H = CardHeight();
    auto self = std::static_pointer_cast<ClueCard>(shared_from_this());
    // Whichever of the bar's growth (more) or the card's pulse (solved) ends first hands back.
    auto handBack = std::make_shared<std::function<void()>>(std::move(done));
    // Both animations hold copies that share one callback. It is cleared before it is called, so
    // it cannot run twice, even if it leads back here.
    auto finish = [handBack] {
        if (auto d = std::move(*handBack)) {
            *handBack = nullptr;
            d();
        }
    };
    if (answerTiles) {
        answerTiles->collapseTiles();
        std::weak_ptr<AnswerTiles> row = answerTiles;
        const double y0 = answerTiles->homeY;
        tween(answerTiles, {{"y", y0 - 30}}, 330, 0, "outSine", [row, y0] {
            if (auto r = row.lock()) r->y = y0;
        });
    }
    auto bar = createFullAnswer(word, H / 2 + 4);
    bar->alpha = 0;
    // The bar was just added on top of the card; raising the body makes it slide out from behind.
    cardGroup->toFront();
    if (progressBar) progressBar->toFront();
    // A silhouette shows its colours once the answer it stands for is found.
    Face& shown = m_backShowing && backContent ? *backContent : front;
    if (shown.silhouette && shown.image) {
        transition_color::fromtocolor(shown.image, "#000000", "#ffffff", 350, 120, "outCubic");
        shown.silhouette = false;
    }
    std::weak_ptr<FullAnswerTile> wb = bar;
    std::weak_ptr<ClueCard> wc = self;
    tween(bar,
          {{"alpha", 1.0},
           {"xScale", 1.0953},
           {"yScale", 1.0953},
           {"y", H / 2 + 4 - answerHeight / 2}},
          330, 0, "outSine", [wb, wc, more, finish] {
              auto b = wb.lock();
              auto c = wc.lock();
              // The callback still runs when the bar or the card is gone, so whoever waits for it
              // is not left hanging.
              if (!b || !c) return finish();
              b->toBack();
              tween(b, {{"xScale", 1.0}, {"yScale", 1.0}}, 230, 0, "inOutSine");
              if (more) {
                  b->hide(1200, [wc, wb] {
                      auto card = wc.lock();
                      // A newer answer may have replaced the bar while this one was hiding, so the
                      // field is cleared just when it still points to this bar.
                      if (card && card->fullAnswer == wb.lock()) card->fullAnswer = nullptr;
                  });
                  finish();
              }
          });
    tween(self, {{"xScale2", 1.05}, {"yScale2", 1.05}}, 330, 0, "outSine", [wc, more, finish] {
        auto c = wc.lock();
        if (!c) return finish();
        tween(c, {{"xScale2", 1.0}, {"yScale2", 1.0}}, 230, 0, "inOutSine", [more, finish] {
            if (!more) finish();
        });
    });
}

// setFoundWord does not touch the bar, so this has to be called separately for each word found.
void ClueCard::updateProgress() {
    if (progressBar) progressBar->incFill();
}

// Sweeps a slanted band of light from above the top left corner to below the bottom right one. If
// the back face is still hidden, the card turns to it first and the sweep waits.
void ClueCard::makeGlowEffect(double delayMs, std::function<void()> done) {
    const double Bw = bg ? bg->width() : cardWidth, Bh = bg ? bg->height() : CardHeight();
    if (glowGroup) glowGroup->removeSelf();
    glowGroup = Group::create(this);
    glowGroup->name = "glowGroup";
    glowGroup->y = -kHalfTile;
    if (auto m = Mask::load("glowMask2.png")) {
        m->scaleX = (Bw - 28) / 16;
        m->scaleY = (Bh - 28) / 16;
        m->y = -8;
        glowGroup->setMask(m);
    }
    const auto frame = qa_sheet::frameSize("glow").value_or(qa_sheet::FrameSize{4, 252});
    const double diagonal = std::hypot(Bw, Bh);
    DisplayObjectPtr g;
    if (golden) {
        auto r = Rect::create(0, 0, frame.width, frame.height, glowGroup.get());
        r->setFillGradient({1, 215.0 / 255, 0, 1}, {1, 223.0 / 255, 0, 0.5}, "up");
        r->alpha = 0.1;
        g = r;
    } else if ((glow = qa_sheet::newImage(glowGroup.get(), "glow"))) {
        glow->tint = {1, 1, 0.7, 1};
        glow->blendMode = BlendMode::Add;
        glow->alpha = 0.2;
        g = glow;
    }
    const double gh = frame.height * 0.9;
    // The band's width is a quarter of the card's diagonal: a card of 480 by 360 has a diagonal of
    // 600, so the band is 150 wide. It can be missing if the sheet gives no image.
    if (g) {
        g->name = "glow";
        g->xScale = diagonal / 4 / std::max(1.0, frame.width);
        g->yScale = 0.9;
        g->rotation = 330;
        g->x = -Bw / 2;
        g->y = -Bh / 2 - 0.45 * gh;
    }
    // The first glow turns a card with a hidden back face to it.
    if (backContent && !m_backShowing) {
        turn(true, delayMs);
        // The turn ends 400 after the given delay and the sweep begins 300 later: with a delay of
        // 100, that is 500 and 800.
        delayMs += 700;
        // A single picture flashes black as the back face comes and takes its colours back.
        if (auto pic = backContent->image ? backContent->image : image;
            pic &&
            (backContent->kind == CardKind::SINGLE_IMAGE || front.kind == CardKind::SINGLE_IMAGE))
            transition_color::fromtocolor(pic, "#000000", "#ffffff", 400, delayMs, "outCubic");
    }
    std::weak_ptr<ClueCard> wc = std::static_pointer_cast<ClueCard>(shared_from_this());
    std::weak_ptr<Group> wg = glowGroup;
    // Each run removes its own group, but clears the fields just when no later glow has taken them
    // over. The callback runs even if the card is gone.
    auto end = [wc, wg, done = std::move(done)] {
        auto c = wc.lock();
        if (auto grp = wg.lock()) {
            grp->removeSelf();
            if (c && c->glowGroup == grp) {
                c->glowGroup = nullptr;
                c->glow = nullptr;
            }
        }
        if (done) done();
    };
    // Without a band, a fade on the group serves as a timer of the same length, so the clean-up
    // and the callback still happen.
    if (g)
        tween(g, {{"x", Bw / 2}, {"y", Bh / 2 + 0.45 * gh}}, 800, delayMs, "linear", end);
    else
        tween(glowGroup, {{"alpha", 1.0}}, 800, delayMs, "linear", end);
    // Read after the possible turn, whose flag is already set, so this is the face that will be
    // visible during the sweep.
    const Face& shown = m_backShowing && backContent ? *backContent : front;
    if (shown.kind == CardKind::QUESTION && shown.text) {
        transition_color::fromtocolor(shown.text, std::string(colors::textBlue),
                                      std::string(colors::lightBlue), 250, delayMs + 100,
                                      "outSine");
        transition_color::fromtocolor(shown.text, std::string(colors::lightBlue),
                                      std::string(colors::textBlue), 250, delayMs + 500, "outSine");
    }
}

void ClueCard::updateSolvedDot(int solvedPosition, double delayMs, bool moveLast,
                               std::function<void()> onDone) {
    if (!dots) {
        if (onDone) onDone();
        return;
    }
    // The change is animated on the card that was solved; the dots on the other cards switch at
    // once.
    const bool instant = solvedPosition != index;
    dots->setSolved(solvedPosition, instant);
    if (moveLast)
        dots->moveDotLast(solvedPosition, instant, delayMs, std::move(onDone));
    else if (onDone)
        onDone();
}

// ---- room for an enlarged picture ----

DisplayObjectPtr ClueCard::shownPicture() const {
    const Face& f = m_backShowing && backContent ? *backContent : front;
    return isPictureKind(f.kind) ? f.qBody : nullptr;
}

// Works out size and place anew from what is hidden now, so hides and shows can come in any order.
// If the dots took 39, the bar 16 and the title 48, hiding the three adds 103 to the height and
// moves the centre by 19.5 + 8 - 24 = 3.5.
void ClueCard::placePicture(double timeMs, std::function<void()> onDone) {
    auto pic = shownPicture();
    if (!pic) {
        if (onDone) onDone();
        return;
    }
    // What is hidden now decides the room; with nothing hidden the picture stands as before.
    double scale = m_restScale, y = m_restY;
    if (dotsHidden || barHidden) {
        double freed = 0, move = 0;
        if (dotsHidden) {
            freed += dotsAreaHeight;
            move += dotsAreaHeight / 2;
        }
        if (barHidden) {
            freed += barAreaHeight;
            move += barAreaHeight / 2;
        }
        if (titleHidden) {
            freed += titleAreaHeight;
            move -= titleAreaHeight / 2;
        }
        const Bounds b = pic->localBounds();
        // The smaller of the two ratios keeps the whole picture inside the box. Empty bounds keep
        // the resting scale and avoid a division by zero.
        if (!b.empty() && b.width() > 0 && b.height() > 0)
            scale = std::min(imgWidth / b.width(), (imgHeight + freed) / b.height());
        y = m_restY + move;
    }
    // A placement cut short by this one hands its completion on to it.
    transition::cancel(pic);
    auto before = std::move(m_placeDone);
    m_placeDone = [before, onDone] {
        if (before) before();
        if (onDone) onDone();
    };
    std::weak_ptr<ClueCard> wc = std::static_pointer_cast<ClueCard>(shared_from_this());
    tween(pic, {{"xScale", scale}, {"yScale", scale}, {"y", y}}, timeMs, 0, "inOutSine", [wc] {
        auto c = wc.lock();
        if (!c) return;
        // Taken out of the field before it is called, so the callback can start a new placement
        // without its own callback being lost.
        auto done = std::move(c->m_placeDone);
        c->m_placeDone = nullptr;
        if (done) done();
    });
}

// Fades out the dots or the bar and lets the picture grow into the room. Dots are hidden just on a
// card showing a picture, the bar on any card. The callback follows the fade of 100, not the
// picture's move of 150.
void ClueCard::hideArea(bool dotsArea, std::function<void()> onDone, bool withTitle) {
    const DisplayObjectPtr part = dotsArea ? DisplayObjectPtr(dots) : DisplayObjectPtr(progressBar);
    auto pic = shownPicture();
    if (!part || (dotsArea && !pic)) {
        if (onDone) onDone();
        return;
    }
    // The resting size and place are recorded before the first area is hidden; doing so again for
    // the second would store the enlarged picture as the normal one.
    if (pic && !dotsHidden && !barHidden) {
        m_restScale = pic->xScale;
        m_restY = pic->y;
    }
    (dotsArea ? scaleWithDots : scaleWithBar) = pic ? pic->xScale : 1;
    (dotsArea ? dotsHidden : barHidden) = true;
    if (pic && withTitle && title && !titleHidden) {
        titleHidden = true;
        tween(title, {{"alpha", 0.0}}, 100, 0, "linear");
    }
    // Reads the hidden flags, so it has to come after they are set.
    if (pic) placePicture(150, {});
    tween(part, {{"alpha", 0.0}}, 100, 0, "linear", std::move(onDone));
}

void ClueCard::hideDots(std::function<void()> onDone, bool withTitle) {
    hideArea(true, std::move(onDone), withTitle);
}

void ClueCard::hideBar(std::function<void()> onDone, bool withTitle) {
    hideArea(false, std::move(onDone), withTitle);
}

// The title comes back as well, even if the bar is still hidden; the picture then keeps just the
// bar's room. The callback waits for the picture's move.
void ClueCard::showDots(std::function<void()> onDone) {
    if (!shownPicture() || !dots) {
        if (onDone) onDone();
        return;
    }
    dotsHidden = false;
    tween(dots, {{"alpha", 1.0}}, 300, 100, "linear");
    if (titleHidden && title) {
        titleHidden = false;
        tween(title, {{"alpha", 1.0}}, 300, 200, "linear");
    }
    placePicture(400, std::move(onDone));
}

// Works on a card without a picture too, where just the bar and a hidden title fade back in.
void ClueCard::showBar() {
    if (!progressBar) return;
    barHidden = false;
    tween(progressBar, {{"alpha", 1.0}}, 300, 200, "linear");
    if (titleHidden && title) {
        titleHidden = false;
        tween(title, {{"alpha", 1.0}}, 300, 200, "linear");
    }
    if (shownPicture()) placePicture(400, {});
}

} // namespace vendrix
