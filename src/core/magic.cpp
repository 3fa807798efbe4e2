/*
 * Keeps a document of page rasters in one image-library image list and edits, shows and saves it.
 * The list's iterator is the current page: GetPageIndex and SetPageIndex move it, and GetPixel,
 * DrawToBitmap, DrawStroke, DrawStrokeByLibrary and DrawBox act on the image it points at. AddFile
 * identifies a file by its first bytes, reads it into a separate list and appends that list only
 * once the whole read has succeeded. SaveToFile encodes the pages as a pixel-only PDF or through
 * the image library's coders, and hands every file to CommitFiles. Saving moves the iterator, so
 * SaveToFile restores the current page when it returns or throws.
 */
#include "magic.h"

#include "errors.h"
#include "filenames.h"
#include "ghostscript.h"
#include "intake.h"
#include "pdfreader.h"
#include "pdfwriter.h"
#include "strokemask.h"
#include "wandptr.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <thread>

namespace inkveil {

namespace {

// Used both as the wand's read resolution and as the dots per inch that ReadPdfPages rasterises
// PDF pages at, so PDF pages come in at 150 dpi.
constexpr double ReadResolution = 150.0;

// The header stores the wand as the opaque _MagickWand type; every use casts it back here.
MagickWand* Wand(_MagickWand* wand) {
    return reinterpret_cast<MagickWand*>(wand);
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Reads a raster image file with its format given explicitly, from memory, so that
// nothing in the file's name can choose a coder or reach another file.
void ReadImageFile(MagickWand* into, const QString& fileName, FileKind kind) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));

    // The format is set on the wand before the blob is read, so the coder is chosen by the sniffed
    // kind rather than by anything inside the bytes or the name.
    MagickSetFormat(into, MagickFormatOf(kind));
    if (MagickReadImageBlob(into, bytes.constData(), std::size_t(bytes.size())) == MagickFalse)
        RaiseError(Utf8(fileName) + ": " + WandErrorText(into));
    // A read can report success yet still record an error-severity exception. Error or worse fails
    // the file, while lower severities are cleared at the next step so that a later WandErrorText
    // does not report them.
    ExceptionType severity = UndefinedException;
    MagickTextPtr recorded(MagickGetException(into, &severity));
    if (severity >= ErrorException)
        RaiseError(Utf8(fileName) + ": " + (recorded ? recorded.get() : "read error"));
    MagickClearException(into);
    // Bytes that decode without error but yield no image are refused here, so callers never append
    // an empty list.
    if (MagickGetNumberImages(into) == 0)
        RaiseError(Utf8(fileName) + ": the file holds no image");
}

// The iterator is reset and then advanced, so the first MagickNextImage lands on the first page.
// The iterator is left at the end, or at the first page that has alpha.
bool AnyPageHasAlpha(MagickWand* wand) {
    MagickResetIterator(wand);
    while (MagickNextImage(wand) != MagickFalse) {
        if (MagickGetImageAlphaChannel(wand) != MagickFalse)
            return true;
    }
    return false;
}

// Flattens every page onto its background, keeping the page order: each pass takes the
// last page not yet flattened and puts its flattened copy in front.
void FlattenPages(MagickWand* wand) {
    // Trace with pages A, B: the first pass merges B and inserts B' at the front (B', A, B), then
    // removes the last (B', A). The second pass merges A, giving A', B', A, then A', B'. The count
    // n fixes the number of passes, so pages inserted at the front are never merged again.
    for (std::size_t n = MagickGetNumberImages(wand); n > 0; --n) {
        MagickSetLastIterator(wand);
        MagickWandPtr merged(MagickMergeImageLayers(wand, MergeLayer));
        // The unflattened page is removed below: without its flattened copy it would be
        // lost, so a failed merge fails the whole read.
        if (!merged)
            RaiseError(WandErrorText(wand));
        MagickSetFirstIterator(wand);
        MagickAddImage(wand, merged.get());
        merged.reset();
        MagickSetLastIterator(wand);
        MagickRemoveImage(wand);
    }
}

// The page's resolution in dots per inch; 72 where the image has none.
void PageDpi(const Image* image, double& dpiX, double& dpiY) {
    // The negated comparisons also catch NaN as well as zero and negative values. If either axis
    // is missing, both fall back to 72, so the page is never given a mixed resolution.
    dpiX = image->x_resolution;
    dpiY = image->y_resolution;
    if (image->units == PixelsPerCentimeterResolution) {
        // Pixels per centimetre become dots per inch; for example, 59.06 per cm gives 150 dpi.
        dpiX *= 2.54;
        dpiY *= 2.54;
    }
    if (!(dpiX > 0.0) || !(dpiY > 0.0)) {
        dpiX = 72.0;
        dpiY = 72.0;
    }
}

// A colour value of the GUI (red in bits 0-7, green 8-15, blue 16-23) as an opaque page
// pixel: each 8-bit channel widened to 16 bits as v * 257.
PixelPacket PagePixelOf(std::uint32_t colour) {
    PixelPacket pixel{};
    pixel.red = Quantum((colour & 0xff) * 257);
    pixel.green = Quantum(((colour >> 8) & 0xff) * 257);
    pixel.blue = Quantum(((colour >> 16) & 0xff) * 257);
    pixel.opacity = 0;
    return pixel;
}

// A 16-bit channel of a pixel with the given opacity (0 opaque), laid over white paper.
inline unsigned OverWhite(unsigned channel, unsigned opacity) {
    // Opacity 0 keeps the channel and 65535 gives white. Example: channel 0 with opacity 32768
    // gives (0 + 65535*32768 + 32767) / 65535 = 32768, with the +32767 rounding to nearest. The
    // two products sum to at most 65535², so the total fits in 32 bits.
    const unsigned alpha = 65535u - opacity;
    return (channel * alpha + 65535u * opacity + 32767u) / 65535u;
}

// One page as 8-bit RGB, partly transparent pixels laid over white.
std::vector<std::uint8_t> PageRgb(const Image* image) {
    // Returns 3 bytes per pixel, row after row, each the high byte of the 16-bit channel; 0x80FF
    // becomes 0x80.
    const std::size_t width = image->columns;
    const std::size_t height = image->rows;
    std::vector<std::uint8_t> rgb(width * height * 3);
    ExceptionInfo* exception = AcquireExceptionInfo();
    CacheView* view = AcquireVirtualCacheView(image, exception);
    std::uint8_t* out = rgb.data();
    const bool matte = image->matte != MagickFalse;
    for (std::size_t y = 0; y < height; ++y) {
        const PixelPacket* p = GetCacheViewVirtualPixels(view, 0, ssize_t(y), width, 1, exception);
        // RaiseError throws, so the view and the exception info are freed before it, and the
        // reason is copied out before its owner is destroyed.
        if (!p) {
            DestroyCacheView(view);
            std::string text = exception->reason ? exception->reason : "cannot read page pixels";
            DestroyExceptionInfo(exception);
            RaiseError(text);
        }
        for (std::size_t x = 0; x < width; ++x, ++p) {
            unsigned r = p->red, g = p->green, b = p->blue;
            if (matte && p->opacity != 0) {
                r = OverWhite(r, p->opacity);
                g = OverWhite(g, p->opacity);
                b = OverWhite(b, p->opacity);
            }
            *out++ = std::uint8_t(r >> 8);
            *out++ = std::uint8_t(g >> 8);
            *out++ = std::uint8_t(b >> 8);
        }
    }
    DestroyCacheView(view);
    DestroyExceptionInfo(exception);
    return rgb;
}

std::vector<const Image*> PagesOf(MagickWand* wand) {
    std::vector<const Image*> pages;
    MagickResetIterator(wand);
    while (MagickNextImage(wand) != MagickFalse)
        pages.push_back(GetImageFromMagickWand(wand));
    return pages;
}

// The pixel-only PDF of all pages, compressed on every core.
QByteArray PdfOf(MagickWand* wand) {
    // PagesOf leaves the wand's iterator past the last page; SaveToFile restores it. Each page
    // writes only its own slot in pages and failures, so the threads share nothing but the
    // counter.
    const std::vector<const Image*> images = PagesOf(wand);
    std::vector<PdfPageImage> pages(images.size());
    std::vector<std::exception_ptr> failures(images.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic post-increment hands each index to exactly one thread; a thread stops once it
        // draws an index past the end.
        for (std::size_t i = next++; i < images.size(); i = next++) {
            try {
                PdfPageImage& page = pages[i];
                page.width = int(images[i]->columns);
                page.height = int(images[i]->rows);
                PageDpi(images[i], page.dpiX, page.dpiY);
                std::vector<std::uint8_t> rgb = PageRgb(images[i]);
                const std::size_t count = std::size_t(page.width) * std::size_t(page.height);
                if (IsGrey(rgb.data(), count)) {
                    // The grey page is compacted in place: k*3 is never less than k, so each write
                    // lands on a byte already read.
                    for (std::size_t k = 0; k < count; ++k)
                        rgb[k] = rgb[k * 3];
                    page.components = 1;
                }
                page.deflated = DeflateRows(rgb.data(), page.width, page.height, page.components);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    // hardware_concurrency may return 0, hence the floor of 1. The calling thread also works, so
    // only threads-1 extra threads are started.
    const unsigned threads = std::max(
        1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(images.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    // Only after every thread has joined is the first failure in page order rethrown; later
    // failures are dropped.
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return BuildPixelPdf(pages);
}

// Output formats written by the image library, by upper-case extension.
const char* RasterFormatFor(const QString& upperExt, bool& multiPage) {
    // Only TIFF and unrecognised extensions set multiPage. For example, ".TIF" gives "TIFF" with
    // multiPage true, and ".GIF" gives nullptr.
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

// The image library's naming of several images in a single-image format: the scene
// number after a hyphen, before the extension (out.png gives out-0.png, out-1.png, ...).
QString NumberedName(const QString& fileName, std::size_t scene) {
    const QString ext = ExtractFileExt(fileName);
    return fileName.left(fileName.size() - ext.size()) + u'-' + QString::number(scene) + ext;
}

// An encoded copy of the page, stripped of profiles, comments and every other property
// that did not come from its pixels.
QByteArray EncodedPage(MagickWand* pages, const char* format) {
    // The strip and format changes are made on a clone, so the document's own pages keep their
    // profiles and properties. The pHYs artifact only affects PNG output.
    MagickWandPtr copy(CloneMagickWand(pages));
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
    using BlobPtr = std::unique_ptr<unsigned char, Deleter<&MagickRelinquishMemory>>;
    // MagickGetImagesBlob encodes every image in the copy into one blob; this is how a TIFF gets
    // all its pages. The blob is released through MagickRelinquishMemory.
    BlobPtr blob(MagickGetImagesBlob(copy.get(), &length));
    if (!blob || length == 0)
        RaiseError(WandErrorText(copy.get()));
    return QByteArray(reinterpret_cast<const char*>(blob.get()), qsizetype(length));
}

// Writes all files or none: each goes to a temporary file beside its target and is
// renamed over it only after every one has been written.
void CommitFiles(const std::vector<std::pair<QString, QByteArray>>& files) {
    // If an open or write throws, the QSaveFile objects created so far are destroyed uncommitted,
    // and their temporary files are discarded. No target is touched until every write has
    // succeeded.
    std::vector<std::unique_ptr<QSaveFile>> outputs;
    for (const auto& [name, bytes] : files) {
        auto out = std::make_unique<QSaveFile>(name);
        if (!out->open(QIODevice::WriteOnly))
            RaiseError(Utf8(name) + ": " + Utf8(out->errorString()));
        if (out->write(bytes) != bytes.size())
            RaiseError(Utf8(name) + ": " + Utf8(out->errorString()));
        outputs.push_back(std::move(out));
    }
    for (auto& out : outputs) {
        if (!out->commit())
            RaiseError(Utf8(out->fileName()) + ": " + Utf8(out->errorString()));
    }
}

} // namespace

// A missing or empty library description becomes a fixed text, so the raised message is never
// blank.
std::string WandErrorText(MagickWand* wand) {
    ExceptionType severity = UndefinedException;
    MagickTextPtr description(MagickGetException(wand, &severity));
    std::string text = description ? description.get() : "";
    return text.empty() ? "unknown image-library error" : text;
}

TMyMagic::TMyMagic()
    : FWand(reinterpret_cast<_MagickWand*>(NewMagickWand())),
      FStrokeMask(std::make_unique<TStrokeMask>()) {}

TMyMagic::~TMyMagic() {
    DestroyMagickWand(Wand(FWand));
}

void TMyMagic::Clear() {
    ClearMagickWand(Wand(FWand));
}

void TMyMagic::AddFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        RaiseError(Utf8(fileName) + ": no such file");
    if (!info.isFile())
        RaiseError(Utf8(fileName) + ": not a file");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));
    const FileKind kind = SniffFileKind(file.read(1024));
    file.close();

    // The pages are read into a separate list, so a failed read throws before the document
    // changes.
    MagickWandPtr temporary(NewMagickWand());
    // The resolution must be set before reading, because it governs how the reader rasterises
    // vector input.
    MagickSetResolution(temporary.get(), ReadResolution, ReadResolution);
    if (kind == FileKind::Pdf)
        ReadPdfPages(temporary.get(), fileName, int(ReadResolution));
    else if (kind != FileKind::Unknown)
        ReadImageFile(temporary.get(), fileName, kind);
    else
        RaiseError(Utf8(fileName) +
                   ": not a PDF document or a supported image (JPEG, PNG, TIFF, GIF, BMP)");

    // The index is taken before the append. Appending moves the iterator to the new pages, so it
    // is restored afterwards. An empty document gives -1, and max(-1, 0) makes the first new page
    // current.
    const int index = GetPageIndex();
    // Pages rendered onto white are opaque already: flattening them changes no pixel.
    if (IsPdfName(fileName) && AnyPageHasAlpha(temporary.get()))
        FlattenPages(temporary.get());

    // With the iterator at the last page, MagickAddImage inserts the new list after it, that is,
    // at the end of the document.
    MagickSetLastIterator(Wand(FWand));
    MagickAddImage(Wand(FWand), temporary.get());
    temporary.reset();

    if (GetPageCount() > 0)
        SetPageIndex(std::max(index, 0));
}

void TMyMagic::SaveToFile(const QString& fileName) {
    if (GetPageCount() == 0)
        RaiseError(Utf8(fileName) + ": the document has no pages");
    QString ext = ExtractFileExt(fileName).toUpper();
    const int current = GetPageIndex();
    // The destructor runs on both the return and a throw, undoing the iterator moves made by
    // PdfOf, EncodedPage and the per-page loop.
    struct RestoreIndex {
        TMyMagic* doc;
        int index;
        ~RestoreIndex() { doc->SetPageIndex(index); }
    } restore{this, current};

    if (ext == u".PDF") {
        CommitFiles({{fileName, PdfOf(Wand(FWand))}});
        return;
    }
    bool multiPage = false;
    const char* format = RasterFormatFor(ext, multiPage);
    if (!format)
        RaiseError(Utf8(fileName) + ": cannot write this kind of file; choose a name ending in " +
                   ".pdf, .png or .jpg");
    std::vector<std::pair<QString, QByteArray>> files;
    const int count = GetPageCount();
    // TIFF, or any single page, goes out as one blob of the whole list. Otherwise each page is
    // taken alone: three pages saved as out.png give out-0.png, out-1.png and out-2.png.
    if (multiPage || count == 1) {
        files.emplace_back(fileName, EncodedPage(Wand(FWand), format));
    } else {
        for (int i = 0; i < count; ++i) {
            MagickSetIteratorIndex(Wand(FWand), i);
            MagickWandPtr page(MagickGetImage(Wand(FWand)));
            files.emplace_back(NumberedName(fileName, std::size_t(i)),
                               EncodedPage(page.get(), format));
        }
    }
    CommitFiles(files);
}

int TMyMagic::GetPageIndex() const {
    if (GetPageCount() == 0)
        return -1;
    // The current page is the wand's iterator position, so every per-page call depends on it.
    return int(MagickGetIteratorIndex(Wand(FWand)));
}

void TMyMagic::SetPageIndex(int index) {
    // An index the library refuses leaves an exception recorded on the wand; it is cleared so that
    // a later WandErrorText does not report it.
    if (MagickSetIteratorIndex(Wand(FWand), index) == MagickFalse)
        MagickClearException(Wand(FWand));
}

int TMyMagic::GetPageCount() const {
    return int(MagickGetNumberImages(Wand(FWand)));
}

QSize TMyMagic::GetPageSize() const {
    if (GetPageCount() == 0)
        return {0, 0};
    return QSize(int(MagickGetImageWidth(Wand(FWand))), int(MagickGetImageHeight(Wand(FWand))));
}

QRgba64 TMyMagic::GetPixel(int x, int y) const {
    const Image* page = GetPageCount() > 0 ? GetImageFromMagickWand(Wand(FWand)) : nullptr;
    // Bounds are checked before any pixel access, so a point off the page throws rather than
    // reading a virtual pixel.
    if (!page || x < 0 || y < 0 || std::size_t(x) >= page->columns || std::size_t(y) >= page->rows)
        RaiseError("no page pixel at " + std::to_string(x) + ", " + std::to_string(y));
    PixelPacket pixel{};
    ExceptionInfo* exception = AcquireExceptionInfo();
    GetOneVirtualPixel(page, x, y, &pixel, exception);
    DestroyExceptionInfo(exception);
    // Library opacity counts up from opaque, so alpha is its complement. A page without a matte
    // channel is reported as fully opaque.
    const quint16 alpha = page->matte != MagickFalse ? quint16(65535 - pixel.opacity) : 65535;
    return QRgba64::fromRgba64(pixel.red, pixel.green, pixel.blue, alpha);
}

void TMyMagic::RaiseWandError(_MagickWand* wand) {
    RaiseError(WandErrorText(Wand(wand)));
}

void TMyMagic::DrawToBitmap(QImage& bitmap) const {
    const Image* page = GetPageCount() > 0 ? GetImageFromMagickWand(Wand(FWand)) : nullptr;
    if (!page) {
        bitmap = QImage();
        return;
    }
    const int width = int(page->columns);
    const int height = int(page->rows);
    // An existing bitmap of the same size and format is reused, so redrawing the same page
    // allocates nothing. A null result after allocation means the memory was not available.
    if (bitmap.width() != width || bitmap.height() != height ||
        bitmap.format() != QImage::Format_RGB32)
        bitmap = QImage(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        RaiseError("not enough memory to show a page of " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels");

    ExceptionInfo* exception = AcquireExceptionInfo();
    CacheView* view = AcquireVirtualCacheView(page, exception);
    const bool matte = page->matte != MagickFalse;
    bool failed = false;
    // A failed row stops the loop. The reason is copied before the exception info is freed, and it
    // is raised only after cleanup.
    for (int y = 0; y < height && !failed; ++y) {
        const PixelPacket* p =
            GetCacheViewVirtualPixels(view, 0, y, std::size_t(width), 1, exception);
        if (!p) {
            failed = true;
            break;
        }
        auto* out = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        if (!matte) {
            for (int x = 0; x < width; ++x, ++p)
                out[x] = 0xff000000u | (unsigned(p->red >> 8) << 16) |
                         (unsigned(p->green >> 8) << 8) | unsigned(p->blue >> 8);
        } else {
            // Partly transparent pixels of image pages are shown laid over white paper.
            for (int x = 0; x < width; ++x, ++p) {
                const unsigned r = OverWhite(p->red, p->opacity);
                const unsigned g = OverWhite(p->green, p->opacity);
                const unsigned b = OverWhite(p->blue, p->opacity);
                out[x] = 0xff000000u | ((r >> 8) << 16) | ((g >> 8) << 8) | (b >> 8);
            }
        }
    }
    DestroyCacheView(view);
    std::string reason = failed && exception->reason ? exception->reason : "";
    DestroyExceptionInfo(exception);
    if (failed)
        RaiseError(reason.empty() ? "cannot read the page's pixels" : reason);
}

void TMyMagic::DrawStroke(std::uint32_t colour, int width, int pointCount,
                          const PointInfo* points) {
    if (GetPageCount() == 0 || pointCount < 1 || !points)
        return;
    Image* page = GetImageFromMagickWand(Wand(FWand));
    const int pageWidth = int(page->columns);
    const int pageHeight = int(page->rows);
    // Matches compares the width, the points and the page size against the cached mask, so burning
    // the same stroke into further pages of equal size skips the rasterising.
    if (!FStrokeMask->Matches(width, pointCount, points, pageWidth, pageHeight))
        FStrokeMask->Build(width, pointCount, points, pageWidth, pageHeight);
    const QImage& coverage = FStrokeMask->coverage();
    if (coverage.isNull())
        return;

    // Each covered pixel moves towards the stroke colour by its coverage; fully covered
    // pixels take exactly the colour, widened to 16 bits as v * 257, and become opaque.
    const PixelPacket ink = PagePixelOf(colour);
    const unsigned red = ink.red;
    const unsigned green = ink.green;
    const unsigned blue = ink.blue;
    // The coverage image covers only the stroke's region, placed at origin in page pixels; rows
    // are fetched and synced one at a time.
    const QPoint origin = FStrokeMask->origin();
    ExceptionInfo* exception = AcquireExceptionInfo();
    CacheView* view = AcquireAuthenticCacheView(page, exception);
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar* a = coverage.constScanLine(y);
        PixelPacket* p = GetCacheViewAuthenticPixels(view, origin.x(), origin.y() + y,
                                                     std::size_t(coverage.width()), 1, exception);
        // A failed fetch or sync ends the burn silently; the rows already synced stay drawn.
        if (!p)
            break;
        for (int x = 0; x < coverage.width(); ++x, ++p) {
            const unsigned k = a[x];
            if (k == 0)
                continue;
            if (k == 255) {
                p->red = Quantum(red);
                p->green = Quantum(green);
                p->blue = Quantum(blue);
                p->opacity = 0;
                continue;
            }
            const unsigned rest = 255 - k;
            // Example with k = 128 over white (65535) in black ink: (65535*127 + 0 + 127) / 255 =
            // 32639. Opacity shrinks by rest/255, so covered pixels become more opaque.
            p->red = Quantum((p->red * rest + red * k + 127) / 255);
            p->green = Quantum((p->green * rest + green * k + 127) / 255);
            p->blue = Quantum((p->blue * rest + blue * k + 127) / 255);
            p->opacity = Quantum((p->opacity * rest + 127) / 255);
        }
        if (SyncCacheViewAuthenticPixels(view, exception) == MagickFalse)
            break;
    }
    DestroyCacheView(view);
    DestroyExceptionInfo(exception);
}

void TMyMagic::DrawStrokeByLibrary(std::uint32_t colour, int width, int pointCount,
                                   const PointInfo* points) {
    // Both layouts must match, because the points are passed to the library by reinterpret_cast.
    static_assert(sizeof(PointInfo) == sizeof(::PointInfo));
    if (GetPageCount() == 0 || pointCount < 1 || !points)
        return;
    DrawingWandPtr draw(NewDrawingWand());
    PixelWandPtr pixel(NewPixelWand());
    const PixelPacket stroke = PagePixelOf(colour);
    DrawSetStrokeWidth(draw.get(), double(width));
    DrawSetStrokeLineCap(draw.get(), RoundCap);
    DrawSetStrokeLineJoin(draw.get(), RoundJoin);
    // The stroke colour is taken from the pixel wand when DrawSetStrokeColor is called, so the
    // same pixel wand can then be set to "none" for the fill. Without that fill, the polyline
    // would be filled as a closed shape.
    PixelSetQuantumColor(pixel.get(), &stroke);
    DrawSetStrokeColor(draw.get(), pixel.get());
    PixelSetColor(pixel.get(), "none");
    DrawSetFillColor(draw.get(), pixel.get());
    DrawPolyline(draw.get(), std::size_t(pointCount), reinterpret_cast<const ::PointInfo*>(points));
    // A drawing failure is cleared rather than raised, so this call never throws for it.
    if (MagickDrawImage(Wand(FWand), draw.get()) == MagickFalse)
        MagickClearException(Wand(FWand));
}

void TMyMagic::DrawBox(std::uint32_t colour, double x, double y, double w, double h) {
    if (GetPageCount() == 0)
        return;
    Image* page = GetImageFromMagickWand(Wand(FWand));
    // Clamped to the page before rounding, so that no edge can overflow.
    const auto clamp = [](double v, std::size_t limit) {
        // Clamping keeps each value between 0 and the page size before lround. For example, x =
        // 10.4 and w = 5.2 give columns 10 to 16, that is 6 pixels; x = -5 and w = 3 give 0 to 0,
        // so nothing is drawn.
        return long(std::lround(std::clamp(v, 0.0, double(limit))));
    };
    const long left = clamp(x, page->columns);
    const long top = clamp(y, page->rows);
    const long right = clamp(x + w, page->columns);
    const long bottom = clamp(y + h, page->rows);
    if (right <= left || bottom <= top)
        return;
    const PixelPacket ink = PagePixelOf(colour);
    ExceptionInfo* exception = AcquireExceptionInfo();
    CacheView* view = AcquireAuthenticCacheView(page, exception);
    for (long row = top; row < bottom; ++row) {
        PixelPacket* p =
            GetCacheViewAuthenticPixels(view, left, row, std::size_t(right - left), 1, exception);
        if (!p)
            break;
        for (long col = left; col < right; ++col, ++p)
            *p = ink;
        if (SyncCacheViewAuthenticPixels(view, exception) == MagickFalse)
            break;
    }
    DestroyCacheView(view);
    DestroyExceptionInfo(exception);
}

} // namespace inkveil
