#pragma once

#include "pagestore.h"
#include "password.h"

#include <cstdio>
#include <functional>
#include <string>

#include <QString>
#include <QStringList>
#include <vector>


namespace inkveil {

// Reads the PDF with qpdf and writes it anew to copy, its objects and streams as they are
// (encryption kept); returns its page count, and the pages' area in square points where
// asked. Throws with qpdf's words when the file is not a readable PDF or the copy cannot
// be written.
int WriteCheckedPdf(const QString& fileName, const QString& copy, double* pointsSquared = nullptr);
// The same from a file open for reading; name: the file's name in messages. With a password
// (may be null) the copy is written decrypted. Throws TPasswordRefused when the PDF opens only
// with a password and none or a wrong one was given.
int WriteCheckedPdf(std::FILE* file, const std::string& name, const QString& copy,
                    double* pointsSquared = nullptr, const std::string* password = nullptr);

// WriteCheckedPdf in the reading worker: a damaged file that qpdf takes long to repair, or
// that makes it fail in any way, ends the reader, never the program. Ended at once, with
// TCancelled, once stop (may be empty) answers true; refused when the check takes longer than
// the page time limit. The password (may be null) reaches the worker in a file of the private
// folder that only the user can read, removed once read.
int WriteCheckedPdfInReader(const QString& fileName, const QString& copy, double* pointsSquared,
                            const std::function<bool()>& stop,
                            const std::string* password = nullptr);

// The 0-based pages of the PDF that show a filled form field: a text or choice field whose value
// a viewer lays out itself, so that no text layer tells where its words are. Empty when the
// file cannot be read. Read by qpdf in the reading worker: throws the program's error naming the
// file when the worker crashes or reaches a limit, TCancelled once stop (may be empty) answers
// true.
std::vector<int> PagesWithFilledFields(const QString& fileName,
                                       const std::function<bool()>& stop = {});

class TProgress;

// Takes pages handed over while a read goes on: the next pages of the file, in page order,
// called on the reading threads, one call at a time. The pages are its own from then on, also
// when the read fails later.
using TPageSink = std::function<void(TPageList pages)>;

// Appends every page of the PDF, rasterised by Ghostscript at dpi onto white, to the
// pages, each page at that resolution. Large documents are split into page ranges
// rendered side by side. Throws, leaving the pages as they were, unless every page arrived;
// TCancelled when progress (may be null) asks to stop. Pages are reported as they arrive.
// A PDF of more than maxPages pages is refused before any page is rendered. Returns what
// Ghostscript said while it still delivered every page (damage it rendered past). A PDF that
// opens only with a password asks passwords (may be empty: none to give) until one opens it;
// throws TPasswordRefused once it has no more to try, TCancelled when it cancels.
// With a sink (may be empty) every page goes to it instead, the leading run of pages handed
// over as it grows (page 1 as soon as it is rendered), and nothing is appended.
QStringList ReadPdfPages(TPageList& into, const QString& fileName, int dpi, int maxPages,
                         TProgress* progress = nullptr, const TPasswordSource& passwords = {},
                         const TPageSink& sink = {});

} // namespace inkveil
