#pragma once

#include <QColor>
#include <QToolButton>
#include <cstdint>

namespace inkveil {

class TColorDialog;

// A colour as the page document takes it: red in bits 0-7, green 8-15, blue 16-23.
inline std::uint32_t ColourValue(const QColor& c) {
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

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
