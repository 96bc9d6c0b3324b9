// Particle emitters described in the Particle Designer JSON format (the cocos2d key set): gravity
// mode (speed, gravity, radial and tangential acceleration) and radial mode (particles circling
// from maxRadius to minRadius), colour, size and spin ramps over each particle's life, a texture
// and a blend function. The emitter is a display object that simulates on the frame clock.
//
// Coordinates in the file are those of the design tool: y points up, angles turn counter-clockwise
// from the x axis, so "angle": 90 shoots upwards on screen. sourcePositionx/y (where the tool's
// preview placed the emitter) are ignored: the emitter stands where its x and y put it.
#pragma once
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display_object.h"
#include "engine/files.h"
#include "engine/texture.h"

namespace vendrix::engine {

// The description decoded from the file's keys; absent keys keep these defaults.
struct EmitterParams {
    int emitterType = 0; // 0 gravity, 1 radial
    int maxParticles = 100;
    double duration = -1;    // seconds; negative emits until stopped
    double emissionRate = 0; // particles per second; 0 means maxParticles / particleLifespan
    double particleLifespan = 1, particleLifespanVariance = 0;
    double angle = 0, angleVariance = 0; // degrees
    double sourcePositionVariancex = 0, sourcePositionVariancey = 0;
    // gravity mode
    double speed = 0, speedVariance = 0;
    double gravityx = 0, gravityy = 0;
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;
    // radial mode
    double maxRadius = 0, maxRadiusVariance = 0;
    double minRadius = 0, minRadiusVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0; // degrees
    // colours as 0..1 channels: red, green, blue, alpha
    double startColor[4] = {1, 1, 1, 1}, startColorVariance[4] = {0, 0, 0, 0};
    double finishColor[4] = {1, 1, 1, 0}, finishColorVariance[4] = {0, 0, 0, 0};
    double startParticleSize = 32, startParticleSizeVariance = 0;
    double finishParticleSize = -1, finishParticleSizeVariance = 0; // -1 keeps the start size
    double rotationStart = 0, rotationStartVariance = 0;
    double rotationEnd = 0, rotationEndVariance = 0;
    int blendFuncSource = 770;      // GL_SRC_ALPHA
    int blendFuncDestination = 771; // GL_ONE_MINUS_SRC_ALPHA
    std::string textureFileName;

    static EmitterParams fromJson(const nlohmann::json& j);
};

// The renderer's blend mode nearest to a pair of GL blend function numbers.
BlendMode blendModeForGlFuncs(int source, int destination);

class Emitter : public DisplayObject {
  public:
    enum class State { Playing, Paused, Stopped };

    // From a decoded description; textures are looked up in textureDir (then its root, when the
    // description came from a file in a sub-folder). nullptr (and a console line) when the
    // description is not a JSON object. A texture that cannot be loaded leaves plain squares.
    static std::shared_ptr<Emitter> create(const nlohmann::json& description,
                                           BaseDir textureDir = BaseDir::Resource,
                                           Group* parent = nullptr);
    // Reads a Particle Designer file, writes every key of overrides over it, then creates the
    // emitter. A missing or malformed file gives nullptr and a console line.
    static std::shared_ptr<Emitter> fromFile(std::string_view file, BaseDir dir = BaseDir::Resource,
                                             const nlohmann::json& overrides = nullptr,
                                             Group* parent = nullptr);

    std::string_view typeName() const override { return "Emitter"; }

    // Emission starts at creation. stop() ends emission and lets live particles run out;
    // start() begins again (the duration counts anew); pause() freezes everything.
    void start();
    void stop();
    void pause();
    State state() const;

    // Particles stay where they were born when the emitter moves (a trail), instead of moving
    // with it.
    bool absolutePosition = false;

    const EmitterParams& params() const { return m_params; }
    const nlohmann::json& description() const { return m_description; }
    void setTexture(TexturePtr texture) { m_texture = std::move(texture); }
    const TexturePtr& texture() const { return m_texture; }
    BlendMode particleBlend() const { return m_blend; }

    // Runs the simulation up to the frame clock's present (drawing does this by itself).
    void update() const;
    int particleCount() const;

    // Every numeric key of the description is also a property ("startColorAlpha", "speed"...),
    // so transitions and scripts can change it while the emitter runs.
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double value) override;

    Bounds localBounds() const override;
    bool hitTest(Point) const override { return false; }
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

  protected:
    Point anchorOffset() const override { return {0, 0}; }

  private:
    Emitter(nlohmann::json description, EmitterParams params);

    struct Particle {
        double px, py;         // from the emitter's origin, y up
        double birthX, birthY; // the emitter's x, y when born (absolutePosition)
        double dirX, dirY;     // gravity mode velocity
        double radialAccel, tangentialAccel;
        double angle, degreesPerSecond, radius, deltaRadius; // radial mode (radians)
        double color[4], deltaColor[4];
        double size, deltaSize;
        double rotation, deltaRotation;
        double timeToLive;
    };

    void step(double dt) const;
    void emitOne() const;
    double rand11() const; // uniform in [-1, 1]
    Point particleLocal(const Particle& p) const;

    nlohmann::json m_description;
    EmitterParams m_params;
    TexturePtr m_texture;
    BlendMode m_blend = BlendMode::Normal;
    mutable State m_state = State::Playing; // a finished duration stops it while simulating

    // The simulation catches up with the frame clock when it is looked at.
    mutable std::vector<Particle> m_particles;
    mutable double m_lastMs = 0;
    mutable double m_elapsed = 0;
    mutable double m_emitCounter = 0;
    mutable bool m_emitting = true;
    mutable std::mt19937 m_rng;
};

using EmitterPtr = std::shared_ptr<Emitter>;

} // namespace vendrix::engine
