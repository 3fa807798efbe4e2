#include "ghostscript.h"
#include "childprocess.h"
#include "session.h"

#include "errors.h"
#include "progress.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

namespace inkveil {

namespace {

std::atomic<int> pageTimeoutSeconds{DefaultPageTimeout};

// Buffered reading of the raw PNM stream that Ghostscript writes page after page: each page
// as PPM (RGB), PGM (grey) or PBM (black and white), whichever holds every colour the page used,
// so that a grey page comes through the pipe at a third of its RGB bytes, and is known grey.
class PpmReader {
public:
    PpmReader(TChildProcess& source, long maxWidth, long maxHeight)
        : source_(source), maxWidth_(maxWidth), maxHeight_(maxHeight) {}

    // Reads the next page; false at a clean end of the stream.
    bool Next(RgbPage& page) {
        int c = Get();
        if (c < 0)
            return false;
        const int kind = c == 'P' ? Get() : -1;
        if (kind != '4' && kind != '5' && kind != '6')
            RaiseError("Ghostscript produced unreadable page data");
        const long width = Number();
        const long height = Number();
        const long maxval = kind == '4' ? 1 : Number();
        if (width <= 0 || height <= 0 || (kind != '4' && maxval != 255))
            RaiseError("Ghostscript produced unreadable page data");
        // Refused before its pixels are read: a page can be far larger than memory.
        if (width > maxWidth_ || height > maxHeight_)
            RaiseError("a page of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is larger than the " + std::to_string(maxWidth_) + " x " +
                       std::to_string(maxHeight_) + " pixels a page may have");
        // Exactly one whitespace character separates the header from the pixels.
        page.width = int(width);
        page.height = int(height);
        page.channels = kind == '6' ? 3 : 1;
        const std::size_t count = std::size_t(width) * std::size_t(height);
        page.pixels.resize(count * std::size_t(page.channels));
        if (kind != '4') {
            if (!ReadExact(page.pixels.data(), page.pixels.size()))
                RaiseError("Ghostscript stopped in the middle of a page");
            return true;
        }
        // Rows of bits, each padded to a whole byte, 1 for black.
        const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
        bits_.resize(rowBytes);
        for (long y = 0; y < height; ++y) {
            if (!ReadExact(bits_.data(), rowBytes))
                RaiseError("Ghostscript stopped in the middle of a page");
            std::uint8_t* out = page.pixels.data() + std::size_t(y) * std::size_t(width);
            for (long x = 0; x < width; ++x)
                out[x] = (bits_[std::size_t(x) / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
        return true;
    }

private:
    int Get() {
        if (pos_ == len_ && !Fill())
            return -1;
        return buffer_[pos_++];
    }

    long Number() {
        int c = Get();
        while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
            if (c == '#') {
                while (c >= 0 && c != '\n')
                    c = Get();
            }
            c = Get();
        }
        long value = 0;
        if (c < '0' || c > '9')
            RaiseError("Ghostscript produced unreadable page data");
        while (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > 100000000)
                RaiseError("Ghostscript produced unreadable page data");
            c = Get();
        }
        return value; // c, the single separator, is consumed
    }

    bool ReadExact(std::uint8_t* out, std::size_t n) {
        const std::size_t buffered = std::min(n, len_ - pos_);
        std::memcpy(out, buffer_.data() + pos_, buffered);
        pos_ += buffered;
        for (std::size_t done = buffered; done < n;) {
            const std::size_t got = source_.Read(out + done, n - done);
            if (got == 0)
                return false;
            done += got;
        }
        return true;
    }

    bool Fill() {
        len_ = source_.Read(buffer_.data(), buffer_.size());
        pos_ = 0;
        return len_ > 0;
    }

    TChildProcess& source_;
    long maxWidth_;
    long maxHeight_;
    std::array<std::uint8_t, 65536> buffer_{};
    std::vector<std::uint8_t> bits_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

} // namespace

void SetPageTimeout(int seconds) {
    pageTimeoutSeconds = std::max(seconds, 0);
}

int PageTimeout() {
    return pageTimeoutSeconds;
}

int PageSeries::Count() const {
    if (last < first)
        return 0;
    const int span = last - first + 1;
    return span / step * block + std::min(span % step, block);
}

namespace {

// The pages of the series as Ghostscript's list: "2,4,6" or "1-3,7-9,13".
QString PageList(const PageSeries& pages) {
    QString list;
    for (int start = pages.first; start <= pages.last; start += pages.step) {
        const int end = std::min(start + pages.block - 1, pages.last);
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += end > start ? QStringLiteral("%1-%2").arg(start).arg(end) : QString::number(start);
    }
    return list;
}

// A block's pages as text: "7" or "7-9".
std::string BlockText(const PageSeries& pages, int start) {
    const int end = std::min(start + pages.block - 1, pages.last);
    return end > start ? std::to_string(start) + "-" + std::to_string(end) : std::to_string(start);
}

} // namespace

std::string PageSeries::Text() const {
    if (step <= block || Count() <= 1)
        return "pages " + std::to_string(first) + "-" + std::to_string(last);
    const int blocks = (Count() + block - 1) / block;
    std::string text = "pages " + BlockText(*this, first);
    if (blocks > 2)
        text += ", " + BlockText(*this, first + step) + (blocks > 3 ? ", ..." : "");
    return text + ", " + BlockText(*this, first + (blocks - 1) * step);
}

QStringList PageSelection(const PageSeries& pages) {
    if (pages.step <= pages.block)
        return {QStringLiteral("-dFirstPage=%1").arg(pages.first),
                QStringLiteral("-dLastPage=%1").arg(pages.last)};
    return {QStringLiteral("-sPageList=") + PageList(pages)};
}

std::vector<PageSeries> InterleavedSeries(int count, int lanes) {
    lanes = std::clamp(lanes, 1, std::max(count, 1));
    // Each lane's list has about count / (lanes block) entries: the block grows until the
    // longest list fits.
    for (int block = 1;; block = block < 8 ? block + 1 : block * 5 / 4) {
        std::vector<PageSeries> series;
        bool fits = true;
        for (int lane = 0; lane < lanes && fits; ++lane) {
            series.push_back(PageSeries{1 + lane * block, count, lanes * block, block});
            if (series.back().Count() == 0) {
                series.pop_back();
                break;
            }
            const QStringList selection = PageSelection(series.back());
            fits = std::all_of(selection.begin(), selection.end(), [](const QString& option) {
                return option.size() <= MaxPageListLength;
            });
        }
        if (fits)
            return series;
    }
}

RasterResult RasterisePdfPages(const QString& path, const PageSeries& pages, int dpi, QSize maxSize,
                               const std::function<void(int index, const RgbPage&)>& sink,
                               const std::function<bool()>& stop) {
    const QString resolution = QString::number(dpi);
    // The arguments the image library itself hands Ghostscript for a PDF, with a raw
    // pixel device on standard output in place of its temporary files. Pages are the crop
    // box, as PDF viewers show them and as the text layer is measured.
    const QStringList args =
        QStringList{
            QStringLiteral("-q"),
            QStringLiteral("-dQUIET"),
            QStringLiteral("-dSAFER"),
            QStringLiteral("-dBATCH"),
            QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-dNOPROMPT"),
            QStringLiteral("-dUseCropBox"),
            // As viewers show the pages, not as they are printed: annotations for the screen
            // only are shown (those for print only are hidden in the copy Ghostscript reads).
            QStringLiteral("-dPrinted=false"),
            QStringLiteral("-dMaxBitmap=500000000"),
            QStringLiteral("-dAlignToPixels=0"),
            QStringLiteral("-dGridFitTT=2"),
            QStringLiteral("-sDEVICE=pnmraw"),
            QStringLiteral("-dTextAlphaBits=4"),
            QStringLiteral("-dGraphicsAlphaBits=4"),
            QStringLiteral("-r%1x%1").arg(resolution),
            QStringLiteral("-sstdout=%stderr"),
            QStringLiteral("-sOutputFile=-"),
        } +
        PageSelection(pages) +
        QStringList{
            QStringLiteral("-f"),
            path,
        };
    TChildProcess gs(QStringLiteral("Ghostscript"), GhostscriptProgram(), args, QString(), stop);
    gs.SetSilenceLimit(PageTimeout(), "rendered no page");

    int delivered = 0;
    PpmReader reader(gs, maxSize.width(), maxSize.height());
    RgbPage page;
    while (reader.Next(page)) {
        if (delivered == pages.Count())
            RaiseError("Ghostscript rendered more pages than " + pages.Text());
        gs.Progressed();
        sink(delivered++, page);
    }
    if (!gs.Finish()) {
        const std::string text = gs.Messages();
        if (const int signal = gs.Signal())
            RaiseError("Ghostscript stopped with signal " + std::to_string(signal) + " (" +
                       ::strsignal(signal) + ") while rendering " + pages.Text() +
                       (text.empty() ? "" : ": " + text));
        RaiseError("Ghostscript could not render " + pages.Text() +
                   (text.empty() ? "" : ": " + text));
    }
    return {delivered, gs.Messages()};
}

} // namespace inkveil
