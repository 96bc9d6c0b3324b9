// Fill and stroke colours: components 0..1 as the game passes them.
#pragma once
#include <algorithm>
#include <cstdint>

namespace vendrix::engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    static Color rgb255(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    bool operator==(const Color&) const = default;
};

inline uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

enum class BlendMode { Normal, Add, Multiply, Screen };

} // namespace vendrix::engine
