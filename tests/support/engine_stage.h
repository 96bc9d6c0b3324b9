// The stage of an engine test: the engine reset, and a display of the default phone at
// 1080 x 1920 pixels made current for the test's length.
#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "engine/display.h"
#include "engine/runtime.h"

namespace vendrix::testing {

class EngineStageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::resetEngine();
        m_display = std::make_unique<engine::Display>(
            engine::deviceProfile("android-phone")->withPixelSize(1080, 1920));
        engine::Display::setCurrent(m_display.get());
    }
    void TearDown() override {
        engine::resetEngine();
        engine::Display::setCurrent(nullptr);
    }

    std::unique_ptr<engine::Display> m_display;
};

} // namespace vendrix::testing
