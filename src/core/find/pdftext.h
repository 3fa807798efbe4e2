#pragma once

// The text layer of a PDF as page text, its boxes on the pages as Ghostscript renders them.

#include "pagetext.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace inkveil {

// One page of a file whose text is wanted: its 0-based number and its rendered size in pixels.
struct TPdfPageRequest {
    int page = 0;
    QSize pixels;
};

// The text of the pages asked for, one entry per request in their order, each glyph's box in
// page pixels of that page as rendered (its crop box in its displayed orientation, the
// request's pixels in all). A page without text gives no lines. Throws the program's error
// naming the file when the file cannot be read, is locked by a password or has fewer pages.
std::vector<TPageText> ReadPdfText(const QString& fileName,
                                   const std::vector<TPdfPageRequest>& pages);
// The same from the file's bytes, each page's text handed to `each` as soon as it is read (the
// pages before a failure are handed over); name: the file's name in messages.
void ReadPdfText(const QByteArray& bytes, const std::string& name,
                 const std::vector<TPdfPageRequest>& pages,
                 const std::function<void(TPageText&&)>& each);

} // namespace inkveil
