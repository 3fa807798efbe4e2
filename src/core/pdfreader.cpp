#include "pdfreader.h"

#include "errors.h"
#include "ghostscript.h"
#include "wandptr.h"

#include <QFile>
#include <QFileInfo>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sys/mman.h>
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

// A page's pixels are written once, front to back, into fresh memory: backing them with
// huge pages where the system offers them saves thousands of page faults per page.
void AdviseHugePages(void* start, std::size_t length) {
#ifdef MADV_HUGEPAGE
    const std::uintptr_t huge = 2u << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(start) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)start;
    (void)length;
#endif
}

// Adds an 8-bit RGB page to the list as an opaque 16-bit image at dpi, each channel
// widened as v * 257.
void AppendRgbPage(MagickWand* wand, const RgbPage& page, int dpi) {
    ExceptionInfo* exception = AcquireExceptionInfo();
    ImageInfo* info = AcquireImageInfo();
    Image* image = AcquireImage(info);
    DestroyImageInfo(info);
    auto fail = [&](const char* what) {
        std::string text = exception->reason ? exception->reason : what;
        DestroyImage(image);
        DestroyExceptionInfo(exception);
        RaiseError(text);
    };
    if (SetImageExtent(image, std::size_t(page.width), std::size_t(page.height)) == MagickFalse) {
        InheritException(exception, &image->exception);
        fail("cannot hold the page's pixels");
    }
    image->depth = 8;
    image->units = PixelsPerInchResolution;
    image->x_resolution = dpi;
    image->y_resolution = dpi;
    const std::size_t pixelCount = std::size_t(page.width) * std::size_t(page.height);
    PixelPacket* p = QueueAuthenticPixels(image, 0, 0, std::size_t(page.width),
                                          std::size_t(page.height), exception);
    if (!p)
        fail("cannot hold the page's pixels");
    AdviseHugePages(p, pixelCount * sizeof(PixelPacket));
    const std::uint8_t* in = page.pixels.data();
    for (std::size_t i = 0; i < pixelCount; ++i, ++p, in += 3) {
        p->red = Quantum(in[0] * 257);
        p->green = Quantum(in[1] * 257);
        p->blue = Quantum(in[2] * 257);
        p->opacity = 0;
    }
    if (SyncAuthenticPixels(image, exception) == MagickFalse)
        fail("cannot hold the page's pixels");
    DestroyExceptionInfo(exception);
    MagickWandPtr single(NewMagickWandFromImage(image));
    DestroyImage(image);
    MagickSetLastIterator(wand);
    MagickAddImage(wand, single.get());
}

} // namespace

int CountPdfPages(const QString& fileName) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(fileName).constData());
        return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

void ReadPdfPages(_MagickWand* into, const QString& fileName, int dpi) {
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const int count = CountPdfPages(path);
    if (count <= 0)
        RaiseError(fileName.toStdString() + ": the document has no pages");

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
    auto render = [&path, dpi, maxSize](PageRange& range) {
        try {
            range.result = RasterisePdfPages(
                path, range.first, range.last, dpi, maxSize,
                [&](const RgbPage& page) { AppendRgbPage(range.pages.get(), page, dpi); });
        } catch (...) {
            range.failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < ranges.size(); ++i)
        workers.emplace_back(render, std::ref(ranges[i]));
    render(ranges[0]);
    for (std::thread& worker : workers)
        worker.join();

    for (const PageRange& range : ranges) {
        if (range.failure)
            std::rethrow_exception(range.failure);
    }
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
    MagickWand* list = reinterpret_cast<MagickWand*>(into);
    for (PageRange& range : ranges) {
        MagickSetLastIterator(list);
        MagickAddImage(list, range.pages.get());
    }
}

} // namespace inkveil
