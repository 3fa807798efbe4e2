#pragma once

// The view folder: the page area and its page view, the brush on it and the colour button.
// Built on desktop, work, the session and the core; knows no window.

#include <QImage>
#include <QPen>
#include <QRect>
#include <QWidget>
#include <cmath>
#include <vector>

namespace inkveil {

// A position in view pixels from one in page pixels times the scale: halves go to the even
// neighbour, as the default floating-point rounding mode does.
inline int RoundToPixel(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// The page image control: paints its picture bitmap stretched to its own bounds, so the
// page is zoomed by sizing the control. Its pen is the bitmap canvas pen the brush draws
// its preview with. Mouse events are handed on as signals in view pixels; while a button
// is held the toolkit keeps sending moves here wherever the pointer goes, so positions
// may lie outside the control.
class TPageView : public QWidget {
    Q_OBJECT
public:
    explicit TPageView(QWidget* parent = nullptr);

    // The picture bitmap: one bitmap pixel per page pixel. Call update() after drawing on it.
    QImage& Bitmap() { return FBitmap; }
    const QImage& Bitmap() const { return FBitmap; }
    // The pen for drawing on the bitmap (colour and width in bitmap pixels).
    QPen& Pen() { return FPen; }

    // Boxes in bitmap pixels outlined over the picture, scaled with it: where a search hit
    // is. They are painted on the control only, never into the bitmap. Empty: none.
    void SetOutline(std::vector<QRect> boxes);
    const std::vector<QRect>& Outline() const { return FOutline; }
    // How the outline is painted: a frame of this colour around a light fill of it.
    static QColor OutlineColor();

signals:
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    // The pointer left the control. While a button is held the toolkit reports it only
    // after the release.
    void MouseLeave();
    // One wheel event; it is passed on to the parents afterwards as well.
    void MouseWheel(int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage FBitmap;
    QPen FPen;
    std::vector<QRect> FOutline;
};

} // namespace inkveil
