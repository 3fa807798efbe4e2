#pragma once

// The text of pages as the reading worker sends it to the program, and back.

#include "pagetext.h"

#include <QByteArray>
#include <QString>

namespace inkveil {

// One page's text as the payload of a frame: every line, glyph, box and font, and fromOcr.
QByteArray EncodePageText(const TPageText& page);

// The page's text from a payload EncodePageText made. Throws the program's error naming
// fileName when the payload is not of that form (cut short, too long, a box that is no box).
TPageText DecodePageText(const QByteArray& payload, const QString& fileName);

} // namespace inkveil
