// The rasterised stroke burn against the image library's own polyline drawing.

#include "fixtures.h"
#include "magic.h"

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using inkveil::PointInfo;
using inkveil::TMyMagic;

namespace {

struct Difference {
    int worst = 0;    // largest channel difference, 16-bit units
    int changed = 0;  // pixels that differ at all
    int farApart = 0; // pixels that differ by more than a quarter of the range
    int touched = 0;  // pixels either burn changed
};

// Burns the stroke on two copies of a page, once each way, and compares them.
Difference Compare(const QString& page, std::uint32_t colour, int width,
                   const std::vector<PointInfo>& points) {
    TMyMagic fast, reference;
    fast.AddFile(page);
    reference.AddFile(page);
    fast.DrawStroke(colour, width, int(points.size()), points.data());
    reference.DrawStrokeByLibrary(colour, width, int(points.size()), points.data());
    TMyMagic original;
    original.AddFile(page);

    Difference d;
    const QSize size = fast.GetPageSize();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgba64 a = fast.GetPixel(x, y);
            const QRgba64 b = reference.GetPixel(x, y);
            const QRgba64 o = original.GetPixel(x, y);
            if (a != o || b != o)
                ++d.touched;
            const int diff = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())});
            if (diff > 0)
                ++d.changed;
            if (diff > 16384)
                ++d.farApart;
            d.worst = std::max(d.worst, diff);
        }
    }
    return d;
}

TEST(StrokeEngineTest, RasterisedBurnMatchesTheLibraryWithinAntiAliasing) {
    QTemporaryDir dir;
    QImage white(400, 300, QImage::Format_RGB32);
    white.fill(QColor(250, 240, 230));
    const QString page = dir.filePath("page.png");
    ASSERT_TRUE(white.save(page));

    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-20, 420), y(-20, 320);
    std::vector<PointInfo> zigzag;
    for (int i = 0; i < 200; ++i)
        zigzag.push_back({x(random), y(random)});

    struct Case {
        const char* name;
        int width;
        std::vector<PointInfo> points;
    };
    const std::vector<Case> cases = {
        {"horizontal", 20, {{100, 100}, {200, 100}}},
        {"fractional diagonal", 7, {{10.25, 20.75}, {300.5, 250.125}}},
        {"corner", 30, {{50, 250}, {200, 60}, {350, 250}}},
        {"hairline", 1, {{10, 10}, {390, 290}, {10, 290}}},
        {"thick zig-zag", 60, zigzag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Difference d = Compare(page, 0x2040C0, c.width, c.points);
        ASSERT_GT(d.touched, 0);
        // Only edge pixels differ, and only in how much of them the stroke covers: a
        // quarter of the range at most for brush widths, a little more for 1-pixel lines.
        if (c.width > 1) {
            EXPECT_LT(d.changed, d.touched / 2);
            EXPECT_EQ(d.farApart, 0);
        } else {
            EXPECT_LT(d.worst, 65535 * 6 / 10);
        }
    }
}

} // namespace
