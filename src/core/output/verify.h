#pragma once

// Whether a written file holds page pixels and nothing else: the check of the program's own
// output, usable on any PDF, PNG, JPEG, TIFF or BMP.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace inkveil {

struct TVerification {
    // Pages the file holds (a PNG, JPEG or BMP is one).
    int pages = 0;
    // Each page's pixel size, as its image says; an empty size where a page does not hold
    // exactly one image.
    std::vector<QSize> pageSizes;
    // What is in the file besides page pixels, a short line each naming the page, object,
    // chunk or segment; empty when the file is pixel-only.
    QStringList findings;

    bool PixelOnly() const { return findings.isEmpty(); }
};

// Checks a PDF, PNG, JPEG, TIFF or BMP, told by its first bytes, and accepts exactly the
// forms the program writes: 8 bits a sample, grey or RGB, no alpha channel, no palette. A PDF is
// pixel-only when its catalog holds only its pages, /Info names nothing, every page draws
// exactly one losslessly compressed /DeviceGray or /DeviceRGB image with no mask over the whole
// of its visible box and nothing else (no text, fonts, forms, other objects, annotations or
// actions), every object is used and the file has no earlier revisions and nothing after its
// end. A PNG is colour type 0 or 2 and holds only the chunks of pixels (IHDR, pHYs, IDAT,
// IEND); a JPEG has one or three components and no comment and no application segment but
// JFIF's and Adobe's colour note; a TIFF's pages are BlackIsZero or RGB, losslessly compressed,
// with only the tags of pixels; a BMP is 24 bits a pixel, uncompressed, with no colour table or
// profile; and none of them anything after their end. Throws the program's error naming the
// file when it cannot be read; any other kind of file is one finding.
TVerification VerifyFile(const QString& fileName);

// The same check of a file's bytes; fileName names it in messages.
TVerification VerifyBytes(const QByteArray& bytes, const QString& fileName);

// What checks a file written before it is kept: its bytes and name in, the check's result out
// (VerifyBytes, or a test's stand-in). The bytes are the written file mapped from the disk,
// valid only during the call.
using TOutputCheck = std::function<TVerification(const QByteArray& bytes, const QString& fileName)>;

// What the window and the command line tell after a save whose files passed the check:
// "Проверено: 36 страници, само изображения".
QString VerifiedText(int pages);

} // namespace inkveil
