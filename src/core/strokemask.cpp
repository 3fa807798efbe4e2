#include "strokemask.h"

#include "magic.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace inkveil {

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

    // Qt puts pixel centres at half-integers, the image library at integers.
    QPainterPath path(QPointF(points[0].x + 0.5, points[0].y + 0.5));
    for (int i = 1; i < pointCount; ++i)
        path.lineTo(points[i].x + 0.5, points[i].y + 0.5);
    if (pointCount == 1)
        path.lineTo(points[0].x + 0.5, points[0].y + 0.5);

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
