#include "pdfreader.h"

#include "errors.h"
#include "filenames.h"
#include "ghostscript.h"
#include "pagepixels.h"
#include "progress.h"
#include "resources.h"
#include "wandptr.h"
#include "workfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>

namespace inkveil {

namespace {

// Below this many pages a second Ghostscript process costs more than it saves.
constexpr int PagesPerProcess = 4;

struct PageRange {
    int first = 0;
    int last = 0;
    MagickWandPtr pages{NewMagickWand()};
    RasterResult result;
    std::exception_ptr failure;
};

// Adds an 8-bit RGB page to the list as a page of the model at dpi.
void AppendRgbPage(MagickWand* wand, const RgbPage& page, int dpi) {
    const ImagePtr image = NewRgbPage(page, dpi);
    const MagickWandPtr single(NewMagickWandFromImage(image.get()));
    MagickSetLastIterator(wand);
    if (!single || MagickAddImage(wand, single.get()) == MagickFalse)
        RaiseError(WandErrorText(wand));
}

} // namespace

int WriteCheckedPdf(const QString& fileName, const QString& copy, double* pointsSquared) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(fileName).constData());
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        const int count = int(pages.size());
        if (pointsSquared) {
            *pointsSquared = 0;
            for (QPDFPageObjectHelper page : pages) {
                QPDFObjectHandle box = page.getMediaBox();
                if (box.isRectangle()) {
                    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
                    *pointsSquared += std::abs((r.urx - r.llx) * (r.ury - r.lly));
                }
            }
        }
        // The writer keeps the name's address until it writes: the name must outlive it.
        const QByteArray copyName = QFile::encodeName(copy);
        QPDFWriter writer(pdf, copyName.constData());
        // The objects as they are, streams untouched: only the file around them is new.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setObjectStreamMode(qpdf_o_preserve);
        writer.setPreserveEncryption(true);
        writer.write();
        return count;
    } catch (const std::exception& e) {
        // qpdf names the file in most of its messages, not in all of them.
        const std::string name = Utf8(fileName);
        const std::string reason = e.what();
        RaiseError(reason.rfind(name, 0) == 0 ? reason : name + ": " + reason);
    }
}

QStringList ReadPdfPages(_MagickWand* into, const QString& fileName, int dpi, int maxPages,
                         TProgress* progress) {
    // Ghostscript never sees the file itself: a file can be a PostScript program that
    // carries a PDF, and Ghostscript would run the program. It reads the PDF as qpdf
    // understood it, written anew into the program's private folder, which starts with
    // the PDF header and holds nothing else.
    QTemporaryFile copy(WorkFolder() + QStringLiteral("/source-XXXXXX.pdf"));
    if (!copy.open())
        RaiseError(QFile::encodeName(copy.fileTemplate()).toStdString() + ": " +
                   copy.errorString().toStdString());
    copy.close();
    const QString path = copy.fileName();
    double area = 0;
    const int count = WriteCheckedPdf(fileName, path, &area);
    if (count <= 0)
        RaiseError(Utf8(fileName) + ": the document has no pages");
    const double scale = dpi / 72.0;
    CheckRoomForPages(fileName, area * scale * scale * double(sizeof(PixelPacket)));
    if (count > maxPages)
        RaiseError(Utf8(fileName) + ": " + std::to_string(count) + " pages, more than the " +
                   std::to_string(std::max(maxPages, 0)) + " the document can still take");

    const int processes = std::clamp(
        std::min(int(std::thread::hardware_concurrency()), count / PagesPerProcess), 1, 8);
    std::vector<PageRange> ranges(static_cast<std::size_t>(processes));
    for (int i = 0; i < processes; ++i) {
        ranges[std::size_t(i)].first = 1 + count * i / processes;
        ranges[std::size_t(i)].last = count * (i + 1) / processes;
    }
    // The image library's own limits on a page's width and height.
    const QSize maxSize(
        int(std::min<MagickSizeType>(GetMagickResourceLimit(WidthResource), INT_MAX)),
        int(std::min<MagickSizeType>(GetMagickResourceLimit(HeightResource), INT_MAX)));
    // A range that fails stops the others: the read has failed whatever they deliver.
    std::atomic<bool> failed{false};
    std::atomic<int> delivered{0};
    const std::function<bool()> stop = [&failed, progress] {
        return failed.load() || (progress && progress->StopRequested());
    };
    if (progress)
        progress->Report(0, count);
    auto render = [&](PageRange& range) {
        try {
            range.result = RasterisePdfPages(
                path, range.first, range.last, dpi, maxSize,
                [&](const RgbPage& page) {
                    AppendRgbPage(range.pages.get(), page, dpi);
                    if (progress)
                        progress->Report(++delivered, count);
                },
                stop);
        } catch (const TCancelled&) {
            range.failure = std::current_exception();
            failed = true;
        } catch (const std::bad_alloc&) {
            range.failure = std::make_exception_ptr(
                std::runtime_error("An error ocurred. Description: " + Utf8(fileName) +
                                   ": not enough memory to hold its pages"));
            failed = true;
        } catch (const std::exception& e) {
            // Said about the user's file, not the private copy Ghostscript read.
            try {
                RaiseError(Utf8(fileName) + ": " + DescriptionOf(e));
            } catch (...) {
                range.failure = std::current_exception();
            }
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < ranges.size(); ++i)
        workers.emplace_back(render, std::ref(ranges[i]));
    render(ranges[0]);
    for (std::thread& worker : workers)
        worker.join();

    // The range that failed of itself says why; the others only stopped.
    std::exception_ptr stopped;
    for (const PageRange& range : ranges) {
        if (!range.failure)
            continue;
        try {
            std::rethrow_exception(range.failure);
        } catch (const TCancelled&) {
            stopped = range.failure;
        }
    }
    if (stopped)
        std::rethrow_exception(stopped);
    for (const PageRange& range : ranges) {
        const int expected = range.last - range.first + 1;
        if (range.result.delivered < expected) {
            std::string text = QFile::encodeName(fileName).toStdString() +
                               ": Ghostscript delivered " + std::to_string(range.result.delivered) +
                               " of pages " + std::to_string(range.first) + "-" +
                               std::to_string(range.last);
            if (!range.result.messages.empty())
                text += ": " + range.result.messages;
            RaiseError(text);
        }
    }
    MagickWand* list = Wand(into);
    QStringList warnings;
    for (PageRange& range : ranges) {
        MagickSetLastIterator(list);
        if (MagickAddImage(list, range.pages.get()) == MagickFalse)
            RaiseError(WandErrorText(list));
        if (!range.result.messages.empty())
            warnings << QStringLiteral("pages %1-%2: ").arg(range.first).arg(range.last) +
                            QString::fromUtf8(range.result.messages).simplified();
    }
    return warnings;
}

} // namespace inkveil
