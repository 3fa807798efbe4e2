/*
 * A widget that draws its page bitmap stretched to its own size, frames the outline boxes over it,
 * and passes its mouse and wheel events on as signals with view-pixel positions.
 */
#include "pageview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace inkveil {

namespace {

// The outline's frame, in view pixels whatever the zoom.
constexpr int OutlineWidth = 2;

} // namespace

TPageView::TPageView(QWidget* parent)
    : QWidget(parent), FPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) {
    // Qt does not clear the background first, because paintEvent covers the whole widget with the
    // bitmap.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPageView::paintEvent(QPaintEvent*) {
    if (FBitmap.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FBitmap);
    if (FOutline.empty())
        return;
    // A frame just outside each box, so that the text inside stays readable.
    const double sx = double(width()) / FBitmap.width();
    const double sy = double(height()) / FBitmap.height();
    QColor fill = OutlineColor();
    // An alpha of 40 tints the box while the page beneath stays visible.
    fill.setAlpha(40);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(OutlineColor(), OutlineWidth));
    painter.setBrush(fill);
    for (const QRect& box : FOutline) {
        const QRectF scaled(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy);
        painter.drawRect(scaled.adjusted(-OutlineWidth, -OutlineWidth, OutlineWidth, OutlineWidth));
    }
}

void TPageView::SetOutline(std::vector<QRect> boxes) {
    // An identical box list changes nothing, so no repaint is scheduled.
    if (boxes == FOutline)
        return;
    FOutline = std::move(boxes);
    update();
}

QColor TPageView::OutlineColor() {
    return QColor(0, 120, 215);
}

void TPageView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The position is rounded to whole view pixels; button is the one that caused the event,
    // buttons the set held as it happened.
    emit MouseDown(event->button(), event->buttons(), pos.x(), pos.y());
}

void TPageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseMove(event->buttons(), pos.x(), pos.y());
}

void TPageView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseUp(event->button(), event->buttons(), pos.x(), pos.y());
}

void TPageView::leaveEvent(QEvent* event) {
    emit MouseLeave();
    QWidget::leaveEvent(event);
}

void TPageView::wheelEvent(QWheelEvent* event) {
    // The vertical wheel turn, in eighths of a degree as Qt reports it.
    emit MouseWheel(event->angleDelta().y());
    // Not consumed: the scroll box gets the wheel too.
    event->ignore();
}

} // namespace inkveil
