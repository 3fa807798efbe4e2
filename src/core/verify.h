#pragma once

// Whether a written file holds page pixels and nothing else: the check of the program's own
// output, usable on any PDF, PNG or JPEG.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace inkveil {

struct TVerification {
    // Pages the file holds (a PNG or JPEG is one).
    int pages = 0;
    // What is in the file besides page pixels, a short line each naming the page, object,
    // chunk or segment; empty when the file is pixel-only.
    QStringList findings;

    bool PixelOnly() const { return findings.isEmpty(); }
};

// Checks a PDF, PNG or JPEG, told by its first bytes. A PDF is pixel-only when its catalog holds
// only its pages, /Info names nothing, and every page draws exactly one 8-bit, losslessly
// compressed image with no mask and nothing else (no text, fonts, forms, other objects,
// annotations or actions). A PNG holds only the chunks of pixels (IHDR, PLTE, tRNS, pHYs, IDAT,
// IEND); a JPEG no comment and no application segment but JFIF's. Throws the program's error
// naming the file when it cannot be read; any other kind of file is one finding.
TVerification VerifyFile(const QString& fileName);

// The same check of a file's bytes; fileName names it in messages.
TVerification VerifyBytes(const QByteArray& bytes, const QString& fileName);

} // namespace inkveil
