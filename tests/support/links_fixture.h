// Tests of what the game hands to other apps (links, mails, shares): a fresh core, and the share
// service and the system's opener with nothing installed and nothing recorded.
#pragma once
#include "core/core_fixture.h"
#include "engine/native.h"
#include "platform/share_service.h"

namespace vendrix::testing {

class LinksTest : public test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        platform::share_service::reset();
        engine::native::reset();
    }
    void TearDown() override {
        platform::share_service::reset();
        CoreTest::TearDown();
    }
};

} // namespace vendrix::testing
