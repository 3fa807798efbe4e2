/*
 * Builds the polylines the benchmark burns, all in page pixels, from fixed formulas and a
 * fixed-seed generator, so every run burns the same points.
 */
#include "strokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace bench {

Polyline PageWideStroke(int pageWidth, double y) {
    constexpr int Points = 1000;
    Polyline line(Points);
    const double left = 0.05 * pageWidth;
    const double span = 0.90 * pageWidth;
    for (int i = 0; i < Points; ++i) {
        // t runs from 0 to 1, so point 0 sits at 5 % of the width and point 999 at 95 %; two sines
        // with periods of 90 and 17 points keep it within 8.5 pixels of y.
        const double t = double(i) / (Points - 1);
        line[std::size_t(i)] = {left + span * t,
                                y + 6.0 * std::sin(2.0 * std::numbers::pi * i / 90.0) +
                                    2.5 * std::sin(2.0 * std::numbers::pi * i / 17.0)};
    }
    return line;
}

std::vector<Shape> ZigZagShapes(int pageWidth, int pageHeight, bool smoke) {
    const double w = pageWidth;
    const double h = pageHeight;
    const int many = smoke ? 30 : 3000;
    const int fewer = smoke ? 10 : 1000;
    // A fixed seed gives the same shapes on every run.
    std::mt19937 random(20240312u);
    auto uniform = [&random](double low, double high) {
        // Dividing by the generator's maximum lets both ends of the range be drawn.
        return low + (high - low) * (double(random()) / double(std::mt19937::max()));
    };
    std::vector<Shape> shapes;

    Shape scatter{std::to_string(many) + " random points over the page", {}};
    for (int i = 0; i < many; ++i)
        scatter.points.push_back({uniform(0.0, w), uniform(0.0, h)});
    shapes.push_back(std::move(scatter));

    Shape vertical{std::to_string(many) + "-point zig-zag, top to bottom, left to right", {}};
    for (int i = 0; i < many; ++i) {
        // x steps evenly across the page while y flips between 5 % and 95 % of the height, so
        // every edge spans nearly the whole page.
        const double x = 0.02 * w + 0.96 * w * i / (many - 1) + uniform(-3.0, 3.0);
        const double y = (i % 2 ? 0.95 * h : 0.05 * h) + uniform(-20.0, 20.0);
        vertical.points.push_back({x, y});
    }
    shapes.push_back(std::move(vertical));

    Shape walk{std::to_string(many) + "-point scribble (random walk)", {}};
    double x = w / 2;
    double y = h / 2;
    for (int i = 0; i < many; ++i) {
        // Each step moves up to 60 pixels on each axis; the clamps keep the walk on the page.
        x = std::clamp(x + uniform(-60.0, 60.0), 0.0, w);
        y = std::clamp(y + uniform(-60.0, 60.0), 0.0, h);
        walk.points.push_back({x, y});
    }
    shapes.push_back(std::move(walk));

    Shape horizontal{std::to_string(fewer) + "-point zig-zag, left to right, top to bottom", {}};
    for (int i = 0; i < fewer; ++i) {
        // The same zig-zag turned: x flips between the sides while y moves down evenly.
        const double px = (i % 2 ? 0.95 * w : 0.05 * w) + uniform(-20.0, 20.0);
        const double py = 0.03 * h + 0.94 * h * i / (fewer - 1);
        horizontal.points.push_back({px, py});
    }
    shapes.push_back(std::move(horizontal));
    return shapes;
}

} // namespace bench
