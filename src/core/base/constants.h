#pragma once

// The base of the core: the program's one error, progress and cancel, file names, work
// spread over the cores, and the constants every layer shares. Nothing here knows pages,
// the image library or the toolkit's widgets.

#include <QString>

namespace inkveil {

// The program's title, in the window caption, the message boxes and the About box.
inline QString ApplicationTitle() {
    return QStringLiteral("Inkveil");
}

// The resolution PDF pages are rasterised at and pages are held at, dots per inch.
constexpr int PageResolution = 150;

} // namespace inkveil
