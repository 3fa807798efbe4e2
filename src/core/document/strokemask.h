#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <vector>

namespace inkveil {

struct PointInfo;

// A stroke rasterised once: its anti-aliased coverage (0 none, 255 full) over the part of
// the page it touches. Burning the same stroke into many pages reuses it.
class TStrokeMask {
public:
    // True when the mask was made for this width, these points and this page size.
    bool Matches(int width, int pointCount, const PointInfo* points, int pageWidth,
                 int pageHeight) const;

    // Rasterises the polyline: stroked, round caps and joins, not filled, the band centred on
    // the line; page-pixel coordinates with integer values at pixel centres, as the image
    // library draws them. Clipped to the page.
    void Build(int width, int pointCount, const PointInfo* points, int pageWidth, int pageHeight);

    // Top-left page pixel of the coverage image, and the coverage (Format_Alpha8); empty
    // when the stroke misses the page.
    QPoint origin() const { return origin_; }
    const QImage& coverage() const { return coverage_; }

private:
    int width_ = -1;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    std::vector<double> points_;
    QPoint origin_;
    QImage coverage_;
};

} // namespace inkveil
