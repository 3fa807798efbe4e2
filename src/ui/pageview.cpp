/*
 * Shows a held image stretched over the whole widget and passes mouse presses, moves, releases,
 * leaving and wheel turns on as signals in widget coordinates, leaving wheel events unconsumed so
 * the parent still scrolls.
 */
#include "pageview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace inkveil {

TPageView::TPageView(QWidget* parent)
    : QWidget(parent), FPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) {
    // The background is not erased before each paint, as the drawn image is meant to cover the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPageView::paintEvent(QPaintEvent*) {
    if (FBitmap.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn into rect(), the image is scaled to the widget's size without keeping its aspect
    // ratio.
    painter.drawImage(rect(), FBitmap);
}

void TPageView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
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
    emit MouseWheel(event->angleDelta().y());
    // Not consumed: the scroll box gets the wheel too.
    event->ignore();
}

} // namespace inkveil
