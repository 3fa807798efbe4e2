#pragma once

// Ruling lines of a page image taken out of the copy that OCR reads: a table's rulings, the
// lines a form's fields are typed on, and the sides of the boxes a form prints one digit in.
// Read as they are, they come back as strokes ("|", "1", "-") among the characters.

#include <QImage>
#include <QRect>
#include <vector>

namespace inkveil {

// A row of boxes that a form prints one character in (the digits of an ЕГН or of a date), as
// its sides were found among the rulings: the inside of each box, left to right, in page pixels.
// Groups of boxes close together make one row, the narrow gap between two groups (where a date
// prints its dot) a box of its own.
struct TBoxRow {
    std::vector<QRect> boxes;
};

// A page without its rulings, for OCR, and the rows of boxes that were among them.
struct TRulings {
    QImage page;
    std::vector<TBoxRow> boxRows;
};

// The page with its ruling lines painted over in the colour of the paper around them: lines
// of dark pixels much longer than a character is tall and as thin as a ruling, horizontal or
// vertical (a scan's skew and specks allowed), and the short sides of boxes that join a
// horizontal ruling at their top and at their bottom. Ink that crosses or touches a line is
// kept, with the line's pixels under it. RGB32, of the page's size: positions are the page's.
// A page where no line is found comes back as given, pixel for pixel; a null page as null.
TRulings WithoutRulings(const QImage& page);

} // namespace inkveil
