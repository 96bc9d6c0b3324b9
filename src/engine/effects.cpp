/*
 * Builds chains of filters from names, exposes their parameters by name, and draws textured quads
 * through them; it also measures which part of a mask picture shows. FillEffect turns a name into
 * stages through makeFilter or a registered chain, and getOrSet then reaches the fields of those
 * stages. While drawing, the blur stage is rendered into a texture kept in the caller's
 * EffectCache, and the other stages travel with the triangles as an EffectState. Mask scans its
 * texture once per revision and answers shownRect and fullRect from the stored result. The
 * registered chains are shared by all effects.
 */
#include "engine/effects.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/render_context.h"

namespace vendrix::engine {

namespace {

struct NamedKind {
    std::string_view name;
    FilterKind kind;
};
// Searched from the top in both directions. Two rows share Greyscale, and the first one decides
// that filterName returns "grayscale".
constexpr NamedKind kKinds[] = {
    {"exposure", FilterKind::Exposure},
    {"brightness", FilterKind::Brightness},
    {"grayscale", FilterKind::Greyscale},
    {"greyscale", FilterKind::Greyscale},
    {"desaturate", FilterKind::Desaturate},
    {"duotone", FilterKind::Duotone},
    {"iris", FilterKind::Iris},
    {"blurGaussian", FilterKind::BlurGaussian},
    {"hue", FilterKind::HueRotate},
    {"saturate", FilterKind::Saturate},
};

// Keys are looked up after stripPrefix, so a chain has to be registered without the "filter."
// prefix to be found.
std::map<std::string, std::vector<std::string>, std::less<>>& chains() {
    static std::map<std::string, std::vector<std::string>, std::less<>> registered;
    return registered;
}

std::string_view stripPrefix(std::string_view name) {
    // 7 is the length of "filter.", so "filter.hue" becomes "hue" and a bare "hue" stays as it is.
    if (name.starts_with("filter.")) name.remove_prefix(7);
    return name;
}

// A parameter of one filter by name; nullptr when that filter has no such parameter.
double* param(Filter& f, std::string_view key) {
    switch (f.kind) {
    case FilterKind::Exposure:
        if (key == "exposure") return &f.exposure;
        break;
    case FilterKind::Brightness:
    case FilterKind::Desaturate:
    case FilterKind::Saturate:
        if (key == "intensity") return &f.intensity;
        break;
    case FilterKind::HueRotate:
        if (key == "angle") return &f.angle;
        break;
    case FilterKind::Iris:
        if (key == "aperture") return &f.aperture;
        if (key == "aspectRatio") return &f.aspectRatio;
        if (key == "smoothness") return &f.smoothness;
        if (key == "centerX") return &f.centerX;
        if (key == "centerY") return &f.centerY;
        break;
    case FilterKind::BlurGaussian:
        // The short names reach the horizontal values; the vertical ones answer to their long
        // names only.
        if (key == "horizontalBlurSize" || key == "blurSize") return &f.hBlurSize;
        if (key == "horizontalSigma" || key == "sigma") return &f.hSigma;
        if (key == "verticalBlurSize") return &f.vBlurSize;
        if (key == "verticalSigma") return &f.vSigma;
        break;
    default:
        break;
    }
    return nullptr;
}

// Two-tone colours are floats; they are read and written through this.
float* colourParam(Filter& f, std::string_view key) {
    // The shortest valid key is five characters, as in "darkR", so key.back() below never sees an
    // empty key.
    if (f.kind != FilterKind::Duotone || key.size() < 5) return nullptr;
    Color* c = key.starts_with("dark")    ? &f.darkColor
               : key.starts_with("light") ? &f.lightColor
                                          : nullptr;
    if (!c) return nullptr;
    char ch = key.back();
    size_t prefix = key.starts_with("dark") ? 4 : 5;
    // Exactly one letter may follow the tone, so "darkR" passes and "darkRed" is refused although
    // it starts correctly.
    if (key.size() != prefix + 1) return nullptr;
    switch (ch) {
    case 'R':
        return &c->r;
    case 'G':
        return &c->g;
    case 'B':
        return &c->b;
    case 'A':
        return &c->a;
    default:
        return nullptr;
    }
}

} // namespace

std::optional<Filter> makeFilter(std::string_view name) {
    name = stripPrefix(name);
    for (auto& k : kKinds)
        if (k.name == name) {
            Filter f;
            f.kind = k.kind;
            // The shared default of intensity is 0, which suits brightness but would make saturate
            // turn everything grey, so the kinds that read it differently get their own start
            // value.
            if (f.kind == FilterKind::Desaturate) f.intensity = 0.5;
            if (f.kind == FilterKind::Saturate) f.intensity = 1;
            if (f.kind == FilterKind::Iris) {
                f.aperture = 0;
                f.smoothness = 0;
            }
            if (f.kind == FilterKind::BlurGaussian) {
                f.hBlurSize = f.vBlurSize = 5;
                f.hSigma = f.vSigma = 128;
            }
            return f;
        }
    return std::nullopt;
}

std::string_view filterName(FilterKind kind) {
    for (auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return "";
}

// The filter names are not checked here; an unknown one shows up when set() builds the chain and
// returns false. Effects that already use the name keep their present stages.
void registerFilterChain(std::string name, std::vector<std::string> filters) {
    chains()[std::move(name)] = std::move(filters);
}

bool FillEffect::set(std::string_view name) {
    // Chains are tried before single filters, so a chain may take over a filter's name. It can
    // safely contain that same filter, because setChain resolves its entries with makeFilter and
    // never looks at chains again.
    if (auto chain = chains().find(stripPrefix(name)); chain != chains().end()) {
        auto filters = chain->second; // setChain clears what may be this very list's owner
        return setChain(filters);
    }
    stages.clear();
    auto f = makeFilter(name);
    if (!f) return false;
    stages.push_back(*f);
    return true;
}

// All or nothing: one unknown name empties the effect, so a half-built chain is never drawn. An
// empty list succeeds and leaves no stages.
bool FillEffect::setChain(const std::vector<std::string>& names) {
    stages.clear();
    for (auto& n : names) {
        auto f = makeFilter(n);
        if (!f) {
            stages.clear();
            return false;
        }
        stages.push_back(*f);
    }
    return true;
}

// The position in the chain does not matter, as drawTexturedEffect blurs the texture before the
// colour stages run. The pointer refers into stages and is invalid once the chain is replaced.
const Filter* FillEffect::blur() const {
    for (auto& s : stages)
        if (s.kind == FilterKind::BlurGaussian) return &s;
    return nullptr;
}

// Everything but blur counts, the iris included, since all of it has to be applied while drawing.
bool FillEffect::hasColorStages() const {
    for (auto& s : stages)
        if (s.kind != FilterKind::BlurGaussian) return true;
    return false;
}

Filter* FillEffect::stage(FilterKind kind) {
    for (auto& s : stages)
        if (s.kind == kind) return &s;
    return nullptr;
}

std::optional<double> FillEffect::get(std::string_view key) const {
    // The cast is sound because getOrSet writes only through a non-null value.
    return const_cast<FillEffect*>(this)->getOrSet(key, nullptr);
}

bool FillEffect::set(std::string_view key, double value) {
    return getOrSet(key, &value).has_value();
}

// Shared by get and set so that both resolve a key alike. "brightness.intensity" splits at the
// first dot into the filter "brightness" and the parameter "intensity"; without a dot, the first
// stage that has the parameter answers. The result is the value after any write, or nullopt when
// no stage matched.
std::optional<double> FillEffect::getOrSet(std::string_view key, const double* value) {
    std::string_view only;
    auto dot = key.find('.');
    if (dot != std::string_view::npos) {
        only = key.substr(0, dot);
        key = key.substr(dot + 1);
    }
    for (auto& s : stages) {
        // filterName yields only the "grayscale" spelling, so the other one needs its own test.
        if (!only.empty() && filterName(s.kind) != only &&
            !(only == "greyscale" && s.kind == FilterKind::Greyscale))
            continue;
        if (double* p = param(s, key)) {
            if (value) *p = *value;
            return *p;
        }
        if (float* c = colourParam(s, key)) {
            if (value) *c = static_cast<float>(*value);
            // A colour written as a double comes back rounded to float precision.
            return *c;
        }
    }
    return std::nullopt;
}

void drawTexturedFill(RenderContext& ctx, const Affine& toPixels, const TexturePtr& texture,
                      Bounds localRect, float u0, float v0, float u1, float v1, Color tint,
                      BlendMode mode, const FillEffect& effect, EffectCache& cache,
                      Bounds localBox) {
    if (!effect.empty()) {
        drawTexturedEffect(ctx, toPixels, texture, localRect, u0, v0, u1, v1, tint, mode, effect,
                           cache, localBox);
        return;
    }
    // texturedQuad takes no blend mode and the context's own is set for it, then restored so that
    // the caller's later drawing is unaffected.
    BlendMode saved = ctx.blend;
    ctx.blend = mode;
    ctx.texturedQuad(toPixels, texture.get(), localRect, u0, v0, u1, v1, tint);
    ctx.blend = saved;
}

// Read from the right: pixel to local units, box corner to the origin, then size to 1. For a box
// from 100 to 300, local x = 150 becomes 50 and then 0.25. A box without area maps every pixel to
// 0, which avoids dividing by zero.
Affine pixelToBoxUV(const Affine& toPixels, const Bounds& box) {
    double w = box.width(), h = box.height();
    if (w <= 0 || h <= 0) return Affine::scale(0, 0);
    return Affine::scale(1 / w, 1 / h) * Affine::translate(-box.xMin, -box.yMin) *
           toPixels.inverse();
}

void drawTexturedEffect(RenderContext& ctx, const Affine& toPixels, const TexturePtr& texture,
                        Bounds r, float u0, float v0, float u1, float v1, Color tint,
                        BlendMode mode, const FillEffect& effect, EffectCache& cache,
                        Bounds localBox) {
    if (!texture) return;
    const Texture* tex = texture.get();
    if (const Filter* blur = effect.blur()) {
        // Blur sizes are content units; the texture has its own pixels per unit.
        double tpu = r.width() > 0 ? texture->width() * std::abs(u1 - u0) / r.width() : 1;
        // A texture 512 wide shown in full across 256 units has 2 texels per unit, so a blur size
        // of 5 becomes 10 texels. The GL generation is part of the key, so a copy made under an
        // earlier one is not reused.
        double params[5] = {blur->hBlurSize * tpu, blur->hSigma * tpu, blur->vBlurSize * tpu,
                            blur->vSigma * tpu, static_cast<double>(currentGlGeneration())};
        // The blur is rendered again when the texture, its revision, a parameter or the generation
        // differs, or when the target has lost its content. A change in the drawn width alters the
        // texel scale and so counts as well.
        bool fresh = cache.blurred && cache.source == tex &&
                     cache.sourceRevision == texture->revision() &&
                     std::equal(params, params + 5, cache.params) &&
                     cache.blurred->hasContent(currentGlGeneration());
        if (!fresh) {
            // A target of the right size is kept and drawn over, so animating the blur does not
            // allocate a texture each time.
            if (!cache.blurred || cache.blurred->width() != tex->width() ||
                cache.blurred->height() != tex->height())
                cache.blurred = Texture::makeRenderTarget(tex->width(), tex->height());
            // The key is stored only after success. On failure the target is dropped, so this draw
            // falls back to the unblurred texture and the next one tries again.
            if (ctx.blurTexture(*tex, *cache.blurred, params[0], params[1], params[2], params[3])) {
                cache.source = tex;
                cache.sourceRevision = texture->revision();
                std::copy(params, params + 5, cache.params);
            } else {
                cache.blurred.reset();
            }
        }
        if (cache.blurred) tex = cache.blurred.get();
    }
    // Corners, texture coordinates and indices share one order round the quad, and the two
    // triangles meet along the diagonal from 0 to 2. Transforming each corner separately keeps
    // rotation and skew correct.
    Point c[4] = {toPixels.apply({r.xMin, r.yMin}), toPixels.apply({r.xMax, r.yMin}),
                  toPixels.apply({r.xMax, r.yMax}), toPixels.apply({r.xMin, r.yMax})};
    float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {static_cast<float>(c[i].x),
                static_cast<float>(c[i].y),
                uv[i][0],
                uv[i][1],
                toByte(tint.r),
                toByte(tint.g),
                toByte(tint.b),
                toByte(tint.a)};
    static const uint16_t ix[6] = {0, 1, 2, 0, 2, 3};
    if (effect.hasColorStages()) {
        EffectState st;
        st.effect = &effect;
        // Uses the object's box rather than the quad r, so an object drawn as several quads still
        // gets a single iris.
        st.pixelToLocalUV = pixelToBoxUV(toPixels, localBox);
        ctx.addEffectTriangles(tex, mode, v, 4, ix, 6, st);
    } else {
        ctx.addTriangles(tex, mode, v, 4, ix, 6);
    }
}

std::shared_ptr<Mask> Mask::load(std::string_view file, BaseDir dir) {
    auto tex = textureForFile(file, dir);
    if (!tex) return nullptr;
    auto m = fromTexture(tex);
    m->file = std::string(file);
    return m;
}

// A null texture gives no mask at all, so a mask made here starts out with a picture.
std::shared_ptr<Mask> Mask::fromTexture(TexturePtr texture) {
    if (!texture) return nullptr;
    auto m = std::make_shared<Mask>();
    m->texture = std::move(texture);
    return m;
}

Affine Mask::transform() const {
    // Scale applies first, then rotation, then the move. With scaleX 2, rotation 180 and x = 100,
    // the point (10, 0) goes to (20, 0), then (-20, 0), and ends at x = 80.
    return Affine::translate(x, y) * Affine::rotateDeg(rotation) * Affine::scale(scaleX, scaleY);
}

Bounds Mask::localRect() const {
    double w = texture ? texture->width() : 0, h = texture ? texture->height() : 0;
    // Centring on the origin makes scale and rotation work about the middle of the picture; 200 by
    // 100 pixels gives -100..100 by -50..50.
    return Bounds::of(-w / 2, -h / 2, w / 2, h / 2);
}

const Mask::Extents& Mask::extents() const {
    const Texture* t = texture.get();
    Extents& e = m_extents;
    if (!t || (e.of == t && e.revision == t->revision())) return e;
    // Stored before the scan, so a texture without readable pixels is remembered too, with the
    // cautious answer that all of it may show and none of it is fully on.
    e = {t, t->revision(), localRect(), {}};
    const std::vector<uint8_t>& px = t->pixels();
    const int w = t->width(), h = t->height();
    if (px.size() < static_cast<size_t>(w) * h * 4) return e;
    auto at = [&](int x, int y) { return px.data() + (static_cast<size_t>(y) * w + x) * 4; };
    // Lit texels (premultiplied, so any colour at all), and per column the run of white texels
    // ending on the current row, for the largest white rectangle (the histogram method).
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    std::vector<int> run(static_cast<size_t>(w) + 1, 0);
    std::vector<int> stack;
    long best = 0;
    int bx0 = 0, by0 = 0, bx1 = -1, by1 = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = at(x, y);
            if (p[0] | p[1] | p[2]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
            // The AND is 255 only if all three channels are; any other texel sets its column's run
            // back to 0.
            const bool white = (p[0] & p[1] & p[2]) == 255;
            run[static_cast<size_t>(x)] = white ? run[static_cast<size_t>(x)] + 1 : 0;
        }
        stack.clear();
        // The step at x = w is an extra column of height 0 that empties the stack, so runs
        // reaching the right edge are measured too.
        for (int x = 0; x <= w; ++x) {
            const int height = x < w ? run[static_cast<size_t>(x)] : 0;
            // The stack holds columns with rising runs, and a run is measured once a column no
            // taller ends it. Runs 2, 3, 3 in a picture three wide: column 1 is popped at x = 2
            // with area 3, column 2 at x = 3 with left = 1 and area 3 * 2 = 6. Column 0 then also
            // gives 6, which does not replace the earlier find.
            while (!stack.empty() && run[static_cast<size_t>(stack.back())] >= height) {
                const int top = run[static_cast<size_t>(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long area = static_cast<long>(top) * (x - left);
                if (top > 0 && area > best)
                    best = area, bx0 = left, bx1 = x - 1, by1 = y, by0 = y - top + 1;
            }
            stack.push_back(x);
        }
    }
    // No lit texel was found, so the whole-picture answer stored above must give way to an empty
    // one.
    if (x1 < 0) {
        e.shown = {};
        return e;
    }
    // Moves texel indices into the centred units of localRect. In a picture 100 wide, lit columns
    // 10 to 20 give 9 - 50 = -41 to 22 - 50 = -28. The full rectangle needs at least two white
    // columns and rows, since a single one leaves no area between centres.
    const double cx = w / 2.0, cy = h / 2.0;
    // Filtering reaches half a texel past the lit ones; a whole one keeps clear of rounding.
    e.shown = Bounds::of(std::max(0, x0 - 1) - cx, std::max(0, y0 - 1) - cy,
                         std::min(w, x1 + 2) - cx, std::min(h, y1 + 2) - cy);
    // Between the centres of white texels the filtered mask stays white.
    if (bx1 > bx0 && by1 > by0)
        e.full = Bounds::of(bx0 + 0.5 - cx, by0 + 0.5 - cy, bx1 + 0.5 - cx, by1 + 0.5 - cy);
    return e;
}

Bounds Mask::shownRect() const {
    // The texture is tested first because extents() would otherwise return what it measured for a
    // texture since removed.
    return texture ? extents().shown : Bounds{};
}

Bounds Mask::fullRect() const {
    return texture ? extents().full : Bounds{};
}

} // namespace vendrix::engine
