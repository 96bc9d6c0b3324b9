// Small skeleton files of our own for the runtime's tests: an atlas text with one 64x64 page and a
// helper that wraps bones, slots, skins and animations into a version 4.0 skeleton file.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"

namespace skeleton_test {

using namespace vendrix::engine::skeleton;

// "arm" lies turned a quarter turn on the page; "head" is trimmed from a 32x32 picture.
inline const char* kAtlas = R"(
tiny.png
size: 64, 64
format: RGBA8888
filter: Linear, Linear
repeat: none
body
  bounds: 0, 0, 32, 32
arm
  bounds: 32, 0, 32, 8
  rotate: 90
head
  bounds: 0, 32, 24, 24
  offsets: 4, 4, 32, 32
gem
  bounds: 40, 32, 24, 24
)";

inline std::string skeletonFile(const std::string& body, const std::string& version = "4.0.64") {
    return R"({"skeleton": {"spine": ")" + version + R"(", "width": 100, "height": 100}, )" + body +
           "}";
}

inline SkeletonDataPtr readSkeleton(const std::string& body, std::string* error = nullptr) {
    std::string e;
    auto atlas = Atlas::parse(kAtlas, "tiny.atlas", &e);
    EXPECT_TRUE(atlas) << e;
    SkeletonJson reader(atlas);
    auto data = reader.read(skeletonFile(body), "test.json", error ? error : &e);
    if (!error) {
        EXPECT_TRUE(data) << e;
    }
    return data;
}

} // namespace skeleton_test
