#pragma once

// The brush strokes the benchmark burns, in page pixels.

#include "magic.h"

#include <string>
#include <vector>

namespace bench {

using Polyline = std::vector<inkveil::PointInfo>;

// A hand-drawn line of 1000 points across the page (5 % to 95 % of its width), wavering a
// few pixels around the height y: the usual stroke over a line of text.
Polyline PageWideStroke(int pageWidth, double y);

// A long stroke the user's brush could make, within the 3000 points the view buffers.
struct Shape {
    std::string name;
    Polyline points;
};

// Random zig-zags and scribbles over the page, from a fixed seed; the hardest strokes for
// a burn whose cost grows with the stroke's extent times its number of edges. smoke
// gives short versions of the same shapes.
std::vector<Shape> ZigZagShapes(int pageWidth, int pageHeight, bool smoke);

} // namespace bench
