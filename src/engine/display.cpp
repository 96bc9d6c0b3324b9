/*
 * Fits a content area of 1080 or 1920 reference units to the screen's pixels and builds the
 * stage's layer groups. computeContentArea picks the side to hold fixed, then derives one scale
 * and the centring offsets, which the conversions between pixels and content units share. A global
 * pointer names the stage in use, with a fallback built on demand. Safe-area insets depend on the
 * scale, so computeSafeArea has to run after the size is settled.
 */
#include "engine/display.h"

#include <cmath>

namespace vendrix::engine {

namespace {
Display* g_display = nullptr;
}

ContentArea computeContentArea(const DeviceProfile& device, int pixelW, int pixelH) {
    ContentArea a;
    double h = pixelH;
    // Android reports the usable height through its display metrics when it knows it.
    if (device.platform == Platform::Android && device.displayMetricsHeight > 0)
        h = device.displayMetricsHeight;
    // The floor of 1 keeps a zero width from dividing by zero.
    double r = h / std::max(1, pixelW);
    bool iPad = device.platform == Platform::iOS && device.model.rfind("iPad", 0) == 0;
    bool tall = r >= 2;
    // A platform that reports no height in inches gives its pixel height in its place.
    double inches = device.heightInches > 0 ? device.heightInches : h;
    bool bigAndroid = device.platform == Platform::Android && inches >= 3.9;
    if (iPad || tall || bigAndroid) {
        // Height is fixed and width follows the ratio. For 1080x2400, r is 2.22, so the width is
        // 864 and the scale below is 1.25.
        a.height = Display::refHeight;
        a.width = std::round(Display::refHeight / r);
    } else {
        a.width = Display::refWidth;
        a.height = Display::refWidth * r;
    }
    // The smaller scale fits both sides, and the offsets split what is left over. Rounding the
    // width can leave a sliver: 1170x2532 gives 887 units at 1.31875, so offsetX is about 0.13
    // pixels.
    a.scale = std::min(pixelW / a.width, pixelH / a.height);
    a.offsetX = (pixelW - a.width * a.scale) / 2;
    a.offsetY = (pixelH - a.height * a.scale) / 2;
    return a;
}

Display::Display(const DeviceProfile& device)
    : m_device(device), m_pixelW(device.pixelWidth), m_pixelH(device.pixelHeight) {
    m_area = computeContentArea(m_device, m_pixelW, m_pixelH);
    // Creation order is drawing order, since each group is appended to the root and later children
    // are drawn on top.
    m_root = Group::create();
    m_root->name = "stage";
    m_background = Group::create(m_root.get());
    m_background->name = "layer.background";
    m_scenes = Group::create(m_root.get());
    m_scenes->name = "layer.scenes";
    m_overlay = Group::create(m_root.get());
    m_overlay->name = "layer.overlay";
    m_top = Group::create(m_root.get());
    m_top->name = "layer.top";
    // The first stage built becomes current; later ones need setCurrent. The pointer does not own
    // the stage.
    if (!g_display) g_display = this;
}

Display& Display::get() {
    if (!g_display) {
        static Display fallback(currentDevice());
        g_display = &fallback;
    }
    return *g_display;
}

void Display::setCurrent(Display* d) {
    g_display = d;
}

void Display::computeSafeArea() {
    // With 118 pixels and a scale of 1.25 the top inset is 94.4 units. Run this again after
    // setPixelSize, which changes the scale but not the insets.
    safeAreaTop = m_device.safeTopPx / m_area.scale;
    safeAreaBottom = m_device.safeBottomPx / m_area.scale;
}

void Display::setPixelSize(int w, int h) {
    m_pixelW = w;
    m_pixelH = h;
    m_device.pixelWidth = w;
    m_device.pixelHeight = h;
    // This must precede the recompute, because on Android a positive metrics height overrides the
    // pixel height when the ratio is worked out.
    if (m_device.displayMetricsHeight > 0) m_device.displayMetricsHeight = h;
    m_area = computeContentArea(m_device, w, h);
}

Affine Display::contentToPixels() const {
    // Scaling applies first and the offset second, so the offset stays in pixels. pixelToContent
    // undoes the two in reverse.
    return Affine::translate(m_area.offsetX, m_area.offsetY) *
           Affine::scale(m_area.scale, m_area.scale);
}

Point Display::pixelToContent(double px, double py) const {
    return {(px - m_area.offsetX) / m_area.scale, (py - m_area.offsetY) / m_area.scale};
}

nlohmann::json Display::dumpFacts() const {
    return {{"device", m_device.id},          {"pixelWidth", m_pixelW},
            {"pixelHeight", m_pixelH},        {"contentWidth", m_area.width},
            {"contentHeight", m_area.height}, {"scale", m_area.scale},
            {"safeAreaTop", safeAreaTop},     {"safeAreaBottom", safeAreaBottom}};
}

} // namespace vendrix::engine
