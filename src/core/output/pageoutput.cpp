#include "pageoutput.h"

#include "errors.h"
#include "filenames.h"
#include "pagepixels.h"
#include "pdfwriter.h"
#include "progress.h"
#include "wandptr.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace inkveil {

namespace {

// The page's resolution in dots per inch; 72 where the image has none.
void PageDpi(const Image* image, double& dpiX, double& dpiY) {
    dpiX = image->x_resolution;
    dpiY = image->y_resolution;
    if (image->units == PixelsPerCentimeterResolution) {
        dpiX *= 2.54;
        dpiY *= 2.54;
    }
    if (!(dpiX > 0.0) || !(dpiY > 0.0)) {
        dpiX = 72.0;
        dpiY = 72.0;
    }
}

// One page as 8-bit RGB rows.
std::vector<std::uint8_t> PageRgb(const Image* image) {
    TPagePixels pixels(image);
    const std::size_t rowBytes = std::size_t(pixels.Width()) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * std::size_t(pixels.Height()));
    for (int y = 0; y < pixels.Height(); ++y)
        pixels.RgbRow(y, rgb.data() + rowBytes * std::size_t(y));
    return rgb;
}

std::vector<const Image*> PagesOf(MagickWand* wand) {
    std::vector<const Image*> pages;
    MagickResetIterator(wand);
    while (MagickNextImage(wand) != MagickFalse)
        pages.push_back(GetImageFromMagickWand(wand));
    return pages;
}

// The pixel-only PDF of the pages, compressed on every core.
QByteArray PdfOf(const std::vector<const Image*>& images, TProgress* progress) {
    std::vector<PdfPageImage> pages(images.size());
    std::vector<std::exception_ptr> failures(images.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (std::size_t i = next++; i < images.size() && !stop; i = next++) {
            try {
                CheckStop(progress);
                PdfPageImage& page = pages[i];
                page.width = int(images[i]->columns);
                page.height = int(images[i]->rows);
                PageDpi(images[i], page.dpiX, page.dpiY);
                std::vector<std::uint8_t> rgb = PageRgb(images[i]);
                const std::size_t count = std::size_t(page.width) * std::size_t(page.height);
                if (IsGrey(rgb.data(), count)) {
                    for (std::size_t k = 0; k < count; ++k)
                        rgb[k] = rgb[k * 3];
                    page.components = 1;
                }
                page.deflated = DeflateRows(rgb.data(), page.width, page.height, page.components);
                if (progress)
                    progress->Report(++done, int(images.size()));
            } catch (...) {
                failures[i] = std::current_exception();
                stop = true;
            }
        }
    };
    const unsigned threads = std::max(
        1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(images.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return BuildPixelPdf(pages);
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

// An encoded copy of the pages, stripped of profiles, comments and every other property
// that did not come from their pixels.
QByteArray EncodedPages(MagickWand* pages, const char* format) {
    const TCNumbers numbers;
    MagickWandPtr copy(CloneMagickWand(pages));
    if (!copy)
        RaiseError(WandErrorText(pages));
    MagickResetIterator(copy.get());
    while (MagickNextImage(copy.get()) != MagickFalse) {
        MagickStripImage(copy.get());
        // The resolution is the page's own, not the source's: keep it, so that the page
        // keeps its size in print.
        MagickSetImageArtifact(copy.get(), "png:include-chunk", "pHYs");
        MagickSetImageFormat(copy.get(), format);
    }
    MagickSetFormat(copy.get(), format);
    std::size_t length = 0;
    MagickResetIterator(copy.get());
    MagickBlobPtr blob(MagickGetImagesBlob(copy.get(), &length));
    if (!blob || length == 0)
        RaiseError(WandErrorText(copy.get()));
    return QByteArray(reinterpret_cast<const char*>(blob.get()), qsizetype(length));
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

// A file to write, with the pixel size of each page it must hold.
struct TOutputFile {
    QString name;
    QByteArray bytes;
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

// Writes all files or none: each is checked to hold page pixels only, and the pages it was
// given, then goes to a temporary file beside its target and is renamed over it only after
// every one has been written. The bytes checked are those written. Returns the pages the
// check found.
int CommitFiles(const std::vector<TOutputFile>& files, const TOutputCheck& check) {
    // Every file is checked before any is kept; the message names the first that fails.
    QString failed;
    QStringList failures;
    int failedFiles = 0;
    int verified = 0;
    for (const TOutputFile& file : files) {
        const TVerification result = check(file.bytes, file.name);
        verified += result.pages;
        const QStringList findings = FindingsOf(result, file.pages);
        if (findings.isEmpty())
            continue;
        if (failedFiles++ == 0) {
            failed = file.name;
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
    // The system's own reason (no space left on device, ...), where the file's own words
    // say nothing.
    const auto fail = [](const QString& name, const QFileDevice& file, int error) {
        QString reason = file.errorString();
        if (error != 0 && (reason.isEmpty() || reason == u"Unknown error"))
            reason = QString::fromLocal8Bit(std::strerror(error));
        RaiseError(Utf8(name) + ": " + Utf8(reason));
    };
    std::vector<std::unique_ptr<QSaveFile>> outputs;
    for (const auto& [name, bytes, pages] : files) {
        auto out = std::make_unique<QSaveFile>(name);
        errno = 0;
        if (!out->open(QIODevice::WriteOnly))
            fail(name, *out, errno);
        errno = 0;
        // Flushed at once, so that a full disk is found here, with its reason.
        if (out->write(bytes) != bytes.size() || !out->flush())
            fail(name, *out, errno);
        outputs.push_back(std::move(out));
    }
    for (auto& out : outputs) {
        errno = 0;
        if (!out->commit())
            fail(out->fileName(), *out, errno);
    }
    return verified;
}

// Puts the list's current image back however the write ends.
class TKeepIndex {
public:
    explicit TKeepIndex(MagickWand* wand) : FWand(wand), FIndex(MagickGetIteratorIndex(wand)) {}
    ~TKeepIndex() {
        if (MagickSetIteratorIndex(FWand, FIndex) == MagickFalse)
            MagickClearException(FWand);
    }
    TKeepIndex(const TKeepIndex&) = delete;
    TKeepIndex& operator=(const TKeepIndex&) = delete;

private:
    MagickWand* FWand;
    ssize_t FIndex;
};

} // namespace

QString NumberedName(const QString& fileName, int index, int count) {
    const QString ext = ExtractFileExt(fileName);
    const int width = int(QString::number(std::max(count - 1, 0)).size());
    return fileName.left(fileName.size() - ext.size()) + u'-' +
           QStringLiteral("%1").arg(index, width, 10, QLatin1Char('0')) + ext;
}

QString WritePages(_MagickWand* list, const QString& fileName, TProgress* progress,
                   const TOutputCheck& check, int* verifiedPages) {
    MagickWand* wand = Wand(list);
    const int count = int(MagickGetNumberImages(wand));
    if (count == 0)
        RaiseError(Utf8(fileName) + ": the document has no pages");
    const TKeepIndex keep(wand);
    const std::vector<const Image*> pages = PagesOf(wand);
    std::vector<QSize> sizes;
    for (const Image* page : pages)
        sizes.emplace_back(int(page->columns), int(page->rows));
    int verified = 0;
    const QString ext = ExtractFileExt(fileName).toUpper();
    if (ext == u".PDF") {
        verified = CommitFiles({{fileName, PdfOf(pages, progress), sizes}}, check);
        if (verifiedPages)
            *verifiedPages = verified;
        return fileName;
    }
    bool multiPage = false;
    const char* format = RasterFormatFor(ext, multiPage);
    if (!format)
        RaiseError(Utf8(fileName) + ": cannot write this kind of file; choose a name ending in " +
                   ".pdf, .png or .jpg");

    const bool numbered = !multiPage && count > 1;
    QStringList names;
    if (numbered) {
        for (int i = 0; i < count; ++i)
            names << NumberedName(fileName, i, count);
    } else {
        names << fileName;
    }
    if (!multiPage) {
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
    }

    std::vector<TOutputFile> files;
    if (!numbered) {
        if (progress)
            progress->Report(0, 1);
        files.push_back({fileName, EncodedPages(wand, format), sizes});
        if (progress)
            progress->Report(1, 1);
    } else {
        for (int i = 0; i < count; ++i) {
            CheckStop(progress);
            if (progress)
                progress->Report(i, count);
            MagickWandPtr page(NewMagickWandFromImage(pages[std::size_t(i)]));
            if (!page)
                RaiseError(Utf8(fileName) + ": not enough memory to write its pages");
            files.push_back({names[i], EncodedPages(page.get(), format), {sizes[std::size_t(i)]}});
        }
    }
    CheckStop(progress);
    verified = CommitFiles(files, check);
    if (verifiedPages)
        *verifiedPages = verified;
    return files.front().name;
}

} // namespace inkveil
