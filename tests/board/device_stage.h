// A test stage on a chosen device profile: the device facts, a display of its own and a group in
// the scenes layer; the default phone comes back when the test ends.
#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/comm/comm_device.h"
#include "engine/device_profile.h"
#include "engine/display.h"
#include "engine/runtime.h"

namespace vendrix::testing {

class DeviceStageTest : public ::testing::Test {
  protected:
    void use(const std::string& profile) {
        engine::resetEngine();
        auto device = *engine::deviceProfile(profile);
        engine::setCurrentDevice(device);
        comm_device::recompute();
        display = std::make_unique<engine::Display>(device);
        engine::Display::setCurrent(display.get());
        stage = engine::Group::create(display->scenes().get());
    }
    void SetUp() override { use("android-phone"); }
    void TearDown() override {
        engine::resetEngine();
        engine::Display::setCurrent(nullptr);
        engine::setCurrentDevice(*engine::deviceProfile("android-phone"));
        comm_device::recompute();
    }

    std::unique_ptr<engine::Display> display;
    engine::GroupPtr stage;
};

} // namespace vendrix::testing
