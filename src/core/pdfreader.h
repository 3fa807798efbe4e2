#pragma once

#include <QString>

struct _MagickWand;

namespace inkveil {

// Number of pages of a PDF, read with qpdf; throws with qpdf's words when the file is
// not a readable PDF.
int CountPdfPages(const QString& fileName);

// Appends every page of the PDF, rasterised by Ghostscript at dpi onto white, to the
// image list, each page at that resolution. Large documents are split into page ranges
// rendered side by side. Throws, leaving the list as it was, unless every page arrived.
void ReadPdfPages(_MagickWand* into, const QString& fileName, int dpi);

} // namespace inkveil
