#pragma once

#include <QCryptographicHash>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace inkveil {

// One page of a pixel-only PDF: an 8-bit grey or RGB image, already compressed.
struct PdfPageImage {
    int width = 0;
    int height = 0;
    int components = 3; // 1 grey, 3 RGB
    double dpiX = 72.0; // the page's resolution: its size in points is pixels * 72 / dpi
    double dpiY = 72.0;
    std::string deflated; // PNG-predicted rows (PDF predictor 15), zlib-compressed
};

// Filters 8-bit rows (width * components bytes each, no padding) for a PDF image stream
// with PNG predictors: each row gets its filter type byte; a row equal to the one above gets
// Up at once, other grey rows None, other RGB rows the filter with the smallest sum of signed
// bytes.
std::vector<std::uint8_t> FilterRows(const std::uint8_t* pixels, int width, int height,
                                     int components);

// Compresses 8-bit rows losslessly for a PDF image stream: FilterRows, then Flate.
std::string DeflateRows(const std::uint8_t* pixels, int width, int height, int components);

// Writes a pixel-only PDF front to back, a page at a time, so that no more than the page in
// hand is held: a catalog holding only its pages, one page per image, sized from its pixels
// and resolution, the image filling the page; no text, fonts, annotations or document
// information. Its bytes go to the sink in file order; the sink throws when they cannot be
// written.
class TPixelPdfWriter {
public:
    using TSink = std::function<void(const char* data, std::size_t size)>;

    // Writes the file's header, catalog and page tree for pageCount pages (at least one).
    TPixelPdfWriter(int pageCount, TSink sink);
    TPixelPdfWriter(const TPixelPdfWriter&) = delete;
    TPixelPdfWriter& operator=(const TPixelPdfWriter&) = delete;

    // Writes the next page. Throws the program's error past the last page.
    void AddPage(const PdfPageImage& page);
    // Writes the cross-reference table and the trailer. Throws the program's error when
    // pages are missing.
    void Finish();

private:
    void Write(const std::string& text);
    void Write(const char* data, std::size_t size);
    // Starts object `number`, recording where it begins.
    void BeginObject(int number);

    TSink FSink;
    int FPageCount;
    int FPagesWritten = 0;
    std::uint64_t FOffset = 0;
    std::vector<std::uint64_t> FObjectOffsets; // by object number; [0] unused
    QCryptographicHash FDigest{QCryptographicHash::Md5};
};

} // namespace inkveil
