/*
 * Turns a picture's size and a box into one uniform scale, and shrinks stored pictures on disk.
 * scaleFill and scaleFit take the picture's size from the caller and build the rect at its final
 * size, while fillIn and fitIn load the picture first and put the scale on xScale and yScale. The
 * divisions assume sizes above zero; resizeToFillAndSave is the function here that checks its
 * target.
 */
#include "ui/imageUtil.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace vendrix::imageUtil {

using engine::BaseDir;
using engine::Image;
using engine::ImageRect;

Fitted scaleFill(std::string_view file, double imgW, double imgH, double boxW, double boxH) {
    // The larger ratio leaves no gap and lets one side overhang: 100 x 50 in a 200 x 200 box gives
    // max(2, 4) = 4, a rect of 400 x 200.
    double scale = std::max(boxW / imgW, boxH / imgH);
    auto img = ImageRect::create(file, BaseDir::Resource, imgW * scale, imgH * scale);
    return {img, scale};
}

Fitted scaleFit(std::string_view file, double imgW, double imgH, double boxW, double boxH,
                BaseDir dir) {
    // A box flatter than the picture is limited by its height, otherwise by its width: 100 x 50 in
    // 200 x 200 gives 2, a rect of 200 x 100.
    double scale = boxH / boxW < imgH / imgW ? boxH / imgH : boxW / imgW;
    auto img = ImageRect::create(file, dir, imgW * scale, imgH * scale);
    return {img, scale};
}

namespace {

Fitted naturalScaled(std::string_view file, double x, double y, BaseDir dir, bool cover,
                     double boxW, double boxH) {
    auto img = Image::create(file, dir, x, y);
    if (!img) return {nullptr, 1};
    double w = img->width(), h = img->height();
    double scale;
    // Cover and contain compare the same two proportions but pick opposite sides. For 100 x 50 in
    // 200 x 200, cover takes 200 / 50 = 4 and contain takes 200 / 100 = 2.
    if (cover)
        scale = boxH / boxW < h / w ? boxW / w : boxH / h;
    else
        scale = h / w < boxH / boxW ? boxW / w : boxH / h;
    img->xScale = img->yScale = scale;
    return {img, scale};
}

} // namespace

Fitted fillIn(std::string_view file, double boxW, double boxH, double x, double y, BaseDir dir) {
    return naturalScaled(file, x, y, dir, true, boxW, boxH);
}

Fitted fitIn(std::string_view file, double boxW, double boxH, double x, double y, BaseDir dir) {
    return naturalScaled(file, x, y, dir, false, boxW, boxH);
}

double calcFitScale(double w, double h, double boxW, double boxH) {
    return h / w > boxH / boxW ? boxH / h : boxW / w;
}

engine::TransitionHandle flipMe(const std::shared_ptr<engine::DisplayObject>& obj, double time,
                                std::function<void()> onComplete, double delay) {
    // Without an object nothing is started, and onComplete is not called either.
    if (!obj) return {};
    // The first half holds the object weakly, so it can be removed during the flip; the second
    // half and onComplete are then dropped.
    std::weak_ptr<engine::DisplayObject> weak = obj;
    engine::TransitionParams shrink;
    shrink.props = {{"xScale", 0.001}};
    shrink.time = time / 2;
    shrink.delay = delay;
    shrink.easing = "inExpo";
    shrink.onComplete = [weak, time, onComplete = std::move(onComplete)] {
        auto o = weak.lock();
        if (!o) return;
        engine::TransitionParams grow;
        grow.props = {{"xScale", 1.0}};
        grow.time = time / 2;
        grow.easing = "outExpo";
        grow.onComplete = onComplete;
        engine::transition::to(o, std::move(grow));
    };
    return engine::transition::to(obj, std::move(shrink));
}

std::optional<std::string> resizeToFillAndSave(std::string_view file, double w, double h,
                                               BaseDir dir) {
    namespace fs = std::filesystem;
    const fs::path path = engine::pathForFile(file, dir);
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(w > 0 && h > 0)) {
        engine::logLine("resizeToFillAndSave: no picture fits a target of " + std::to_string(w) +
                        " x " + std::to_string(h));
        return std::nullopt;
    }
    // Read from disk, not from the texture cache: the file may have changed since it was shown.
    auto tex = engine::loadTexture(path);
    if (!tex) return std::nullopt;
    auto img = Image::fromTexture(tex, tex->width(), tex->height());
    img->x = img->y = -1000;
    const double W = tex->width(), H = tex->height();
    if (W < w || H < h || (std::abs(W - w) / w <= 0.2 && std::abs(H - h) / h <= 0.2))
        return path.string();

    // The cover scale again: 2000 x 1000 for a 500 x 500 target gives 500 / 1000 = 0.5, so 1000 x
    // 500 is saved.
    const double scale = h / w < H / W ? w / W : h / H;
    // Whole pixels, so the capture (cropped to the image's bounds) has exactly the size checked.
    const int outW = std::max(1, static_cast<int>(std::lround(W * scale)));
    const int outH = std::max(1, static_cast<int>(std::lround(H * scale)));
    img->setWidth(outW);
    img->setHeight(outH);

    auto* renderer = engine::Renderer::current();
    if (!renderer) {
        engine::logLine("resizeToFillAndSave: no renderer to draw " + path.string());
        return std::nullopt;
    }
    // Being in the same folder, the temporary file can be renamed over the picture without
    // crossing file systems.
    fs::path temp = path;
    temp += ".resize.tmp";
    std::error_code ec;
    bool saved = renderer->saveObjectPng(*img, temp, 1.0);
    auto check = saved ? engine::loadTexture(temp) : nullptr;
    if (!check || check->width() != outW || check->height() != outH) {
        engine::logLine("resizeToFillAndSave: the resized picture was not written: " +
                        path.string());
        fs::remove(temp, ec);
        return std::nullopt;
    }
    fs::rename(temp, path, ec);
    if (ec) {
        engine::logLine("resizeToFillAndSave: could not replace " + path.string() + ": " +
                        ec.message());
        // This call overwrites ec, so the reason for the failed rename has to be logged before it.
        fs::remove(temp, ec);
        return std::nullopt;
    }
    // The cache may still hold the old pixels under this name; dropping them makes the next load
    // read the new file.
    engine::forgetTexture(file, dir);
    return path.string();
}

} // namespace vendrix::imageUtil
