#pragma once

// What the page pixels say about text: the ink a found word is printed with, and whether a
// text layer lies where its page shows text.

#include "pagetext.h"

#include <QImage>
#include <QRect>

namespace inkveil {

// The rows a printed line takes on its page, in page pixels, top and bottom included.
struct TRowBand {
    int top = 0;
    int bottom = -1;
    int height() const { return bottom - top + 1; }
};

// The box grown over the ink of the characters it reaches on the page (any format, one pixel
// per page pixel): every connected mark that differs from the page's background around the box
// and that the box holds two fifths of or more is covered whole, with a pixel to
// spare, as far as it lies within the line's band (a quarter of the band's height beyond it)
// and no farther than a band's height beside the box; marks of neighbouring characters the box
// does not reach stay as they are. The result always holds the box; clipped to the page.
QRect CoverInk(const QImage& page, const QRect& box, const TRowBand& band);

// How a page's text layer agrees with the pixels the page shows.
struct TLayerFit {
    // Non-space glyphs, and the share of them whose box holds ink.
    int glyphs = 0;
    double glyphsWithInk = 1.0;
    // The share of the ink within the layer's lines that lies under its glyphs.
    double inkUnderGlyphs = 1.0;
    // Rows of marks shaped like letters that no glyph of the layer lies over (a picture of
    // text, a field drawn elsewhere).
    int uncoveredTextRows = 0;
    // The layer can stand for what the page shows.
    bool Matches() const;
};

// Measures the text layer (glyph boxes in page pixels) against the page pixels.
TLayerFit FitLayerToPixels(const TPageText& layer, const QImage& page);

} // namespace inkveil
