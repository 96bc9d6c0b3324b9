// Vector shapes: rectangles, rounded rectangles, circles, polygons and lines, each with a fill
// colour and an optional stroke centred on its outline.
#pragma once
#include <vector>

#include "engine/display_object.h"
#include "engine/effects.h"

namespace vendrix::engine {

class Shape : public DisplayObject {
  public:
    Color fillColor{1, 1, 1, 1};
    Color strokeColor{0, 0, 0, 1};
    double strokeWidth = 0;

    void setFillColor(float r, float g, float b, float a = 1) { fillColor = {r, g, b, a}; }
    void setFillColor(Color c) { fillColor = c; }
    void setStrokeColor(float r, float g, float b, float a = 1) { strokeColor = {r, g, b, a}; }
    void setStrokeColor(Color c) { strokeColor = c; }

    // A linear gradient fill across the shape's box, replacing the fill colour while set:
    // "down" runs from `from` at the top to `to` at the bottom; also "up", "left", "right".
    struct Gradient {
        Color from, to;
        std::string direction = "down";
    };
    std::optional<Gradient> fillGradient;
    void setFillGradient(Color from, Color to, std::string direction = "down") {
        fillGradient = Gradient{from, to, std::move(direction)};
    }
    // Colour filters on the fill (the iris opening of a dimming rect, ...); blur is not offered.
    FillEffect effect;
    std::optional<double> getProperty(std::string_view key) const override;
    bool setProperty(std::string_view key, double value) override;

    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;
    nlohmann::json dump() const override;

  protected:
    // The closed outline in local units (centred on the local origin).
    virtual std::vector<Point> outline() const = 0;
};

class Rect : public Shape {
  public:
    static std::shared_ptr<Rect> create(double x, double y, double w, double h,
                                        Group* parent = nullptr);
    std::string_view typeName() const override { return "Rect"; }
    double width() const override { return m_w; }
    double height() const override { return m_h; }
    void setWidth(double w) override { m_w = w; }
    void setHeight(double h) override { m_h = h; }
    Bounds localBounds() const override;

  protected:
    Rect(double w, double h) : m_w(w), m_h(h) {}
    std::vector<Point> outline() const override;
    double m_w, m_h;
};

class RoundedRect : public Rect {
  public:
    static std::shared_ptr<RoundedRect> create(double x, double y, double w, double h,
                                               double cornerRadius, Group* parent = nullptr);
    std::string_view typeName() const override { return "RoundedRect"; }
    double cornerRadius() const { return m_radius; }
    void setCornerRadius(double r) { m_radius = r; }

  protected:
    RoundedRect(double w, double h, double r) : Rect(w, h), m_radius(r) {}
    std::vector<Point> outline() const override;
    double m_radius;
};

class Circle : public Shape {
  public:
    static std::shared_ptr<Circle> create(double x, double y, double radius,
                                          Group* parent = nullptr);
    std::string_view typeName() const override { return "Circle"; }
    double radius() const { return m_r; }
    void setRadius(double r) { m_r = r; }
    double width() const override { return 2 * m_r; }
    double height() const override { return 2 * m_r; }
    void setWidth(double w) override { m_r = w / 2; }
    void setHeight(double h) override { m_r = h / 2; }
    Bounds localBounds() const override;
    bool hitTest(Point contentPoint) const override;

  protected:
    explicit Circle(double r) : m_r(r) {}
    std::vector<Point> outline() const override;
    double m_r;
};

// Vertices are given around any origin; the polygon is centred on the middle of their box.
class Polygon : public Shape {
  public:
    static std::shared_ptr<Polygon> create(double x, double y, const std::vector<Point>& vertices,
                                           Group* parent = nullptr);
    std::string_view typeName() const override { return "Polygon"; }
    double width() const override { return m_w; }
    double height() const override { return m_h; }
    void setWidth(double w) override;
    void setHeight(double h) override;
    Bounds localBounds() const override;
    bool hitTest(Point contentPoint) const override;

  protected:
    explicit Polygon(const std::vector<Point>& v);
    std::vector<Point> outline() const override { return m_points; }
    std::vector<Point> m_points; // centred
    double m_w = 0, m_h = 0;
};

// An open polyline; its position is its first point and anchors do not apply.
class Line : public DisplayObject {
  public:
    static std::shared_ptr<Line> create(double x1, double y1, double x2, double y2,
                                        Group* parent = nullptr);
    std::string_view typeName() const override { return "Line"; }
    void append(double x, double y);
    Color strokeColor{1, 1, 1, 1};
    double strokeWidth = 1;
    void setStrokeColor(float r, float g, float b, float a = 1) { strokeColor = {r, g, b, a}; }
    Bounds localBounds() const override;
    void draw(RenderContext& ctx, const Affine& toPixels, double parentAlpha) const override;

  protected:
    Line() = default;
    Point anchorOffset() const override { return {0, 0}; }
    std::vector<Point> m_points; // relative to the first point
};

} // namespace vendrix::engine
