// The embossed, layered text of titles and counts: a light face, an optional darker second face a
// few units below it, and a soft shadow under both. The shadow is a snapshot of a shadow text
// with a Gaussian blur, rendered only when invalidated, so the blur is paid once per change and
// not per frame. setText changes every layer and keeps the chosen edge in place.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/comm/ArraySet.h"
#include "engine/color.h"
#include "engine/display_object.h"
#include "engine/snapshot.h"
#include "engine/text.h"

namespace vendrix {

struct DTextOptions {
    std::string text{};
    std::string font{};   // a font file, as for an engine text (empty: the default font)
    double fontSize = 24; // sets the default offset of the second face
    engine::TextAlign align = engine::TextAlign::Center;
    double width = 0, height = 0; // a fixed box, as for an engine text
    double x = 0;                 // of each layer; callers place the group instead
    double y = 0;                 // of the group
    engine::Group* parent = nullptr;
    std::string t1Color = "#eff1f2";
    std::string t2Color = "#9baab7";
    bool skipT2 = false;
    std::optional<double> dx{}, dy{};     // default 0 and ceil(6 x fontSize / 100)
    std::optional<std::string> t3Color{}; // default black, "#0f620f" without a second face
    double blurRange = 9;
    double blurSigma = 128;
    std::optional<std::string> t1OutlineColor{};
    double anchorX = 0.5; // the edge setText keeps: 1 right, 0 left, else the centre
};

class DText : public engine::Group {
  public:
    std::string_view typeName() const override { return "DText"; }

    std::string text;
    engine::TextPtr t3; // the shadow text; lives inside the snapshot's own group
    engine::SnapshotPtr snapshot;
    engine::TextPtr t2; // absent without a second face
    engine::TextPtr t1Outline;
    engine::TextPtr t1;
    double blurRange = 9, blurSigma = 128, anchorX = 0.5;
    double dx = 0, dy = 0;

    // size defaults to the face's size; forceNewSnapshot re-makes the shadow even at an unchanged
    // size.
    void setText(const std::string& newText, std::optional<double> size = {},
                 bool forceNewSnapshot = false);

  private:
    friend std::shared_ptr<DText> newDText(const DTextOptions& options);
    DText() = default;
    void makeSnapshot();
    void placeSnapshot();
    void invalidateLater();
};

using DTextPtr = std::shared_ptr<DText>;

std::shared_ptr<DText> newDText(const DTextOptions& options);

// The live shadow snapshots, rendered again when the application resumes on devices that lose
// render targets in the background. In use only when the remote flag refreshSnapshots is on.
// Entries are weak: a text dropped without being removed cannot leave a dangling one behind.
namespace SnapshotHandler {
struct Entry {
    const engine::Snapshot* raw = nullptr;
    std::weak_ptr<engine::Snapshot> snapshot;
    bool operator==(const Entry& other) const { return raw == other.raw; }
};
bool inUse();
const ArraySet<Entry>& snapshots();
void add(const engine::SnapshotPtr& snapshot);
void remove(const engine::Snapshot* snapshot);
} // namespace SnapshotHandler

// What loading the module does at start-up: reads refreshSnapshots once and, when it is on,
// starts the handler's resume listener. Called after the engine is set up.
void installDText();

} // namespace vendrix
