#pragma once

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace inkveil {

// One rendered page: 8-bit RGB, rows top to bottom, no padding.
struct RgbPage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The Ghostscript program used for PDF pages ("gs" from the search path unless set).
void SetGhostscriptProgram(const QString& program);
QString GhostscriptProgram();

// How long Ghostscript may work on one page, in seconds, before it is ended and the read
// fails; 0 for no limit.
constexpr int DefaultPageTimeout = 120;
void SetPageTimeout(int seconds);
int PageTimeout();

// Rasterises pages first..last (1-based, inclusive) of a PDF at dpi, anti-aliased and on
// white, by running Ghostscript as a child process (argument vector, no shell, -dSAFER,
// its own process group, ended with the program) and reading its pixels from a pipe.
// Ghostscript is ended, and the read fails, when no page has come for PageTimeout(). sink receives
// the pages in order, on the calling thread; the page's buffer is reused for the next one. Returns
// how many pages were delivered and what Ghostscript said; throws (RaiseError) when the process
// cannot run or fails, with Ghostscript's own words.
struct RasterResult {
    int delivered = 0;
    std::string messages;
};
// Pages wider or taller than maxSize are refused as soon as Ghostscript announces them.
// stop (may be empty) is asked while Ghostscript works: once it answers true, Ghostscript
// is ended and TCancelled thrown. A sink that throws ends Ghostscript too.
RasterResult RasterisePdfPages(const QString& path, int first, int last, int dpi, QSize maxSize,
                               const std::function<void(const RgbPage&)>& sink,
                               const std::function<bool()>& stop = {});

} // namespace inkveil
