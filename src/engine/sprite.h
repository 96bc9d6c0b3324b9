// Sprites: an image that shows the frames of an image sheet in named sequences. A sequence lists
// its frames (or a start and a count), the time of one pass through them, a loop count (0 loops
// forever) and a direction (forward, or bounce: there and back). The frame shown follows the
// engine's frame clock, so a sprite needs nobody to tick it; update() only sends its events.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/image_sheet.h"

namespace vendrix::engine {

struct SpriteSequence {
    std::string name;
    std::vector<int> frames;  // sheet frames, 1-based; empty: start and count
    int start = 1, count = 0; // count 0: to the end of the sheet
    double time = 0;          // ms for one pass; 0: one frame per 1/60 s
    int loopCount = 0;        // 0: forever
    enum class Direction { Forward, Bounce } loopDirection = Direction::Forward;
};

class Sprite : public Image {
  public:
    // nullptr when the sheet is missing; with no sequences, one forward pass over every frame.
    static std::shared_ptr<Sprite> create(const ImageSheetPtr& sheet,
                                          std::vector<SpriteSequence> sequences,
                                          Group* parent = nullptr);
    std::string_view typeName() const override { return "Sprite"; }

    void play();
    void pause();
    // Switches to a named sequence at its first frame, paused (unknown names are ignored).
    void setSequence(std::string_view name);
    // Jumps to a frame of the current sequence (1-based); a playing sprite goes on from there.
    void setFrame(int index1);

    bool isPlaying() const;
    int frame() const; // 1-based index inside the current sequence
    int sheetFrame() const;
    int numFrames() const { return static_cast<int>(m_frameList.size()); }
    const std::string& sequence() const { return m_seq.name; }
    double timeScale = 1;

    // Sends "sprite" events for what happened since the last call: phase "next" when the frame
    // changed, "ended" once a counted sequence is done.
    void update(double nowMs);

    double width() const override;
    double height() const override;
    Bounds localBounds() const override;
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

  private:
    Sprite(const ImageSheetPtr& sheet);
    void useSequence(size_t index);
    double frameMs() const;
    long totalSteps() const; // -1: endless
    long stepAt(double nowMs) const;
    int indexForStep(long step) const;

    ImageSheetPtr m_sheet;
    std::vector<SpriteSequence> m_sequences;
    SpriteSequence m_seq;
    std::vector<int> m_frameList;
    bool m_playing = false;
    double m_anchorMs = 0; // clock time at which step 0 began
    long m_heldStep = 0;   // the step while paused
    long m_lastStep = -1;
    bool m_endedSent = false;
};

using SpritePtr = std::shared_ptr<Sprite>;

} // namespace vendrix::engine
