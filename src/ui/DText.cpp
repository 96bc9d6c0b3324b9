/*
 * Draws a text as stacked copies: a face, an optional offset copy under it and a shadow blurred
 * through a snapshot. newDText() creates them from back to front, and setText() changes them
 * together. A snapshot is a cached picture, so it has to be invalidated or remade whenever its
 * text changes. If installDText() turns the handler on, snapshots are also listed there by weak
 * pointer and redrawn when the application resumes; it has to run before the texts are created, as
 * they check the switch while being built.
 */
#include "ui/DText.h"

#include "core/colors.h"

#include <algorithm>
#include <cmath>

#include "core/app_configuration.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace vendrix {

namespace {

constexpr double kShadowAlpha = 0.45;
constexpr double kSettleMs = 50;

struct HandlerState {
    bool inUse = false;
    ArraySet<SnapshotHandler::Entry> snapshots;
};

// Built at first use, so it is ready whatever the order of static initialisation.
HandlerState& handler() {
    static HandlerState h;
    return h;
}

engine::TextPtr makeLayer(const DTextOptions& o, engine::Group* parent) {
    engine::TextOptions t;
    t.text = o.text;
    t.x = o.x;
    t.y = 0;
    t.width = o.width;
    t.height = o.height;
    t.font = o.font;
    t.fontSize = o.fontSize;
    t.align = o.align;
    return engine::Text::create(t, parent);
}

void setBlur(engine::Snapshot& s, double range, double sigma) {
    s.effect.set("blurGaussian");
    s.effect.set("horizontalBlurSize", range);
    s.effect.set("verticalBlurSize", range);
    s.effect.set("horizontalSigma", sigma);
    s.effect.set("verticalSigma", sigma);
}

} // namespace

void DText::makeSnapshot() {
    // The snapshot's group has its origin at the snapshot's centre: the shadow text sits there.
    double w = t3->width() + blurRange, h = t3->height() + blurRange;
    // The added blurRange leaves half of it free on each side for the blur to spread: a text of
    // 200 by 50 with blurRange 20 gets a snapshot of 220 by 70.
    auto fresh = engine::Snapshot::create(w, h);
    setBlur(*fresh, blurRange, blurSigma);
    // Takes the shadow text out of the old snapshot before that one is removed below; otherwise
    // the text would go with it.
    fresh->group().insert(t3);
    t3->x = 0;
    t3->y = 0;
    insert(1, fresh);
    if (snapshot) {
        if (SnapshotHandler::inUse()) SnapshotHandler::remove(snapshot.get());
        snapshot->removeSelf();
    }
    snapshot = fresh;
    if (SnapshotHandler::inUse()) SnapshotHandler::add(snapshot);
}

// Needed after each makeSnapshot() in setText(), because a new snapshot has neither the position
// nor the depth of the old one. The shadow follows the offset copy, or the face when there is
// none.
void DText::placeSnapshot() {
    const auto& under = t2 ? t2 : t1;
    if (under) {
        snapshot->x = under->x;
        snapshot->y = under->y;
    }
    snapshot->toBack();
}

void DText::invalidateLater() {
    // Once the text has been laid out fully; the snapshot may be gone by then.
    std::weak_ptr<engine::Snapshot> weak = snapshot;
    engine::performWithDelay(
        kSettleMs,
        [weak] {
            if (auto s = weak.lock(); s && !s->isRemoved()) s->invalidate();
        },
        1, snapshot);
}

std::shared_ptr<DText> newDText(const DTextOptions& o) {
    std::shared_ptr<DText> g(new DText());
    if (o.parent) o.parent->insert(g);
    g->text = o.text;
    g->y = o.y;
    g->dx = o.dx.value_or(0);
    // By default the offset is 6% of the font size, rounded up: size 50 gives 3.
    g->dy = o.dy.value_or(std::ceil(6 * o.fontSize / 100));
    g->blurRange = o.blurRange;
    g->blurSigma = o.blurSigma;

    g->t3 = makeLayer(o, g.get());
    g->t3->setFillColor(colors::toRGB(o.t3Color.value_or(o.skipT2 ? "#0f620f" : "#000000")));
    g->t3->alpha = kShadowAlpha;
    g->makeSnapshot();
    g->invalidateLater();

    if (!o.skipT2) {
        g->t2 = makeLayer(o, g.get());
        g->t2->x += g->dx;
        g->t2->y += g->dy;
        g->t2->setFillColor(colors::toRGB("#9baab7"));
    }
    // Created after the shadow and the offset copy, so it is drawn over both.
    g->t1 = makeLayer(o, g.get());
    g->t1->setFillColor(colors::toRGB("#eff1f2"));
    if (g->t2) {
        g->snapshot->x = g->t2->x;
        g->snapshot->y = g->t2->y;
    } else {
        g->snapshot->x = g->t1->x;
        g->snapshot->y = g->t1->y;
    }
    if (o.t1OutlineColor) {
        // Under the face only its black stroke shows, a ring around every letter.
        g->t1Outline = g->t1->outlineCopy(2, {0, 0, 0, 1});
        // Inserting at the face's index pushes the face up by one, which puts the outline directly
        // beneath it.
        g->insert(g->indexOf(g->t1.get()), g->t1Outline);
    }
    g->anchorX = o.anchorX;
    if (g->t2) g->t2->setFillColor(colors::toRGB(o.t2Color));
    g->t1->setFillColor(colors::toRGB(o.t1Color));

    if (SnapshotHandler::inUse()) {
        // A strong pointer in the text's own listener would form a cycle and keep the text alive.
        std::weak_ptr<DText> weak = g;
        g->addEventListener("finalize", [weak](engine::Event&) {
            if (auto d = weak.lock(); d && d->snapshot) SnapshotHandler::remove(d->snapshot.get());
            return false;
        });
    }
    return g;
}

void DText::setText(const std::string& newText, std::optional<double> size, bool forceNewSnapshot) {
    // Both are read before the layers change, as the anchor correction at the end needs the old
    // values.
    double oldWidth = contentWidth(), oldX = x;
    double s = size.value_or(t1->size());
    for (const auto& layer : {t1, t2, t3, t1Outline}) {
        // The offset copy and the outline are optional.
        if (!layer) continue;
        layer->setText(newText);
        layer->setSize(s);
    }
    text = newText;

    double w = 0, h = 0;
    for (const auto& layer : {t1, t2, t3}) {
        if (!layer) continue;
        w = std::max(w, layer->width());
        h = std::max(h, layer->height());
    }
    w += blurRange;
    h += blurRange;
    // The size includes blurRange, as in makeSnapshot(). If it still fits, redrawing the present
    // snapshot is enough.
    if (forceNewSnapshot || snapshot->width() != w || snapshot->height() != h)
        makeSnapshot();
    else
        snapshot->invalidate();
    placeSnapshot();

    // Keeps the anchored edge in place. When the width grows from 100 to 140, x moves 20 left for
    // anchorX 1, so the right edge stays, and 20 right for anchorX 0. With other anchors x is left
    // alone.
    double d = contentWidth() - oldWidth;
    if (anchorX == 1)
        x = oldX - d / 2;
    else if (anchorX == 0)
        x = oldX + d / 2;
    if (forceNewSnapshot) invalidateLater();
}

namespace SnapshotHandler {

bool inUse() {
    return handler().inUse;
}
const ArraySet<Entry>& snapshots() {
    return handler().snapshots;
}
void add(const engine::SnapshotPtr& snapshot) {
    auto& items = handler().snapshots.items;
    // Entries of snapshots that are gone are dropped at each add, so the list does not grow with
    // dead ones.
    std::erase_if(items, [](const Entry& e) { return e.snapshot.expired(); });
    handler().snapshots.add({snapshot.get(), snapshot});
}
void remove(const engine::Snapshot* snapshot) {
    handler().snapshots.remove({snapshot, {}});
}

} // namespace SnapshotHandler

void installDText() {
    HandlerState& h = handler();
    h.snapshots.items.clear();
    h.inUse = app_configuration::getOnceBool(app_configuration::refreshSnapshots).value_or(false);
    // Without the setting no listener is added and texts do not register their snapshots.
    if (!h.inUse) return;
    engine::Runtime::get().addEventListener("system", [](engine::Event& e) {
        // Returning false leaves the event to other listeners, here and after the redraw.
        if (e.type != "applicationResume") return false;
        auto& set = handler().snapshots;
        std::erase_if(set.items,
                      [](const SnapshotHandler::Entry& en) { return en.snapshot.expired(); });
        set.forEach([](const SnapshotHandler::Entry& en) {
            if (auto s = en.snapshot.lock()) s->invalidate();
        });
        return false;
    });
}

} // namespace vendrix
