#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rgbpage.h"

namespace inkveil {

// How long Ghostscript may work on one page, in seconds, before it is ended and the read
// fails; 0 for no limit.
constexpr int DefaultPageTimeout = 120;
void SetPageTimeout(int seconds);
int PageTimeout();

// Blocks of pages first .. first + block - 1, then the same from first + step, first + 2 step,
// ... up to last (1-based, inclusive); block 1 takes every step-th page.
struct PageSeries {
    int first = 1;
    int last = 1;
    int step = 1;
    int block = 1;
    int Count() const;
    // The page number of the index-th page of the series (0-based index).
    int Page(int index) const { return first + index / block * step + index % block; }
    // "pages 3-9", or "pages 2, 4, ..., 36" and "pages 1-3, 7-9, ..., 19-20" for a series
    // with gaps.
    std::string Text() const;
};

// Ghostscript refuses an argument of 2,048 bytes or more ("Command too long"): a list of
// pages stays well below it.
constexpr int MaxPageListLength = 1500;

// The pages 1 .. count shared among lanes series that together hold each page once, every
// lane taking every lanes-th block; blocks are one page where the list of each series is
// short enough for Ghostscript, longer where it would not be.
std::vector<PageSeries> InterleavedSeries(int count, int lanes);

// Ghostscript's options that render the series: a range, or a list of pages and ranges.
QStringList PageSelection(const PageSeries& pages);

// Rasterises a series of pages of a PDF at dpi, anti-aliased and on white, by running
// Ghostscript as a child process (argument vector, no shell, -dSAFER, its own process
// group, ended with the program) and reading its pixels from a pipe. Ghostscript is ended,
// and the read fails, when no page has come for PageTimeout(). sink receives the pages in
// order with their index in the series, on the calling thread; the page's buffer is reused
// for the next one. Returns how many pages were delivered and what Ghostscript said; throws
// (RaiseError) when the process cannot run or fails, with Ghostscript's own words.
struct RasterResult {
    int delivered = 0;
    std::string messages;
};
// Pages wider or taller than maxSize are refused as soon as Ghostscript announces them.
// stop (may be empty) is asked while Ghostscript works: once it answers true, Ghostscript
// is ended and TCancelled thrown. A sink that throws ends Ghostscript too.
RasterResult RasterisePdfPages(const QString& path, const PageSeries& pages, int dpi, QSize maxSize,
                               const std::function<void(int index, const RgbPage&)>& sink,
                               const std::function<bool()>& stop = {});

} // namespace inkveil
