#pragma once

#include <QByteArray>
#include <cstdint>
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

// Compresses 8-bit rows (width * components bytes each, no padding) losslessly for a
// PDF image stream: each row with the PNG filter that suits it, then Flate.
std::string DeflateRows(const std::uint8_t* pixels, int width, int height, int components);

// True when every pixel of the 8-bit RGB rows has red = green = blue.
bool IsGrey(const std::uint8_t* rgb, std::size_t pixelCount);

// The whole PDF file: one page per image, sized from its pixels and resolution, the image
// filling the page; no text, fonts, annotations or document information.
QByteArray BuildPixelPdf(const std::vector<PdfPageImage>& pages);

} // namespace inkveil
