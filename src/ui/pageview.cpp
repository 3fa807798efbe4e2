#include "pageview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace inkveil {

TPageView::TPageView(QWidget* parent)
    : QWidget(parent), FPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPageView::paintEvent(QPaintEvent*) {
    if (FBitmap.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FBitmap);
}

bool TPageView::IsVisibleAt(const QPoint& pos) const {
    return visibleRegion().contains(pos);
}

void TPageView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    FPointerInside = IsVisibleAt(pos);
    emit MouseDown(event->button(), event->buttons(), pos.x(), pos.y());
}

void TPageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const bool inside = IsVisibleAt(pos);
    if (FPointerInside && !inside) {
        FPointerInside = false;
        emit MouseLeave();
    } else if (inside) {
        FPointerInside = true;
    }
    emit MouseMove(event->buttons(), pos.x(), pos.y());
}

void TPageView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit MouseUp(event->button(), event->buttons(), pos.x(), pos.y());
}

void TPageView::enterEvent(QEnterEvent* event) {
    FPointerInside = true;
    QWidget::enterEvent(event);
}

void TPageView::leaveEvent(QEvent* event) {
    FPointerInside = false;
    emit MouseLeave();
    QWidget::leaveEvent(event);
}

void TPageView::wheelEvent(QWheelEvent* event) {
    emit MouseWheel(event->angleDelta().y());
    // Not consumed: the scroll box gets the wheel too.
    event->ignore();
}

} // namespace inkveil
