#pragma once

// The pixels folder: the one page model on the image library (owned handles in wandptr.h,
// row access and the making of model pages here). Built on platform and base; only .cpp
// files of the core include it.

// Private to the core's .cpp files: the bridge between the page store's pages (8-bit grey
// or RGB) and the image library's images, which decode inputs and encode outputs. An image
// of the library is a page of the model when it is DirectClass, sRGB, opaque, each 16-bit
// channel holding one value per 8-bit step (v * 257).

#include "pagestore.h"
#include "wandptr.h"

#include <cstdint>

namespace inkveil {

struct RgbPage;

static_assert(QuantumRange == 65535, "pages are held with 16-bit channels");

// The 8-bit value of a page channel, and the page channel of an 8-bit value.
inline std::uint8_t Channel8(Quantum q) {
    return std::uint8_t(unsigned(q) >> 8);
}
inline Quantum Quantum8(unsigned v) {
    return Quantum(v * 257u);
}

// Makes an image read from a file a page of the model: CMYK and other colour spaces
// converted to sRGB, palette and grey images made DirectClass RGB, transparent pixels
// laid over white, every channel cut to its 8-bit value, no offset on a virtual canvas.
// Throws (the program's error) with the library's words when a step fails.
void MakePageModel(Image* image);

// Readies fresh memory that a page's pixels are about to be written into, once, front to
// back: the system maps it in as few steps as it can. Nothing where it cannot.
void AdviseHugePages(void* start, std::size_t length);

// A new page from 8-bit RGB or grey rows, at dpi: grey when every pixel is.
std::unique_ptr<TPageImage> NewPageFromRgb(const RgbPage& page, int dpi);

// An image of the library holding the page's pixels (8-bit depth; grey for a grey page, sRGB
// otherwise) and what the writers take from the page as it was read.
ImagePtr ImageOfPage(const TPageImage& page);

// Writes the pixels of an image of the model, of the page's size, into the page: it stays
// grey when they all are. Throws the program's error when they cannot be read.
void PutImageIntoPage(const Image* image, TPageImage& page);

// Row access to one image's pixels (image pixels, origin top-left). Throws the program's
// error with the library's words when rows cannot be had or written back.
class TPagePixels {
public:
    // Reading only.
    explicit TPagePixels(const Image* page);
    // Reading and writing: rows from EditRow are written back by Commit.
    struct Writable {};
    TPagePixels(Image* page, Writable);

    int Width() const { return int(FPage->columns); }
    int Height() const { return int(FPage->rows); }

    // Pixels x .. x + width - 1 of row y.
    const PixelPacket* Row(int y, int x = 0, int width = -1);
    PixelPacket* EditRow(int y, int x = 0, int width = -1);
    // Writes the row last given by EditRow back into the page.
    void Commit();

    // Row y as 8-bit RGB triplets, width * 3 bytes.
    void RgbRow(int y, std::uint8_t* out);

private:
    const Image* FPage;
    ExceptionInfoPtr FException;
    CacheViewPtr FView;
};

} // namespace inkveil
