#include "strokemask.h"

#include "magic.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace inkveil {

namespace {

// Cuts the segment a-b to the rectangle (Liang-Barsky); false when nothing of it is inside
// or a coordinate is not a finite number.
bool ClipSegment(const QRectF& r, QPointF& a, QPointF& b) {
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
        !std::isfinite(b.y()))
        return false;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    int edge0 = -1;
    int edge1 = -1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0 && t > t0) {
            t0 = t;
            edge0 = i;
        } else if (p[i] > 0.0 && t < t1) {
            t1 = t;
            edge1 = i;
        }
        if (t0 > t1)
            return false;
    }
    // The cut point lies on the edge that cut it: that coordinate is the edge's exactly,
    // the other follows from the slope (a parametric point would lose everything to
    // rounding when the ends lie astronomically far apart).
    const double edges[4] = {r.left(), r.right(), r.top(), r.bottom()};
    const QPointF start = a;
    auto onEdge = [&](int edge) {
        if (edge < 2)
            return QPointF(edges[edge], start.y() + (edges[edge] - start.x()) * (dy / dx));
        return QPointF(start.x() + (edges[edge] - start.y()) * (dx / dy), edges[edge]);
    };
    if (edge0 >= 0)
        a = onEdge(edge0);
    if (edge1 >= 0)
        b = onEdge(edge1);
    return true;
}

// Adds to the coverage the band of half-width radius around the segment a-b, with round
// ends: the union of these capsules over a polyline is exactly its stroke with round caps
// and round joins. Page pixel (x, y) has its centre at the point (x, y); a pixel's
// coverage is estimated from the distance of its centre to the segment, and overlapping
// capsules keep the largest coverage, so each pixel is painted once however often the
// stroke passes over it.
void AddCapsule(QImage& coverage, QPoint origin, QPointF a, QPointF b, double radius) {
    const double reach = radius + 0.5;                // beyond this distance a pixel is not touched
    const double inner = std::max(0.0, radius - 0.5); // within it a pixel is fully covered
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    const double length = std::sqrt(length2);
    const int firstRow = std::max(origin.y(), int(std::ceil(std::min(a.y(), b.y()) - reach)));
    const int lastRow = std::min(origin.y() + coverage.height() - 1,
                                 int(std::floor(std::max(a.y(), b.y()) + reach)));
    const int imageLeft = origin.x();
    const int imageRight = origin.x() + coverage.width() - 1;
    for (int y = firstRow; y <= lastRow; ++y) {
        // The row meets the capsule in one interval: within the segment's x-range widened
        // by the reach and, for a slanted segment, within the band around its line.
        double from = std::min(a.x(), b.x()) - reach;
        double to = std::max(a.x(), b.x()) + reach;
        if (length > 0.0 && dy != 0.0) {
            const double centre = a.x() + (y - a.y()) * dx / dy;
            const double half = reach * length / std::abs(dy);
            from = std::max(from, centre - half);
            to = std::min(to, centre + half);
        }
        const int x0 = std::max(imageLeft, int(std::ceil(from)));
        const int x1 = std::min(imageRight, int(std::floor(to)));
        uchar* row = coverage.scanLine(y - origin.y());
        for (int x = x0; x <= x1; ++x) {
            double t = 0.0;
            if (length2 > 0.0)
                t = std::clamp(((x - a.x()) * dx + (y - a.y()) * dy) / length2, 0.0, 1.0);
            const double px = a.x() + t * dx - x;
            const double py = a.y() + t * dy - y;
            const double distance2 = px * px + py * py;
            if (distance2 >= reach * reach)
                continue;
            uchar& cell = row[x - imageLeft];
            if (distance2 <= inner * inner) {
                cell = 255;
                continue;
            }
            const int value = int((reach - std::sqrt(distance2)) * 255.0 + 0.5);
            if (value > cell)
                cell = uchar(std::min(value, 255));
        }
    }
}

} // namespace

bool TStrokeMask::Matches(int width, int pointCount, const PointInfo* points, int pageWidth,
                          int pageHeight) const {
    if (width != width_ || pageWidth != pageWidth_ || pageHeight != pageHeight_ ||
        points_.size() != std::size_t(pointCount) * 2)
        return false;
    for (int i = 0; i < pointCount; ++i) {
        if (points_[std::size_t(i) * 2] != points[i].x ||
            points_[std::size_t(i) * 2 + 1] != points[i].y)
            return false;
    }
    return true;
}

void TStrokeMask::Build(int width, int pointCount, const PointInfo* points, int pageWidth,
                        int pageHeight) {
    width_ = width;
    pageWidth_ = pageWidth;
    pageHeight_ = pageHeight;
    points_.clear();
    for (int i = 0; i < pointCount; ++i) {
        points_.push_back(points[i].x);
        points_.push_back(points[i].y);
    }
    coverage_ = QImage();
    origin_ = QPoint();
    if (pointCount < 1 || width < 1)
        return;

    // Segments are clipped to the page widened by more than half the stroke width: what
    // is cut away cannot reach the page, and coordinates far beyond it (up to infinities)
    // cannot upset the arithmetic.
    const double margin = width / 2.0 + 2.0;
    const QRectF area(-margin, -margin, pageWidth + 2 * margin, pageHeight + 2 * margin);
    std::vector<std::pair<QPointF, QPointF>> segments;
    QRectF bounds;
    auto add = [&](QPointF a, QPointF b) {
        if (!ClipSegment(area, a, b))
            return;
        segments.emplace_back(a, b);
        bounds = bounds.united(QRectF(a, b).normalized().adjusted(-0.01, -0.01, 0.01, 0.01));
    };
    if (pointCount == 1)
        add(QPointF(points[0].x, points[0].y), QPointF(points[0].x, points[0].y));
    for (int i = 1; i < pointCount; ++i)
        add(QPointF(points[i - 1].x, points[i - 1].y), QPointF(points[i].x, points[i].y));
    if (segments.empty())
        return;

    const double reach = width / 2.0 + 1.0;
    const int left = std::max(0, int(std::floor(bounds.left() - reach)));
    const int top = std::max(0, int(std::floor(bounds.top() - reach)));
    const int right = std::min(pageWidth, int(std::ceil(bounds.right() + reach)) + 1);
    const int bottom = std::min(pageHeight, int(std::ceil(bounds.bottom() + reach)) + 1);
    if (right <= left || bottom <= top)
        return;

    origin_ = QPoint(left, top);
    coverage_ = QImage(right - left, bottom - top, QImage::Format_Alpha8);
    coverage_.fill(0);
    for (const auto& [a, b] : segments)
        AddCapsule(coverage_, origin_, a, b, width / 2.0);
}

} // namespace inkveil
