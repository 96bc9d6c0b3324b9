// What the drawing galleries share: a headless game of 540 x 960 pixels (half the content size)
// with a stage group in the scene layer, shots written to build/gallery/, and the pixels of the
// last shot read back by content point.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "engine/shapes.h"
#include "engine/clock.h"
#include "support/scenario.h"

namespace vendrix::testing {

class GalleryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Clock::get().reset();
        out = std::filesystem::path(VENDRIX_BINARY_DIR) / "gallery";
        std::filesystem::create_directories(out);
        game = std::make_unique<app::App>(headlessOptions(out, 540, 960));
        ASSERT_TRUE(game->init());
        // The galleries draw on a plain backdrop, so that a pixel of the backdrop anywhere tells
        // what lies beneath every drawing: the game's background picture is hidden.
        auto& d = game->display();
        for (const auto& bg : d.background()->children())
            bg->isVisible = false;
        auto plain =
            engine::Rect::create(d.contentCenterX(), d.contentCenterY(), d.actualContentWidth(),
                                 d.actualContentHeight(), d.background().get());
        plain->setFillColor(engine::Color::rgb255(0x1e, 0x2c, 0x95));
        stage = engine::Group::create(game->display().scenes().get());
    }
    void TearDown() override { game.reset(); }

    void shot(const std::string& name) {
        game->renderFrame();
        pixels = game->renderer()->readPixels();
        ASSERT_TRUE(game->renderer()->savePng(out / (name + ".png")));
    }
    // The RGBA bytes of the last shot's pixel under a content point.
    const uint8_t* pixel(double cx, double cy) const {
        int w = game->renderer()->width();
        return pixels.data() +
               (static_cast<size_t>(cy * 0.5) * w + static_cast<size_t>(cx * 0.5)) * 4;
    }

    std::filesystem::path out;
    std::unique_ptr<app::App> game;
    engine::GroupPtr stage;
    std::vector<uint8_t> pixels;
};

} // namespace vendrix::testing
