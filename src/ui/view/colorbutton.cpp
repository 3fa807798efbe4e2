/*
 * A tool button that paints a colour swatch over its normal look and lets the dialog pick a new
 * colour when clicked.
 */
#include "colorbutton.h"

#include "seams.h"

#include <QPainter>

namespace inkveil {

namespace {

constexpr int SwatchSize = 16;
constexpr int BorderWidth = 2;

} // namespace

TColorButton::TColorButton(TColorDialog& dialog, QWidget* parent)
    : QToolButton(parent), FDialog(dialog) {
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &TColorButton::ChooseColor);
}

void TColorButton::SetButtonColor(const QColor& color) {
    // An unchanged colour skips the repaint.
    if (color == FColor)
        return;
    FColor = color;
    update();
}

void TColorButton::ChooseColor() {
    const QColor chosen = FDialog.Execute(window(), FColor);
    // An invalid colour from the dialog leaves the button as it was.
    if (chosen.isValid())
        SetButtonColor(chosen);
}

void TColorButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter painter(this);
    QRect swatch(0, 0, SwatchSize, SwatchSize);
    swatch.moveCenter(rect().center());
    if (isDown())
        swatch.translate(1, 1);
    const QColor border =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    // The 16-pixel square is first filled with the text colour, and the inner square, 2 pixels in
    // on each side (12 by 12), then holds the swatch.
    painter.fillRect(swatch, border);
    const QRect inner = swatch.adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
    QColor fill = FColor;
    if (!isEnabled())
        fill.setAlpha(96);
    // The button colour goes under the fill so that a disabled, partly transparent swatch shows
    // faded against it.
    painter.fillRect(inner, palette().color(QPalette::Button));
    painter.fillRect(inner, fill);
}

} // namespace inkveil
