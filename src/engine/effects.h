// Fill effects (filters) and bitmap masks. A fill effect is a chain of stages applied in order to
// an object's pixels: Gaussian blur (done once and cached), exposure, brightness, greyscale,
// desaturate, saturate, hue rotation, two-tone and the iris opening. A screen may register a
// named chain of them (the fortune wheel's "brightSat") and set it by that name. A mask is a
// greyscale picture whose brightness sets how much of an object shows; it moves and scales with
// maskX/maskY/maskScaleX/maskScaleY.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/texture.h"

namespace vendrix::engine {

class RenderContext;

enum class FilterKind {
    Exposure,
    Brightness,
    Greyscale,
    Desaturate,
    Duotone,
    Iris,
    BlurGaussian,
    HueRotate,
    Saturate
};

struct Filter {
    FilterKind kind = FilterKind::Exposure;
    double exposure = 0;  // colours times 2^exposure
    double intensity = 0; // brightness: added to each channel; desaturate: 0 (none) .. 1 (grey);
                          // saturate: 1 unchanged, 0 grey, above 1 more colourful
    double angle = 0;     // hue rotation in degrees, backwards round the colour wheel (red to
                          // magenta, cyan to yellow at 127)
    Color darkColor{0, 0, 0, 1}, lightColor{1, 1, 1, 1}; // two-tone: dark and light replace tones
    // Iris: a clear opening of radius aperture (object units 0..1) around the centre, with a soft
    // rim of width smoothness; aspectRatio squeezes the horizontal distance (< 1 widens it).
    double centerX = 0.5, centerY = 0.5, aperture = 0, aspectRatio = 1, smoothness = 0;
    // Gaussian blur: kernel sizes (taps across, in content units) and sigmas per direction.
    double hBlurSize = 0, hSigma = 1, vBlurSize = 0, vSigma = 1;
};

// Names as the game writes them: "exposure", "brightness", "grayscale" (or "greyscale"),
// "desaturate", "saturate", "hue", "duotone", "iris", "blurGaussian".
std::optional<Filter> makeFilter(std::string_view name);
std::string_view filterName(FilterKind kind);

// A composite filter: setting name installs these filters in this order (each keeps its own
// parameters, reached as "<filter>.<param>"). Registering a name again replaces its chain.
void registerFilterChain(std::string name, std::vector<std::string> filters);

struct FillEffect {
    std::vector<Filter> stages;

    bool empty() const { return stages.empty(); }
    void clear() { stages.clear(); }
    // Replaces the chain with one named filter or a registered composite (false for an unknown
    // name: the chain is cleared).
    bool set(std::string_view name);
    // Replaces the chain with several named filters applied in the given order.
    bool setChain(const std::vector<std::string>& names);
    const Filter* blur() const;
    bool hasColorStages() const;
    Filter* stage(FilterKind kind);

    // Parameters by name, for transitions: "exposure", "intensity", "angle", "aperture",
    // "aspectRatio",
    // "smoothness", "centerX", "centerY", "darkR".."darkA", "lightR".."lightA",
    // "horizontalBlurSize", "horizontalSigma", "verticalBlurSize", "verticalSigma"; the first stage
    // that has the parameter answers. "<filter>.<param>" picks a stage ("brightness.intensity").
    std::optional<double> get(std::string_view key) const;
    bool set(std::string_view key, double value);

    // An object's property "effect.<param>" names the parameter of its effect; other keys are
    // the object's own (nullopt).
    static std::optional<std::string_view> paramOf(std::string_view objectKey) {
        constexpr std::string_view prefix = "effect.";
        if (!objectKey.starts_with(prefix)) return std::nullopt;
        return objectKey.substr(prefix.size());
    }

  private:
    std::optional<double> getOrSet(std::string_view key, const double* value);
};

// Objects keep the blurred copy of their texture here; it is remade when the source or the blur
// changes.
struct EffectCache {
    const Texture* source = nullptr;
    unsigned sourceRevision = 0;
    double params[5] = {};
    TexturePtr blurred;
};

// Draws a textured quad (local rect and texture rect) through a fill effect: the blur comes from
// the cache (remade when needed), the colour stages are applied while drawing. localBox is the
// object's box, the iris' 0..1 coordinates.
void drawTexturedEffect(RenderContext& ctx, const Affine& toPixels, const TexturePtr& texture,
                        Bounds localRect, float u0, float v0, float u1, float v1, Color tint,
                        BlendMode mode, const FillEffect& effect, EffectCache& cache,
                        Bounds localBox);

// The same quad drawn plainly in the object's blend mode when it has no effect, else through
// drawTexturedEffect.
void drawTexturedFill(RenderContext& ctx, const Affine& toPixels, const TexturePtr& texture,
                      Bounds localRect, float u0, float v0, float u1, float v1, Color tint,
                      BlendMode mode, const FillEffect& effect, EffectCache& cache,
                      Bounds localBox);

// Affine map from pixels to the 0..1 coordinates of a local box drawn with toPixels.
Affine pixelToBoxUV(const Affine& toPixels, const Bounds& localBox);

struct Mask {
    TexturePtr texture;
    std::string file;
    double x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;

    // A greyscale picture; nullptr (and a console line) when it cannot be loaded.
    static std::shared_ptr<Mask> load(std::string_view file, BaseDir dir = BaseDir::Resource);
    static std::shared_ptr<Mask> fromTexture(TexturePtr texture);
    // Drawn without a page-sized layer: where the mask is fully on, the object draws straight to
    // its target through a clip, and only the strips along the mask's soft edges go through
    // (small) layers, so a large masked area such as a whole page costs about what it costs
    // unmasked. It looks as the one layer does, except that pictures drawn with add, multiply or
    // screen blending over none of the object's own pixels mix with what lies behind, as they do
    // unmasked. Axis-aligned masks only; a turned one takes the layer.
    bool direct = false;

    // Mask picture units (its pixels, centred) to the masked object's local units.
    Affine transform() const;
    Bounds localRect() const; // the picture's rect in mask units
    // The part of localRect where anything shows: the lit texels with a texel round them for the
    // filtering (all of localRect for a picture without pixels on this side); empty when black.
    Bounds shownRect() const;
    // The largest rectangle where the mask is fully on, white texels and what the filtering mixes
    // between them (from centre to centre); empty when there is none or no pixels on this side.
    Bounds fullRect() const;

  private:
    struct Extents {
        const Texture* of = nullptr;
        unsigned revision = 0;
        Bounds shown, full;
    };
    const Extents& extents() const;
    mutable Extents m_extents;
};

using MaskPtr = std::shared_ptr<Mask>;

} // namespace vendrix::engine
