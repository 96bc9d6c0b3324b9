/*
 * Plays frame sequences from an image sheet by working out the position from the clock instead of
 * counting ticks. Elapsed time since m_anchorMs gives a step, indexForStep() folds the step into a
 * position in the sequence, and m_frameList turns that into a sheet frame. While stopped,
 * m_heldStep supplies the step. update() only reports changes as events and closes finished runs.
 */
#include "engine/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"

namespace vendrix::engine {

std::shared_ptr<Sprite> Sprite::create(const ImageSheetPtr& sheet,
                                       std::vector<SpriteSequence> sequences, Group* parent) {
    // Null for a missing or empty sheet; useSequence() clamps to 1..n and so needs at least one
    // frame.
    if (!sheet || sheet->numFrames() == 0) return nullptr;
    std::shared_ptr<Sprite> s(new Sprite(sheet));
    if (sequences.empty()) sequences.push_back(SpriteSequence{});
    s->m_sequences = std::move(sequences);
    s->useSequence(0);
    if (parent) parent->insert(s);
    return s;
}

Sprite::Sprite(const ImageSheetPtr& sheet) : Image(sheet->texture(), 0, 0), m_sheet(sheet) {
    m_file = sheet->file();
}

// Loads sequence i, which must be a valid index, and leaves it stopped on its first step.
void Sprite::useSequence(size_t i) {
    m_seq = m_sequences[i];
    m_frameList.clear();
    int n = m_sheet->numFrames();
    if (!m_seq.frames.empty()) {
        for (int f : m_seq.frames)
            if (f >= 1 && f <= n) m_frameList.push_back(f);
    } else {
        // With 8 frames, start 3 and count 0 this lists 3 to 8; a count that is too long is cut at
        // the sheet's end.
        int start = std::clamp(m_seq.start, 1, n);
        int count = m_seq.count > 0 ? m_seq.count : n - start + 1;
        for (int k = 0; k < count && start + k <= n; ++k)
            m_frameList.push_back(start + k);
    }
    // sheetFrame() indexes this list without a check, so it must hold at least one entry.
    if (m_frameList.empty()) m_frameList.push_back(1);
    m_playing = false;
    m_heldStep = 0;
    // -1 keeps the first update() from sending a "next" event.
    m_lastStep = -1;
    m_endedSent = false;
}

double Sprite::frameMs() const {
    // time covers one pass through the frames: 800 ms over 8 frames is 100 ms each, or 50 ms at
    // timeScale 2.
    double per = m_seq.time > 0 ? m_seq.time / numFrames() : 1000.0 / 60.0;
    return per / std::max(timeScale, 1e-6);
}

long Sprite::totalSteps() const {
    // -1 means endless.
    if (m_seq.loopCount <= 0) return -1;
    long n = numFrames();
    if (m_seq.loopDirection == SpriteSequence::Direction::Bounce && n > 1)
        return m_seq.loopCount * (2 * n - 2) + 1; // ends back on the first frame
    return m_seq.loopCount * n;
}

long Sprite::stepAt(double now) const {
    long step = m_heldStep;
    // The small addition stops rounding from dropping a step that sits exactly on its boundary, as
    // it does right after play() or setFrame().
    if (m_playing) step = static_cast<long>(std::floor((now - m_anchorMs) / frameMs() + 1e-9));
    long total = totalSteps();
    if (total > 0) step = std::min(step, total - 1);
    return std::max(0L, step);
}

int Sprite::indexForStep(long step) const {
    long n = numFrames();
    if (m_seq.loopDirection == SpriteSequence::Direction::Bounce && n > 1) {
        // With 4 frames the cycle is 6 steps, 0 1 2 3 2 1; step 4 gives 6 - 4 = 2.
        long p = step % (2 * n - 2);
        return static_cast<int>(p < n ? p : 2 * n - 2 - p);
    }
    return static_cast<int>(step % n);
}

void Sprite::play() {
    double now = Clock::get().nowMs();
    long total = totalSteps();
    long at = stepAt(now);
    if (total > 0 && at >= total - 1 && !isPlaying()) at = 0; // a finished run starts over
    if (!m_playing || !isPlaying()) {
        m_heldStep = at;
        // Back-dates the start so that stepAt() resumes at the held step.
        m_anchorMs = now - static_cast<double>(at) * frameMs();
        m_playing = true;
        m_endedSent = false;
    }
}

void Sprite::pause() {
    // Read before m_playing is cleared, since stepAt() would otherwise return the old held step.
    m_heldStep = stepAt(Clock::get().nowMs());
    m_playing = false;
}

void Sprite::setSequence(std::string_view name) {
    // The first match wins, and an unknown name changes nothing.
    for (size_t i = 0; i < m_sequences.size(); ++i)
        if (m_sequences[i].name == name) {
            useSequence(i);
            return;
        }
}

void Sprite::setFrame(int index1) {
    long step = std::clamp(index1, 1, numFrames()) - 1;
    m_heldStep = step;
    m_endedSent = false;
    // A running sprite ignores m_heldStep, so its anchor has to move as well.
    if (m_playing) m_anchorMs = Clock::get().nowMs() - static_cast<double>(step) * frameMs();
}

bool Sprite::isPlaying() const {
    if (!m_playing) return false;
    long total = totalSteps();
    if (total < 0) return true;
    double now = Clock::get().nowMs();
    // Done once the last step has had its full time.
    return (now - m_anchorMs) < static_cast<double>(total) * frameMs() - 1e-9;
}

int Sprite::frame() const {
    return indexForStep(stepAt(Clock::get().nowMs())) + 1;
}

int Sprite::sheetFrame() const {
    return m_frameList[static_cast<size_t>(frame() - 1)];
}

void Sprite::update(double now) {
    long step = stepAt(now);
    // One event per update, even if several steps went by.
    if (step != m_lastStep && m_lastStep >= 0) {
        Event e;
        e.name = "sprite";
        e.phase = "next";
        e.time = now;
        dispatchEvent(e);
    }
    m_lastStep = step;
    if (m_playing && !m_endedSent && totalSteps() > 0 && !isPlaying()) {
        // State is settled before dispatching, so a listener that calls play() starts a new run
        // that isn't overwritten here.
        m_endedSent = true;
        m_heldStep = step;
        m_playing = false;
        Event e;
        e.name = "sprite";
        e.phase = "ended";
        e.time = now;
        dispatchEvent(e);
    }
}

double Sprite::width() const {
    // Size follows the current frame and may change during playback.
    const SheetFrame* f = m_sheet->frame(sheetFrame());
    return f ? f->sourceWidth : 0;
}
double Sprite::height() const {
    const SheetFrame* f = m_sheet->frame(sheetFrame());
    return f ? f->sourceHeight : 0;
}
Bounds Sprite::localBounds() const {
    double w = width(), h = height();
    return Bounds::of(-w / 2, -h / 2, w / 2, h / 2);
}

void Sprite::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    int f = sheetFrame();
    drawFrame(ctx, toPixels, parentAlpha, m_sheet->geometry(f), width(), height());
}

nlohmann::json Sprite::dump() const {
    auto j = Image::dump();
    j["sequence"] = m_seq.name;
    j["frame"] = frame();
    j["playing"] = isPlaying();
    return j;
}

} // namespace vendrix::engine
