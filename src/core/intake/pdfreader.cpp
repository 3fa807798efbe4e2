#include "pdfreader.h"

#include "constants.h"
#include "errors.h"
#include "filenames.h"
#include "ghostscript.h"
#include "pagepixels.h"
#include "parallel.h"
#include "progress.h"
#include "reader.h"
#include "resources.h"
#include "wandptr.h"
#include "workfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace inkveil {

namespace {

// Below this many pages a second Ghostscript process costs more than it saves.
constexpr int PagesPerProcess = 4;

// One Ghostscript process and the pages it renders.
struct PageRun {
    PageSeries pages;
    RasterResult result;
};

} // namespace

namespace {

// The user's file open for reading by its name's bytes; throws the system's reason.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> OpenUserFile(const QString& fileName) {
    const int fd = OpenForReading(fileName);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fd < 0 ? nullptr : ::fdopen(fd, "rb"),
                                                         &std::fclose);
    if (!file) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        RaiseError(Utf8(fileName) + ": " + Utf8(qt_error_string(error)));
    }
    return file;
}

} // namespace

int WriteCheckedPdf(const QString& fileName, const QString& copy, double* pointsSquared) {
    const auto file = OpenUserFile(fileName);
    return WriteCheckedPdf(file.get(), Utf8(fileName), copy, pointsSquared);
}

int WriteCheckedPdfInReader(const QString& fileName, const QString& copy, double* pointsSquared,
                            const std::function<bool()>& stop, const std::string* password) {
    QStringList args{QStringLiteral("pdf-check"), copy, QString::fromStdString(Utf8(fileName))};
    // Never on the command line or in the environment, which other users' processes may
    // read: in a file of the private folder, created for the user alone. The worker removes
    // it once read; it is removed here too when the worker never came to it.
    QTemporaryFile passwordFile(WorkFolder() + QStringLiteral("/password-XXXXXX"));
    if (password) {
        if (!passwordFile.open() ||
            passwordFile.write(password->data(), qint64(password->size())) !=
                qint64(password->size()) ||
            !passwordFile.flush())
            RaiseError(Utf8(passwordFile.fileName()) + ": " +
                       passwordFile.errorString().toStdString());
        passwordFile.close();
        args << passwordFile.fileName();
    }
    TReaderRun reader(fileName, args, QStringLiteral("the check of the PDF"), stop, PageTimeout());
    TFrame frame;
    int count = -1;
    while (reader.Next(frame)) {
        if (frame.tag == "PASS")
            throw TPasswordRefused(fileName, frame.payload == "wrong");
        if (frame.tag == "PDFC" && frame.payload.size() == 12) {
            count = qFromLittleEndian<qint32>(frame.payload.constData());
            const quint64 bits = qFromLittleEndian<quint64>(frame.payload.constData() + 4);
            if (pointsSquared)
                std::memcpy(pointsSquared, &bits, sizeof(double));
        }
    }
    if (count < 0)
        RaiseError(Utf8(fileName) + ": the reader gave no page count");
    return count;
}

namespace {

// Annotation flags (PDF 32000-1, 12.5.3).
constexpr long long AnnotationHidden = 2;
constexpr long long AnnotationNoView = 32;

// Pages are rendered as viewers show them (Ghostscript with -dPrinted=false: annotations not
// meant for print shown), except that Ghostscript shows an annotation marked to be printed
// only: the copy marks such an annotation hidden, which it honours.
void HideWhatViewersHide(const std::vector<QPDFPageObjectHelper>& pages) {
    for (QPDFPageObjectHelper page : pages) {
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        if (!annots.isArray())
            continue;
        for (QPDFObjectHandle annot : annots.aitems()) {
            if (!annot.isDictionary())
                continue;
            QPDFObjectHandle flags = annot.getKey("/F");
            if (flags.isInteger() && (flags.getIntValue() & AnnotationNoView))
                annot.replaceKey(
                    "/F", QPDFObjectHandle::newInteger(flags.getIntValue() | AnnotationHidden));
        }
    }
}

} // namespace

int WriteCheckedPdf(std::FILE* input, const std::string& name, const QString& copy,
                    double* pointsSquared, const std::string* password) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        try {
            pdf.processFile(name.c_str(), input, false, password ? password->c_str() : nullptr);
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() == qpdf_e_password)
                throw TPasswordRefused(QString::fromStdString(name), password != nullptr);
            throw;
        }
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        const int count = int(pages.size());
        // A page narrower or lower than one pixel at the pages' resolution cannot be shown;
        // Ghostscript would fail on it in words of its own.
        const double smallest = 72.0 / PageResolution;
        for (int k = 0; k < count; ++k) {
            QPDFObjectHandle box = QPDFPageObjectHelper(pages[std::size_t(k)]).getCropBox();
            if (!box.isRectangle())
                continue;
            const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
            const double width = std::abs(r.urx - r.llx);
            const double height = std::abs(r.ury - r.lly);
            if (width < smallest || height < smallest)
                RaiseError(
                    name + ": page " + std::to_string(k + 1) +
                    " is too small to show: " + QString::number(width, 'g', 3).toStdString() +
                    " x " + QString::number(height, 'g', 3).toStdString() +
                    " points, less than a pixel at " + std::to_string(PageResolution) + " dpi");
        }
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
        HideWhatViewersHide(pages);
        // The writer keeps the name's address until it writes: the name must outlive it.
        const QByteArray copyName = QFile::encodeName(copy);
        QPDFWriter writer(pdf, copyName.constData());
        // The objects as they are, streams untouched: only the file around them is new.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setObjectStreamMode(qpdf_o_preserve);
        // A document opened with its password is written decrypted, for Ghostscript; one
        // that needs none (restrictions on printing, say) stays as it is.
        writer.setPreserveEncryption(password == nullptr);
        writer.write();
        return count;
    } catch (const TPasswordRefused&) {
        throw;
    } catch (const TError&) {
        throw; // the program's own, naming the file already
    } catch (const std::exception& e) {
        // qpdf names the file in most of its messages, not in all of them.
        const std::string reason = e.what();
        RaiseError(reason.rfind(name, 0) == 0 ? reason : name + ": " + reason);
    }
}

QStringList ReadPdfPages(TPageList& into, const QString& fileName, int dpi, int maxPages,
                         TProgress* progress, const TPasswordSource& passwords,
                         const TPageSink& sink) {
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
    const auto stop = [progress] { return progress && progress->StopRequested(); };
    int count = 0;
    // Without a password first: most PDFs need none, and those with restrictions alone open
    // without one.
    std::optional<std::string> password;
    for (int attempt = 1;; ++attempt) {
        try {
            count = WriteCheckedPdfInReader(fileName, path, &area, stop,
                                            password ? &*password : nullptr);
            break;
        } catch (const TPasswordRefused&) {
            const TPassword answer = passwords ? passwords(fileName, attempt) : TPassword();
            if (answer.kind == TPassword::TKind::Cancelled)
                throw TCancelled();
            if (answer.kind == TPassword::TKind::None)
                throw;
            password = answer.text;
        }
    }
    if (count <= 0)
        RaiseError(Utf8(fileName) + ": the document has no pages");
    const double scale = dpi / 72.0;
    CheckRoomForPages(fileName, area * scale * scale * 3);
    if (count > maxPages)
        RaiseError(Utf8(fileName) + ": " + std::to_string(count) + " pages, more than the " +
                   std::to_string(std::max(maxPages, 0)) + " the document can still take");

    // Each process renders every n-th page (every n-th block of pages in a long document,
    // whose list of single pages Ghostscript would refuse), so that whatever the pages cost
    // (text, colour, scans) the processes finish together; the pages are put back in order
    // as they come.
    const int processes = std::clamp(std::min(CoreCount(), count / PagesPerProcess), 1, 8);
    const std::vector<PageSeries> series = InterleavedSeries(count, processes);
    std::vector<PageRun> runs(series.size());
    for (std::size_t i = 0; i < series.size(); ++i)
        runs[i].pages = series[i];
    TPageList rendered(static_cast<std::size_t>(count));
    // The image library's own limits on a page's width and height.
    const QSize maxSize(
        int(std::min<MagickSizeType>(GetMagickResourceLimit(WidthResource), INT_MAX)),
        int(std::min<MagickSizeType>(GetMagickResourceLimit(HeightResource), INT_MAX)));
    // A process that fails stops the others: the read has failed whatever they deliver.
    std::atomic<int> delivered{0};
    // The processes deliver out of order: the sink gets the leading run of pages rendered,
    // handed over under the lock so that runs reach it in order.
    std::mutex handing;
    std::size_t handed = 0;
    const auto handOver = [&] {
        const std::lock_guard lock(handing);
        TPageList run;
        while (handed < rendered.size() && rendered[handed])
            run.push_back(std::move(rendered[handed++]));
        if (!run.empty())
            sink(std::move(run));
    };
    if (progress)
        progress->Report(0, count);
    ParallelFor(
        processes, progress,
        [&](int i, const TStopQuery& stopping) {
            PageRun& run = runs[std::size_t(i)];
            try {
                run.result = RasterisePdfPages(
                    path, run.pages, dpi, maxSize,
                    [&](int index, const RgbPage& page) {
                        auto made = NewPageFromRgb(page, dpi);
                        {
                            const std::lock_guard lock(handing);
                            rendered[std::size_t(run.pages.Page(index) - 1)] = std::move(made);
                        }
                        if (sink)
                            handOver();
                        if (progress)
                            progress->Report(++delivered, count);
                    },
                    [&stopping] { return stopping(); });
            } catch (const TCancelled&) {
                throw;
            } catch (const std::bad_alloc&) {
                RaiseError(Utf8(fileName) + ": not enough memory to hold its pages");
            } catch (const std::exception& e) {
                // Said about the user's file, not the private copy Ghostscript read.
                RaiseError(Utf8(fileName) + ": " + DescriptionOf(e));
            }
        },
        processes);

    for (const PageRun& run : runs) {
        if (run.result.delivered < run.pages.Count()) {
            std::string text = Utf8(fileName) + ": Ghostscript delivered " +
                               std::to_string(run.result.delivered) + " of " + run.pages.Text();
            if (!run.result.messages.empty())
                text += ": " + run.result.messages;
            RaiseError(text);
        }
    }

    // Every page arrived: with a sink, every one of them was handed over.
    if (!sink) {
        for (std::unique_ptr<TPageImage>& page : rendered)
            into.push_back(std::move(page));
    }
    QStringList warnings;
    for (const PageRun& run : runs)
        if (!run.result.messages.empty())
            warnings << QString::fromStdString(run.pages.Text()) + QStringLiteral(": ") +
                            QString::fromUtf8(run.result.messages).simplified();
    return warnings;
}

} // namespace inkveil
