#include "strokemask.h"

#include "magic.h"

#include <QPainter>
#include <QPainterPath>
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

} // namespace

bool TStrokeMask::Matches(int width, int pointCount, const PointInfo* points, int pageWidth,
                          int pageHeight) const {
    if (width != width_ || pageWidth != pageWidth_ || pageHeight != pageHeight_ ||
        points_.size() != std::size_t(pointCount) * 2)
        return false;
    for (int i = 0; i < pointCount; ++i) {
        if (points_[std::size_t(i) * 2] != points[i].x || points_[std::size_t(i) * 2 + 1] != points[i].y)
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
    // cannot upset the rasteriser. Qt puts pixel centres at half-integers, the image
    // library at integers.
    const double margin = width / 2.0 + 2.0;
    const QRectF area(-margin, -margin, pageWidth + 2 * margin, pageHeight + 2 * margin);
    QPainterPath path;
    QPointF last(qQNaN(), qQNaN());
    auto add = [&](QPointF a, QPointF b) {
        if (!ClipSegment(area, a, b))
            return;
        if (a != last)
            path.moveTo(a + QPointF(0.5, 0.5));
        path.lineTo(b + QPointF(0.5, 0.5));
        last = b;
    };
    if (pointCount == 1)
        add(QPointF(points[0].x, points[0].y), QPointF(points[0].x, points[0].y));
    for (int i = 1; i < pointCount; ++i)
        add(QPointF(points[i - 1].x, points[i - 1].y), QPointF(points[i].x, points[i].y));
    if (path.isEmpty())
        return;

    const double half = width / 2.0 + 1.0;
    const QRectF reach = path.boundingRect().adjusted(-half, -half, half, half);
    const int left = std::max(0, int(std::floor(reach.left())));
    const int top = std::max(0, int(std::floor(reach.top())));
    const int right = std::min(pageWidth, int(std::ceil(reach.right())));
    const int bottom = std::min(pageHeight, int(std::ceil(reach.bottom())));
    if (right <= left || bottom <= top)
        return;

    origin_ = QPoint(left, top);
    coverage_ = QImage(right - left, bottom - top, QImage::Format_Alpha8);
    coverage_.fill(0);
    QPainter painter(&coverage_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-left, -top);
    painter.setPen(QPen(QColor(0, 0, 0, 255), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace inkveil
