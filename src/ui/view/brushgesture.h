#pragma once

#include "magic.h"

#include <QPen>
#include <array>

class QImage;

namespace inkveil {

// One gesture on the page view, from the press that starts it until no button is held any
// more: where it began (view pixels), the stroke's points (page pixels) and whether a part
// of it was burned already. Its moves arrive wherever the pointer goes; the core clips the
// stroke to the page.
class TBrushGesture {
public:
    static constexpr int PointCapacity = 3000;

    // A press at (x, y) view pixels, scale view pixels a page pixel: a new gesture with one
    // point.
    void Press(int x, int y, double scale);
    // A move to (x, y): the next point of the stroke. False when the buffer is full; the
    // window burns what it holds and calls Continue first.
    bool Add(int x, int y, double scale);
    // The buffer was burned as it stands: the stroke goes on from its last point, and its
    // next burn joins that step.
    void Continue();
    // Draws the stroke's last segment (the preview, rounded to whole pixels, halves to even)
    // onto the bitmap with the pen.
    void DrawLastSegment(QImage& bitmap, const QPen& pen) const;
    // Ends the gesture; true when a press on the view started it (a release of its own).
    bool End();
    // Forgets the points: a burn that failed ends the gesture.
    void Reset();

    bool Pressed() const { return FPressed; }
    // A part of this gesture was burned already: the next burn joins that step.
    bool Burned() const { return FBurned; }
    void SetBurned(bool burned) { FBurned = burned; }
    int DownX() const { return FDownX; }
    int DownY() const { return FDownY; }
    int PointCount() const { return FPointCount; }
    const PointInfo* Points() const { return FPoints.data(); }
    void ClearPoints() { FPointCount = 0; }

private:
    int FDownX = 0;
    int FDownY = 0;
    bool FPressed = false;
    bool FBurned = false;
    std::array<PointInfo, PointCapacity> FPoints{};
    int FPointCount = 0;
};

} // namespace inkveil
