/*
 * Bridges the image library's images and the page store's 8-bit grey or RGB pages. MakePageModel
 * rewrites a decoded image in place so that it fits the model: sRGB, DirectClass, opaque over
 * white, each channel on an 8-bit step, with no canvas offset. NewPageFromRgb and PutImageIntoPage
 * fill store pages and keep them one channel while every pixel is grey; ImageOfPage builds a
 * library image from a page and its stored settings. TPagePixels wraps a library cache view for
 * row access, and each row from EditRow must be written back with Commit before the next one is
 * taken.
 */
#include "pagepixels.h"

#include "errors.h"
#include "rgbpage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>

namespace inkveil {

namespace {

// Images in these spaces are read from red alone, which is copied into green and blue.
bool IsGrey(ColorspaceType space) {
    return space == GRAYColorspace || space == LinearGRAYColorspace ||
           space == Rec601LumaColorspace || space == Rec709LumaColorspace;
}

// Undefined and transparent spaces are taken as RGB, so they are never converted.
bool IsRgb(ColorspaceType space) {
    return space == sRGBColorspace || space == RGBColorspace || space == UndefinedColorspace ||
           space == TransparentColorspace;
}

// A 16-bit channel of a pixel with the given opacity (0 opaque), laid over white paper.
inline unsigned OverWhite(unsigned channel, unsigned opacity) {
    const unsigned alpha = 65535u - opacity;
    // Rounds to nearest: opacity 0 leaves the channel as it is, and opacity 65535 gives 65535
    // (white). The largest sum, 65535 * 65535 + 32767, still fits in 32 bits.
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
    // Only whole 2 MiB pages inside the buffer are advised. With start 0x10001000 and length 5
    // MiB, begin rounds up to 0x10200000 and end rounds down to 0x10400000, so one huge page is
    // advised.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(start) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + length) & ~(huge - 1);
    // A buffer that holds no aligned huge page gets no advice.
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
        // After a conversion the channels may fall between 8-bit steps, so the rewrite loop must
        // run.
        converted = true;
    }
    // Checked again, since a conversion has made the space sRGB.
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
                // A grey image keeps its value in red; green and blue are filled from it.
                unsigned g = grey ? r : unsigned(p->green);
                unsigned b = grey ? r : unsigned(p->blue);
                if (matte && p->opacity != 0) {
                    // Colour under transparent pixels is never shown, so it never leaves.
                    r = OverWhite(r, p->opacity);
                    g = OverWhite(g, p->opacity);
                    b = OverWhite(b, p->opacity);
                }
                // Cuts rather than rounds: 0x12AB becomes 0x12, stored as 0x1212.
                p->red = Quantum8(r >> 8);
                p->green = Quantum8(g >> 8);
                p->blue = Quantum8(b >> 8);
                // Made opaque because matte is cleared below, so opacity would no longer be read.
                p->opacity = OpaqueOpacity;
            }
            // Each row goes back before the next EditRow, because a view holds one row at a time.
            pixels.Commit();
        }
    }
    image->matte = MagickFalse;
    image->colorspace = sRGBColorspace;
    image->depth = 8;
    // Let every writer look at the pixels afresh instead of at what the reader saw.
    image->type = UndefinedType;
    // Zeroing the page geometry drops any offset on a virtual canvas.
    image->page.width = 0;
    image->page.height = 0;
    image->page.x = 0;
    image->page.y = 0;
}

std::unique_ptr<TPageImage> NewPageFromRgb(const RgbPage& rgb, int dpi) {
    const std::size_t count = std::size_t(rgb.width) * std::size_t(rgb.height);
    // Any channel count other than 1 is read as three bytes per pixel.
    const int channels = rgb.channels == 1 ? 1 : 3;
    // Extra bytes are accepted; only too few raise.
    if (rgb.pixels.size() < count * std::size_t(channels))
        RaiseError("a page of " + std::to_string(rgb.width) + " x " + std::to_string(rgb.height) +
                   " pixels came with too few of them");
    if (channels == 1) {
        auto page = std::make_unique<TPageImage>(rgb.width, rgb.height, 1);
        page->info.units = PixelsPerInchResolution;
        page->info.xResolution = dpi;
        page->info.yResolution = dpi;
        // The edit pins the page while it is filled and releases it as the function returns, and
        // the store may pack it after that.
        TPageEdit pixels(*page);
        std::memcpy(pixels.Pixels(), rgb.pixels.data(), count);
        return page;
    }
    // An RGB page whose pixels are all grey is stored as one channel from each pixel's first byte.
    const bool grey = IsGreyRgb(rgb.pixels.data(), count);
    auto page = std::make_unique<TPageImage>(rgb.width, rgb.height, grey ? 1 : 3);
    page->info.units = PixelsPerInchResolution;
    page->info.xResolution = dpi;
    page->info.yResolution = dpi;
    TPageEdit pixels(*page);
    std::uint8_t* out = pixels.Pixels();
    if (grey) {
        const std::uint8_t* in = rgb.pixels.data();
        for (std::size_t i = 0; i < count; ++i, in += 3)
            out[i] = *in;
    } else {
        std::memcpy(out, rgb.pixels.data(), count * 3);
    }
    return page;
}

ImagePtr ImageOfPage(const TPageImage& page) {
    const TPageRead pixels(page);
    const bool grey = pixels.Channels() == 1;
    ExceptionInfoPtr exception(AcquireExceptionInfo());
    ImagePtr image(ConstituteImage(std::size_t(page.Width()), std::size_t(page.Height()),
                                   grey ? "I" : "RGB", CharPixel, pixels.Pixels(),
                                   exception.get()));
    if (!image)
        RaiseError(ReasonOf(exception.get(), "not enough memory for a copy of the page"));
    const TPageInfo& info = page.info;
    image->colorspace = grey ? GRAYColorspace : sRGBColorspace;
    image->depth = 8;
    image->matte = MagickFalse;
    image->units = ResolutionType(info.units);
    image->x_resolution = info.xResolution;
    image->y_resolution = info.yResolution;
    image->compression = CompressionType(info.compression);
    image->quality = info.quality;
    image->orientation = OrientationType(info.orientation);
    image->rendering_intent = RenderingIntent(info.renderingIntent);
    image->gamma = info.gamma;
    PrimaryInfo* primaries[] = {&image->chromaticity.red_primary, &image->chromaticity.green_primary,
                                &image->chromaticity.blue_primary, &image->chromaticity.white_point};
    // The page keeps twelve values, x, y and z for red, green, blue and the white point in that
    // order: k = 2 reads indexes 6 to 8.
    for (std::size_t k = 0; k < 4; ++k) {
        primaries[k]->x = info.chromaticity[3 * k];
        primaries[k]->y = info.chromaticity[3 * k + 1];
        primaries[k]->z = info.chromaticity[3 * k + 2];
    }
    return image;
}

void PutImageIntoPage(const Image* image, TPageImage& page) {
    // Sizes must match exactly, because rows are copied one for one.
    if (int(image->columns) != page.Width() || int(image->rows) != page.Height())
        RaiseError("an image of " + std::to_string(image->columns) + " x " +
                   std::to_string(image->rows) + " pixels does not fit a page of " +
                   std::to_string(page.Width()) + " x " + std::to_string(page.Height()));
    TPagePixels pixels(image);
    TPageEdit edit(page);
    for (int y = 0; y < pixels.Height(); ++y) {
        const PixelPacket* p = pixels.Row(y);
        // While the page is grey, each row is checked. The first row with a coloured pixel turns
        // the whole page to RGB, and MakeRgb spreads the rows already written into triplets. Later
        // rows skip the check.
        if (edit.Channels() == 1) {
            bool grey = true;
            for (int x = 0; grey && x < pixels.Width(); ++x)
                grey = p[x].red == p[x].green && p[x].red == p[x].blue;
            if (!grey)
                edit.MakeRgb();
        }
        std::uint8_t* out = edit.Row(y);
        if (edit.Channels() == 1) {
            for (int x = 0; x < pixels.Width(); ++x)
                out[x] = Channel8(p[x].red);
        } else {
            for (int x = 0; x < pixels.Width(); ++x, out += 3) {
                out[0] = Channel8(p[x].red);
                out[1] = Channel8(p[x].green);
                out[2] = Channel8(p[x].blue);
            }
        }
    }
}

TPagePixels::TPagePixels(const Image* page)
    : FPage(page), FException(AcquireExceptionInfo()),
      FView(AcquireVirtualCacheView(page, FException.get())) {
    // A view that cannot be had raises at once, so every member may use FView.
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
    // A negative width means to the end of the row: x = 10 on a 100-pixel row gives 90 columns.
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

// out must hold Width() * 3 bytes.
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
    // Falls back to fixed words when the wand gives no description or an empty one.
    return text.empty() ? "unknown image-library error" : text;
}

} // namespace inkveil
