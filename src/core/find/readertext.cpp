/*
 * Hands the reading of a page's text to a separate reading worker and turns the worker's framed
 * answers into page texts. For a PDF's text layer, the page numbers and pixel sizes go to the
 * worker as arguments. For recognition, the page's pixels are first written strip by strip into a
 * temporary raster file in the work folder, which the worker reads back with ReadPageRaster.
 * Errors the worker reports about that temporary file are renamed to the user's file.
 * WritePageRaster and ReadPageRaster must agree on the header layout and the strip height.
 */
#include "readertext.h"

#include "errors.h"
#include "filenames.h"
#include "ghostscript.h"
#include "magic.h"
#include "reader.h"
#include "textframes.h"
#include "workfolder.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace inkveil {
namespace {

// The longest answer of a page: a page's text holds some tens of bytes a glyph.
constexpr std::uint64_t MaxPageAnswer = std::uint64_t(256) << 20;

// The page file: "IVPG", its width and height (int32, little-endian), 1 when every strip is grey
// (else 0), then strips of StripRows rows each (the last as many as are left), each a byte 1
// (grey, a byte a pixel) or 3 (RGB, three) and its rows.
constexpr char RasterMagic[4] = {'I', 'V', 'P', 'G'};
// Four bytes of magic, width, height, then the grey flag at offset 12, which WritePageRaster seeks
// back to.
constexpr int RasterHeader = 13;
constexpr int StripRows = 256;
constexpr int GreyStrip = 1;
constexpr int ColourStrip = 3;

// The pixels of a rectangle of the image to be recognised, 8 bits a channel (Format_RGB888).
using TRows = std::function<QImage(const QRect&)>;

// Writes the image's pixels into the file strip by strip, never holding more than a strip.
void WritePageRaster(QSize size, const TRows& pixelsOf, QFile& file) {
    // The flag byte starts as 0, because whether every strip is grey is known only after the last
    // strip; it is patched at the end.
    QByteArray header(RasterHeader, '\0');
    std::memcpy(header.data(), RasterMagic, 4);
    qToLittleEndian<qint32>(size.width(), header.data() + 4);
    qToLittleEndian<qint32>(size.height(), header.data() + 8);
    const auto write = [&](const char* data, qint64 bytes) {
        if (file.write(data, bytes) != bytes)
            RaiseError(Utf8(file.fileName()) + ": " + file.errorString().toStdString());
    };
    write(header.constData(), header.size());
    bool allGrey = true;
    QByteArray strip;
    for (int top = 0; top < size.height(); top += StripRows) {
        const int rows = std::min(StripRows, size.height() - top);
        const QImage rgb = pixelsOf(QRect(0, top, size.width(), rows));
        bool grey = true;
        // pixelsOf must return RGB888, since the pointer steps three bytes a pixel; the scan stops
        // at the first pixel whose channels differ.
        for (int y = 0; y < rows && grey; ++y) {
            const uchar* p = rgb.constScanLine(y);
            for (int x = 0; x < size.width() && grey; ++x, p += 3)
                grey = p[0] == p[1] && p[1] == p[2];
        }
        allGrey = allGrey && grey;
        const int channels = grey ? GreyStrip : ColourStrip;
        // For example, a width of 1000 gives 1 + 256000 bytes for a full grey strip and 1 + 768000
        // for a colour one.
        strip.resize(1 + qsizetype(size.width()) * channels * rows);
        strip[0] = char(channels);
        uchar* out = reinterpret_cast<uchar*>(strip.data()) + 1;
        for (int y = 0; y < rows; ++y) {
            const uchar* in = rgb.constScanLine(y);
            if (grey) {
                for (int x = 0; x < size.width(); ++x)
                    *out++ = in[3 * x];
            } else {
                std::memcpy(out, in, std::size_t(size.width()) * 3);
                out += std::size_t(size.width()) * 3;
            }
        }
        write(strip.constData(), strip.size());
    }
    const char flag = allGrey ? 1 : 0;
    // This overwrites the placeholder flag written with the header.
    if (!file.seek(12))
        RaiseError(Utf8(file.fileName()) + ": " + file.errorString().toStdString());
    write(&flag, 1);
    if (!file.flush())
        RaiseError(Utf8(file.fileName()) + ": " + file.errorString().toStdString());
}

// The program's error about the user's file, from one the reading worker's run gave about the
// page file it read.
[[noreturn]] void AboutFile(const TError& error, const QString& pageFile, const QString& name) {
    // For example, "/tmp/page-ab12.raw: cut short" becomes "<name>: cut short". A reason that
    // already starts with the name is kept as it is.
    std::string reason = error.Description();
    const std::string prefix = Utf8(pageFile) + ": ";
    if (reason.rfind(prefix, 0) == 0)
        reason.erase(0, prefix.size());
    const std::string named = Utf8(name) + ": ";
    RaiseError(reason.rfind(named, 0) == 0 ? reason : named + reason);
}

} // namespace

std::optional<std::vector<TPageText>> ReadPdfTextInReader(const QString& fileName,
                                                          const std::vector<TPdfPageRequest>& pages,
                                                          const std::function<bool()>& stop) {
    // Each requested page goes as "page:width:height", for example "3:2480:3508".
    QStringList args{QStringLiteral("pdf-text"), QString::fromStdString(Utf8(fileName))};
    for (const TPdfPageRequest& request : pages)
        args << QStringLiteral("%1:%2:%3")
                    .arg(request.page)
                    .arg(request.pixels.width())
                    .arg(request.pixels.height());
    TReaderRun reader(fileName, args, QStringLiteral("the reading of the text layer"), stop,
                      PageTimeout(), MaxPageAnswer);
    std::vector<TPageText> texts;
    bool unreadable = false;
    TFrame frame;
    // Frames with other tags are ignored. A single NOTX makes the result empty, whatever PTXT
    // frames came with it.
    while (reader.Next(frame)) {
        if (frame.tag == "PTXT")
            texts.push_back(DecodePageText(frame.payload, fileName));
        else if (frame.tag == "NOTX")
            unreadable = true;
    }
    if (unreadable)
        return std::nullopt;
    // There is one PTXT a requested page, so a different count means the answer is damaged.
    if (texts.size() != pages.size())
        RaiseError(Utf8(fileName) + ": the reading worker's answer is damaged");
    return texts;
}

namespace {

TPageText RecogniseInReader(QSize size, const TRows& pixelsOf, double upscale, const QString& name,
                            const std::function<bool()>& stop, TOcrPasses passes) {
    // The QTemporaryFile removes the file when this function returns, after the worker is done
    // with it.
    QTemporaryFile file(WorkFolder() + QStringLiteral("/page-XXXXXX.raw"));
    if (!file.open())
        RaiseError(Utf8(file.fileTemplate()) + ": " + file.errorString().toStdString());
    WritePageRaster(size, pixelsOf, file);
    file.close();
    const QString pageFile = file.fileName();
    try {
        // Recognition sends nothing until the page is read, which may take minutes for a large
        // page on a busy machine; Отказ ends it at any time.
        TReaderRun reader(pageFile,
                          {QStringLiteral("ocr"), QString::fromStdString(Utf8(name)),
                           QString::number(upscale, 'g', 17),
                           passes == TOcrPasses::AsNeeded ? QStringLiteral("as-needed")
                                                          : QStringLiteral("first-only")},
                          QStringLiteral("the text recognition"), stop, 0, MaxPageAnswer);
        std::optional<TPageText> text;
        TFrame frame;
        while (reader.Next(frame)) {
            // A PASS frame is counted only when it holds a 4-byte little-endian count. If several
            // PTXT frames arrive, the last one wins.
            if (frame.tag == "PASS" && frame.payload.size() == 4)
                CountOcrPasses(qFromLittleEndian<qint32>(frame.payload.constData()));
            else if (frame.tag == "PTXT")
                text = DecodePageText(frame.payload, name);
        }
        if (!text)
            RaiseError(Utf8(name) + ": the reading worker's answer is damaged");
        return *text;
    } catch (const TError& error) {
        // AboutFile never returns, so control cannot fall off the end of the function.
        AboutFile(error, pageFile, name);
    }
}

} // namespace

TPageText RecognisePageInReader(const TMyMagic& document, int index, double upscale,
                                const QString& name, const std::atomic<bool>& stop,
                                TOcrPasses passes) {
    // The pixels are taken from the document one strip rectangle at a time, and the atomic stop
    // flag is read each time it is polled.
    return RecogniseInReader(
        document.GetPageSize(index),
        [&](const QRect& rect) { return document.GetPixels(index, rect); }, upscale, name,
        [&stop] { return stop.load(); }, passes);
}

TPageText RecogniseImageInReader(const QImage& image, double upscale, const QString& name,
                                 const std::function<bool()>& stop, TOcrPasses passes) {
    // A null image yields an empty text marked as recognised, without starting a worker.
    if (image.isNull()) {
        TPageText text;
        text.fromOcr = true;
        return text;
    }
    return RecogniseInReader(
        image.size(),
        [&](const QRect& rect) { return image.copy(rect).convertToFormat(QImage::Format_RGB888); },
        upscale, name, stop, passes);
}

// Reads the file WritePageRaster wrote; any short read or malformed header or strip raises an
// error naming the page.
QImage ReadPageRaster(std::FILE* file, const std::string& name) {
    const auto read = [&](void* into, std::size_t bytes) {
        if (std::fread(into, 1, bytes, file) != bytes)
            RaiseError(name + ": the page handed to the text recognition is cut short");
    };
    char header[RasterHeader];
    read(header, sizeof header);
    const int width = qFromLittleEndian<qint32>(header + 4);
    const int height = qFromLittleEndian<qint32>(header + 8);
    // The flag is a char, so anything outside 0..1 is rejected along with a wrong magic or a
    // non-positive size.
    if (std::memcmp(header, RasterMagic, 4) != 0 || width <= 0 || height <= 0 || header[12] < 0 ||
        header[12] > 1)
        RaiseError(name + ": the page handed to the text recognition is not of its form");
    const bool allGrey = header[12] == 1;
    // An all-grey page keeps one byte a pixel; otherwise grey strips are widened to RGB.
    QImage page(width, height, allGrey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // QImage is null when the pixels could not be allocated, such as for very large sizes.
    if (page.isNull())
        throw std::bad_alloc();
    // Sized for a colour row, although only grey strips on a colour page use it, and then only
    // width bytes.
    std::vector<uchar> row(std::size_t(width) * ColourStrip);
    for (int top = 0; top < height; top += StripRows) {
        const int rows = std::min(StripRows, height - top);
        char kind = 0;
        read(&kind, 1);
        if ((kind != GreyStrip && kind != ColourStrip) || (allGrey && kind != GreyStrip))
            RaiseError(name + ": the page handed to the text recognition is not of its form");
        for (int y = top; y < top + rows; ++y) {
            uchar* out = page.scanLine(y);
            if (kind == GreyStrip && !allGrey) {
                read(row.data(), std::size_t(width));
                for (int x = 0; x < width; ++x)
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[std::size_t(x)];
            } else {
                // Here kind matches the page's format: 1 on a grey page, 3 for a colour strip on
                // an RGB page. So width times kind fills exactly one scanline's pixels.
                read(out, std::size_t(width) * std::size_t(kind));
            }
        }
    }
    return page;
}

} // namespace inkveil
