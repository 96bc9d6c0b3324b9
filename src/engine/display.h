// The stage: the content area derived from the 1080x1920 reference, letterbox scaling to the
// screen, the safe-area insets in content units, and the fixed layers every scene lives in:
// background (behind all scenes), scenes, overlay, and a top layer above everything.
#pragma once
#include "engine/device_profile.h"
#include "engine/display_object.h"

namespace vendrix::engine {

struct ContentArea {
    double width = 1080, height = 1920; // content units
    double scale = 1;                   // pixels per content unit
    double offsetX = 0, offsetY = 0;    // letterbox bar sizes in pixels (left, top)
};

// The content area for a screen of pixelW x pixelH: tall screens (ratio >= 2), iPads and Android
// screens at least 3.9 inches high keep 1920 units of height; others keep 1080 of width.
ContentArea computeContentArea(const DeviceProfile& device, int pixelW, int pixelH);

class Display {
  public:
    static constexpr double refWidth = 1080, refHeight = 1920;

    explicit Display(const DeviceProfile& device);
    static Display& get(); // the stage of the running game
    static void setCurrent(Display* d);

    const DeviceProfile& device() const { return m_device; }
    const ContentArea& area() const { return m_area; }
    double contentWidth() const { return m_area.width; }
    double contentHeight() const { return m_area.height; }
    double contentCenterX() const { return m_area.width / 2; }
    double contentCenterY() const { return m_area.height / 2; }
    int pixelWidth() const { return m_pixelW; }
    int pixelHeight() const { return m_pixelH; }
    // The whole screen in content units, bars included (origin may be negative).
    double screenOriginX() const { return -m_area.offsetX / m_area.scale; }
    double screenOriginY() const { return -m_area.offsetY / m_area.scale; }
    double actualContentWidth() const { return m_pixelW / m_area.scale; }
    double actualContentHeight() const { return m_pixelH / m_area.scale; }

    // Safe-area insets in content units; 0 until computeSafeArea runs.
    double safeAreaTop = 0, safeAreaBottom = 0;
    // Set on iOS phones only (by the game's device module).
    std::optional<bool> dynamicIsland;
    void computeSafeArea();

    // Replaces the pixel height (Android display metrics) and recomputes the content area.
    void setPixelSize(int w, int h);

    Group& root() { return *m_root; }
    const GroupPtr& rootPtr() const { return m_root; }
    const GroupPtr& background() const { return m_background; }
    const GroupPtr& scenes() const { return m_scenes; }
    const GroupPtr& overlay() const { return m_overlay; }
    const GroupPtr& top() const { return m_top; }

    // Content units to pixels.
    Affine contentToPixels() const;
    Point pixelToContent(double px, double py) const;

    nlohmann::json dumpFacts() const;

  private:
    DeviceProfile m_device;
    int m_pixelW, m_pixelH;
    ContentArea m_area;
    GroupPtr m_root, m_background, m_scenes, m_overlay, m_top;
};

} // namespace vendrix::engine
