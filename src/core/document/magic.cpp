#include "magic.h"

#include "constants.h"
#include "errors.h"
#include "filenames.h"
#include "imagereader.h"
#include "intake.h"
#include "pageoutput.h"
#include "pagepixels.h"
#include "pdfreader.h"
#include "progress.h"
#include "resources.h"
#include "strokemask.h"
#include "verify.h"
#include "wandptr.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace inkveil {

void TWandDeleter::operator()(_MagickWand* wand) const noexcept {
    DestroyMagickWand(reinterpret_cast<MagickWand*>(wand));
}

namespace {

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
    for (std::size_t n = MagickGetNumberImages(wand); n > 0; --n) {
        MagickSetLastIterator(wand);
        MagickWandPtr merged(MagickMergeImageLayers(wand, MergeLayer));
        // The unflattened page is removed below: without its flattened copy it would be
        // lost, so a failed step fails the whole read.
        if (!merged)
            RaiseError(WandErrorText(wand));
        MagickSetFirstIterator(wand);
        if (MagickAddImage(wand, merged.get()) == MagickFalse)
            RaiseError(WandErrorText(wand));
        merged.reset();
        MagickSetLastIterator(wand);
        if (MagickRemoveImage(wand) == MagickFalse)
            RaiseError(WandErrorText(wand));
    }
}

// Makes every image of the list a page of the one page model.
void MakePagesOfModel(MagickWand* wand, TProgress* progress) {
    const int count = int(MagickGetNumberImages(wand));
    int done = 0;
    MagickResetIterator(wand);
    while (MagickNextImage(wand) != MagickFalse) {
        CheckStop(progress);
        MakePageModel(GetImageFromMagickWand(wand));
        if (progress)
            progress->Report(++done, count);
    }
}

// A colour value of the GUI (red in bits 0-7, green 8-15, blue 16-23) as 8-bit channels.
struct Rgb8 {
    unsigned red;
    unsigned green;
    unsigned blue;
};
Rgb8 Rgb8Of(std::uint32_t colour) {
    return {colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff};
}

} // namespace

namespace {
std::atomic<int> pageLimit{DefaultPageLimit};

// Stamps of page pixels, unique in the process.
std::uint64_t NewRevision() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
} // namespace

void SetPageLimit(int pages) {
    pageLimit = std::max(pages, 1);
}

int PageLimit() {
    return pageLimit;
}

TMyMagic::TMyMagic()
    : FWand(reinterpret_cast<_MagickWand*>(NewMagickWand())),
      FStrokeMask(std::make_unique<TStrokeMask>()) {
    if (!FWand)
        RaiseError("cannot start a page list");
}

TMyMagic::~TMyMagic() = default;

void TMyMagic::Clear() {
    ClearMagickWand(Wand(List()));
    FPages.clear();
    FCount = 0;
    FIndex = -1;
    FSources.clear();
    FRevisions.clear();
    FEdited.clear();
}

void TMyMagic::AddFile(const QString& fileName, TProgress* progress,
                       const TPasswordSource& passwords) {
    FWarnings.clear();
    try {
        ReadFile(fileName, progress, passwords);
    } catch (const std::bad_alloc&) {
        RaiseError(Utf8(fileName) + ": not enough memory to hold its pages");
    }
}

void TMyMagic::ReadFile(const QString& fileName, TProgress* progress,
                        const TPasswordSource& passwords) {
    // Opened by its name's bytes: a name that is not UTF-8 reaches its own file.
    const int fd = OpenForReading(fileName);
    // The system's own reason: no such file, no permission, a name too long.
    if (fd < 0)
        RaiseError(Utf8(fileName) + ": " + Utf8(qt_error_string(errno)));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        RaiseError(Utf8(fileName) + ": not a file");
    const FileKind kind = SniffFileKind(file.read(1024));
    file.close();
    // The file as it was when its pages were read: its text is trusted later only while it
    // still is.
    const QFileInfo info(fileName);
    TPageSource source{info.absoluteFilePath(), -1, kind == FileKind::Pdf, qint64(status.st_size),
                       QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                                          status.st_mtim.tv_nsec / 1000000,
                                                      Qt::UTC)};

    MagickWandPtr temporary(NewMagickWand());
    MagickSetResolution(temporary.get(), PageResolution, PageResolution);
    QStringList warnings;
    if (kind == FileKind::Pdf) {
        warnings = ReadPdfPages(reinterpret_cast<_MagickWand*>(temporary.get()), fileName,
                                PageResolution, PageLimit() - FCount, progress, passwords);
    } else if (kind != FileKind::Unknown) {
        warnings = ReadImagePages(reinterpret_cast<_MagickWand*>(temporary.get()), fileName, kind,
                                  PageLimit() - FCount, PageLimit(), progress);
    } else {
        RaiseError(Utf8(fileName) +
                   ": not a PDF document or a supported image (JPEG, PNG, TIFF, GIF, BMP)");
    }
    CheckStop(progress);

    // Pages rendered onto white are opaque already: flattening them changes no pixel.
    if (IsPdfName(fileName) && AnyPageHasAlpha(temporary.get()))
        FlattenPages(temporary.get());
    MakePagesOfModel(temporary.get(), progress);
    std::vector<TPageSource> sources(MagickGetNumberImages(temporary.get()), source);
    for (std::size_t k = 0; k < sources.size(); ++k)
        sources[k].page = int(k);
    AppendList(reinterpret_cast<_MagickWand*>(temporary.get()), fileName, std::move(sources));
    for (const QString& warning : warnings)
        FWarnings << ExtractFileName(fileName) + QStringLiteral(": ") + warning;
}

void TMyMagic::AddPages(TMyMagic& from) {
    if (from.GetPageCount() == 0)
        return;
    AppendList(from.List(), QString(), from.FSources);
    from.Clear();
}

void TMyMagic::AppendList(_MagickWand* list, const QString& source,
                          std::vector<TPageSource> sources) {
    const int index = FIndex;
    const int added = int(MagickGetNumberImages(Wand(list)));
    MagickWand* wand = Wand(List());
    MagickSetLastIterator(wand);
    const bool appended = MagickAddImage(wand, Wand(list)) != MagickFalse;
    const std::string reason = appended ? std::string() : WandErrorText(wand);
    MagickClearException(wand);
    // The list is counted afresh once here, so that the count and index kept beside it
    // stay true whatever the library did.
    FPages.clear();
    for (Image* page = GetFirstImageInList(GetImageFromMagickWand(wand)); page;
         page = GetNextImageInList(page))
        FPages.push_back(page);
    FCount = int(FPages.size());
    FIndex = -1;
    // Sources stay one per page; pages the library appended without a known source (never
    // seen) have none.
    if (FSources.size() + sources.size() == std::size_t(FCount))
        FSources.insert(FSources.end(), sources.begin(), sources.end());
    FSources.resize(std::size_t(std::max(FCount, 0)));
    while (FRevisions.size() < FSources.size())
        FRevisions.push_back(NewRevision());
    FRevisions.resize(FSources.size());
    FEdited.resize(FSources.size(), false);
    if (FCount > 0)
        FIndex = std::clamp(index, 0, FCount - 1);
    if (!appended || FCount < added)
        RaiseError(source.isEmpty() ? reason : Utf8(source) + ": " + reason);
}

bool TMyMagic::PageEdited(int index) const {
    return index >= 0 && std::size_t(index) < FEdited.size() && FEdited[std::size_t(index)];
}

void TMyMagic::Touched(int index) {
    if (index < 0 || std::size_t(index) >= FRevisions.size())
        return;
    FRevisions[std::size_t(index)] = NewRevision();
    FEdited[std::size_t(index)] = true;
}

Image* TMyMagic::Page(int index) const {
    return index >= 0 && index < FCount ? FPages[std::size_t(index)] : nullptr;
}

QString TMyMagic::SaveToFile(const QString& fileName, TProgress* progress) {
    try {
        const TOutputCheck check = FOutputCheck ? FOutputCheck : TOutputCheck(VerifyBytes);
        int verified = 0;
        const QString written = WritePages(List(), fileName, progress, check, &verified);
        FVerifiedPages = verified;
        FSavedFiles.clear();
        if (written == fileName) {
            FSavedFiles << written;
        } else {
            for (int k = 0; k < FCount; ++k)
                FSavedFiles << NumberedName(fileName, k, FCount);
        }
        return written;
    } catch (const std::bad_alloc&) {
        RaiseError(Utf8(fileName) + ": not enough memory to write the document");
    }
}

int TMyMagic::GetPageIndex() const {
    return FIndex;
}

void TMyMagic::SetPageIndex(int index) {
    if (index < 0 || index >= FCount)
        return;
    FIndex = index;
}

int TMyMagic::GetPageCount() const {
    return FCount;
}

QSize TMyMagic::GetPageSize() const {
    return GetPageSize(FIndex);
}

QSize TMyMagic::GetPageSize(int index) const {
    const Image* page = Page(index);
    return page ? QSize(int(page->columns), int(page->rows)) : QSize(0, 0);
}

std::vector<QSize> TMyMagic::GetPageSizes() const {
    std::vector<QSize> sizes;
    if (GetPageCount() == 0)
        return sizes;
    sizes.reserve(std::size_t(FCount));
    for (const Image* page = GetFirstImageInList(GetImageFromMagickWand(Wand(List()))); page;
         page = GetNextImageInList(page))
        sizes.emplace_back(int(page->columns), int(page->rows));
    return sizes;
}

QRgba64 TMyMagic::GetPixel(int x, int y) const {
    return GetPixel(FIndex, x, y);
}

QRgba64 TMyMagic::GetPixel(int index, int x, int y) const {
    const Image* page = Page(index);
    if (!page || x < 0 || y < 0 || std::size_t(x) >= page->columns || std::size_t(y) >= page->rows)
        RaiseError("no page pixel at " + std::to_string(x) + ", " + std::to_string(y));
    TPagePixels pixels(page);
    const PixelPacket* p = pixels.Row(y, x, 1);
    return QRgba64::fromRgba64(p->red, p->green, p->blue, 65535);
}

void TMyMagic::DrawToBitmap(QImage& bitmap) const {
    DrawToBitmap(FIndex, bitmap);
}

void TMyMagic::DrawToBitmap(int index, QImage& bitmap) const {
    const Image* page = Page(index);
    if (!page) {
        bitmap = QImage();
        return;
    }
    const int width = int(page->columns);
    const int height = int(page->rows);
    if (bitmap.width() != width || bitmap.height() != height ||
        bitmap.format() != QImage::Format_RGB32)
        bitmap = QImage(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        RaiseError("not enough memory to show a page of " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels");

    TPagePixels pixels(page);
    for (int y = 0; y < height; ++y) {
        const PixelPacket* p = pixels.Row(y);
        auto* out = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < width; ++x, ++p)
            out[x] = 0xff000000u | (unsigned(Channel8(p->red)) << 16) |
                     (unsigned(Channel8(p->green)) << 8) | unsigned(Channel8(p->blue));
    }
}

QRect TMyMagic::StrokeBounds(int width, int pointCount, const PointInfo* points) {
    return StrokeBounds(FIndex, width, pointCount, points);
}

QRect TMyMagic::StrokeBounds(int index, int width, int pointCount, const PointInfo* points) {
    const Image* page = Page(index);
    if (!page || pointCount < 1 || !points)
        return {};
    const int pageWidth = int(page->columns);
    const int pageHeight = int(page->rows);
    if (!FStrokeMask->Matches(width, pointCount, points, pageWidth, pageHeight))
        FStrokeMask->Build(width, pointCount, points, pageWidth, pageHeight);
    if (FStrokeMask->coverage().isNull())
        return {};
    return QRect(FStrokeMask->origin(), FStrokeMask->coverage().size());
}

QRect TMyMagic::DrawStroke(std::uint32_t colour, int width, int pointCount,
                           const PointInfo* points) {
    return DrawStroke(FIndex, colour, width, pointCount, points);
}

QRect TMyMagic::DrawStroke(int index, std::uint32_t colour, int width, int pointCount,
                           const PointInfo* points) {
    const QRect bounds = StrokeBounds(index, width, pointCount, points);
    if (bounds.isEmpty())
        return {};
    Image* page = Page(index);
    const QImage& coverage = FStrokeMask->coverage();
    Touched(index);

    // Each covered pixel moves towards the stroke colour by its coverage, in 8-bit steps as
    // every page pixel is; fully covered pixels take exactly the colour.
    const Rgb8 ink = Rgb8Of(colour);
    const QPoint origin = FStrokeMask->origin();
    TPagePixels pixels(page, TPagePixels::Writable{});
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar* a = coverage.constScanLine(y);
        PixelPacket* p = pixels.EditRow(origin.y() + y, origin.x(), coverage.width());
        for (int x = 0; x < coverage.width(); ++x, ++p) {
            const unsigned k = a[x];
            if (k == 0)
                continue;
            const unsigned rest = 255 - k;
            p->red = Quantum8((Channel8(p->red) * rest + ink.red * k + 127) / 255);
            p->green = Quantum8((Channel8(p->green) * rest + ink.green * k + 127) / 255);
            p->blue = Quantum8((Channel8(p->blue) * rest + ink.blue * k + 127) / 255);
        }
        pixels.Commit();
    }
    return bounds;
}

void TMyMagic::DrawStrokeByLibrary(std::uint32_t colour, int width, int pointCount,
                                   const PointInfo* points) {
    static_assert(sizeof(PointInfo) == sizeof(::PointInfo));
    if (GetPageCount() == 0 || pointCount < 1 || !points)
        return;
    const TCNumbers numbers;
    DrawingWandPtr draw(NewDrawingWand());
    PixelWandPtr pixel(NewPixelWand());
    const Rgb8 ink = Rgb8Of(colour);
    PixelPacket stroke{};
    stroke.red = Quantum8(ink.red);
    stroke.green = Quantum8(ink.green);
    stroke.blue = Quantum8(ink.blue);
    stroke.opacity = OpaqueOpacity;
    DrawSetStrokeWidth(draw.get(), double(width));
    DrawSetStrokeLineCap(draw.get(), RoundCap);
    DrawSetStrokeLineJoin(draw.get(), RoundJoin);
    PixelSetQuantumColor(pixel.get(), &stroke);
    DrawSetStrokeColor(draw.get(), pixel.get());
    PixelSetColor(pixel.get(), "none");
    DrawSetFillColor(draw.get(), pixel.get());
    DrawPolyline(draw.get(), std::size_t(pointCount), reinterpret_cast<const ::PointInfo*>(points));
    Touched(FIndex);
    MagickWand* wand = Wand(List());
    MagickSetIteratorIndex(wand, FIndex);
    if (MagickDrawImage(wand, draw.get()) == MagickFalse)
        MagickClearException(wand);
}

QRect TMyMagic::DrawBox(std::uint32_t colour, double x, double y, double w, double h) {
    return DrawBox(FIndex, colour, x, y, w, h);
}

QRect TMyMagic::DrawBox(int index, std::uint32_t colour, double x, double y, double w, double h) {
    Image* page = Page(index);
    if (!page)
        return {};
    // Clamped to the page before rounding, so that no edge can overflow.
    const auto clamp = [](double v, std::size_t limit) {
        return int(std::lround(std::clamp(v, 0.0, double(limit))));
    };
    const int left = clamp(x, page->columns);
    const int top = clamp(y, page->rows);
    const int right = clamp(x + w, page->columns);
    const int bottom = clamp(y + h, page->rows);
    if (right <= left || bottom <= top)
        return {};
    const Rgb8 ink = Rgb8Of(colour);
    Touched(index);
    TPagePixels pixels(page, TPagePixels::Writable{});
    for (int row = top; row < bottom; ++row) {
        PixelPacket* p = pixels.EditRow(row, left, right - left);
        for (int col = left; col < right; ++col, ++p) {
            p->red = Quantum8(ink.red);
            p->green = Quantum8(ink.green);
            p->blue = Quantum8(ink.blue);
            p->opacity = OpaqueOpacity;
        }
        pixels.Commit();
    }
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage TMyMagic::GetPixels(const QRect& rect) const {
    return GetPixels(FIndex, rect);
}

QImage TMyMagic::GetPixels(int index, const QRect& rect) const {
    const Image* page = Page(index);
    if (!page)
        return {};
    const QRect area = rect & QRect(0, 0, int(page->columns), int(page->rows));
    if (area.isEmpty())
        return {};
    QImage copy(area.size(), QImage::Format_RGB888);
    if (copy.isNull())
        RaiseError("not enough memory to copy " + std::to_string(area.width()) + " x " +
                   std::to_string(area.height()) + " page pixels");
    TPagePixels pixels(page);
    for (int y = 0; y < area.height(); ++y) {
        const PixelPacket* p = pixels.Row(area.top() + y, area.left(), area.width());
        uchar* out = copy.scanLine(y);
        for (int x = 0; x < area.width(); ++x, ++p) {
            *out++ = Channel8(p->red);
            *out++ = Channel8(p->green);
            *out++ = Channel8(p->blue);
        }
    }
    return copy;
}

void TMyMagic::SetPixels(const QPoint& topLeft, const QImage& source) {
    SetPixels(FIndex, topLeft, source);
}

void TMyMagic::SetPixels(int index, const QPoint& topLeft, const QImage& source) {
    Image* page = Page(index);
    if (!page || source.isNull())
        return;
    const QRect area =
        QRect(topLeft, source.size()) & QRect(0, 0, int(page->columns), int(page->rows));
    if (area.isEmpty())
        return;
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    Touched(index);
    TPagePixels pixels(page, TPagePixels::Writable{});
    for (int y = area.top(); y <= area.bottom(); ++y) {
        PixelPacket* p = pixels.EditRow(y, area.left(), area.width());
        const uchar* in = rgb.constScanLine(y - topLeft.y()) + 3 * (area.left() - topLeft.x());
        for (int x = 0; x < area.width(); ++x, ++p, in += 3) {
            p->red = Quantum8(in[0]);
            p->green = Quantum8(in[1]);
            p->blue = Quantum8(in[2]);
            p->opacity = OpaqueOpacity;
        }
        pixels.Commit();
    }
}

} // namespace inkveil
