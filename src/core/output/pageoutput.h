#pragma once

// The output folder: writing pages to PDF, TIFF, PNG, JPEG and BMP, the pixel-only PDF
// writer, and the check of every written file. Built on intake (to tell a written file's
// kind), pixels, platform and base; knows nothing of the document or the search.

// Private to the core's .cpp files: writing pages to files.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include "pagestore.h"
#include "verify.h"


namespace inkveil {

class TProgress;

// Writes every page to fileName, its format chosen by the name's extension
// (PDF, TIFF, PNG, JPEG or BMP), and returns the name of the (first) file written; see
// TMyMagic::SaveToFile. Throws the
// program's error; nothing is replaced unless every file was written.
// Pages are encoded on every core and written one by one into a temporary file beside each
// target, so that a save holds about one page's encoding a thread, not the file. Reports pages
// as they are written; TCancelled, with nothing written, when progress (may be null) asks to
// stop.
// Every file is checked with check (its bytes and name in; its pages, their sizes and what it
// holds besides page pixels out), as it lies on the disk, before any file is kept: findings, or pages that are not the
// document's in number and pixel size, fail the save, naming the file. verifiedPages (may be
// null) is set to the pages the check found in all files written.
QString WritePages(const TPageList& pages, const QString& fileName, TProgress* progress,
                   const TOutputCheck& check, int* verifiedPages = nullptr);

// The name of page `index` of a numbered save: the number, zero-padded to the width of the
// last page's number, after a hyphen before the extension (out.png gives out-0.png, or
// out-00.png ... out-11.png for twelve pages).
QString NumberedName(const QString& fileName, int index, int count);

} // namespace inkveil
