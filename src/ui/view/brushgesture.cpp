/*
 * Records one brush gesture: the press position in view pixels, a fixed buffer of stroke points in
 * page pixels, and flags for a held press and an earlier burn.
 */
#include "brushgesture.h"

#include "pageview.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <utility>

namespace inkveil {

void TBrushGesture::Press(int x, int y, double scale) {
    FPressed = true;
    FBurned = false;
    FDownX = x;
    FDownY = y;
    FPointCount = 1;
    // Points are divided by scale into page pixels, so a press at x 300 with scale 1.5 stores 200.
    FPoints[0] = {x / scale, y / scale};
}

bool TBrushGesture::Add(int x, int y, double scale) {
    if (FPointCount == PointCapacity)
        return false;
    FPoints[std::size_t(FPointCount)] = {x / scale, y / scale};
    ++FPointCount;
    return true;
}

void TBrushGesture::Continue() {
    // The last point becomes the first, so the next segment starts where the burned part ended.
    FPoints[0] = FPoints[std::size_t(FPointCount - 1)];
    FPointCount = 1;
}

void TBrushGesture::DrawLastSegment(QImage& bitmap, const QPen& pen) const {
    if (bitmap.isNull() || FPointCount < 2)
        return;
    const PointInfo& from = FPoints[std::size_t(FPointCount - 2)];
    const PointInfo& to = FPoints[std::size_t(FPointCount - 1)];
    QPainter painter(&bitmap);
    painter.setPen(pen);
    painter.drawLine(QPoint(RoundToPixel(from.x), RoundToPixel(from.y)),
                     QPoint(RoundToPixel(to.x), RoundToPixel(to.y)));
}

bool TBrushGesture::End() {
    return std::exchange(FPressed, false);
}

void TBrushGesture::Reset() {
    FPressed = false;
    FPointCount = 0;
    FBurned = false;
}

} // namespace inkveil
