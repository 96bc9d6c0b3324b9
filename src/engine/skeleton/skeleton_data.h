// What a skeleton file holds, decoded once and shared by every skeleton made from it: bones and
// their setup pose, slots, skins with region and mesh attachments, IK and transform constraints,
// events and animations. Nothing here changes while skeletons play.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/skeleton/atlas.h"

namespace vendrix::engine::skeleton {

// How a bone takes its parent's world transform (its position always follows the parent).
enum class Inherit {
    Normal,
    OnlyTranslation,
    NoRotationOrReflection,
    NoScale,
    NoScaleOrReflection
};

struct BoneData {
    std::string name;
    int index = 0;
    int parent = -1;
    double length = 0;
    double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    Inherit inherit = Inherit::Normal;
};

struct SlotData {
    std::string name;
    int index = 0;
    int bone = 0;
    Color color;
    std::string attachment; // setup attachment name, empty for none
    BlendMode blend = BlendMode::Normal;
};

struct Attachment {
    enum class Type { Region, Mesh };
    Type type = Type::Region;
    std::string name;
    std::string path; // region name in the atlas
    Color color;
    const AtlasRegion* region = nullptr;
    const AtlasPage* page = nullptr;

    // Region: the four corners in the bone's space (bottom-left, top-left, top-right,
    // bottom-right), x then y.
    std::array<float, 8> corners{};
    // Mesh: unweighted vertices are x, y pairs in the bone's space. Weighted ones are, for each
    // vertex, a bone count then (bone index, x, y, weight) per bone.
    bool weighted = false;
    std::vector<float> vertices;
    int vertexCount = 0;
    int hullLength = 0;
    double width = 0, height = 0;
    // Page texture coordinates, two per vertex (four vertices for a region).
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    std::vector<double> rawUvs; // mesh: as the file gives them, 0..1 of the region's picture
};

struct Skin {
    std::string name;
    // (slot index, attachment name) -> attachment
    std::map<std::pair<int, std::string>, std::shared_ptr<Attachment>, std::less<>> attachments;
    const Attachment* find(int slot, const std::string& name) const;
};

struct IkConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones; // one or two: the parent then the child
    int target = 0;
    double mix = 1, softness = 0;
    bool bendPositive = true, compress = false, stretch = false, uniform = false;
};

struct TransformConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones;
    int target = 0;
    double mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    double offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0,
           offsetShearY = 0;
    bool local = false, relative = false;
};

struct EventData {
    std::string name;
    int intValue = 0;
    double floatValue = 0;
    std::string stringValue;
};

// An event fired by an animation: the defaults of its data, overridden per key.
struct AnimationEvent {
    const EventData* data = nullptr;
    double time = 0;
    int intValue = 0;
    double floatValue = 0;
    std::string stringValue;
};

// How a value moves from one key to the next. Bezier handles are absolute: cx in seconds on the
// animation's time line, cy in the value's own units.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
};

// Keys of up to six numbers each, sampled with the curve of the key before.
struct CurveKeys {
    static constexpr int kMaxChannels = 6;
    struct Key {
        double time = 0;
        std::array<double, kMaxChannels> values{};
        std::array<Curve, kMaxChannels> curves{};
    };
    int channels = 1;
    std::vector<Key> keys;
    double sample(double time, int channel) const;
};

// Sampled value of a cubic bezier from (t0, v0) to (t1, v1) with the given handles, at time t.
double bezierValue(double t, double t0, double v0, const Curve& c, double t1, double v1);

enum class BoneProperty { Rotate, X, Y, ScaleX, ScaleY, ShearX, ShearY };
enum class ColorChannel { R, G, B, A };

struct BoneTimeline {
    int bone = 0;
    std::vector<BoneProperty> properties; // one per channel
    CurveKeys keys;
};

struct ColorTimeline {
    int slot = 0;
    std::vector<ColorChannel> channels;
    CurveKeys keys;
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<double> times;
    std::vector<std::string> names; // empty: no attachment
};

struct DrawOrderTimeline {
    std::vector<double> times;
    std::vector<std::vector<int>> orders; // slot indices back to front; empty: setup order
};

struct EventTimeline {
    std::vector<AnimationEvent> events; // by time
};

// Keys of a constraint's mixes. IK: mix and softness, with bendPositive, compress and stretch
// held from key to key. Transform: mixRotate, mixX, mixY, mixScaleX, mixScaleY, mixShearY.
struct ConstraintTimeline {
    bool ik = true;
    int constraint = 0;
    CurveKeys keys;
    std::vector<std::array<bool, 3>> flags; // IK only, one per key
};

// Mesh deformation: per key, offsets added to the attachment's vertices (x, y per vertex; for a
// weighted mesh, per bone influence), blended with the key's curve read as a 0..1 share.
struct DeformTimeline {
    int slot = 0;
    const Attachment* attachment = nullptr;
    std::vector<double> times;
    std::vector<std::vector<float>> offsets; // full length per key
    std::vector<Curve> curves;
    // The offsets at time t into out (resized to the attachment's length).
    void sample(double t, std::vector<float>& out) const;
};

struct Animation {
    std::string name;
    double duration = 0;
    std::vector<BoneTimeline> bones;
    std::vector<ColorTimeline> colors;
    std::vector<AttachmentTimeline> attachments;
    std::vector<ConstraintTimeline> constraints;
    std::vector<DeformTimeline> deforms;
    std::optional<DrawOrderTimeline> drawOrder;
    EventTimeline events;
};

struct SkeletonData {
    std::string file;
    std::string version;
    double x = 0, y = 0, width = 0, height = 0;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Skin> skins; // the first is the default skin when the file names one "default"
    std::vector<IkConstraintData> ik;
    std::vector<TransformConstraintData> transforms;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    AtlasPtr atlas;

    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    const Skin* findSkin(std::string_view name) const;
    const Skin* defaultSkin() const { return findSkin("default"); }
    const Animation* findAnimation(std::string_view name) const;
    const EventData* findEvent(std::string_view name) const;
};

using SkeletonDataPtr = std::shared_ptr<const SkeletonData>;

// How many offsets a deform of the attachment holds (0 for a region).
size_t deformLength(const Attachment& att);

// Reads skeleton files against one atlas. Failures come back as an error naming the file and the
// entry at fault; what the runtime cannot draw is skipped with one console line per file.
class SkeletonJson {
  public:
    explicit SkeletonJson(AtlasPtr atlas) : m_atlas(std::move(atlas)) {}
    // Multiplies every length of the file (1 keeps the file's units).
    double scale = 1;

    SkeletonDataPtr readFile(std::string_view file, BaseDir dir, std::string* error) const;
    SkeletonDataPtr read(std::string_view jsonText, const std::string& source,
                         std::string* error) const;

  private:
    AtlasPtr m_atlas;
};

} // namespace vendrix::engine::skeleton
