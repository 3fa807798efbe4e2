#include "pagepixels.h"

#include "errors.h"
#include "rgbpage.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace inkveil {

namespace {

bool IsGrey(ColorspaceType space) {
    return space == GRAYColorspace || space == LinearGRAYColorspace ||
           space == Rec601LumaColorspace || space == Rec709LumaColorspace;
}

bool IsRgb(ColorspaceType space) {
    return space == sRGBColorspace || space == RGBColorspace || space == UndefinedColorspace ||
           space == TransparentColorspace;
}

// A 16-bit channel of a pixel with the given opacity (0 opaque), laid over white paper.
inline unsigned OverWhite(unsigned channel, unsigned opacity) {
    const unsigned alpha = 65535u - opacity;
    return (channel * alpha + 65535u * opacity + 32767u) / 65535u;
}

} // namespace

// Backing a new page's pixels with
// huge pages where the system offers them saves thousands of page faults per page, and
// having the system map them all in one call (Linux 5.14 on) saves the faults that are
// left. Where neither is offered the pixels are written all the same.
void AdviseHugePages(void* start, std::size_t length) {
#ifdef MADV_HUGEPAGE
    const std::uintptr_t huge = 2u << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(start) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(huge - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
    }
#else
    (void)start;
    (void)length;
#endif
}

void MakePageModel(Image* image) {
    if (image->columns == 0 || image->rows == 0)
        RaiseError(ReasonOf(&image->exception, "the image has no pixels"));
    bool converted = false;
    if (!IsGrey(image->colorspace) && !IsRgb(image->colorspace)) {
        // CMYK and the rest: their channels are not red, green and blue.
        if (TransformImageColorspace(image, sRGBColorspace) == MagickFalse)
            RaiseError(ReasonOf(&image->exception, "cannot convert the image to RGB"));
        converted = true;
    }
    const bool grey = IsGrey(image->colorspace);
    const bool matte = image->matte != MagickFalse;
    // Pages rasterised from a PDF and 8-bit RGB images are in the model already.
    const bool settled =
        image->storage_class == DirectClass && !grey && !matte && image->depth <= 8 && !converted;
    if (!settled) {
        // Writers of palette images encode the colour-map indexes, not the pixels: every
        // page is DirectClass, so that what is burned into its pixels is what is written.
        if (SetImageStorageClass(image, DirectClass) == MagickFalse)
            RaiseError(ReasonOf(&image->exception, "cannot make the image's pixels writable"));
        TPagePixels pixels(image, TPagePixels::Writable{});
        for (int y = 0; y < pixels.Height(); ++y) {
            PixelPacket* p = pixels.EditRow(y);
            for (int x = 0; x < pixels.Width(); ++x, ++p) {
                unsigned r = p->red;
                unsigned g = grey ? r : unsigned(p->green);
                unsigned b = grey ? r : unsigned(p->blue);
                if (matte && p->opacity != 0) {
                    // Colour under transparent pixels is never shown, so it never leaves.
                    r = OverWhite(r, p->opacity);
                    g = OverWhite(g, p->opacity);
                    b = OverWhite(b, p->opacity);
                }
                p->red = Quantum8(r >> 8);
                p->green = Quantum8(g >> 8);
                p->blue = Quantum8(b >> 8);
                p->opacity = OpaqueOpacity;
            }
            pixels.Commit();
        }
    }
    image->matte = MagickFalse;
    image->colorspace = sRGBColorspace;
    image->depth = 8;
    // Let every writer look at the pixels afresh instead of at what the reader saw.
    image->type = UndefinedType;
    image->page.width = 0;
    image->page.height = 0;
    image->page.x = 0;
    image->page.y = 0;
}

ImagePtr NewRgbPage(const RgbPage& page, int dpi) {
    ImageInfoPtr info(AcquireImageInfo());
    ImagePtr image(AcquireImage(info.get()));
    if (!image)
        RaiseError("cannot hold the page's pixels");
    if (SetImageExtent(image.get(), std::size_t(page.width), std::size_t(page.height)) ==
        MagickFalse)
        RaiseError(ReasonOf(&image->exception, "cannot hold the page's pixels"));
    image->depth = 8;
    image->colorspace = sRGBColorspace;
    image->units = PixelsPerInchResolution;
    image->x_resolution = dpi;
    image->y_resolution = dpi;
    ExceptionInfoPtr exception(AcquireExceptionInfo());
    // Through a view of its own, whose buffers go with it: the image's own would stay as
    // long as the page does.
    const CacheViewPtr view(AcquireAuthenticCacheView(image.get(), exception.get()));
    if (!view)
        RaiseError(ReasonOf(exception.get(), "cannot hold the page's pixels"));
    const auto fill = [&](std::size_t y, std::size_t rows) {
        PixelPacket* p = QueueCacheViewAuthenticPixels(
            view.get(), 0, ssize_t(y), std::size_t(page.width), rows, exception.get());
        if (!p)
            RaiseError(ReasonOf(exception.get(), "cannot hold the page's pixels"));
        const std::size_t count = std::size_t(page.width) * rows;
        if (y == 0 && rows == std::size_t(page.height))
            AdviseHugePages(p, count * sizeof(PixelPacket));
        const std::uint8_t* in = page.pixels.data() + y * std::size_t(page.width) * 3;
        for (std::size_t i = 0; i < count; ++i, ++p, in += 3) {
            p->red = Quantum8(in[0]);
            p->green = Quantum8(in[1]);
            p->blue = Quantum8(in[2]);
            p->opacity = OpaqueOpacity;
        }
        if (SyncCacheViewAuthenticPixels(view.get(), exception.get()) == MagickFalse)
            RaiseError(ReasonOf(exception.get(), "cannot hold the page's pixels"));
    };
    // A page held in memory is written in place at once; a page past the memory budget lives
    // in a file, and is written through a buffer of a band of rows.
    if (GetImagePixelCacheType(image.get()) == MemoryCache) {
        fill(0, std::size_t(page.height));
    } else {
        constexpr std::size_t Band = 64;
        for (std::size_t y = 0; y < std::size_t(page.height); y += Band)
            fill(y, std::min(Band, std::size_t(page.height) - y));
    }
    return image;
}

TPagePixels::TPagePixels(const Image* page)
    : FPage(page), FException(AcquireExceptionInfo()),
      FView(AcquireVirtualCacheView(page, FException.get())) {
    if (!FView)
        RaiseError(ReasonOf(FException.get(), "cannot read the page's pixels"));
}

TPagePixels::TPagePixels(Image* page, Writable)
    : FPage(page), FException(AcquireExceptionInfo()),
      FView(AcquireAuthenticCacheView(page, FException.get())) {
    if (!FView)
        RaiseError(ReasonOf(FException.get(), "cannot write the page's pixels"));
}

const PixelPacket* TPagePixels::Row(int y, int x, int width) {
    const std::size_t columns = std::size_t(width < 0 ? Width() - x : width);
    const PixelPacket* p =
        GetCacheViewVirtualPixels(FView.get(), x, y, columns, 1, FException.get());
    if (!p)
        RaiseError(ReasonOf(FException.get(), "cannot read the page's pixels"));
    return p;
}

PixelPacket* TPagePixels::EditRow(int y, int x, int width) {
    const std::size_t columns = std::size_t(width < 0 ? Width() - x : width);
    PixelPacket* p = GetCacheViewAuthenticPixels(FView.get(), x, y, columns, 1, FException.get());
    if (!p)
        RaiseError(ReasonOf(FException.get(), "cannot write the page's pixels"));
    return p;
}

void TPagePixels::Commit() {
    if (SyncCacheViewAuthenticPixels(FView.get(), FException.get()) == MagickFalse)
        RaiseError(ReasonOf(FException.get(), "cannot write the page's pixels"));
}

void TPagePixels::RgbRow(int y, std::uint8_t* out) {
    const PixelPacket* p = Row(y);
    for (int x = 0; x < Width(); ++x, ++p) {
        *out++ = Channel8(p->red);
        *out++ = Channel8(p->green);
        *out++ = Channel8(p->blue);
    }
}

std::string WandErrorText(MagickWand* wand) {
    ExceptionType severity = UndefinedException;
    MagickTextPtr description(MagickGetException(wand, &severity));
    std::string text = description ? LibraryWords(description.get()) : "";
    return text.empty() ? "unknown image-library error" : text;
}

} // namespace inkveil
