/*
 * Decodes a particle description into parameters, simulates the particles and draws them as
 * textured squares. Time is pulled, not pushed: looking at the emitter (drawing, bounds, state,
 * particle count) calls update(), which cuts the clock time since the last look into slices, and
 * step() emits, ages and moves particles for each slice. That is why const methods change mutable
 * state. Whatever alters the state or the parameters calls update() first, so past time runs under
 * the old settings. The JSON description stays the source of the parameters, and property changes
 * go through it and are decoded again.
 */
#include "engine/emitter.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/clock.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/render_context.h"

namespace vendrix::engine {

namespace {

constexpr double kDegToRad = M_PI / 180.0;
// Also bounds the memory reserved per emitter and keeps a full draw within 16-bit indices.
constexpr int kMaxParticlesLimit = 10000;
// Catch-up runs in slices no longer than this, so a long gap between looks stays stable.
constexpr double kMaxStepSec = 1.0 / 60.0;
// A gap longer than this is not simulated in full (an emitter hidden for minutes).
constexpr double kMaxCatchUpSec = 10.0;

// The order must match the colour arrays: "startColor" + "Green" is startColor[1].
const char* const kChannels[4] = {"Red", "Green", "Blue", "Alpha"};

// Every numeric key of the format, bound to its field.
using Accessor = std::function<double*(EmitterParams&)>;
// Built once, on first use, and shared by decoding, getProperty and setProperty, so a key added
// here works in all three. An accessor returns a pointer into the params it is given, valid only
// as long as they are.
const std::vector<std::pair<std::string, Accessor>>& doubleKeys() {
    static const std::vector<std::pair<std::string, Accessor>> keys = [] {
        std::vector<std::pair<std::string, Accessor>> k;
        // Takes pointers to double members only; the int fields go through kIntKeys and intField
        // instead.
        auto add = [&k](const char* name, double EmitterParams::*m) {
            k.emplace_back(name, [m](EmitterParams& p) { return &(p.*m); });
        };
        add("duration", &EmitterParams::duration);
        add("emissionRate", &EmitterParams::emissionRate);
        add("particleLifespan", &EmitterParams::particleLifespan);
        add("particleLifespanVariance", &EmitterParams::particleLifespanVariance);
        add("angle", &EmitterParams::angle);
        add("angleVariance", &EmitterParams::angleVariance);
        add("sourcePositionVariancex", &EmitterParams::sourcePositionVariancex);
        add("sourcePositionVariancey", &EmitterParams::sourcePositionVariancey);
        add("speed", &EmitterParams::speed);
        add("speedVariance", &EmitterParams::speedVariance);
        add("gravityx", &EmitterParams::gravityx);
        add("gravityy", &EmitterParams::gravityy);
        add("radialAcceleration", &EmitterParams::radialAcceleration);
        add("radialAccelVariance", &EmitterParams::radialAccelVariance);
        add("tangentialAcceleration", &EmitterParams::tangentialAcceleration);
        add("tangentialAccelVariance", &EmitterParams::tangentialAccelVariance);
        add("maxRadius", &EmitterParams::maxRadius);
        add("maxRadiusVariance", &EmitterParams::maxRadiusVariance);
        add("minRadius", &EmitterParams::minRadius);
        add("minRadiusVariance", &EmitterParams::minRadiusVariance);
        add("rotatePerSecond", &EmitterParams::rotatePerSecond);
        add("rotatePerSecondVariance", &EmitterParams::rotatePerSecondVariance);
        add("startParticleSize", &EmitterParams::startParticleSize);
        add("startParticleSizeVariance", &EmitterParams::startParticleSizeVariance);
        add("finishParticleSize", &EmitterParams::finishParticleSize);
        add("finishParticleSizeVariance", &EmitterParams::finishParticleSizeVariance);
        add("rotationStart", &EmitterParams::rotationStart);
        add("rotationStartVariance", &EmitterParams::rotationStartVariance);
        add("rotationEnd", &EmitterParams::rotationEnd);
        add("rotationEndVariance", &EmitterParams::rotationEndVariance);
        // A member pointer cannot name an array element, so these lambdas capture the channel
        // index by value.
        for (int c = 0; c < 4; ++c) {
            std::string ch = kChannels[c];
            k.emplace_back("startColor" + ch, [c](EmitterParams& p) { return &p.startColor[c]; });
            k.emplace_back("startColorVariance" + ch,
                           [c](EmitterParams& p) { return &p.startColorVariance[c]; });
            k.emplace_back("finishColor" + ch, [c](EmitterParams& p) { return &p.finishColor[c]; });
            k.emplace_back("finishColorVariance" + ch,
                           [c](EmitterParams& p) { return &p.finishColorVariance[c]; });
        }
        return k;
    }();
    return keys;
}

const char* const kIntKeys[] = {"emitterType", "maxParticles", "blendFuncSource",
                                "blendFuncDestination"};

// The key is a string_view, so the search compares characters, not pointer addresses.
bool isIntKey(std::string_view key) {
    return std::find(std::begin(kIntKeys), std::end(kIntKeys), key) != std::end(kIntKeys);
}

// Numbers may come as numbers, booleans or numeric text; anything else is absent.
std::optional<double> number(const nlohmann::json& j, const std::string& key) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number()) {
        double v = it->get<double>();
        // Infinity and NaN count as absent, so they never reach the simulation.
        return std::isfinite(v) ? std::optional(v) : std::nullopt;
    }
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        // strtod stops at the first character it cannot use: "12px" gives 12, while "px" moves
        // nothing and is absent.
        if (end != s.c_str() && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

// Any key that is not one of the first three lands on blendFuncDestination, so call it only with
// keys from kIntKeys, and give a new int key its own branch.
int& intField(EmitterParams& p, std::string_view key) {
    if (key == "emitterType") return p.emitterType;
    if (key == "maxParticles") return p.maxParticles;
    if (key == "blendFuncSource") return p.blendFuncSource;
    return p.blendFuncDestination;
}

// Gives each emitter its own random sequence. The seed depends only on how many emitters were
// constructed before, so the same creation order repeats the same sequences from run to run.
uint64_t nextSeed() {
    static uint64_t counter = 0;
    return 0x9e3779b97f4a7c15ull * ++counter;
}

} // namespace

// Starts from the defaults and overwrites only the keys that decode, so a partial description is
// fine and a non-object yields plain defaults.
EmitterParams EmitterParams::fromJson(const nlohmann::json& j) {
    EmitterParams p;
    if (!j.is_object()) return p;
    for (const auto& [key, field] : doubleKeys())
        if (auto v = number(j, key)) *field(p) = *v;
    for (const char* key : kIntKeys)
        // A number no int holds leaves the field at its default.
        if (auto v = number(j, key))
            if (auto n = roundTo<int>(*v)) intField(p, key) = *n;
    // Never negative after this, which the casts to size_t in the constructor and in step() rely
    // on.
    p.maxParticles = std::clamp(p.maxParticles, 0, kMaxParticlesLimit);
    // Any type but 1 becomes gravity, so the rest of the code needs only the test for 0.
    p.emitterType = p.emitterType == 1 ? 1 : 0;
    if (auto it = j.find("textureFileName"); it != j.end() && it->is_string())
        p.textureFileName = it->get<std::string>();
    return p;
}

// The order of the tests decides pairs that fit several modes: source 0x306 with destination 0x301
// is Multiply, not Screen, and destination 1 is Add whatever the source.
BlendMode blendModeForGlFuncs(int source, int destination) {
    constexpr int kZero = 0, kOne = 1, kSrcColor = 0x300, kOneMinusSrcColor = 0x301,
                  kDstColor = 0x306, kOneMinusDstColor = 0x307;
    // Anything that adds onto what is below without darkening it.
    if (destination == kOne) return BlendMode::Add;
    // The picture multiplies what is below.
    if (source == kDstColor || destination == kSrcColor ||
        (source == kZero && destination != kZero))
        return BlendMode::Multiply;
    // 1 - (1 - a)(1 - b): lightens like a screen.
    if (destination == kOneMinusSrcColor || source == kOneMinusDstColor) return BlendMode::Screen;
    // The default pair 770, 771 matches none of the tests and ends here, as does 0, 0.
    return BlendMode::Normal;
}

// Members are initialised in their declared order, so m_params must stay declared before m_blend,
// which is computed from it.
Emitter::Emitter(nlohmann::json description, EmitterParams params)
    : m_description(std::move(description)), m_params(std::move(params)),
      m_blend(blendModeForGlFuncs(m_params.blendFuncSource, m_params.blendFuncDestination)),
      m_rng(static_cast<std::mt19937::result_type>(nextSeed())) {
    m_anchorX = m_anchorY = 0;
    // Without this the first update() would count from clock time 0 and might simulate seconds
    // before the emitter existed.
    m_lastMs = Clock::get().nowMs();
    m_particles.reserve(static_cast<size_t>(m_params.maxParticles));
}

std::shared_ptr<Emitter> Emitter::create(const nlohmann::json& description, BaseDir textureDir,
                                         Group* parent) {
    if (!description.is_object()) {
        logLine("emitter: the particle description is not a JSON object");
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<Emitter> e(new Emitter(description, EmitterParams::fromJson(description)));
    const std::string& tex = e->m_params.textureFileName;
    if (!tex.empty()) {
        // A file in a sub-folder names its texture beside itself; fall back to the folder's root.
        std::string folder = description.value("_folder", std::string());
        if (!folder.empty() && fileExists(pathForFile(folder + "/" + tex, textureDir)))
            e->m_texture = textureForFile(folder + "/" + tex, textureDir);
        else
            e->m_texture = textureForFile(tex, textureDir);
    }
    // A missing texture is not a failure: m_texture stays null and draw() passes that null on.
    if (!e->m_texture)
        logLine("emitter: no particle texture" + (tex.empty() ? "" : " \"" + tex + "\"") +
                ", drawing plain squares");
    // Without a parent the returned pointer is the only owner, and the emitter dies with it.
    if (parent) parent->insert(e);
    return e;
}

std::shared_ptr<Emitter> Emitter::fromFile(std::string_view file, BaseDir dir,
                                           const nlohmann::json& overrides, Group* parent) {
    auto text = readFile(pathForFile(file, dir));
    if (!text) {
        logLine("emitter: particle file not found: " + std::string(file));
        return nullptr;
    }
    auto desc = parseJson(*text);
    if (desc.is_discarded() || !desc.is_object()) {
        logLine("emitter: particle file is not a JSON object: " + std::string(file));
        return nullptr;
    }
    // A shallow merge: an override replaces the whole value of its key. The default null skips it.
    if (overrides.is_object())
        for (const auto& [k, v] : overrides.items())
            desc[k] = v;
    std::string folder = std::filesystem::path(file).parent_path().string();
    // Written after the overrides, so they cannot redirect it. For "fx/fire.json" it is "fx", and
    // create() tries the texture there first; a bare file name adds no key.
    if (!folder.empty()) desc["_folder"] = folder;
    return create(desc, dir, parent);
}

// Also the way out of a pause. The update() moves m_lastMs to now, so paused time is not simulated
// afterwards. Particles still alive are kept, but the fraction saved towards the next one is
// dropped.
void Emitter::start() {
    update();
    m_state = State::Playing;
    m_emitting = true;
    m_elapsed = 0;
    m_emitCounter = 0;
}

// Only Paused halts update(), so in the Stopped state the remaining particles keep moving and
// ageing.
void Emitter::stop() {
    update();
    m_state = State::Stopped;
    m_emitting = false;
}

void Emitter::pause() {
    update();
    if (m_state == State::Playing) m_state = State::Paused;
}

// The duration may have run out since the last look, so the simulation catches up before the
// answer.
Emitter::State Emitter::state() const {
    update();
    return m_state;
}

// Scales a variance around its base: angle 90 with variance 10 spreads over 80 to 100. Each call
// advances m_rng, so adding or reordering calls changes the pattern an emitter produces.
double Emitter::rand11() const {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    return d(m_rng);
}

// A second call at the same clock time finds dt at 0 and does nothing, so callers can use it
// freely within a frame.
void Emitter::update() const {
    double now = Clock::get().nowMs();
    double dt = (now - m_lastMs) / 1000.0;
    // Set before the early return, so time spent paused or removed is dropped rather than made up
    // later. The part of a gap beyond the catch-up limit is lost the same way.
    m_lastMs = now;
    if (dt <= 0 || m_state == State::Paused || isRemoved()) return;
    dt = std::min(dt, kMaxCatchUpSec);
    // The small threshold ignores what rounding leaves over. A gap of 0.05 s runs as three slices
    // of 1/60 s.
    while (dt > 1e-9) {
        double slice = std::min(dt, kMaxStepSec);
        step(slice);
        dt -= slice;
    }
}

int Emitter::particleCount() const {
    update();
    return static_cast<int>(m_particles.size());
}

void Emitter::emitOne() const {
    const EmitterParams& c = m_params;
    Particle p{};
    // A variance larger than the lifespan can give 0, and step() then removes the particle in the
    // same slice.
    p.timeToLive = std::max(0.0, c.particleLifespan + c.particleLifespanVariance * rand11());
    p.px = c.sourcePositionVariancex * rand11();
    p.py = c.sourcePositionVariancey * rand11();
    p.birthX = x;
    p.birthY = y;
    // Divisor for the ramps below, kept above zero for particles with no life.
    double life = std::max(p.timeToLive, 1e-6);
    for (int i = 0; i < 4; ++i) {
        double s = std::clamp(c.startColor[i] + c.startColorVariance[i] * rand11(), 0.0, 1.0);
        double e = std::clamp(c.finishColor[i] + c.finishColorVariance[i] * rand11(), 0.0, 1.0);
        p.color[i] = s;
        // Change per second: alpha from 1 to 0 over 2 s gives -0.5.
        p.deltaColor[i] = (e - s) / life;
    }
    double startSize = std::max(0.0, c.startParticleSize + c.startParticleSizeVariance * rand11());
    // A negative finish size takes this particle's own randomised start size, so its ramp is zero.
    double endSize =
        c.finishParticleSize < 0
            ? startSize
            : std::max(0.0, c.finishParticleSize + c.finishParticleSizeVariance * rand11());
    p.size = startSize;
    p.deltaSize = (endSize - startSize) / life;
    double startSpin = c.rotationStart + c.rotationStartVariance * rand11();
    double endSpin = c.rotationEnd + c.rotationEndVariance * rand11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;

    double a = (c.angle + c.angleVariance * rand11()) * kDegToRad;
    if (c.emitterType == 0) {
        double speed = c.speed + c.speedVariance * rand11();
        p.dirX = std::cos(a) * speed;
        p.dirY = std::sin(a) * speed;
        p.radialAccel = c.radialAcceleration + c.radialAccelVariance * rand11();
        p.tangentialAccel = c.tangentialAcceleration + c.tangentialAccelVariance * rand11();
    } else {
        // The radius runs from maxRadius to minRadius: 100 to 20 over 2 s is -40 per second.
        double startRadius = c.maxRadius + c.maxRadiusVariance * rand11();
        double endRadius = c.minRadius + c.minRadiusVariance * rand11();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.angle = a;
        // Holds radians per second from here on, despite the field's name.
        p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVariance * rand11()) * kDegToRad;
        // Radial particles start on their circle, not at the centre.
        p.px = -std::cos(p.angle) * p.radius;
        // Replaces the random source offset drawn above, which therefore matters only in gravity
        // mode. step() uses the same formula, so the first move has no jump.
        p.py = -std::sin(p.angle) * p.radius;
    }
    m_particles.push_back(p);
}

// Emits first, then ages and moves, so new particles already take part in the slice they are born
// in.
void Emitter::step(double dt) const {
    const EmitterParams& c = m_params;
    if (m_emitting) {
        // With no explicit rate, 100 particles living 2 s give 50 per second, an interval of 0.02
        // s. An infinite rate gives interval 0, and the loop below fills up to max at once.
        double rate = c.emissionRate > 0 ? c.emissionRate
                      : c.particleLifespan > 0
                          ? c.maxParticles / c.particleLifespan
                          : std::numeric_limits<double>::infinity(); // everything at once
        size_t max = static_cast<size_t>(c.maxParticles);
        // The last slice of a timed emitter emits only for what is left of its duration.
        double emitDt = c.duration >= 0 ? std::clamp(c.duration - m_elapsed, 0.0, dt) : dt;
        // The counter saves emission time across slices. With an interval of 0.02 s, a first slice
        // of 0.0167 s emits nothing; the second brings it to 0.0333, emits one and leaves 0.0133.
        if (m_particles.size() < max) m_emitCounter += emitDt;
        double interval = 1.0 / rate;
        while (m_particles.size() < max && m_emitCounter >= interval) {
            emitOne();
            m_emitCounter -= interval;
            if (interval <= 0) m_emitCounter = 0;
        }
        // When full, at most one interval stays saved, so a freed slot refills quickly but without
        // a burst.
        if (m_particles.size() >= max) m_emitCounter = std::min(m_emitCounter, interval);
        m_elapsed += dt;
        // Ends emission only; the particles alive now run out over later slices.
        if (c.duration >= 0 && m_elapsed >= c.duration) {
            m_emitting = false;
            m_state = State::Stopped;
        }
    }
    // The index advances only past survivors. A dead particle is overwritten by the last one,
    // which must then be processed at the same index. Removal is cheap but does not keep the
    // order.
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        if (c.emitterType == 0) {
            double len = std::hypot(p.px, p.py);
            double rx = 0, ry = 0;
            // At the emitter's origin there is no outward direction, so radial and tangential pull
            // are zero there.
            if (len > 1e-9) rx = p.px / len, ry = p.py / len;
            // Must come before rx and ry are scaled, since it needs the unit vector. It is that
            // vector turned a quarter: (1, 0) gives (0, 1).
            double tx = -ry * p.tangentialAccel, ty = rx * p.tangentialAccel;
            rx *= p.radialAccel;
            ry *= p.radialAccel;
            // Velocity changes first, and the position then moves with the new velocity.
            p.dirX += (rx + tx + c.gravityx) * dt;
            p.dirY += (ry + ty + c.gravityy) * dt;
            p.px += p.dirX * dt;
            p.py += p.dirY * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.px = -std::cos(p.angle) * p.radius;
            p.py = -std::sin(p.angle) * p.radius;
        }
        for (int k = 0; k < 4; ++k)
            p.color[k] += p.deltaColor[k] * dt;
        // Growing negative is cut off at 0, and draw() skips such particles.
        p.size = std::max(0.0, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

Point Emitter::particleLocal(const Particle& p) const {
    Point local{p.px, -p.py}; // the file's y points up
    if (absolutePosition && (p.birthX != x || p.birthY != y)) {
        // Keep the particle where it was born in the parent: undo the emitter's move since.
        Affine linear = localTransform();
        // The offset is a difference of two positions, so only rotation and scale may act on it.
        // If the emitter moved from x 100 to 130 at scale 2, -30 becomes -15 here and shows as -30
        // again in the parent.
        linear.tx = linear.ty = 0;
        Point off = linear.inverse().apply({p.birthX - x, p.birthY - y});
        local.x += off.x;
        local.y += off.y;
    }
    return local;
}

std::optional<double> Emitter::getProperty(std::string_view key) const {
    // The accessors take a non-const reference; nothing is written through it here.
    auto& params = const_cast<EmitterParams&>(m_params);
    for (const auto& [name, field] : doubleKeys())
        if (name == key) return *field(params);
    if (isIntKey(key)) return intField(params, key);
    return DisplayObject::getProperty(key);
}

bool Emitter::setProperty(std::string_view key, double value) {
    bool isParam = isIntKey(key) || std::any_of(doubleKeys().begin(), doubleKeys().end(),
                                                [&](const auto& k) { return k.first == key; });
    if (!isParam) return DisplayObject::setProperty(key, value);
    update();
    // Going through the description applies the limits of fromJson: maxParticles 20000 is stored
    // as written but reads back as 10000. Live particles keep the ramps they were born with, while
    // gravity acts on them at once.
    m_description[std::string(key)] = value;
    m_params = EmitterParams::fromJson(m_description);
    m_blend = blendModeForGlFuncs(m_params.blendFuncSource, m_params.blendFuncDestination);
    return true;
}

Bounds Emitter::localBounds() const {
    update();
    Bounds b;
    for (const auto& p : m_particles) {
        Point c = particleLocal(p);
        double h = p.size / 2;
        b.add({c.x - h, c.y - h});
        b.add({c.x + h, c.y + h});
    }
    return b;
}

// Catches up before looking at the particles, since the update may create the first or remove the
// last.
void Emitter::draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const {
    update();
    if (m_particles.empty()) return;
    double a = parentAlpha * std::clamp(alpha, 0.0, 1.0);
    if (a <= 0) return;
    // Kept between calls to reuse their memory, and shared by all emitters on the thread, hence
    // cleared before use.
    static thread_local std::vector<Vertex> verts;
    static thread_local std::vector<uint16_t> indices;
    auto flush = [&] {
        if (!verts.empty())
            ctx.addTriangles(m_texture.get(), m_blend, verts.data(), verts.size(), indices.data(),
                             indices.size());
        verts.clear();
        indices.clear();
    };
    verts.clear();
    indices.clear();
    static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& p : m_particles) {
        if (p.size <= 0) continue;
        // Indices are 16 bits, so a batch holds at most 16383 squares. At the limit of 10000
        // particles one batch of 40000 vertices is enough.
        if (verts.size() + 4 > 65532) flush();
        Point c = particleLocal(p);
        double h = p.size / 2;
        double r = p.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
        Point corners[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        uint8_t rgba[4];
        for (int k = 0; k < 3; ++k)
            rgba[k] = toByte(static_cast<float>(p.color[k]));
        // Particle alpha 0.5 under an emitter alpha of 0.5 gives 0.25; red, green and blue are not
        // multiplied by it.
        rgba[3] = toByte(static_cast<float>(std::clamp(p.color[3], 0.0, 1.0) * a));
        if (rgba[3] == 0) continue;
        // Read before the corners are pushed: the second square starts at 4 and uses indices 4, 5,
        // 6, 4, 6, 7.
        auto base = static_cast<uint16_t>(verts.size());
        for (int k = 0; k < 4; ++k) {
            Point local{c.x + corners[k].x * cs - corners[k].y * sn,
                        c.y + corners[k].x * sn + corners[k].y * cs};
            Point px = toPixels.apply(local);
            verts.push_back({static_cast<float>(px.x), static_cast<float>(px.y), kUv[k][0],
                             kUv[k][1], rgba[0], rgba[1], rgba[2], rgba[3]});
        }
        for (uint16_t k : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + k));
    }
    flush();
}

nlohmann::json Emitter::dump() const {
    auto j = DisplayObject::dump();
    // particleCount() runs the update, so the state read next is current.
    j["particles"] = particleCount();
    j["state"] = m_state == State::Playing  ? "playing"
                 : m_state == State::Paused ? "paused"
                                            : "stopped";
    j["emitterType"] = m_params.emitterType;
    if (!m_params.textureFileName.empty()) j["texture"] = m_params.textureFileName;
    return j;
}

} // namespace vendrix::engine
