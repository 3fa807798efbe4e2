#include "pdfwriter.h"

#include "errors.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <utility>

namespace inkveil {

namespace {

// Flate's level. Level 9 packs grey text pages 4 % smaller, in four times the time: a save of
// 100 text pages would take twice as long as it does.
constexpr int FlateLevel = 7;

// Objects 1 and 2 are the catalog and the page tree; each page is then three objects: the
// page, its image and its content.
constexpr int FirstPageObject = 3;
constexpr int ObjectsPerPage = 3;

inline int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// A number as PDF writes it: a full stop for the decimal point whatever the locale,
// four places at most, no trailing zeros.
std::string PdfNumber(double value) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    if (error != std::errc())
        RaiseError("cannot write the number " + std::to_string(value) + " into the PDF");
    std::string number(text, end);
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.')
            number.pop_back();
    }
    return number;
}

inline unsigned Cost(std::uint8_t v) {
    return v < 128 ? v : 256u - v;
}

// Filters one row with the PNG filter `type` into out (the type byte excluded) and
// returns the sum of the filtered bytes taken as signed values: the usual estimate of
// how well the row will pack. prior is an all-zero row for the first row.
unsigned long FilterRow(int type, const std::uint8_t* row, const std::uint8_t* prior, std::size_t n,
                        std::size_t bpp, std::uint8_t* out) {
    unsigned long cost = 0;
    std::size_t i = 0;
    switch (type) {
    case 0:
        for (; i < n; ++i)
            cost += Cost(out[i] = row[i]);
        break;
    case 1:
        for (; i < bpp && i < n; ++i)
            cost += Cost(out[i] = row[i]);
        for (; i < n; ++i)
            cost += Cost(out[i] = std::uint8_t(row[i] - row[i - bpp]));
        break;
    case 2:
        for (; i < n; ++i)
            cost += Cost(out[i] = std::uint8_t(row[i] - prior[i]));
        break;
    case 3:
        for (; i < bpp && i < n; ++i)
            cost += Cost(out[i] = std::uint8_t(row[i] - prior[i] / 2));
        for (; i < n; ++i)
            cost += Cost(out[i] = std::uint8_t(row[i] - (row[i - bpp] + prior[i]) / 2));
        break;
    default:
        for (; i < bpp && i < n; ++i)
            cost += Cost(out[i] = std::uint8_t(row[i] - prior[i]));
        for (; i < n; ++i)
            cost +=
                Cost(out[i] = std::uint8_t(row[i] - Paeth(row[i - bpp], prior[i], prior[i - bpp])));
        break;
    }
    return cost;
}

} // namespace

std::vector<std::uint8_t> FilterRows(const std::uint8_t* pixels, int width, int height,
                                     int components) {
    const std::size_t rowBytes = std::size_t(width) * std::size_t(components);
    std::vector<std::uint8_t> filtered((rowBytes + 1) * std::size_t(height));
    std::vector<std::uint8_t> trial(rowBytes);
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + rowBytes * std::size_t(y);
        const std::uint8_t* prior = y > 0 ? row - rowBytes : zeros.data();
        std::uint8_t* out = filtered.data() + (rowBytes + 1) * std::size_t(y);
        // A row equal to the one above packs best as all zeros (Up): the common case of
        // blank paper, decided without trying the others.
        int best = 0;
        unsigned long bestCost = 0;
        if (y > 0 && std::memcmp(row, prior, rowBytes) == 0) {
            best = 2;
            std::memset(out + 1, 0, rowBytes);
        } else if (components == 1) {
            // Grey rows as they are: the same glyph is then the same bytes wherever it stands,
            // which Flate finds again; a predictor makes each copy differ at its edges.
            std::memcpy(out + 1, row, rowBytes);
            out[0] = 0;
            continue;
        } else {
            bestCost = FilterRow(0, row, prior, rowBytes, std::size_t(components), out + 1);
        }
        for (int type = 1; type <= 4 && bestCost > 0; ++type) {
            const unsigned long cost =
                FilterRow(type, row, prior, rowBytes, std::size_t(components), trial.data());
            if (cost < bestCost) {
                bestCost = cost;
                best = type;
                std::memcpy(out + 1, trial.data(), rowBytes);
            }
        }
        out[0] = std::uint8_t(best);
    }
    return filtered;
}

std::string DeflateRows(const std::uint8_t* pixels, int width, int height, int components) {
    const std::vector<std::uint8_t> filtered = FilterRows(pixels, width, height, components);

    // libdeflate at level 7 packs a little tighter than zlib's default level, in about
    // two thirds of its time; the stream is the same zlib format FlateDecode reads.
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>
        compressor(libdeflate_alloc_compressor(FlateLevel), &libdeflate_free_compressor);
    if (!compressor)
        RaiseError("cannot compress page pixels: not enough memory");
    // Compressed into room for the worst case, then kept at its own size: a page waiting
    // for its turn to be written holds no more than its encoding.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered.size());
    const std::unique_ptr<char[]> room(new char[bound]);
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), filtered.data(),
                                                      filtered.size(), room.get(), bound);
    if (size == 0)
        RaiseError("cannot compress page pixels");
    return std::string(room.get(), size);
}

TPixelPdfWriter::TPixelPdfWriter(int pageCount, TSink sink)
    : FSink(std::move(sink)), FPageCount(pageCount),
      FObjectOffsets(std::size_t(FirstPageObject + ObjectsPerPage * std::max(pageCount, 0)), 0) {
    if (pageCount < 1)
        RaiseError("cannot write a PDF without pages");
    // The binary comment tells transfer programs that the file is not text.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    BeginObject(1);
    Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    BeginObject(2);
    std::string tree = "<< /Type /Pages /Count " + std::to_string(pageCount) + " /Kids [";
    for (int k = 0; k < pageCount; ++k) {
        tree += k % 10 == 0 ? "\n" : " ";
        tree += std::to_string(FirstPageObject + ObjectsPerPage * k) + " 0 R";
    }
    tree += "\n] >>\nendobj\n";
    Write(tree);
}

void TPixelPdfWriter::AddPage(const PdfPageImage& page) {
    if (FPagesWritten >= FPageCount)
        RaiseError("cannot write the PDF: more pages than it was begun with");
    const int pageObject = FirstPageObject + ObjectsPerPage * FPagesWritten;
    const std::string image = std::to_string(pageObject + 1) + " 0 R";
    const std::string contents = std::to_string(pageObject + 2) + " 0 R";
    const std::string width = PdfNumber(page.width * 72.0 / page.dpiX);
    const std::string height = PdfNumber(page.height * 72.0 / page.dpiY);

    BeginObject(pageObject);
    Write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
          "] /Resources << /XObject << /Im0 " + image + " >> >> /Contents " + contents +
          " >>\nendobj\n");

    BeginObject(pageObject + 1);
    const std::string columns = std::to_string(page.width);
    const std::string colors = std::to_string(page.components);
    Write("<< /Type /XObject /Subtype /Image /Width " + columns + " /Height " +
          std::to_string(page.height) + " /ColorSpace " +
          (page.components == 1 ? "/DeviceGray" : "/DeviceRGB") +
          " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
          colors + " /BitsPerComponent 8 /Columns " + columns + " >> /Length " +
          std::to_string(page.deflated.size()) + " >>\nstream\n");
    Write(page.deflated.data(), page.deflated.size());
    Write("\nendstream\nendobj\n");

    BeginObject(pageObject + 2);
    const std::string draw = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q";
    Write("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw +
          "\nendstream\nendobj\n");
    ++FPagesWritten;
}

void TPixelPdfWriter::Finish() {
    if (FPagesWritten != FPageCount)
        RaiseError("cannot write the PDF: " + std::to_string(FPageCount - FPagesWritten) +
                   " of its pages are missing");
    // The identifier is made from the file's content only, so that the same pages give the
    // same file.
    const QByteArray id = FDigest.result().toHex();
    const std::uint64_t xref = FOffset;
    std::string table =
        "xref\n0 " + std::to_string(FObjectOffsets.size()) + "\n0000000000 65535 f \n";
    table.reserve(table.size() + 20 * FObjectOffsets.size());
    for (std::size_t k = 1; k < FObjectOffsets.size(); ++k) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(FObjectOffsets[k]));
        table += entry;
    }
    Write(table);
    Write("trailer\n<< /Size " + std::to_string(FObjectOffsets.size()) + " /Root 1 0 R /ID [<" +
          id.toStdString() + "> <" + id.toStdString() + ">] >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n");
}

void TPixelPdfWriter::Write(const std::string& text) {
    Write(text.data(), text.size());
}

void TPixelPdfWriter::Write(const char* data, std::size_t size) {
    FSink(data, size);
    FDigest.addData(QByteArrayView(data, qsizetype(size)));
    FOffset += size;
}

void TPixelPdfWriter::BeginObject(int number) {
    FObjectOffsets[std::size_t(number)] = FOffset;
    Write(std::to_string(number) + " 0 obj\n");
}

} // namespace inkveil
