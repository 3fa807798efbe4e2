#pragma once

#include <QColor>
#include <QToolButton>

namespace inkveil {

class TColorDialog;

// A flat button showing a colour swatch. A click opens the colour dialog preset to the
// button's colour; on OK the chosen colour becomes the button's colour.
class TColorButton : public QToolButton {
    Q_OBJECT
public:
    TColorButton(TColorDialog& dialog, QWidget* parent = nullptr);

    QColor ButtonColor() const { return FColor; }
    void SetButtonColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ChooseColor();

    TColorDialog& FDialog;
    QColor FColor{192, 192, 192};
};

} // namespace inkveil
