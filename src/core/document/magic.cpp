/*
 * Holds the page document: page rasters kept in step with per-page sources, revision stamps and
 * edited flags, plus the current index. ReadFile sniffs a file, reads its pages through the PDF or
 * image reader, or hands runs of them to a delivery callback as new documents. It appends the rest
 * through AppendPages, where those four lists grow together. The drawing methods widen a page to
 * RGB only for a non-grey colour, mark it through Touched and write 8-bit channels. The reading
 * methods convert grey or RGB rows for display or copying.
 */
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
#include <type_traits>
#include <unistd.h>

namespace inkveil {

namespace {

// A colour value of the GUI (red in bits 0-7, green 8-15, blue 16-23) as 8-bit channels.
struct Rgb8 {
    unsigned red;
    unsigned green;
    unsigned blue;
    // A grey colour can be written into a one-channel page without widening it to RGB.
    bool Grey() const { return red == green && red == blue; }
};
// 0x0000ff gives red 255, green 0 and blue 0; bits above 23 are dropped.
Rgb8 Rgb8Of(std::uint32_t colour) {
    return {colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff};
}

// A row of grey page pixels as the window's 32-bit pixels. The rows never overlap: said so,
// and optimised fully (GCC), the loop becomes a vector loop, twice as fast.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void GreyToRgb32(const std::uint8_t* __restrict in, QRgb* __restrict out, int width) {
    // Each grey byte is repeated into red, green and blue under an alpha of ff: 0x80 becomes
    // 0xff808080.
    for (int x = 0; x < width; ++x)
        out[x] = 0xff000000u | unsigned(in[x]) * 0x010101u;
}

} // namespace

namespace {
// Shared by every document in the process.
std::atomic<int> pageLimit{DefaultPageLimit};

// Stamps of page pixels, unique in the process.
std::uint64_t NewRevision() {
    // Starting at 0 and pre-incremented, stamps begin at 1, so 0 is never handed out.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
} // namespace

void SetPageLimit(int pages) {
    // Values below 1 become 1, so a document can always take at least one page.
    pageLimit = std::max(pages, 1);
}

int PageLimit() {
    return pageLimit;
}

TMyMagic::TMyMagic() : FStrokeMask(std::make_unique<TStrokeMask>()) {}

TMyMagic::~TMyMagic() = default;

// Sources, stamps and edited flags are cleared with the pages so that the parallel lists keep one
// length.
void TMyMagic::Clear() {
    FPages.clear();
    FIndex = -1;
    FSources.clear();
    FRevisions.clear();
    FEdited.clear();
}

void TMyMagic::AddFile(const QString& fileName, TProgress* progress,
                       const TPasswordSource& passwords) {
    // Without a delivery callback, every page read is appended to this document.
    AddFile(fileName, progress, passwords, {});
}

void TMyMagic::AddFile(const QString& fileName, TProgress* progress,
                       const TPasswordSource& passwords, const TPageDelivery& deliver) {
    // Warnings describe only the latest read, so they are cleared before it starts, even if it
    // then fails.
    FWarnings.clear();
    try {
        ReadFile(fileName, progress, passwords, deliver);
    } catch (const std::bad_alloc&) {
        RaiseError(Utf8(fileName) + ": not enough memory to hold its pages");
    }
}

void TMyMagic::ReadFile(const QString& fileName, TProgress* progress,
                        const TPasswordSource& passwords, const TPageDelivery& deliver) {
    // Opened by its name's bytes: a name that is not UTF-8 reaches its own file.
    const int fd = OpenForReading(fileName);
    // The system's own reason: no such file, no permission, a name too long.
    if (fd < 0)
        RaiseError(Utf8(fileName) + ": " + Utf8(qt_error_string(errno)));
    QFile file;
    // With AutoCloseHandle the QFile takes over the descriptor, which is closed when the QFile is
    // closed or destroyed.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status {};
    // Only regular files go on: a directory or device is refused even though it opened.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        RaiseError(Utf8(fileName) + ": not a file");
    // The kind is judged from at most the first 1024 bytes, never from the file name.
    const FileKind kind = SniffFileKind(file.read(1024));
    file.close();
    // The file as it was when its pages were read: its text is trusted later only while it
    // still is.
    const QFileInfo info(fileName);
    // The modification time joins whole seconds with nanoseconds truncated to milliseconds: 5 s
    // and 999999999 ns give 5999 ms.
    TPageSource source{info.absoluteFilePath(), -1, kind == FileKind::Pdf, qint64(status.st_size),
                       QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                                          status.st_mtim.tv_nsec / 1000000,
                                                      Qt::UTC)};

    TPageList pages;
    QStringList warnings;
    // Pages this document may still take: with the limit at 10000 and 9990 pages held, room is 10.
    const int room = PageLimit() - GetPageCount();
    // Each run handed over becomes a document of its own, its pages numbered on from the
    // runs before it.
    int handed = 0;
    TPageSink sink;
    if (deliver) {
        // Each run becomes its own document whose sources carry the file's running page number: a
        // first run of 3 pages is numbered 0 to 2, and the next run starts at 3.
        sink = [&](TPageList run) {
            auto batch = std::make_unique<TMyMagic>();
            std::vector<TPageSource> sources(run.size(), source);
            for (TPageSource& s : sources)
                s.page = handed++;
            batch->AppendPages(std::move(run), std::move(sources));
            deliver(std::move(batch));
        };
    }
    if (kind == FileKind::Pdf) {
        warnings = ReadPdfPages(pages, fileName, PageResolution, room, progress, passwords, sink);
    } else if (kind != FileKind::Unknown) {
        warnings = ReadImagePages(pages, fileName, kind, room, PageLimit(), progress, sink);
    } else {
        RaiseError(Utf8(fileName) +
                   ": not a PDF document or a supported image (JPEG, PNG, TIFF, GIF, BMP)");
    }
    // A stop asked for after the readers returned still ends the read before anything is appended.
    CheckStop(progress);
    // Pages kept in the local list are numbered from 0 in the order the reader left them.
    std::vector<TPageSource> sources(pages.size(), source);
    for (std::size_t k = 0; k < sources.size(); ++k)
        sources[k].page = int(k);
    AppendPages(std::move(pages), std::move(sources));
    for (const QString& warning : warnings)
        FWarnings << ExtractFileName(fileName) + QStringLiteral(": ") + warning;
}

// Moving from's lists and then clearing it resets its index, stamps and flags; the moved pages get
// fresh stamps and unedited flags in AppendPages.
void TMyMagic::AddPages(TMyMagic& from) {
    if (from.GetPageCount() == 0)
        return;
    AppendPages(std::move(from.FPages), std::move(from.FSources));
    from.Clear();
}

void TMyMagic::AppendPages(TPageList pages, std::vector<TPageSource> sources) {
    // A shorter source list is padded with default sources (page -1) and a longer one is cut, so
    // FSources grows exactly as FPages does.
    sources.resize(pages.size());
    FPages.reserve(FPages.size() + pages.size());
    for (std::unique_ptr<TPageImage>& page : pages) {
        FPages.push_back(std::move(page));
        FRevisions.push_back(NewRevision());
        FEdited.push_back(false);
    }
    FSources.insert(FSources.end(), sources.begin(), sources.end());
    // Only a document that was empty gets a new current page; an existing current page stays.
    if (FIndex < 0 && !FPages.empty())
        FIndex = 0;
}

bool TMyMagic::PageEdited(int index) const {
    // An index out of range answers false rather than failing.
    return index >= 0 && std::size_t(index) < FEdited.size() && FEdited[std::size_t(index)];
}

// Out-of-range indexes are ignored. Otherwise the page gets a new stamp and is marked edited, so
// anything recorded against the old stamp no longer matches.
void TMyMagic::Touched(int index) {
    if (index < 0 || std::size_t(index) >= FRevisions.size())
        return;
    FRevisions[std::size_t(index)] = NewRevision();
    FEdited[std::size_t(index)] = true;
}

TPageImage* TMyMagic::Page(int index) const {
    return index >= 0 && index < GetPageCount() ? FPages[std::size_t(index)].get() : nullptr;
}

QString TMyMagic::SaveToFile(const QString& fileName, TProgress* progress) {
    try {
        // An unset check falls back to VerifyBytes.
        const TOutputCheck check = FOutputCheck ? FOutputCheck : TOutputCheck(VerifyBytes);
        int verified = 0;
        const QString written = WritePages(FPages, fileName, progress, check, &verified);
        // Reached only when WritePages returned, so a failed save keeps the previous verified
        // count and saved-file list.
        FVerifiedPages = verified;
        FSavedFiles.clear();
        // A returned name equal to the one asked for means one file. Otherwise each page went to
        // its own numbered name, listed in page order.
        if (written == fileName) {
            FSavedFiles << written;
        } else {
            for (int k = 0; k < GetPageCount(); ++k)
                FSavedFiles << NumberedName(fileName, k, GetPageCount());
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
    // Out-of-range indexes leave the current page unchanged.
    if (index < 0 || index >= GetPageCount())
        return;
    FIndex = index;
}

int TMyMagic::GetPageCount() const {
    return int(FPages.size());
}

QSize TMyMagic::GetPageSize() const {
    return GetPageSize(FIndex);
}

QSize TMyMagic::GetPageSize(int index) const {
    const TPageImage* page = Page(index);
    return page ? page->Size() : QSize(0, 0);
}

std::vector<QSize> TMyMagic::GetPageSizes() const {
    std::vector<QSize> sizes;
    sizes.reserve(FPages.size());
    // Sizes come from every page, whatever the current index.
    for (const auto& page : FPages)
        sizes.push_back(page->Size());
    return sizes;
}

int TMyMagic::GetPageChannels(int index) const {
    const TPageImage* page = Page(index);
    return page ? page->Channels() : 0;
}

QRgba64 TMyMagic::GetPixel(int x, int y) const {
    return GetPixel(FIndex, x, y);
}

QRgba64 TMyMagic::GetPixel(int index, int x, int y) const {
    const TPageImage* page = Page(index);
    if (!page || x < 0 || y < 0 || x >= page->Width() || y >= page->Height())
        RaiseError("no page pixel at " + std::to_string(x) + ", " + std::to_string(y));
    const TPageRead pixels(*page);
    const std::uint8_t* p = pixels.Row(y) + std::size_t(x) * std::size_t(pixels.Channels());
    const unsigned red = p[0];
    // A grey page has one channel, which is repeated into green and blue.
    const unsigned green = pixels.Channels() == 3 ? p[1] : red;
    const unsigned blue = pixels.Channels() == 3 ? p[2] : red;
    // Multiplying by 257 copies the byte into both halves: 255 becomes 65535, and 128 becomes
    // 32896.
    return QRgba64::fromRgba64(quint16(red * 257), quint16(green * 257), quint16(blue * 257),
                               65535);
}

void TMyMagic::DrawToBitmap(QImage& bitmap) const {
    DrawToBitmap(FIndex, bitmap);
}

void TMyMagic::DrawToBitmap(int index, QImage& bitmap) const {
    const TPageImage* page = Page(index);
    if (!page) {
        // A missing page gives a null bitmap rather than an error.
        bitmap = QImage();
        return;
    }
    const int width = page->Width();
    const int height = page->Height();
    const TPageRead pixels(*page);
    if (pixels.Channels() == 3) {
        // Qt's own conversion of RGB rows, with the processor's byte shuffles: five times as
        // fast as a loop of ours.
        const QImage rows(pixels.Pixels(), width, height, qsizetype(width) * 3,
                          QImage::Format_RGB888);
        // The QImage above wraps the page rows without copying them; convertToFormat makes the new
        // bitmap, and a null result means it could not be allocated.
        bitmap = rows.convertToFormat(QImage::Format_RGB32);
        if (bitmap.isNull())
            RaiseError("not enough memory to show a page of " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels");
        return;
    }
    // A bitmap already of the page's size and format is reused, so redrawing a page does not
    // reallocate it.
    if (bitmap.width() != width || bitmap.height() != height ||
        bitmap.format() != QImage::Format_RGB32)
        bitmap = QImage(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        RaiseError("not enough memory to show a page of " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels");
    for (int y = 0; y < height; ++y)
        GreyToRgb32(pixels.Row(y), reinterpret_cast<QRgb*>(bitmap.scanLine(y)), width);
}

QRect TMyMagic::StrokeBounds(int width, int pointCount, const PointInfo* points) {
    return StrokeBounds(FIndex, width, pointCount, points);
}

QRect TMyMagic::StrokeBounds(int index, int width, int pointCount, const PointInfo* points) {
    const TPageImage* page = Page(index);
    if (!page || pointCount < 1 || !points)
        return {};
    const int pageWidth = page->Width();
    const int pageHeight = page->Height();
    // The mask is rebuilt only when the stroke or page size differs from the last one built, so
    // the same stroke burned into further pages of that size reuses it.
    if (!FStrokeMask->Matches(width, pointCount, points, pageWidth, pageHeight))
        FStrokeMask->Build(width, pointCount, points, pageWidth, pageHeight);
    if (FStrokeMask->coverage().isNull())
        return {};
    // The changed area is the coverage image placed at the mask's origin.
    return QRect(FStrokeMask->origin(), FStrokeMask->coverage().size());
}

QRect TMyMagic::DrawStroke(std::uint32_t colour, int width, int pointCount,
                           const PointInfo* points) {
    return DrawStroke(FIndex, colour, width, pointCount, points);
}

QRect TMyMagic::DrawStroke(int index, std::uint32_t colour, int width, int pointCount,
                           const PointInfo* points) {
    // This call also makes the mask match this stroke and page before its coverage is read below.
    const QRect bounds = StrokeBounds(index, width, pointCount, points);
    if (bounds.isEmpty())
        return {};
    TPageImage* page = Page(index);
    const QImage& coverage = FStrokeMask->coverage();
    const Rgb8 ink = Rgb8Of(colour);
    // For a non-grey ink, MakeRgb runs before the channel count is read, so the burn takes its
    // channel count from the page as it then is.
    TPageEdit pixels(*page);
    // A colour that is not grey makes the page an RGB page first.
    if (!ink.Grey())
        pixels.MakeRgb();
    Touched(index);

    // Each covered pixel moves towards the stroke colour by its coverage, in 8-bit steps as
    // every page pixel is; fully covered pixels take exactly the colour.
    const QPoint origin = FStrokeMask->origin();
    const unsigned inks[3] = {ink.red, ink.green, ink.blue};
    // The loop for a number of channels known to the compiler, which unrolls it.
    const auto burn = [&](auto channelCount) {
        // The channel count is read from the integral_constant's type at compile time, so the
        // inner channel loop has a fixed length.
        constexpr int channels = decltype(channelCount)::value;
        for (int y = 0; y < coverage.height(); ++y) {
            const uchar* a = coverage.constScanLine(y);
            // Coverage row y lies on page row origin.y + y, starting at column origin.x.
            std::uint8_t* p =
                pixels.Row(origin.y() + y) + std::size_t(origin.x()) * std::size_t(channels);
            for (int x = 0; x < coverage.width(); ++x, p += channels) {
                const unsigned k = a[x];
                if (k == 0)
                    continue;
                // Rounded blend: k 128 moving white 255 towards black 0 gives (255*127 + 127) /
                // 255 = 127; k 255 gives the ink exactly, because 127 / 255 rounds down to 0.
                const unsigned rest = 255 - k;
                for (int c = 0; c < channels; ++c)
                    p[c] = std::uint8_t((p[c] * rest + inks[c] * k + 127) / 255);
            }
        }
    };
    if (pixels.Channels() == 3)
        burn(std::integral_constant<int, 3>{});
    else
        burn(std::integral_constant<int, 1>{});
    return bounds;
}

void TMyMagic::DrawStrokeByLibrary(std::uint32_t colour, int width, int pointCount,
                                   const PointInfo* points) {
    // The two point types share one layout, so the points can be passed by reinterpret_cast below.
    static_assert(sizeof(PointInfo) == sizeof(::PointInfo));
    // Nothing is drawn without a page or points; the drawing always goes onto the current page.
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
    // The same pixel wand is then set to none for the fill, so the polyline is stroked but not
    // filled.
    PixelSetColor(pixel.get(), "none");
    DrawSetFillColor(draw.get(), pixel.get());
    DrawPolyline(draw.get(), std::size_t(pointCount), reinterpret_cast<const ::PointInfo*>(points));
    TPageImage* page = Page(FIndex);
    MagickWandPtr wand(NewMagickWandFromImage(ImageOfPage(*page).get()));
    if (!wand)
        RaiseError("not enough memory for a copy of the page");
    // A failed draw only clears the wand's exception, and the page is still written back below.
    if (MagickDrawImage(wand.get(), draw.get()) == MagickFalse)
        MagickClearException(wand.get());
    // Drawn onto a grey page in the library's RGB, the page is what it was drawn to.
    MagickSetImageColorspace(wand.get(), sRGBColorspace);
    // The page gets its new stamp before its pixels are replaced by the drawn image.
    Touched(FIndex);
    PutImageIntoPage(GetImageFromMagickWand(wand.get()), *page);
}

QRect TMyMagic::DrawBox(std::uint32_t colour, double x, double y, double w, double h) {
    return DrawBox(FIndex, colour, x, y, w, h);
}

QRect TMyMagic::DrawBox(int index, std::uint32_t colour, double x, double y, double w, double h) {
    TPageImage* page = Page(index);
    if (!page)
        return {};
    // Clamped to the page before rounding, so that no edge can overflow.
    const auto clamp = [](double v, int limit) {
        return int(std::lround(std::clamp(v, 0.0, double(limit))));
    };
    const int left = clamp(x, page->Width());
    const int top = clamp(y, page->Height());
    const int right = clamp(x + w, page->Width());
    const int bottom = clamp(y + h, page->Height());
    // A box with no area after clamping, or with a negative width or height, changes nothing and
    // returns an empty rectangle.
    if (right <= left || bottom <= top)
        return {};
    const Rgb8 ink = Rgb8Of(colour);
    TPageEdit pixels(*page);
    if (!ink.Grey())
        pixels.MakeRgb();
    Touched(index);
    const int channels = pixels.Channels();
    for (int row = top; row < bottom; ++row) {
        std::uint8_t* p = pixels.Row(row) + std::size_t(left) * std::size_t(channels);
        if (channels == 1) {
            // One channel here means the ink was grey, since a non-grey ink widened the page, so
            // the red byte stands for all three.
            std::memset(p, int(ink.red), std::size_t(right - left));
            continue;
        }
        for (int col = left; col < right; ++col, p += 3) {
            p[0] = std::uint8_t(ink.red);
            p[1] = std::uint8_t(ink.green);
            p[2] = std::uint8_t(ink.blue);
        }
    }
    // QRect's two-point form is inclusive, hence the minus ones: a fill from 10 up to 16 is
    // returned as columns 10 to 15.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage TMyMagic::GetPixels(const QRect& rect) const {
    return GetPixels(FIndex, rect);
}

QImage TMyMagic::GetPixels(int index, const QRect& rect) const {
    const TPageImage* page = Page(index);
    if (!page)
        return {};
    // The rectangle is clipped to the page; one wholly outside it gives a null image.
    const QRect area = rect & QRect(QPoint(0, 0), page->Size());
    if (area.isEmpty())
        return {};
    QImage copy(area.size(), QImage::Format_RGB888);
    if (copy.isNull())
        RaiseError("not enough memory to copy " + std::to_string(area.width()) + " x " +
                   std::to_string(area.height()) + " page pixels");
    const TPageRead pixels(*page);
    const std::size_t channels = std::size_t(pixels.Channels());
    for (int y = 0; y < area.height(); ++y) {
        const std::uint8_t* p = pixels.Row(area.top() + y) + std::size_t(area.left()) * channels;
        uchar* out = copy.scanLine(y);
        // RGB rows already have Format_RGB888 byte order and are copied whole; grey bytes are
        // repeated into all three channels.
        if (channels == 3) {
            std::memcpy(out, p, std::size_t(area.width()) * 3);
            continue;
        }
        for (int x = 0; x < area.width(); ++x, out += 3)
            out[0] = out[1] = out[2] = p[x];
    }
    return copy;
}

void TMyMagic::SetPixels(const QPoint& topLeft, const QImage& source) {
    SetPixels(FIndex, topLeft, source);
}

void TMyMagic::SetPixels(int index, const QPoint& topLeft, const QImage& source) {
    TPageImage* page = Page(index);
    if (!page || source.isNull())
        return;
    // Only the part of the source that lands on the page is written.
    const QRect area = QRect(topLeft, source.size()) & QRect(QPoint(0, 0), page->Size());
    if (area.isEmpty())
        return;
    // Any source format is first converted to 8-bit RGB, so the reads below always step three
    // bytes a pixel.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    const auto in = [&](int y) {
        // Maps page row y and column area.left() back into the source: with topLeft (-5, 0) the
        // first written column is source column 5, which is 15 bytes in.
        return rgb.constScanLine(y - topLeft.y()) + 3 * (area.left() - topLeft.x());
    };
    bool grey = true;
    // The scan stops at the first row holding a non-grey pixel, and only then is the page widened.
    for (int y = area.top(); grey && y <= area.bottom(); ++y)
        grey = IsGreyRgb(in(y), std::size_t(area.width()));
    TPageEdit pixels(*page);
    if (!grey)
        pixels.MakeRgb();
    Touched(index);
    const int channels = pixels.Channels();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint8_t* out = pixels.Row(y) + std::size_t(area.left()) * std::size_t(channels);
        const uchar* from = in(y);
        if (channels == 3) {
            std::memcpy(out, from, std::size_t(area.width()) * 3);
            continue;
        }
        // On a grey page only the red byte is kept, which equals green and blue because every
        // written row was grey.
        for (int x = 0; x < area.width(); ++x, from += 3)
            out[x] = from[0];
    }
    // Pixels put back (an undone colour burn) may leave the page grey again.
    if (grey && channels == 3)
        pixels.MakeGreyIfGrey();
}

} // namespace inkveil
