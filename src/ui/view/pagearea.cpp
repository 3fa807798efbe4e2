#include "pagearea.h"

#include "pageview.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace inkveil {

TPageArea::TPageArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollBox1"));
    setBackgroundRole(QPalette::Dark);
    setWidgetResizable(false);

    FContent = new QWidget;
    FContent->setObjectName(QStringLiteral("ScrollBox1Content"));
    FContent->resize(0, 0);
    FView = new TPageView(FContent);
    FView->setObjectName(QStringLiteral("imgView"));
    FView->setGeometry(0, 0, 0, 0);
    setWidget(FContent);
    FContent->setAutoFillBackground(false);

    FNotice = new QLabel(this);
    FNotice->setObjectName(QStringLiteral("lbNotice"));
    FNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its own text colour, not the one the dark ground would pass down (which the style
    // sheet's colour does not set).
    FNotice->setForegroundRole(QPalette::WindowText);
    FNotice->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(32, 32, 32, 220); color: white; border-radius: 4px; "
        "padding: 6px 14px; }"));
    FNotice->hide();
    FNoticeTimer = new QTimer(this);
    FNoticeTimer->setSingleShot(true);
    connect(FNoticeTimer, &QTimer::timeout, FNotice, &QWidget::hide);

    // The area has the keyboard, and a click on the page takes it back from wherever it
    // was: the keys of Undo, Copy and the like then reach their commands rather than a
    // box's own editing.
    FView->setFocusProxy(this);
    FView->setFocusPolicy(Qt::ClickFocus);
}

void TPageArea::Layout(double scale) {
    const int w = static_cast<int>(FView->Bitmap().width() * scale);
    const int h = static_cast<int>(FView->Bitmap().height() * scale);
    const int dx = width() - w;
    const int dy = height() - h;
    const int left = dx > 0 ? dx / 2 : 0;
    const int top = dy > 0 ? dy / 2 : 0;
    FContent->resize(left + w, top + h);
    FView->setGeometry(left, top, w, h);
}

void TPageArea::Pan(int dx, int dy) {
    QWidget* focus = QApplication::focusWidget();
    setEnabled(false);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    setEnabled(true);
    if (focus && isAncestorOf(focus))
        focus->setFocus();
    else if (focus == this)
        setFocus();
}

void TPageArea::CentreOn(const QRect& box, double scale) {
    const QPointF centre = FView->geometry().topLeft() + QPointF(box.center()) * scale;
    const QSize visible = viewport()->size();
    ensureVisible(RoundToPixel(centre.x()), RoundToPixel(centre.y()), visible.width() / 2,
                  visible.height() / 2);
}

QImage TPageArea::Snapshot() const {
    QImage image(FView->width(), FView->height(), QImage::Format_RGB32);
    if (!image.isNull() && !FView->Bitmap().isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(FView->rect(), FView->Bitmap());
    }
    return image;
}

void TPageArea::ShowNotice(const QString& text) {
    FNotice->setText(text);
    FNotice->show();
    PlaceNotice();
    FNoticeTimer->start(NoticeTime);
}

void TPageArea::PlaceNotice() {
    if (!FNotice->isVisible())
        return;
    FNotice->adjustSize();
    const QRect area = viewport()->geometry();
    FNotice->move(area.center().x() - FNotice->width() / 2,
                  std::max(area.top(), area.bottom() - FNotice->height() - 16));
    FNotice->raise();
}

void TPageArea::UpdateScrollSteps() {
    const QSize visible = viewport()->size();
    horizontalScrollBar()->setSingleStep(visible.width() / 10);
    verticalScrollBar()->setSingleStep(visible.height() / 10);
}

bool TPageArea::viewportEvent(QEvent* event) {
    // The visible part was resized, with the area or by its scroll bars coming or going.
    if (event->type() == QEvent::Resize) {
        UpdateScrollSteps();
        PlaceNotice();
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace inkveil
