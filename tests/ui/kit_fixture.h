// The interface kit's tests: a fresh engine, documents folder and stage per test, and the virtual
// clock moved in milliseconds.
#pragma once
#include "../core/core_fixture.h"
#include "engine/display.h"
#include "engine/device_profile.h"
#include "engine/runtime.h"
#include "ui/Toast.h"

namespace vendrix::test {

class KitTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::Display::setCurrent(&display);
        Toast::reset();
        stage = engine::Group::create(display.scenes().get());
    }
    void TearDown() override {
        stage.reset();
        engine::resetEngine();
        engine::Display::setCurrent(nullptr);
        CoreTest::TearDown();
    }
    // Runs the virtual clock to at least `ms` after the start of the test.
    void runTo(double ms) {
        double left = ms - engine::Clock::get().nowMs();
        if (left > 0) engine::Runtime::get().runVirtualFor(left);
    }
    void runFor(double ms) { engine::Runtime::get().runVirtualFor(ms); }

    engine::Display display{engine::currentDevice()};
    engine::GroupPtr stage;
};

} // namespace vendrix::test
