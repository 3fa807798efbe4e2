#include "pdfwriter.h"

#include "errors.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>

namespace inkveil {

namespace {

constexpr int FlateLevel = 7;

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

bool IsGrey(const std::uint8_t* rgb, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, rgb += 3) {
        if (rgb[0] != rgb[1] || rgb[1] != rgb[2])
            return false;
    }
    return true;
}

std::string DeflateRows(const std::uint8_t* pixels, int width, int height, int components) {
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

    // libdeflate at level 7 packs a little tighter than zlib's default level, in about
    // two thirds of its time; the stream is the same zlib format FlateDecode reads.
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>
        compressor(libdeflate_alloc_compressor(FlateLevel), &libdeflate_free_compressor);
    if (!compressor)
        RaiseError("cannot compress page pixels: not enough memory");
    std::string deflated(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()), '\0');
    const std::size_t size = libdeflate_zlib_compress(
        compressor.get(), filtered.data(), filtered.size(), deflated.data(), deflated.size());
    if (size == 0)
        RaiseError("cannot compress page pixels");
    deflated.resize(size);
    return deflated;
}

QByteArray BuildPixelPdf(const std::vector<PdfPageImage>& pages) {
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper document(pdf);
        for (const PdfPageImage& page : pages) {
            const double widthPt = page.width * 72.0 / page.dpiX;
            const double heightPt = page.height * 72.0 / page.dpiY;

            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, page.deflated);
            QPDFObjectHandle params = QPDFObjectHandle::newDictionary();
            params.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
            params.replaceKey("/Colors", QPDFObjectHandle::newInteger(page.components));
            params.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            params.replaceKey("/Columns", QPDFObjectHandle::newInteger(page.width));
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(page.width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(page.height));
            dict.replaceKey(
                "/ColorSpace",
                QPDFObjectHandle::newName(page.components == 1 ? "/DeviceGray" : "/DeviceRGB"));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            dict.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
            dict.replaceKey("/DecodeParms", params);

            const std::string width = PdfNumber(widthPt);
            const std::string height = PdfNumber(heightPt);
            const std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im0", image);
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);

            QPDFObjectHandle pageObject = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                "<< /Type /Page /MediaBox [0 0 " + width + " " + height + "] >>"));
            pageObject.replaceKey("/Resources", resources);
            pageObject.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
            document.addPage(QPDFPageObjectHelper(pageObject), false);
        }

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The image streams are already compressed with their predictor: keep them as they
        // are, and give the file an identifier made from its content only.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setDeterministicID(true);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
    } catch (const std::exception& e) {
        RaiseError(std::string("cannot build the PDF: ") + e.what());
    }
}

} // namespace inkveil
