#include "pageoutput.h"

#include "errors.h"
#include "filenames.h"
#include "pagepixels.h"
#include "parallel.h"
#include "pdfwriter.h"
#include "progress.h"
#include "tiffpages.h"
#include "wandptr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace inkveil {

namespace {

// The page's resolution in dots per inch; 72 where the page has none.
void PageDpi(const TPageInfo& info, double& dpiX, double& dpiY) {
    dpiX = info.xResolution;
    dpiY = info.yResolution;
    if (info.units == PixelsPerCentimeterResolution) {
        dpiX *= 2.54;
        dpiY *= 2.54;
    }
    if (!(dpiX > 0.0) || !(dpiY > 0.0)) {
        dpiX = 72.0;
        dpiY = 72.0;
    }
}

// One page for the PDF: grey (DeviceGray) where every pixel is, compressed.
PdfPageImage EncodePdfPage(const TPageImage& image) {
    PdfPageImage page;
    page.width = image.Width();
    page.height = image.Height();
    PageDpi(image.info, page.dpiX, page.dpiY);
    const TPageRead pixels(image);
    const std::size_t count = std::size_t(page.width) * std::size_t(page.height);
    if (pixels.Channels() == 3 && IsGreyRgb(pixels.Pixels(), count)) {
        // An RGB page whose colour was all put back: written as the grey page it shows.
        std::vector<std::uint8_t> grey(count);
        for (std::size_t k = 0; k < count; ++k)
            grey[k] = pixels.Pixels()[k * 3];
        page.components = 1;
        page.deflated = DeflateRows(grey.data(), page.width, page.height, 1);
        return page;
    }
    page.components = pixels.Channels();
    page.deflated = DeflateRows(pixels.Pixels(), page.width, page.height, page.components);
    return page;
}

// Encodes pages 0 .. count-1 on every core and hands each encoding to deliver in page order,
// one at a time. A thread that has encoded a page waits for the pages before it to be
// delivered before it takes another, so that no more than one encoding a thread is held
// however long the document. Stops, with TCancelled, when progress asks to (asked through
// ParallelFor); the first failure ends the others' waiting and is rethrown.
template <class T>
void EncodeInOrder(int count, TProgress* progress, const std::function<T(int)>& encode,
                   const std::function<void(int, T&&)>& deliver) {
    std::mutex lock;
    std::condition_variable turned;
    int turn = 0;
    bool broken = false;
    ParallelFor(count, progress, [&](int i, const TStopQuery& stopping) {
        try {
            if (stopping())
                throw TCancelled();
            T encoded = encode(i);
            {
                std::unique_lock<std::mutex> hold(lock);
                // Woken by every turn and every failure; the wait is bounded so that a stop
                // asked meanwhile is seen too.
                while (turn != i && !broken && !stopping())
                    turned.wait_for(hold, std::chrono::milliseconds(50));
                if (turn != i || broken)
                    throw TCancelled();
            }
            if (stopping())
                throw TCancelled();
            deliver(i, std::move(encoded));
            {
                const std::lock_guard<std::mutex> hold(lock);
                ++turn;
            }
            turned.notify_all();
        } catch (...) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                broken = true;
            }
            turned.notify_all();
            throw;
        }
    });
}

// Output formats written by the image library, by upper-case extension.
const char* RasterFormatFor(const QString& upperExt, bool& multiPage) {
    multiPage = false;
    if (upperExt == u".PNG")
        return "PNG";
    if (upperExt == u".JPG" || upperExt == u".JPEG" || upperExt == u".JPE")
        return "JPEG";
    if (upperExt == u".BMP")
        return "BMP";
    multiPage = true;
    if (upperExt == u".TIF" || upperExt == u".TIFF")
        return "TIFF";
    return nullptr;
}

// A page as the image library encodes it.
struct TEncodedPage {
    MagickBlobPtr bytes;
    std::size_t size = 0;
};

// An encoded copy of one page, with nothing that did not come from its pixels and the
// resolution that gives its size in print: 8 bits a channel, grey where every pixel is grey
// and RGB otherwise. The copy is gone when the encoding is made.
// compression, unless undefined, replaces the page's own.
TEncodedPage EncodedPage(const TPageImage& page, const char* format, const QString& fileName,
                         CompressionType compression = UndefinedCompression) {
    const TCNumbers numbers;
    bool grey = page.Channels() == 1;
    if (!grey) {
        const TPageRead pixels(page);
        grey = IsGreyRgb(pixels.Pixels(), std::size_t(page.Width()) * std::size_t(page.Height()));
    }
    MagickWandPtr copy(NewMagickWandFromImage(ImageOfPage(page).get()));
    if (!copy)
        RaiseError(Utf8(fileName) + ": not enough memory to write its pages");
    if (compression != UndefinedCompression)
        MagickSetImageCompression(copy.get(), compression);
    MagickStripImage(copy.get());
    if (grey) {
        MagickSetImageColorspace(copy.get(), GRAYColorspace);
        MagickSetImageType(copy.get(), GrayscaleType);
    } else {
        MagickSetImageType(copy.get(), TrueColorType);
    }
    // 8-bit grey or 8-bit RGB, never a palette of the colours a page happens to have. A BMP
    // has no 8-bit grey but a palette of greys: grey pages are written 24 bits a pixel too.
    const bool bmp = std::strcmp(format, "BMP") == 0;
    MagickSetType(copy.get(), grey && !bmp ? GrayscaleType : TrueColorType);
    MagickSetOption(copy.get(), "png:bit-depth", "8");
    MagickSetOption(copy.get(), "png:color-type", grey ? "0" : "2");
    // The resolution is the page's own, not the source's: keep it, so that the page keeps
    // its size in print.
    MagickSetImageArtifact(copy.get(), "png:include-chunk", "pHYs");
    MagickSetImageFormat(copy.get(), format);
    MagickSetFormat(copy.get(), format);
    TEncodedPage encoded;
    MagickResetIterator(copy.get());
    encoded.bytes.reset(MagickGetImagesBlob(copy.get(), &encoded.size));
    if (!encoded.bytes || encoded.size == 0)
        RaiseError(WandErrorText(copy.get()));
    return encoded;
}

// The compression of a TIFF page that keeps every pixel of its 8-bit grey or RGB form: its
// own where that is lossless (none, LZW, Deflate, PackBits); Deflate for the fax and JBIG
// compressions, which hold 1 bit a pixel (the image library would turn every grey pixel of
// the page, a burn's smoothed edge, black or white); none for JPEG and the other lossy ones.
CompressionType LosslessTiffCompression(CompressionType own) {
    switch (own) {
    case NoCompression:
    case LZWCompression:
    case ZipCompression:
    case RLECompression:
        return own;
    case FaxCompression:
    case Group4Compression:
    case JBIG1Compression:
    case JBIG2Compression:
        return ZipCompression;
    default:
        return NoCompression;
    }
}

// The compression each page of a TIFF is written with, kept from the pages as the image
// library would write them all at once: a page without one of its own takes the one of the
// page before (none for the first); each made one that keeps every pixel.
std::vector<CompressionType> TiffCompressions(const TPageList& pages) {
    std::vector<CompressionType> compressions;
    CompressionType before = NoCompression;
    for (const auto& page : pages) {
        const CompressionType own = CompressionType(page->info.compression);
        const CompressionType written =
            LosslessTiffCompression(own == UndefinedCompression ? before : own);
        compressions.push_back(written);
        before = written;
    }
    return compressions;
}

// Numbered files of an earlier save beside fileName that this save would not replace:
// left there, they would mix pages of two documents.
QStringList StaleNumberedFiles(const QString& fileName, const QSet<QString>& written) {
    const QFileInfo target(fileName);
    const QString name = ExtractFileName(fileName);
    const QString ext = ExtractFileExt(name);
    const QString stem = name.left(name.size() - ext.size());
    const QRegularExpression numbered(u'^' + QRegularExpression::escape(stem) + u"-[0-9]+"_qs +
                                      QRegularExpression::escape(ext) + u'$');
    QStringList stale;
    const QDir folder = target.absoluteDir();
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (numbered.match(entry).hasMatch() && !written.contains(folder.absoluteFilePath(entry)))
            stale << entry;
    }
    std::sort(stale.begin(), stale.end());
    return stale;
}

// The system's own reason (no space left on device, ...), where the file's own words say
// nothing.
[[noreturn]] void FailOn(const QString& name, const QFileDevice& file, int error) {
    QString reason = file.errorString();
    if (error != 0 && (reason.isEmpty() || reason == u"Unknown error"))
        reason = QString::fromLocal8Bit(std::strerror(error));
    RaiseError(Utf8(name) + ": " + Utf8(reason));
}

// A file being written: a temporary file beside its target, renamed over the target by
// Commit, and removed when it is dropped uncommitted (a failure, a cancel).
class TPendingFile {
public:
    // A name that is not UTF-8 (a byte kept by NameFromBytes) is written under a stand-in
    // name of the same folder, renamed by the target's own bytes: Qt would write to another
    // name.
    explicit TPendingFile(const QString& name)
        : FName(name), FFile(HasForeignBytes(name) ? StandInFor(name) : name) {
        errno = 0;
        if (!FFile.open(QIODevice::WriteOnly))
            FailOn(FName, FFile, errno);
    }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    const QString& Name() const { return FName; }

    void Write(const char* data, std::size_t size) {
        errno = 0;
        if (FFile.write(data, qint64(size)) != qint64(size))
            FailOn(FName, FFile, errno);
    }

    // The check of what was written, as it lies on the disk: the file is mapped and its bytes
    // handed to the check, so that the check sees exactly what Commit keeps and the file is
    // never held in memory whole.
    TVerification Check(const TOutputCheck& check) {
        errno = 0;
        // Flushed at once, so that a full disk is found here, with its reason.
        if (!FFile.flush())
            FailOn(FName, FFile, errno);
        QFile written;
        errno = 0;
        if (!written.open(FFile.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            FailOn(FName, written, errno);
        const qint64 size = written.size();
        if (size > 0) {
            if (uchar* mapped = written.map(0, size))
                return check(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size),
                             FName);
        }
        // Where the system does not map it, the file is read.
        errno = 0;
        if (!written.seek(0))
            FailOn(FName, written, errno);
        const QByteArray bytes = written.readAll();
        if (written.error() != QFileDevice::NoError)
            FailOn(FName, written, errno);
        return check(bytes, FName);
    }

    void Commit() {
        errno = 0;
        if (!FFile.commit())
            FailOn(FName, FFile, errno);
        if (HasForeignBytes(FName)) {
            const QByteArray standIn = QFile::encodeName(FFile.fileName());
            if (::rename(standIn.constData(), NameBytes(FName).constData()) != 0) {
                const int error = errno;
                ::unlink(standIn.constData());
                RaiseError(Utf8(FName) + ": " + Utf8(qt_error_string(error)));
            }
        }
    }

private:
    // A name beside the target that no other file has: the target's folder by its own
    // name, which must be UTF-8.
    static QString StandInFor(const QString& name) {
        const QString folder = QFileInfo(name).absolutePath();
        QString standIn;
        for (int k = 0;; ++k) {
            standIn = folder + QStringLiteral("/.inkveil-saving-%1-%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(k);
            if (!QFileInfo::exists(standIn))
                return standIn;
        }
    }

    QString FName;
    QSaveFile FFile;
};

// A file written, with the pixel size of each page it must hold.
struct TOutputFile {
    std::unique_ptr<TPendingFile> file;
    std::vector<QSize> pages;
};

QString SizeText(const QSize& size) {
    return size.isEmpty() ? QStringLiteral("no single image")
                          : QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// What a file's check found, and where its pages are not the ones it was given.
QStringList FindingsOf(const TVerification& result, const std::vector<QSize>& pages) {
    QStringList findings = result.findings;
    if (std::size_t(result.pages) != pages.size()) {
        findings << QStringLiteral("the file holds %1 pages, the document %2")
                        .arg(result.pages)
                        .arg(pages.size());
        return findings;
    }
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const QSize found = k < result.pageSizes.size() ? result.pageSizes[k] : QSize();
        if (found != pages[k])
            findings << QStringLiteral("page %1 holds %2 pixels, the document's page %3")
                            .arg(k + 1)
                            .arg(SizeText(found), SizeText(pages[k]));
    }
    return findings;
}

// Keeps all files or none: each, written whole to its temporary file, is checked to hold page
// pixels only, and the pages it was given, then every one is renamed over its target. Returns
// the pages the check found.
int CommitFiles(std::vector<TOutputFile>& files, const TOutputCheck& check, TProgress* progress) {
    CheckStop(progress);
    // Every file is checked before any is kept; the message names the first that fails.
    QString failed;
    QStringList failures;
    int failedFiles = 0;
    int verified = 0;
    for (TOutputFile& output : files) {
        const TVerification result = output.file->Check(check);
        verified += result.pages;
        const QStringList findings = FindingsOf(result, output.pages);
        if (findings.isEmpty())
            continue;
        if (failedFiles++ == 0) {
            failed = output.file->Name();
            failures = findings;
        }
    }
    if (failedFiles > 0) {
        constexpr int Shown = 10;
        QString list = failures.mid(0, Shown).join(QStringLiteral("; "));
        if (failures.size() > Shown)
            list += QStringLiteral("; and %1 more").arg(failures.size() - Shown);
        if (failedFiles > 1)
            list += QStringLiteral(" (and %1 more files fail)").arg(failedFiles - 1);
        RaiseError(Utf8(failed) + ": the file written does not hold the document's page pixels "
                                  "only, so nothing was kept: " + Utf8(list));
    }
    CheckStop(progress);
    for (TOutputFile& output : files)
        output.file->Commit();
    return verified;
}

} // namespace

QString NumberedName(const QString& fileName, int index, int count) {
    const QString ext = ExtractFileExt(fileName);
    const int width = int(QString::number(std::max(count - 1, 0)).size());
    return fileName.left(fileName.size() - ext.size()) + u'-' +
           QStringLiteral("%1").arg(index, width, 10, QLatin1Char('0')) + ext;
}

QString WritePages(const TPageList& pages, const QString& fileName, TProgress* progress,
                   const TOutputCheck& check, int* verifiedPages) {
    const int count = int(pages.size());
    if (count == 0)
        RaiseError(Utf8(fileName) + ": the document has no pages");
    std::vector<QSize> sizes;
    for (const auto& page : pages)
        sizes.push_back(page->Size());
    const auto report = [&](int done) {
        if (progress)
            progress->Report(done, count);
    };
    const auto finish = [&](std::vector<TOutputFile>& files) {
        const int verified = CommitFiles(files, check, progress);
        if (verifiedPages)
            *verifiedPages = verified;
        return files.front().file->Name();
    };

    const QString ext = ExtractFileExt(fileName).toUpper();
    if (ext == u".PDF") {
        std::vector<TOutputFile> files;
        files.push_back({std::make_unique<TPendingFile>(fileName), sizes});
        TPendingFile& out = *files.front().file;
        TPixelPdfWriter pdf(count,
                            [&](const char* data, std::size_t size) { out.Write(data, size); });
        report(0);
        EncodeInOrder<PdfPageImage>(
            count, progress, [&](int i) { return EncodePdfPage(*pages[std::size_t(i)]); },
            [&](int i, PdfPageImage&& page) {
                pdf.AddPage(page);
                report(i + 1);
            });
        pdf.Finish();
        return finish(files);
    }
    bool multiPage = false;
    const char* format = RasterFormatFor(ext, multiPage);
    if (!format)
        RaiseError(Utf8(fileName) + ": cannot write this kind of file; choose a name ending in " +
                   ".pdf, .png or .jpg");
    const auto encode = [&](int i) { return EncodedPage(*pages[std::size_t(i)], format, fileName); };

    if (multiPage) {
        std::vector<TOutputFile> files;
        files.push_back({std::make_unique<TPendingFile>(fileName), sizes});
        TPendingFile& out = *files.front().file;
        TTiffPages tiff(count, [&](const char* data, std::size_t size) { out.Write(data, size); });
        const std::vector<CompressionType> compressions = TiffCompressions(pages);
        const auto encodeTiff = [&](int i) {
            return EncodedPage(*pages[std::size_t(i)], format, fileName,
                               compressions[std::size_t(i)]);
        };
        report(0);
        EncodeInOrder<TEncodedPage>(count, progress, encodeTiff, [&](int i, TEncodedPage&& page) {
            tiff.Append(reinterpret_cast<const char*>(page.bytes.get()), page.size);
            report(i + 1);
        });
        return finish(files);
    }

    const bool numbered = count > 1;
    QStringList names;
    if (numbered) {
        for (int i = 0; i < count; ++i)
            names << NumberedName(fileName, i, count);
    } else {
        names << fileName;
    }
    QSet<QString> written;
    for (const QString& name : names)
        written.insert(QFileInfo(name).absoluteFilePath());
    const QStringList stale = StaleNumberedFiles(fileName, written);
    if (!stale.isEmpty()) {
        constexpr int Shown = 5;
        QString list = stale.mid(0, Shown).join(u", ");
        if (stale.size() > Shown)
            list += QStringLiteral(" and %1 more").arg(stale.size() - Shown);
        RaiseError(Utf8(fileName) + ": the folder holds " + Utf8(list) +
                   " of an earlier save, which this save of " + std::to_string(count) +
                   (count == 1 ? " page" : " pages") +
                   " would leave beside its own; remove them or choose another name");
    }

    // One file a page, each written as its page comes in turn.
    std::vector<TOutputFile> files(static_cast<std::size_t>(count));
    report(0);
    EncodeInOrder<TEncodedPage>(count, progress, encode, [&](int i, TEncodedPage&& page) {
        TOutputFile& output = files[std::size_t(i)];
        output.file = std::make_unique<TPendingFile>(names[i]);
        output.file->Write(reinterpret_cast<const char*>(page.bytes.get()), page.size);
        output.pages = {sizes[std::size_t(i)]};
        report(i + 1);
    });
    return finish(files);
}

} // namespace inkveil
