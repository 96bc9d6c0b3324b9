// Decoding of skeleton files (the JSON form of version 4.0) into SkeletonData.
#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/json_text.h"

namespace vendrix::engine::skeleton {

using nlohmann::json;

// ---- lookups ----

const Attachment* Skin::find(int slot, const std::string& name) const {
    // The key pairs the slot's index with the name, so the same name may stand for different
    // attachments on different slots. The pointer returned is still owned by the skin.
    auto it = attachments.find(std::make_pair(slot, name));
    return it == attachments.end() ? nullptr : it->second.get();
}

// A linear search that returns the bone's index, or -1. While a file is being read it sees only
// the bones added so far, which readBone relies on to reject forward references to a parent.
int SkeletonData::findBone(std::string_view name) const {
    for (auto& b : bones)
        if (b.name == name) return b.index;
    return -1;
}

int SkeletonData::findSlot(std::string_view name) const {
    for (auto& s : slots)
        if (s.name == name) return s.index;
    return -1;
}

// The pointer leads into the skins vector itself, so it lasts only until a skin is added. The
// reader therefore calls this only once readSkins has finished.
const Skin* SkeletonData::findSkin(std::string_view name) const {
    for (auto& s : skins)
        if (s.name == name) return &s;
    return nullptr;
}

// Animations are held by unique_ptr, so the pointer returned stays good when the vector grows; it
// is nullptr for an unknown name.
const Animation* SkeletonData::findAnimation(std::string_view name) const {
    for (auto& a : animations)
        if (a->name == name) return a.get();
    return nullptr;
}

// Events are held by unique_ptr as well, which lets each AnimationEvent keep the pointer found
// here for as long as the data lives.
const EventData* SkeletonData::findEvent(std::string_view name) const {
    for (auto& e : events)
        if (e->name == name) return e.get();
    return nullptr;
}

// ---- curves ----

double bezierValue(double t, double t0, double v0, const Curve& c, double t1, double v1) {
    // x(s) runs from t0 to t1 through the handles' times; it rises monotonically for handles
    // inside the key interval, so bisection finds the s whose x is t.
    auto cubic = [](double s, double p0, double p1, double p2, double p3) {
        // The Bernstein form of a cubic: p0 at s = 0, p3 at s = 1. It serves twice, first for time
        // and then for the value.
        double r = 1 - s;
        return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
    };
    // Handle times outside the interval are pulled to its ends, because the bisection needs x(s)
    // to rise. Only times are clamped; the value handles may overshoot v0 and v1.
    double cx1 = std::clamp(c.cx1, t0, t1), cx2 = std::clamp(c.cx2, t0, t1);
    double lo = 0, hi = 1;
    // Forty halvings narrow s to about 1e-12 of the curve, at a fixed cost whatever its shape.
    for (int i = 0; i < 40; ++i) {
        double mid = (lo + hi) / 2;
        if (cubic(mid, t0, cx1, cx2, t1) < t)
            lo = mid;
        else
            hi = mid;
    }
    // The s found for the time gives the value. From (0, 0) to (1, 10) with handles (0.25, 10) and
    // (0.75, 10), time 0.5 gives s = 0.5 and a value of (30 + 30 + 10) / 8 = 8.75.
    return cubic((lo + hi) / 2, v0, c.cy1, c.cy2, v1);
}

// Blends whole offset arrays with one share per key pair, instead of running a curve for each
// number. With no attachment the length is 0, and with no keys the offsets are zeros.
void DeformTimeline::sample(double time, std::vector<float>& out) const {
    size_t len = attachment ? deformLength(*attachment) : 0;
    out.assign(len, 0.f);
    if (times.empty()) return;
    auto it = std::upper_bound(times.begin(), times.end(), time);
    // Before the first key the first offsets hold, and from the last key onwards the last ones do.
    // Past this point there is a key on either side of the time.
    if (it == times.begin() || it == times.end()) {
        out = it == times.begin() ? offsets.front() : offsets.back();
        return;
    }
    // upper_bound gives the first key later than the time, so times[a] <= time < times[b] and the
    // division below cannot be by zero. With keys at 0, 1 and 2, time 1 gives a = 1, b = 2 and a
    // linear share of 0.
    size_t b = static_cast<size_t>(it - times.begin()), a = b - 1;
    const Curve& c = curves[a];
    // A stepped curve matches neither branch below and keeps share 0, which holds the offsets of
    // key a until key b is reached.
    double share = 0;
    if (c.kind == Curve::Kind::Linear)
        share = (time - times[a]) / (times[b] - times[a]);
    else if (c.kind == Curve::Kind::Bezier)
        share = bezierValue(time, times[a], 0, c, times[b], 1);
    for (size_t i = 0; i < len; ++i)
        out[i] = static_cast<float>(offsets[a][i] + (offsets[b][i] - offsets[a][i]) * share);
}

// Finds the two keys around the time and moves between them with the earlier key's curve for this
// channel. Outside the keys the nearest end value holds; without keys the result is 0. The keys
// must be in time order.
double CurveKeys::sample(double time, int ch) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().values[ch];
    if (time >= keys.back().time) return keys.back().values[ch];
    // The two returns above leave a time strictly inside the keys, so it is neither begin nor end
    // and the key before it exists. Of keys sharing a time the last is taken as a: with keys at 0,
    // 1, 1 and 2, time 1 reads the second key at 1.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](double t, const Key& k) { return t < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    const Curve& c = a.curves[ch];
    switch (c.kind) {
    case Curve::Kind::Stepped:
        return a.values[ch];
    case Curve::Kind::Bezier:
        return bezierValue(time, a.time, a.values[ch], c, b.time, b.values[ch]);
    default:
        break;
    }
    // Linear: keys at 1 s and 3 s with values 10 and 20 give k = 0.25 and a value of 12.5 at 1.5
    // s.
    double k = (time - a.time) / (b.time - a.time);
    return a.values[ch] + (b.values[ch] - a.values[ch]) * k;
}

// ---- reading ----

namespace {

// The exception used inside this reader. Helpers throw it through bad, within adds where it
// happened, and SkeletonJson::read turns it into the error text, so it does not leave that method.
struct Bad {
    std::string what;
};

// Being noreturn lets functions such as inheritOf end in a call to bad without a return value.
[[noreturn]] void bad(const std::string& what) {
    throw Bad{what};
}

// Runs fn so that any failure inside it names the entry being read.
template <class F> void within(const std::string& where, F&& fn) {
    try {
        fn();
    } catch (Bad& b) {
        // The prefix is added only when the message lacks it, so a message already built with its
        // own where does not name the entry twice. An inner place such as an animation's bone
        // contains the animation's name, so the outer call leaves it alone.
        if (b.what.find(where) == std::string::npos) b.what = where + ": " + b.what;
        // The exception was caught by reference, so rethrowing passes on the text just extended.
        throw;
    } catch (const nlohmann::json::exception& e) {
        // Failed conversions inside the JSON library become a Bad here, so that outer calls of
        // within treat them like the reader's own failures.
        bad(where + ": malformed (" + e.what() + ")");
    }
}

// Anything larger is a broken file, and would overflow on its way to floats and ints.
constexpr double kLargest = 1e9;

// Reads an optional number. A missing key or a null gives the default; any other type is an error,
// so a number written as a string is refused and not quietly replaced.
double num(const json& j, const char* key, double def) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (!it->is_number()) bad(std::string("\"") + key + "\" is not a number");
    double v = it->get<double>();
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(std::abs(v) <= kLargest)) bad(std::string("\"") + key + "\" is out of range");
    return v;
}

// A list of numbers, each within range.
std::vector<double> numbers(const json& j, const char* key) {
    std::vector<double> out;
    auto it = j.find(key);
    // A missing list is the same as an empty one; callers that need entries check the size
    // themselves.
    if (it == j.end()) return out;
    if (!it->is_array()) bad(std::string("\"") + key + "\" is not a list");
    for (auto& v : *it) {
        if (!v.is_number() || !(std::abs(v.get<double>()) <= kLargest))
            bad(std::string("\"") + key + "\" holds a bad number");
        out.push_back(v.get<double>());
    }
    return out;
}

// A whole number that fits an int (counts, indices, offsets).
int wholeOf(double v, const char* what) {
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. 3.0 passes and 3.5 does not.
    if (!(v >= -1e9 && v <= 1e9) || v != std::floor(v))
        bad(std::string(what) + " is not a whole number");
    return static_cast<int>(v);
}

// Goes through num, so whole numbers share its handling of missing, null and oversized values. The
// default must itself be whole.
int whole(const json& j, const char* key, int def) {
    return wholeOf(num(j, key, def), key);
}

// More lenient than num and str: a value that is not a boolean gives the default and no error.
bool flag(const json& j, const char* key, bool def) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return def;
    return it->get<bool>();
}

std::string str(const json& j, const char* key, const std::string& def = {}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (!it->is_string()) bad(std::string("\"") + key + "\" is not a string");
    return it->get<std::string>();
}

// Takes RRGGBB or RRGGBBAA in either letter case and gives channels from 0 to 1. "FF8000" becomes
// 1, 128 / 255 = about 0.502 and 0, with alpha left at 1.
Color hexColor(const std::string& s, const std::string& where) {
    if (s.size() != 8 && s.size() != 6) bad(where + ": bad colour \"" + s + "\"");
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        unsigned v = 0;
        for (size_t k = 0; k < 2; ++k) {
            // Two characters per channel: channel i is read from positions 2i and 2i + 1, high
            // digit first.
            char ch = s[i * 2 + k];
            int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                    : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                                                                 : -1;
            if (d < 0) bad(where + ": bad colour \"" + s + "\"");
            v = v * 16 + static_cast<unsigned>(d);
        }
        c[i] = v / 255.f;
    }
    return {c[0], c[1], c[2], c[3]};
}

// Returns a reference into the parsed document, or to a static empty list when the key is missing,
// so callers can loop without a test. The empty list is static because the reference must outlive
// the call. A null is an error here, unlike in num.
const json& arrayAt(const json& j, const char* key) {
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_array()) bad(std::string("\"") + key + "\" is not a list");
    return *it;
}

// The same contract as arrayAt, for objects: missing gives a shared empty object, any other type
// fails.
const json& objectAt(const json& j, const char* key) {
    static const json empty = json::object();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_object()) bad(std::string("\"") + key + "\" is not an object");
    return *it;
}

// An unknown blend name falls back to Normal, while an unknown transform mode below is an error.
BlendMode blendOf(const std::string& s) {
    if (s == "additive") return BlendMode::Add;
    if (s == "multiply") return BlendMode::Multiply;
    if (s == "screen") return BlendMode::Screen;
    return BlendMode::Normal;
}

// An empty string means the file gave no mode and counts as normal.
Inherit inheritOf(const std::string& s, const std::string& where) {
    if (s.empty() || s == "normal") return Inherit::Normal;
    if (s == "onlyTranslation") return Inherit::OnlyTranslation;
    if (s == "noRotationOrReflection") return Inherit::NoRotationOrReflection;
    if (s == "noScale") return Inherit::NoScale;
    if (s == "noScaleOrReflection") return Inherit::NoScaleOrReflection;
    bad(where + ": unknown transform mode \"" + s + "\"");
}

// Fills one SkeletonData from a parsed document in a single pass. Names are turned into indices or
// pointers as they are met, so each section must be read after the ones it refers to. A failure
// throws and leaves the data half filled; the caller then drops it. The data and the atlas are
// held by reference and must outlive the reader.
class Reader {
  public:
    Reader(SkeletonData& d, const Atlas& atlas, double scale)
        : m_d(d), m_atlas(atlas), m_scale(scale) {}

    // The order matters: slots and constraints look up bones, skins look up slots and may weight
    // vertices to bones, and animations look up all of these. Moving a section ahead of one it
    // names makes valid files fail with "does not exist".
    void read(const json& root) {
        if (!root.is_object()) bad("not a skeleton file");
        readHeader(objectAt(root, "skeleton"));
        readBones(arrayAt(root, "bones"));
        readSlots(arrayAt(root, "slots"));
        readIk(arrayAt(root, "ik"));
        readTransforms(arrayAt(root, "transform"));
        // Path constraints are noted and left out, so the rest of the skeleton still loads.
        if (!arrayAt(root, "path").empty()) skip("path constraints");
        // The document is const, and operator[] on a const object requires the key to exist, hence
        // the test first. The value goes on unchecked because readSkins accepts two forms.
        readSkins(root.contains("skins") ? root["skins"] : json::array());
        // Waits until every skin is read, because a linked mesh may name a parent in a skin listed
        // later.
        resolveLinkedMeshes();
        checkSetupAttachments();
        // Events come before animations, whose event keys take a pointer to the EventData and copy
        // its values as defaults.
        for (auto& [name, e] : objectAt(root, "events").items()) {
            auto ev = std::make_unique<EventData>();
            ev->name = name;
            ev->intValue = whole(e, "int", 0);
            ev->floatValue = num(e, "float", 0);
            ev->stringValue = str(e, "string");
            m_d.events.push_back(std::move(ev));
        }
        // The library's default object type is sorted by key, so animations are stored in name
        // order whatever their order in the file.
        for (auto& [name, a] : objectAt(root, "animations").items())
            readAnimation(name, a);
    }

    // A set, so something met a hundred times is reported once, and the report comes out in
    // alphabetical order.
    std::set<std::string> skipped;

  private:
    void skip(const std::string& what) { skipped.insert(what); }

    void readHeader(const json& h) {
        m_d.version = str(h, "spine");
        if (m_d.version.empty()) bad("no \"spine\" version in \"skeleton\"");
        // Accepts "4.0" itself and anything starting with "4.0."; the check on the fourth
        // character keeps "4.01" from passing as 4.0.
        if (m_d.version.rfind("4.0", 0) != 0 || (m_d.version.size() > 3 && m_d.version[3] != '.'))
            bad("version " + m_d.version + " is not 4.0");
        m_d.x = num(h, "x", 0) * m_scale;
        m_d.y = num(h, "y", 0) * m_scale;
        m_d.width = num(h, "width", 0) * m_scale;
        m_d.height = num(h, "height", 0) * m_scale;
    }

    // Resolves a bone name held under a key to its index. A missing key reads as an empty name,
    // which readBone never admits, so it fails here as well.
    int bone(const json& j, const char* key, const std::string& where) {
        std::string name = str(j, key);
        int i = m_d.findBone(name);
        if (i < 0) bad(where + ": bone \"" + name + "\" does not exist");
        return i;
    }

    void readBones(const json& list) {
        // The name is fetched early only to label errors. value() throws on anything but an
        // object, hence the test; an entry of another type is labelled with an empty name.
        for (auto& b : list)
            within("bone \"" + (b.is_object() ? b.value("name", std::string()) : "") + "\"",
                   [&] { readBone(b); });
        if (m_d.bones.empty()) bad("no bones");
    }

    void readBone(const json& b) {
        BoneData d;
        d.name = str(b, "name");
        if (d.name.empty()) bad("a bone without a name");
        if (m_d.findBone(d.name) >= 0) bad("bone \"" + d.name + "\" listed twice");
        // The index is the bone's position in the vector, which is what lets the rest of the code
        // use indices found by name as subscripts.
        d.index = static_cast<int>(m_d.bones.size());
        std::string where = "bone \"" + d.name + "\"";
        // The parent is looked up before this bone is added, so it must be listed earlier and
        // cannot be the bone itself. Every parent index is therefore lower than its child's, and
        // the hierarchy has no cycles.
        if (b.contains("parent")) {
            d.parent = bone(b, "parent", where);
        } else if (d.index > 0) {
            bad(where + ": only the first bone may lack a parent");
        }
        // Only lengths and positions take the file scale. Rotation and shear are angles and scaleX
        // and scaleY are ratios, so they stay as read.
        d.length = num(b, "length", 0) * m_scale;
        d.x = num(b, "x", 0) * m_scale;
        d.y = num(b, "y", 0) * m_scale;
        d.rotation = num(b, "rotation", 0);
        d.scaleX = num(b, "scaleX", 1);
        d.scaleY = num(b, "scaleY", 1);
        d.shearX = num(b, "shearX", 0);
        d.shearY = num(b, "shearY", 0);
        // The mode is taken from "transform", or from "inherit" when that key is missing.
        d.inherit = inheritOf(str(b, "transform", str(b, "inherit")), where);
        m_d.bones.push_back(d);
    }

    void readSlots(const json& list) {
        for (auto& s : list)
            within("slot \"" + (s.is_object() ? s.value("name", std::string()) : "") + "\"",
                   [&] { readSlot(s); });
    }

    void readSlot(const json& s) {
        SlotData d;
        d.name = str(s, "name");
        // Names must be unique because skins, animations and draw orders refer to slots by name,
        // and findSlot would only ever reach the first.
        if (m_d.findSlot(d.name) >= 0) bad("slot \"" + d.name + "\" listed twice");
        d.index = static_cast<int>(m_d.slots.size());
        std::string where = "slot \"" + d.name + "\"";
        d.bone = bone(s, "bone", where);
        // Without a colour the slot is opaque white.
        d.color = hexColor(str(s, "color", "FFFFFFFF"), where);
        // The second colour is only noted as skipped; the slot keeps its ordinary colour.
        if (s.contains("dark")) skip("two-colour tint");
        d.attachment = str(s, "attachment");
        d.blend = blendOf(str(s, "blend", "normal"));
        m_d.slots.push_back(d);
    }

    // Resolves a constraint's list of bone names, keeping the file's order, since for IK the first
    // is the parent and the second the child.
    std::vector<int> bones(const json& j, const std::string& where) {
        std::vector<int> out;
        for (auto& n : arrayAt(j, "bones")) {
            if (!n.is_string()) bad(where + ": a bone name is not a string");
            int i = m_d.findBone(n.get<std::string>());
            if (i < 0) bad(where + ": bone \"" + n.get<std::string>() + "\" does not exist");
            out.push_back(i);
        }
        return out;
    }

    void readIk(const json& list) {
        for (auto& c : list) {
            IkConstraintData d;
            d.name = str(c, "name");
            std::string where = "ik constraint \"" + d.name + "\"";
            // The entry is built in d inside the callback and stored as its last step, so a
            // failing constraint is never stored.
            within(where, [&] { readIkEntry(c, d, where); });
        }
    }

    void readIkEntry(const json& c, IkConstraintData& d, const std::string& where) {
        d.order = whole(c, "order", 0);
        d.bones = bones(c, where);
        if (d.bones.empty() || d.bones.size() > 2) bad(where + ": needs one or two bones");
        // The two bones must be directly linked; a grandchild is refused, as its parent index is
        // not the first bone's.
        if (d.bones.size() == 2 && m_d.bones[d.bones[1]].parent != d.bones[0])
            bad(where + ": the second bone must be a child of the first");
        d.target = bone(c, "target", where);
        d.mix = num(c, "mix", 1);
        // Softness is a distance, so it scales with the file; mix is a share and does not.
        d.softness = num(c, "softness", 0) * m_scale;
        d.bendPositive = flag(c, "bendPositive", true);
        d.compress = flag(c, "compress", false);
        d.stretch = flag(c, "stretch", false);
        d.uniform = flag(c, "uniform", false);
        m_d.ik.push_back(d);
    }

    void readTransforms(const json& list) {
        for (auto& c : list) {
            TransformConstraintData d;
            d.name = str(c, "name");
            std::string where = "transform constraint \"" + d.name + "\"";
            within(where, [&] { readTransformEntry(c, d, where); });
        }
    }

    void readTransformEntry(const json& c, TransformConstraintData& d, const std::string& where) {
        d.order = whole(c, "order", 0);
        d.bones = bones(c, where);
        d.target = bone(c, "target", where);
        d.local = flag(c, "local", false);
        d.relative = flag(c, "relative", false);
        // The offsets come from plain keys such as "rotation" and "x" and default to 0, while the
        // mixes default to 1. Only the two position offsets are lengths and take the scale.
        d.offsetRotation = num(c, "rotation", 0);
        d.offsetX = num(c, "x", 0) * m_scale;
        d.offsetY = num(c, "y", 0) * m_scale;
        d.offsetScaleX = num(c, "scaleX", 0);
        d.offsetScaleY = num(c, "scaleY", 0);
        d.offsetShearY = num(c, "shearY", 0);
        d.mixRotate = num(c, "mixRotate", 1);
        d.mixX = num(c, "mixX", 1);
        // Y follows X when left out: a file with only "mixX": 0.5 gets 0.5 for both. mixX must
        // therefore be read first, and mixScaleX likewise.
        d.mixY = num(c, "mixY", d.mixX);
        d.mixScaleX = num(c, "mixScaleX", 1);
        d.mixScaleY = num(c, "mixScaleY", d.mixScaleX);
        d.mixShearY = num(c, "mixShearY", 1);
        m_d.transforms.push_back(d);
    }

    int slot(const std::string& name, const std::string& where) {
        int i = m_d.findSlot(name);
        if (i < 0) bad(where + ": slot \"" + name + "\" does not exist");
        return i;
    }

    // Looks a region up in the atlas, or fails naming the atlas. Attachments keep the address of
    // the result, which stays valid because SkeletonData also holds the atlas.
    const AtlasRegion& region(const std::string& path, const std::string& where) {
        const AtlasRegion* r = m_atlas.findRegion(path);
        if (!r) bad(where + ": region \"" + path + "\" is not in atlas " + m_atlas.source());
        return *r;
    }

    void readSkins(const json& skins) {
        // Both forms reach readSkin as a skin name and an object of slots. The list form carries
        // the slots under "attachments", where a missing key simply gives an empty skin.
        if (skins.is_object()) { // the older form: skin name -> slots
            for (auto& [name, slots] : skins.items())
                readSkin(name, slots);
        } else if (skins.is_array()) {
            for (auto& s : skins)
                readSkin(str(s, "name"), objectAt(s, "attachments"));
        } else {
            bad("\"skins\" is neither a list nor an object");
        }
    }

    void readSkin(const std::string& name, const json& slots) {
        Skin skin;
        skin.name = name;
        for (auto& [slotName, entries] : slots.items()) {
            std::string where = "skin \"" + name + "\"";
            int s = slot(slotName, where);
            for (auto& item : entries.items()) {
                // Taken from item and not by structured binding, because the lambda below captures
                // these names and C++ before C++20 does not allow capturing structured bindings.
                const std::string& attName = item.key();
                auto& a = item.value();
                std::string w = where + ", attachment \"" + attName + "\"";
                std::shared_ptr<Attachment> att;
                within(w, [&] { att = readAttachment(attName, a, w); });
                // A null result marks a type with nothing to draw, and the skin gets no entry for
                // it. The key is the entry's own name, even where the picture's path differs.
                if (att) skin.attachments[{s, attName}] = std::move(att);
            }
        }
        // Moving the skin, or growing the vector, leaves the attachments where they are, since the
        // map holds shared pointers. Deform timelines depend on those addresses.
        m_d.skins.push_back(std::move(skin));
    }

    // Converts points given as 0..1 of the region's picture into coordinates on the atlas page.
    // The attachment's region and page must be set first.
    void mapUvs(Attachment& a, const std::vector<double>& regionUvs) {
        a.uvs.resize(regionUvs.size());
        for (size_t i = 0; i + 1 < regionUvs.size(); i += 2)
            a.region->pageUv(regionUvs[i], regionUvs[i + 1], *a.page, a.uvs[i], a.uvs[i + 1]);
    }

    std::shared_ptr<Attachment> readAttachment(const std::string& name, const json& j,
                                               const std::string& where) {
        // An entry without a type is a region, the plain textured rectangle.
        std::string type = str(j, "type", "region");
        auto a = std::make_shared<Attachment>();
        a->name = name;
        // The atlas name is "path" if given, else "name", else the key in the skin.
        a->path = str(j, "path", str(j, "name", name));
        a->color = hexColor(str(j, "color", "FFFFFFFF"), where);
        if (type == "region") {
            a->type = Attachment::Type::Region;
            a->region = &region(a->path, where);
            a->page = &m_atlas.pages()[a->region->page];
            regionCorners(*a, j);
            return a;
        }
        if (type == "mesh" || type == "linkedmesh") {
            a->type = Attachment::Type::Mesh;
            a->region = &region(a->path, where);
            a->page = &m_atlas.pages()[a->region->page];
            a->width = num(j, "width", 0) * m_scale;
            a->height = num(j, "height", 0) * m_scale;
            // A linked mesh has its own picture and size but takes its geometry from a parent. It
            // is queued here and goes into the skin unfinished; the queue shares the same object,
            // so resolveLinkedMeshes completes it in place.
            if (type == "linkedmesh") {
                m_linked.push_back({a, str(j, "skin", "default"), str(j, "parent"), where});
                return a;
            }
            readMesh(*a, j, where);
            return a;
        }
        // Clipping changes how other slots look, so leaving it out is reported.
        if (type == "clipping") {
            skip("clipping attachments");
            return nullptr;
        }
        // Bounding boxes, points and paths have nothing to draw.
        return nullptr;
    }

    // Works out the four corners of a region in the bone's space and its page coordinates once, at
    // load. Both lists run bottom-left, top-left, top-right, bottom-right and must stay in step.
    void regionCorners(Attachment& a, const json& j) {
        const AtlasRegion& r = *a.region;
        // A size missing from the file falls back to the picture's size before its packing trimmed
        // it, taken from the atlas.
        double w = num(j, "width", r.originalWidth) * m_scale;
        double h = num(j, "height", r.originalHeight) * m_scale;
        double sx = num(j, "scaleX", 1), sy = num(j, "scaleY", 1);
        double rot = num(j, "rotation", 0) * M_PI / 180;
        double x = num(j, "x", 0) * m_scale, y = num(j, "y", 0) * m_scale;
        // The packed rectangle inside the original picture's box, y up from its bottom-left.
        double kx = w / std::max(1, r.originalWidth), ky = h / std::max(1, r.originalHeight);
        // The box is centred on the origin, and the packed part sits inside it. With an original
        // width of 100 shown at 50, kx is 0.5; an offset of 10 and a packed width of 60 give x0 =
        // -25 + 5 = -20 and x1 = -20 + 30 = 10.
        double x0 = -w / 2 + r.offsetX * kx, y0 = -h / 2 + r.offsetY * ky;
        double x1 = x0 + r.width * kx, y1 = y0 + r.height * ky;
        double cs = std::cos(rot), sn = std::sin(rot);
        const double local[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
        for (int i = 0; i < 4; ++i) {
            // Scale comes first, then rotation, then the move to x, y. The point (10, 0) turned by
            // 90 degrees and moved by (5, 0) ends at (5, 10).
            double lx = local[i * 2] * sx, ly = local[i * 2 + 1] * sy;
            a.corners[i * 2] = static_cast<float>(x + lx * cs - ly * sn);
            a.corners[i * 2 + 1] = static_cast<float>(y + lx * sn + ly * cs);
        }
        // Corners as points of the original picture, 0..1 from its top-left.
        double ow = std::max(1, r.originalWidth), oh = std::max(1, r.originalHeight);
        double s0 = r.offsetX / ow, s1 = (r.offsetX + r.width) / ow;
        // The atlas offset counts from the bottom but these coordinates count from the top, so t
        // is flipped. With an original height of 100, an offset of 10 and a packed height of 60,
        // the bottom edge is at 0.9 and the top at 0.3.
        double t1 = 1 - r.offsetY / oh, t0 = 1 - (r.offsetY + r.height) / oh;
        mapUvs(a, {s0, t1, s0, t0, s1, t0, s1, t1});
        // Two triangles that share the diagonal from bottom-left to top-right.
        a.triangles = {0, 1, 2, 2, 3, 0};
        a.vertexCount = 4;
    }

    // Checks and copies a mesh's geometry. Every triangle index and bone index is validated here,
    // so code drawing the mesh can use them as subscripts.
    void readMesh(Attachment& a, const json& j, const std::string& where) {
        auto uvs = numbers(j, "uvs");
        auto verts = numbers(j, "vertices");
        auto tris = numbers(j, "triangles");
        if (uvs.size() % 2 || uvs.empty()) bad(where + ": bad \"uvs\"");
        // The uvs decide the vertex count, two numbers per vertex, and the other lists are
        // measured against it.
        a.vertexCount = static_cast<int>(uvs.size() / 2);
        // Triangle indices are stored as 16-bit numbers, so the count must fit that range.
        if (a.vertexCount > 65535) bad(where + ": too many vertices");
        for (double td : tris) {
            int t = wholeOf(td, "a triangle's vertex");
            if (t < 0 || t >= a.vertexCount) bad(where + ": a triangle names a missing vertex");
            a.triangles.push_back(static_cast<uint16_t>(t));
        }
        if (tris.size() % 3) bad(where + ": \"triangles\" is not whole triangles");
        a.hullLength = whole(j, "hull", 0);
        // The file has no flag for weights, so the length tells. Unweighted vertices take two
        // numbers each, as the uvs do, while a weighted one takes at least five (a count and one
        // group of four), so a valid weighted list is always longer. Four vertices have 8 uvs: 8
        // numbers mean unweighted, 20 mean one bone each.
        a.weighted = verts.size() != uvs.size();
        if (!a.weighted) {
            for (double v : verts)
                a.vertices.push_back(static_cast<float>(v * m_scale));
        } else {
            size_t i = 0;
            for (int v = 0; v < a.vertexCount; ++v) {
                // Also catches a mesh with uvs but no vertices at all, which the length test above
                // classes as weighted.
                if (i >= verts.size()) bad(where + ": weighted vertices end early");
                int n = wholeOf(verts[i++], "a weighted vertex's bone count");
                // i already points past the count, so n groups of four must fit in what remains.
                // The test for n < 1 comes first, which keeps a negative count from being cast to
                // a huge unsigned one.
                if (n < 1 || i + static_cast<size_t>(n) * 4 > verts.size())
                    bad(where + ": bad weighted vertex");
                // Counts and bone indices share the float array with the coordinates. A float
                // holds whole numbers exactly up to 16777216, so they can be cast back without
                // loss.
                a.vertices.push_back(static_cast<float>(n));
                for (int k = 0; k < n; ++k, i += 4) {
                    int b = wholeOf(verts[i], "a weighted vertex's bone");
                    if (b < 0 || b >= static_cast<int>(m_d.bones.size()))
                        bad(where + ": a vertex is weighted to a missing bone");
                    a.vertices.push_back(static_cast<float>(b));
                    // The position is relative to this influence's bone and takes the scale; the
                    // weight after it is a plain factor and does not.
                    a.vertices.push_back(static_cast<float>(verts[i + 1] * m_scale));
                    a.vertices.push_back(static_cast<float>(verts[i + 2] * m_scale));
                    a.vertices.push_back(static_cast<float>(verts[i + 3]));
                }
            }
            // Numbers left over mean the counts and the uvs disagree, so the mesh is refused.
            if (i != verts.size()) bad(where + ": weighted vertices do not match \"uvs\"");
        }
        // The unmapped coordinates are kept for linked meshes, which map the same points onto a
        // different region.
        a.rawUvs = uvs;
        mapUvs(a, uvs);
    }

    void resolveLinkedMeshes() {
        for (auto& l : m_linked) {
            const Skin* skin = m_d.findSkin(l.skin);
            const Attachment* parent = nullptr;
            if (skin)
                for (auto& [key, att] : skin->attachments)
                    if (key.second == l.parent && att->type == Attachment::Type::Mesh)
                        parent = att.get();
            // rawUvs is filled by readMesh or by an earlier turn of this loop, so an empty list
            // marks a parent that has no geometry yet. A linked mesh can serve as a parent only
            // when it was queued before its child.
            if (!parent || parent->rawUvs.empty())
                bad(l.where + ": parent mesh \"" + l.parent + "\" does not exist");
            Attachment& a = *l.mesh;
            // The geometry is copied, so the linked mesh does not depend on its parent afterwards.
            // Width, height, colour and region stay its own.
            a.weighted = parent->weighted;
            a.vertices = parent->vertices;
            a.vertexCount = parent->vertexCount;
            a.triangles = parent->triangles;
            a.hullLength = parent->hullLength;
            a.rawUvs = parent->rawUvs;
            // The parent's points go through this mesh's own region, which is how one shape shows
            // a different picture.
            mapUvs(a, parent->rawUvs);
        }
    }

    bool anySkinHas(int slot, const std::string& name) const {
        return std::any_of(m_d.skins.begin(), m_d.skins.end(),
                           [&](const Skin& s) { return s.find(slot, name) != nullptr; });
    }

    // A setup attachment may live in any skin, because the skin is chosen later, when the skeleton
    // is used. A name found in none of them is an error at load.
    void checkSetupAttachments() {
        for (auto& s : m_d.slots)
            if (!s.attachment.empty() && !anySkinHas(s.index, s.attachment))
                bad("slot \"" + s.name + "\": attachment \"" + s.attachment + "\" is in no skin");
    }

    // ---- animations ----

    static void readCurve(const json& key, CurveKeys::Key& k, int channels,
                          const std::string& where) {
        auto it = key.find("curve");
        // Without a "curve" the key keeps Curve's default, which is linear.
        if (it == key.end()) return;
        if (it->is_string()) {
            if (*it != "stepped") bad(where + ": unknown curve " + it->dump());
            for (int c = 0; c < channels; ++c)
                k.curves[c].kind = Curve::Kind::Stepped;
            return;
        }
        // Each channel has its own four numbers, one channel after another: a translate key needs
        // eight, the first four for x and the rest for y.
        if (!it->is_array() || it->size() < static_cast<size_t>(channels) * 4)
            bad(where + ": a bezier curve needs four numbers per value");
        for (int c = 0; c < channels; ++c) {
            Curve& cv = k.curves[c];
            cv.kind = Curve::Kind::Bezier;
            double h[4];
            for (int q = 0; q < 4; ++q) {
                // get throws the library's own exception for a value that is not a number; the
                // enclosing within adds the place.
                h[q] = (*it)[c * 4 + q].get<double>();
                if (!(std::abs(h[q]) <= kLargest)) bad(where + ": a curve handle is out of range");
            }
            cv.cx1 = h[0], cv.cy1 = h[1], cv.cx2 = h[2], cv.cy2 = h[3];
        }
    }

    // Reads the keys of a timeline in which each field is one channel, with its name and default.
    // The callers pass at most six fields, the size of Key's arrays. The animation's duration
    // comes in by reference and is raised to the latest key.
    CurveKeys readKeys(const json& list, const std::vector<std::pair<const char*, double>>& fields,
                       double valueScale, const std::string& where, double& duration) {
        CurveKeys keys;
        keys.channels = static_cast<int>(fields.size());
        if (!list.is_array()) bad(where + ": keys are not a list");
        for (auto& key : list)
            within(where, [&] {
                CurveKeys::Key k;
                k.time = num(key, "time", 0);
                for (size_t c = 0; c < fields.size(); ++c)
                    k.values[c] = num(key, fields[c].first, fields[c].second) * valueScale;
                readCurve(key, k, keys.channels, where);
                // Handles are in the value's units, so they scale with it.
                for (size_t c = 0; c < fields.size(); ++c) {
                    // cx1 and cx2 are times and stay as they are. Linear and stepped curves have
                    // zeros here, so scaling them changes nothing.
                    k.curves[c].cy1 *= valueScale;
                    k.curves[c].cy2 *= valueScale;
                }
                // CurveKeys::sample searches by time and needs sorted keys. Equal times are
                // allowed and make a jump.
                if (!keys.keys.empty() && k.time < keys.keys.back().time)
                    bad(where + ": keys out of time order");
                keys.keys.push_back(k);
                duration = std::max(duration, k.time);
            });
        return keys;
    }

    // Turns each bone timeline into a list of properties plus keys with one channel per property.
    // The two lists set in each branch must match in order, since channel c drives properties[c].
    void readBoneTimelines(Animation& anim, const json& bones, const std::string& where) {
        using P = BoneProperty;
        for (auto& [boneName, timelines] : bones.items()) {
            int b = m_d.findBone(boneName);
            if (b < 0) bad(where + ": bone \"" + boneName + "\" does not exist");
            for (auto& [type, keys] : timelines.items()) {
                BoneTimeline t;
                t.bone = b;
                std::string w = where + ", bone \"" + boneName + "\" " + type;
                // Stays 1 except for the translate kinds, the only bone timelines that hold
                // lengths.
                double s = 1;
                std::vector<std::pair<const char*, double>> fields;
                if (type == "rotate")
                    t.properties = {P::Rotate}, fields = {{"value", 0}};
                else if (type == "translate")
                    t.properties = {P::X, P::Y}, fields = {{"x", 0}, {"y", 0}}, s = m_scale;
                else if (type == "translatex")
                    t.properties = {P::X}, fields = {{"value", 0}}, s = m_scale;
                else if (type == "translatey")
                    t.properties = {P::Y}, fields = {{"value", 0}}, s = m_scale;
                else if (type == "scale")
                    t.properties = {P::ScaleX, P::ScaleY}, fields = {{"x", 1}, {"y", 1}};
                else if (type == "scalex")
                    t.properties = {P::ScaleX}, fields = {{"value", 1}};
                else if (type == "scaley")
                    t.properties = {P::ScaleY}, fields = {{"value", 1}};
                else if (type == "shear")
                    t.properties = {P::ShearX, P::ShearY}, fields = {{"x", 0}, {"y", 0}};
                else if (type == "shearx")
                    t.properties = {P::ShearX}, fields = {{"value", 0}};
                else if (type == "sheary")
                    t.properties = {P::ShearY}, fields = {{"value", 0}};
                else
                    bad(w + ": unknown bone timeline");
                t.keys = readKeys(keys, fields, s, w, anim.duration);
                anim.bones.push_back(std::move(t));
            }
        }
    }

    void readSlotTimelines(Animation& anim, const json& slots, const std::string& where) {
        using C = ColorChannel;
        for (auto& [slotName, timelines] : slots.items()) {
            int s = slot(slotName, where);
            for (auto& [type, keys] : timelines.items()) {
                std::string w = where + ", slot \"" + slotName + "\" " + type;
                if (type == "attachment") {
                    AttachmentTimeline t;
                    t.slot = s;
                    for (auto& k : keys) {
                        t.times.push_back(num(k, "time", 0));
                        std::string name = str(k, "name");
                        // Any skin will do, as in the setup check, because the name is looked up
                        // in the skin in use only when the key is applied. An empty name removes
                        // the attachment.
                        if (!name.empty() && !anySkinHas(s, name))
                            bad(w + ": attachment \"" + name + "\" is in no skin");
                        t.names.push_back(name);
                        // Attachment keys bypass readKeys, so they extend the duration themselves.
                        anim.duration = std::max(anim.duration, t.times.back());
                    }
                    anim.attachments.push_back(std::move(t));
                } else if (type == "rgba" || type == "rgb" || type == "alpha") {
                    ColorTimeline t;
                    t.slot = s;
                    if (type == "alpha") {
                        t.channels = {C::A};
                        t.keys = readKeys(keys, {{"value", 1}}, 1, w, anim.duration);
                    } else {
                        // An rgb timeline has no alpha channel, so it leaves the slot's alpha to
                        // others. The channel order must match the r, g, b, a order in which
                        // readColorKeys stores its values.
                        t.channels = {C::R, C::G, C::B};
                        if (type == "rgba") t.channels.push_back(C::A);
                        t.keys = readColorKeys(keys, static_cast<int>(t.channels.size()), w,
                                               anim.duration);
                    }
                    anim.colors.push_back(std::move(t));
                } else if (type == "rgba2" || type == "rgb2") {
                    skip("two-colour tint");
                } else {
                    bad(w + ": unknown slot timeline");
                }
            }
        }
    }

    // One "color" string fills several channels, which readKeys cannot do as it reads a field per
    // channel. Values and curve handles are both in 0..1, so nothing is scaled.
    CurveKeys readColorKeys(const json& list, int channels, const std::string& where,
                            double& duration) {
        CurveKeys keys;
        keys.channels = channels;
        for (auto& key : list) {
            CurveKeys::Key k;
            k.time = num(key, "time", 0);
            Color c = hexColor(str(key, "color", "FFFFFFFF"), where);
            k.values = {c.r, c.g, c.b, c.a, 0, 0};
            readCurve(key, k, channels, where);
            keys.keys.push_back(k);
            duration = std::max(duration, k.time);
        }
        return keys;
    }

    // Turns the file's sparse offsets into a complete order for each key. Every key starts from
    // the setup order and not from the key before, so keys can be applied on their own.
    void readDrawOrder(Animation& anim, const json& list, const std::string& where) {
        DrawOrderTimeline t;
        int n = static_cast<int>(m_d.slots.size());
        for (auto& key : list) {
            t.times.push_back(num(key, "time", 0));
            anim.duration = std::max(anim.duration, t.times.back());
            const json& offsets = arrayAt(key, "offsets");
            // No offsets means the setup order, stored as an empty list.
            if (offsets.empty()) {
                t.orders.emplace_back();
                continue;
            }
            // Each listed slot moves by its offset; the others keep their relative order and
            // fill the places left free.
            std::vector<int> order(n, -1), unchanged;
            int original = 0;
            for (auto& o : offsets) {
                int s = slot(str(o, "slot"), where + ", draw order");
                // The walk over the slots only goes forward. This refuses offsets listed out of
                // slot order and also a slot listed twice, since original has then already passed
                // it.
                if (s < original) bad(where + ": draw order offsets out of slot order");
                while (original < s)
                    unchanged.push_back(original++);
                // With four slots and slot 1 moved by +2, slot 0 goes to unchanged, slot 1 lands
                // at 1 + 2 = 3, and slots 2 and 3 follow into unchanged. Filling the gaps gives 0,
                // 2, 3, 1.
                int at = original + whole(o, "offset", 0);
                // A place is given out once; two slots sent to the same position are an error, as
                // is one beyond either end.
                if (at < 0 || at >= n || order[at] != -1)
                    bad(where + ": draw order offset of slot \"" + m_d.slots[s].name +
                        "\" out of range");
                order[at] = original++;
            }
            while (original < n)
                unchanged.push_back(original++);
            // Each slot went either into order or into unchanged, so there are exactly as many
            // free places as slots waiting, and u cannot run past the end.
            size_t u = 0;
            for (int i = 0; i < n; ++i)
                if (order[i] == -1) order[i] = unchanged[u++];
            t.orders.push_back(std::move(order));
        }
        anim.drawOrder = std::move(t);
    }

    void readConstraintTimelines(Animation& anim, const json& a, const std::string& where) {
        for (auto& item : objectAt(a, "ik").items()) {
            const std::string& name = item.key();
            auto& keys = item.value();
            ConstraintTimeline t;
            auto it =
                std::find_if(m_d.ik.begin(), m_d.ik.end(), [&](auto& c) { return c.name == name; });
            std::string w = where + ", ik constraint \"" + name + "\"";
            if (it == m_d.ik.end()) bad(w + " does not exist");
            t.constraint = static_cast<int>(it - m_d.ik.begin());
            // Read with scale 1 because readKeys has one scale for all fields, while mix is a
            // share and softness a length. The loop below scales softness and its handles alone.
            t.keys = readKeys(keys, {{"mix", 1}, {"softness", 0}}, 1, w, anim.duration);
            for (auto& k : t.keys.keys) {
                k.values[1] *= m_scale;
                k.curves[1].cy1 *= m_scale;
                k.curves[1].cy2 *= m_scale;
            }
            // The flags are held from key to key and not interpolated, so they live beside the
            // keys. readKeys has checked the list and stored one key per entry, so both have the
            // same length.
            for (auto& k : keys)
                t.flags.push_back({flag(k, "bendPositive", true), flag(k, "compress", false),
                                   flag(k, "stretch", false)});
            anim.constraints.push_back(std::move(t));
        }
        for (auto& item : objectAt(a, "transform").items()) {
            const std::string& name = item.key();
            auto& keys = item.value();
            ConstraintTimeline t;
            t.ik = false;
            auto it = std::find_if(m_d.transforms.begin(), m_d.transforms.end(),
                                   [&](auto& c) { return c.name == name; });
            std::string w = where + ", transform constraint \"" + name + "\"";
            if (it == m_d.transforms.end()) bad(w + " does not exist");
            t.constraint = static_cast<int>(it - m_d.transforms.begin());
            // The -1 defaults only hold a place until the loop below, as the right default depends
            // on another field of the same key.
            t.keys = readKeys(keys,
                              {{"mixRotate", 1},
                               {"mixX", 1},
                               {"mixY", -1},
                               {"mixScaleX", 1},
                               {"mixScaleY", -1},
                               {"mixShearY", 1}},
                              1, w, anim.duration);
            // An absent mixY or mixScaleY follows mixX or mixScaleX.
            size_t i = 0;
            for (auto& k : keys) {
                // The keys were stored in the list's order, so i pairs each entry with its stored
                // key. Indices 1 to 4 are mixX, mixY, mixScaleX and mixScaleY, in the order of the
                // fields above.
                auto& v = t.keys.keys[i++].values;
                if (!k.contains("mixY")) v[2] = v[1];
                if (!k.contains("mixScaleY")) v[4] = v[3];
            }
            anim.constraints.push_back(std::move(t));
        }
    }

    // Deforms are listed by skin, slot and attachment. Each timeline keeps a pointer to its mesh,
    // because its offsets fit that mesh's vertices only.
    void readDeforms(Animation& anim, const json& skins, const std::string& where) {
        for (auto& [skinName, slots] : skins.items()) {
            const Skin* skin = m_d.findSkin(skinName);
            if (!skin) bad(where + ": skin \"" + skinName + "\" does not exist");
            for (auto& [slotName, atts] : slots.items()) {
                int s = slot(slotName, where + ", deform");
                for (auto& item : atts.items()) {
                    const std::string& attName = item.key();
                    auto& keys = item.value();
                    std::string w = where + ", deform of \"" + attName + "\"";
                    const Attachment* att = skin->find(s, attName);
                    if (!att || att->type != Attachment::Type::Mesh)
                        bad(w + ": no such mesh on slot \"" + slotName + "\"");
                    DeformTimeline t;
                    t.slot = s;
                    t.attachment = att;
                    // The length depends on the mesh's vertices, so linked meshes must already be
                    // resolved, as read sees to.
                    size_t len = deformLength(*att);
                    within(w, [&] {
                        for (auto& key : keys) {
                            t.times.push_back(num(key, "time", 0));
                            anim.duration = std::max(anim.duration, t.times.back());
                            // The file lists only the run of numbers that moves; the rest stay 0.
                            // For a length of 8, "offset": 2 with two values fills positions 2 and
                            // 3. Full arrays let sample blend two keys number by number.
                            std::vector<float> offsets(len, 0.f);
                            int start = whole(key, "offset", 0);
                            auto values = numbers(key, "vertices");
                            if (start < 0 || start + values.size() > len)
                                bad("vertices beyond the mesh");
                            for (size_t i = 0; i < values.size(); ++i)
                                offsets[start + i] = static_cast<float>(values[i] * m_scale);
                            t.offsets.push_back(std::move(offsets));
                            // readCurve fills a Key, so a temporary one is used and only its first
                            // curve kept. The handles are shares of the blend, so they are not
                            // scaled.
                            CurveKeys::Key k;
                            readCurve(key, k, 1, w);
                            t.curves.push_back(k.curves[0]);
                        }
                    });
                    anim.deforms.push_back(std::move(t));
                }
            }
        }
    }

    void readAnimation(const std::string& name, const json& a) {
        auto anim = std::make_unique<Animation>();
        anim->name = name;
        std::string where = "animation \"" + name + "\"";
        // The animation is filled before it is stored, and a failure anywhere inside names it.
        within(where, [&] { readAnimationBody(*anim, a, where); });
        m_d.animations.push_back(std::move(anim));
    }

    void readAnimationBody(Animation& animRef, const json& a, const std::string& where) {
        Animation* anim = &animRef;
        readBoneTimelines(*anim, objectAt(a, "bones"), where);
        readSlotTimelines(*anim, objectAt(a, "slots"), where);
        // Both spellings of the key are accepted, with "drawOrder" preferred when both are there.
        if (a.contains("drawOrder") || a.contains("draworder"))
            readDrawOrder(*anim, a.contains("drawOrder") ? a["drawOrder"] : a["draworder"], where);
        for (auto& e : arrayAt(a, "events")) {
            AnimationEvent ev;
            std::string en = str(e, "name");
            ev.data = m_d.findEvent(en);
            if (!ev.data) bad(where + ": event \"" + en + "\" does not exist");
            ev.time = num(e, "time", 0);
            // Values the key leaves out come from the event's own data, so whoever handles the
            // event needs to read only the AnimationEvent.
            ev.intValue = whole(e, "int", ev.data->intValue);
            ev.floatValue = num(e, "float", ev.data->floatValue);
            ev.stringValue = str(e, "string", ev.data->stringValue);
            anim->duration = std::max(anim->duration, ev.time);
            anim->events.events.push_back(ev);
        }
        // Puts events in time order whatever the file's order. The sort is stable, so events at
        // the same time keep the order in which they were listed.
        std::stable_sort(
            anim->events.events.begin(), anim->events.events.end(),
            [](const AnimationEvent& x, const AnimationEvent& y) { return x.time < y.time; });
        readConstraintTimelines(*anim, a, where);
        if (a.contains("path")) skip("path constraint timelines");
        readDeforms(*anim, objectAt(a, "deform"), where);
    }

    // A linked mesh waiting for its parent: the attachment to complete, where to find the parent,
    // and the text that places an error.
    struct Linked {
        std::shared_ptr<Attachment> mesh;
        std::string skin, parent, where;
    };
    SkeletonData& m_d;
    const Atlas& m_atlas;
    double m_scale;
    std::vector<Linked> m_linked;
};

} // namespace

// Parses and decodes one skeleton. The result is either complete data or nullptr with a message
// that starts with the source; exceptions from the reader end here. The error pointer may be null
// when the caller does not want the text.
SkeletonDataPtr SkeletonJson::read(std::string_view text, const std::string& source,
                                   std::string* error) const {
    auto fail = [&](const std::string& what) -> SkeletonDataPtr {
        if (error) *error = source + ": " + what;
        return nullptr;
    };
    if (!m_atlas) return fail("no atlas");
    json root = parseJson(text);
    if (root.is_discarded()) return fail("not JSON, or nested deeper than any skeleton");
    auto data = std::make_shared<SkeletonData>();
    data->file = source;
    // Attachments point into the atlas, so the data shares its ownership.
    data->atlas = m_atlas;
    Reader reader(*data, *m_atlas, scale);
    try {
        reader.read(root);
    } catch (const Bad& b) {
        return fail(b.what);
    } catch (const json::exception& e) {
        // Catches library exceptions raised outside any call of within, which have no entry name
        // to show.
        return fail(std::string("malformed entry (") + e.what() + ")");
    }
    // Reached only on success, so a file that fails gives an error and no such line. The line
    // reads like "hero.json: not drawn: clipping attachments, two-colour tint".
    if (!reader.skipped.empty()) {
        std::string line = source + ": not drawn:";
        bool first = true;
        for (auto& s : reader.skipped) {
            line += (first ? " " : ", ") + s;
            first = false;
        }
        logLine(line);
    }
    return data;
}

SkeletonDataPtr SkeletonJson::readFile(std::string_view file, BaseDir dir,
                                       std::string* error) const {
    // The qualification is needed: inside the class, a plain readFile would find this member and
    // hide the engine's function.
    auto text = engine::readFile(pathForFile(file, dir));
    if (!text) {
        if (error) *error = std::string(file) + ": cannot be read";
        return nullptr;
    }
    // The file's name becomes the source, so decoding errors name it just as a failed read does.
    return read(*text, std::string(file), error);
}

} // namespace vendrix::engine::skeleton
