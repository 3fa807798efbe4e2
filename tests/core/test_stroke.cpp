// Burning strokes and boxes into the current page.

#include "fixtures.h"
#include "magic.h"

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using inkveil::PointInfo;
using inkveil::TMyMagic;

namespace {

// A document of count white pages of 300 x 200 pixels.
void LoadWhitePages(TMyMagic& doc, QTemporaryDir& dir, int count) {
    QImage white(300, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString path = dir.filePath("white.png");
    ASSERT_TRUE(white.save(path));
    for (int i = 0; i < count; ++i)
        doc.AddFile(path);
}

bool IsWhite(const QRgba64& p) {
    return p.red() == 65535 && p.green() == 65535 && p.blue() == 65535;
}

TEST(StrokeTest, TwoPointsBurnARoundEndedBandOfTheWidth) {
    QTemporaryDir dir;
    TMyMagic doc;
    LoadWhitePages(doc, dir, 3);
    // The middle of three pages is made current, so the checks at the end can show that the pages
    // on both sides stay white.
    doc.SetPageIndex(1);
    const PointInfo points[] = {{100.0, 100.0}, {200.0, 100.0}};
    // A width of 20 gives a half-width of 10, so the band runs from x 90 to 210 and from y 90 to
    // 110. Probes at 92, 208, 92 and 108 fall inside it, and (100,91) is 9 above the first point.
    doc.DrawStroke(0x0000FF, 20, 2, points);

    EXPECT_EQ(doc.GetPageIndex(), 1);
    EXPECT_EQ(doc.GetPageCount(), 3);
    // Inside the 20 x 120 band: pure red, 16 bits per channel, opaque.
    for (const QPoint p : {QPoint(150, 100), QPoint(92, 100), QPoint(208, 100), QPoint(150, 92),
                           QPoint(150, 108), QPoint(100, 91)}) {
        const QRgba64 c = doc.GetPixel(p.x(), p.y());
        EXPECT_EQ(c.red(), 65535) << p.x() << "," << p.y();
        EXPECT_EQ(c.green(), 0);
        EXPECT_EQ(c.blue(), 0);
        EXPECT_EQ(c.alpha(), 65535);
    }
    // Outside it: the ends reach 10 pixels beyond the points and no further, the sides
    // 10 pixels either side, and the corners are round, not square.
    for (const QPoint p : {QPoint(88, 100), QPoint(212, 100), QPoint(150, 88), QPoint(150, 112),
                           QPoint(91, 91), QPoint(209, 109)})
        EXPECT_TRUE(IsWhite(doc.GetPixel(p.x(), p.y()))) << p.x() << "," << p.y();

    // Only the current page changed.
    for (int page : {0, 2}) {
        doc.SetPageIndex(page);
        EXPECT_TRUE(IsWhite(doc.GetPixel(150, 100)));
    }
}

// The low byte is red: 0xFF123456 gives red 0x56, green 0x34 and blue 0x12. Each 8-bit value is
// widened by repeating its byte, so 0xC0 becomes 0xC0C0.
TEST(StrokeTest, ColourValueIsRedGreenBlueFromTheLowByteUp) {
    struct Case {
        std::uint32_t colour;
        quint16 red, green, blue;
    };
    const Case cases[] = {
        {0x0000FF, 0xFFFF, 0, 0},
        {0xC0C0C0, 0xC0C0, 0xC0C0, 0xC0C0},
        {0xFF123456, 0x5656, 0x3434, 0x1212}, // the top byte is ignored
    };
    QTemporaryDir dir;
    TMyMagic doc;
    LoadWhitePages(doc, dir, 1);
    // Rows 20, 60 and 100 with 10-wide strokes keep each case's band apart from the others, so
    // each probe sees only its own colour.
    int y = 20;
    for (const Case& c : cases) {
        const PointInfo points[] = {{20.0, double(y)}, {120.0, double(y)}};
        doc.DrawStroke(c.colour, 10, 2, points);
        const QRgba64 p = doc.GetPixel(70, y);
        EXPECT_EQ(p.red(), c.red) << std::hex << c.colour;
        EXPECT_EQ(p.green(), c.green) << std::hex << c.colour;
        EXPECT_EQ(p.blue(), c.blue) << std::hex << c.colour;
        y += 40;
    }
}

TEST(StrokeTest, PointsOutsideThePageBurnOnlyWhatFallsOnIt) {
    QTemporaryDir dir;
    TMyMagic doc;
    LoadWhitePages(doc, dir, 1);
    // The first segment crosses the left edge at row 50, and the second runs down column 150 past
    // the bottom edge. The point (250,100) is far from both.
    const PointInfo points[] = {{-500.0, 50.0}, {150.0, 50.0}, {150.0, 5000.0}};
    doc.DrawStroke(0x000000, 10, 3, points);
    EXPECT_EQ(doc.GetPageSize(), QSize(300, 200));
    EXPECT_EQ(doc.GetPixel(0, 50).red(), 0);
    EXPECT_EQ(doc.GetPixel(150, 199).red(), 0);
    EXPECT_TRUE(IsWhite(doc.GetPixel(250, 100)));
}

TEST(StrokeTest, CoordinatesFarBeyondThePageStillBurnWhatCrossesIt) {
    QTemporaryDir dir;
    TMyMagic doc;
    LoadWhitePages(doc, dir, 1);
    const PointInfo across[] = {{-1e300, 50.0}, {1e300, 50.0}};
    doc.DrawStroke(0x000000, 10, 2, across);
    EXPECT_EQ(doc.GetPixel(0, 50).red(), 0);
    EXPECT_EQ(doc.GetPixel(299, 50).red(), 0);
    // Both segments end at the NaN point, so the middle of row 150 is expected to stay white.
    const PointInfo broken[] = {{10.0, 150.0}, {std::nan(""), 150.0}, {290.0, 150.0}};
    doc.DrawStroke(0x000000, 10, 3, broken); // a point that is no number burns nothing
    EXPECT_TRUE(IsWhite(doc.GetPixel(150, 150)));
    // The box starts at (0,100), and its huge size is expected to reach the bottom-right pixel.
    doc.DrawBox(0x000000, 0, 100, 1e300, 1e300);
    EXPECT_EQ(doc.GetPixel(299, 199).red(), 0);
}

TEST(StrokeTest, BoxFillsExactlyItsRectangle) {
    QTemporaryDir dir;
    TMyMagic doc;
    LoadWhitePages(doc, dir, 1);
    // The arguments are x, y, width and height, and the box covers a half-open range. Here that is
    // columns 10 to 39 and rows 20 to 59, as the probes at 40 and 60 show.
    doc.DrawBox(0x000000, 10, 20, 30, 40);
    EXPECT_EQ(doc.GetPixel(10, 20).red(), 0);
    EXPECT_EQ(doc.GetPixel(39, 59).red(), 0);
    EXPECT_TRUE(IsWhite(doc.GetPixel(9, 20)));
    EXPECT_TRUE(IsWhite(doc.GetPixel(40, 59)));
    EXPECT_TRUE(IsWhite(doc.GetPixel(39, 60)));
    doc.DrawBox(0x000000, 280, 180, 100, 100); // clipped at the page edge
    EXPECT_EQ(doc.GetPixel(299, 199).red(), 0);
}

} // namespace
