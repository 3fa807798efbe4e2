#include "images.h"

#include "constants.h"
#include "errors.h"
#include "imagereader.h"
#include "pagepixels.h"
#include "reader.h"
#include "resources.h"
#include "wandptr.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace inkveil {

namespace {

// Rows are sent in frames of about this many bytes: large enough that a frame costs nothing,
// small enough that the program builds a page while the next rows come.
constexpr std::size_t RowsFrameBytes = 4 << 20;

bool SaysTooMany(const char* said) {
    const std::string text = said ? said : "";
    return text.find("ListLengthExceedsLimit") != std::string::npos ||
           text.find("list length exceeds limit") != std::string::npos;
}

// The sizes of the frames the file declares, told before any pixel is decoded; false when the
// file tells none, and the decoder then judges it. Sends MANY and returns true when the list
// of frames is longer than allowed.
bool SendSizes(MagickWand* into, std::FILE* file, const TFrameSink& send) {
    MagickWandPtr ping(CloneMagickWand(into));
    if (!ping)
        return false;
    if (MagickPingImageFile(ping.get(), file) == MagickFalse) {
        ExceptionType severity = UndefinedException;
        MagickTextPtr reason(MagickGetException(ping.get(), &severity));
        if (SaysTooMany(reason.get())) {
            send("MANY", {});
            return true;
        }
        return false;
    }
    QByteArray sizes;
    MagickResetIterator(ping.get());
    while (MagickNextImage(ping.get()) != MagickFalse) {
        char entry[8];
        qToLittleEndian<quint32>(
            quint32(std::min<std::size_t>(MagickGetImageWidth(ping.get()), UINT32_MAX)), entry);
        qToLittleEndian<quint32>(
            quint32(std::min<std::size_t>(MagickGetImageHeight(ping.get()), UINT32_MAX)),
            entry + 4);
        sizes.append(entry, 8);
    }
    send("SIZE", sizes);
    return false;
}

// What the decoder warned of while it still delivered every frame, in its own words; throws
// when it delivered none, or frames without pixels or with pixels it never wrote.
QStringList CheckedRead(MagickWand* into, const std::string& name) {
    ExceptionType severity = UndefinedException;
    MagickTextPtr recorded(MagickGetException(into, &severity));
    const std::string said = recorded && *recorded ? LibraryWords(recorded.get()) : "";
    if (severity >= ErrorException)
        RaiseError(name + ": " + (said.empty() ? "read error" : said));
    MagickClearException(into);
    if (MagickGetNumberImages(into) == 0)
        RaiseError(name + ": the file holds no image");
    // A decoder that gives up on damaged data may still hand over an image without pixels,
    // with only a warning: that is a failed read, in the decoder's own words. So is an image
    // whose decoder stopped with an error of its own: the pixels it did not reach were never
    // written, and hold whatever the memory held before.
    MagickResetIterator(into);
    while (MagickNextImage(into) != MagickFalse) {
        const Image* image = GetImageFromMagickWand(into);
        if (image->columns == 0 || image->rows == 0)
            RaiseError(
                name + ": " +
                (said.empty() ? ReasonOf(&image->exception, "an image without pixels") : said));
        if (image->exception.severity >= ErrorException)
            RaiseError(name + ": " + ReasonOf(&image->exception, "read error"));
    }
    QStringList warnings;
    if (!said.empty())
        warnings << QString::fromUtf8(said);
    MagickResetIterator(into);
    while (MagickNextImage(into) != MagickFalse) {
        const ExceptionInfo& onImage = GetImageFromMagickWand(into)->exception;
        if (onImage.severity >= WarningException && onImage.reason)
            warnings << QString::fromUtf8(ReasonOf(&onImage, "damaged data"));
    }
    warnings.removeDuplicates();
    return warnings;
}

// One page of the model: its header, then its rows as 8-bit pixels, one byte a pixel where
// all of a frame's rows are grey.
void SendPage(Image* image, const TFrameSink& send) {
    TPageHeader header;
    header.width = std::uint32_t(image->columns);
    header.height = std::uint32_t(image->rows);
    header.xResolution = image->x_resolution;
    header.yResolution = image->y_resolution;
    header.units = image->units;
    header.compression = image->compression;
    header.quality = std::uint32_t(image->quality);
    // An orientation past the eight that exist is a damaged record: nothing turns by it.
    header.orientation =
        image->orientation <= LeftBottomOrientation ? image->orientation : UndefinedOrientation;
    header.renderingIntent = image->rendering_intent;
    header.gamma = image->gamma;
    const PrimaryInfo* primaries[] = {
        &image->chromaticity.red_primary, &image->chromaticity.green_primary,
        &image->chromaticity.blue_primary, &image->chromaticity.white_point};
    for (std::size_t k = 0; k < 4; ++k) {
        header.chromaticity[3 * k] = primaries[k]->x;
        header.chromaticity[3 * k + 1] = primaries[k]->y;
        header.chromaticity[3 * k + 2] = primaries[k]->z;
    }
    send("PAGE", EncodePageHeader(header));

    TPagePixels pixels(image);
    const std::size_t rowBytes = 3 * std::size_t(pixels.Width());
    const int rowsPerFrame = int(std::max<std::size_t>(RowsFrameBytes / rowBytes, 1));
    QByteArray rows;
    for (int top = 0; top < pixels.Height(); top += rowsPerFrame) {
        const int count = std::min(rowsPerFrame, pixels.Height() - top);
        rows.resize(qsizetype(1 + rowBytes * std::size_t(count)));
        auto* out = reinterpret_cast<std::uint8_t*>(rows.data()) + 1;
        for (int y = 0; y < count; ++y)
            pixels.RgbRow(top + y, out + rowBytes * std::size_t(y));
        const std::size_t total = rowBytes * std::size_t(count);
        bool grey = true;
        for (std::size_t i = 0; grey && i < total; i += 3)
            grey = out[i] == out[i + 1] && out[i] == out[i + 2];
        if (grey) {
            for (std::size_t i = 0; i < total / 3; ++i)
                out[i] = out[3 * i];
            rows.resize(qsizetype(1 + total / 3));
        }
        rows[0] = char(grey ? 1 : 3);
        send("ROWS", rows);
    }
}

} // namespace

void SendImageFrames(int fd, FileKind kind, const std::string& name, int maxFrames,
                     const TFrameSink& send) {
    const TCNumbers numbers;
    maxFrames = std::max(maxFrames, 0);
    // A file of more frames than the document can take is refused at the first frame too
    // many, not once every frame was pinged: a small GIF can declare hundreds of thousands.
    SetMagickResourceLimit(ListLengthResource, MagickSizeType(maxFrames));
    if (kind == FileKind::Gif) {
        QFile walked;
        if (::lseek(fd, 0, SEEK_SET) == 0 &&
            walked.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
            CountGifFrames(walked, maxFrames) > maxFrames) {
            send("MANY", {});
            return;
        }
    }
    // The open file, read from its start through a handle of its own.
    const int own = ::dup(fd);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        own >= 0 ? ::fdopen(own, "rb") : nullptr, &std::fclose);
    if (!file) {
        if (own >= 0)
            ::close(own);
        RaiseError(name + ": the reader cannot read the file");
    }
    std::rewind(file.get());

    MagickWandPtr into(NewMagickWand());
    // The settings of the program's page list, its resolution among them: the decoders see
    // what they would see there.
    MagickSetResolution(into.get(), PageResolution, PageResolution);
    MagickSetFormat(into.get(), MagickFormatOf(kind));
    if (SendSizes(into.get(), file.get(), send))
        return;
    std::rewind(file.get());
    if (MagickReadImageFile(into.get(), file.get()) == MagickFalse) {
        // Some decoders give up on cut-off data without a word.
        ExceptionType severity = UndefinedException;
        MagickTextPtr reason(MagickGetException(into.get(), &severity));
        if (SaysTooMany(reason.get())) {
            send("MANY", {});
            return;
        }
        RaiseError(name + ": " +
                   (reason && *reason ? LibraryWords(reason.get())
                                      : "the file is damaged or incomplete: the " +
                                            std::string(MagickFormatOf(kind)) +
                                            " reader found no picture in it"));
    }
    for (const QString& warning : CheckedRead(into.get(), name))
        send("WARN", warning.toUtf8());
    const std::size_t count = MagickGetNumberImages(into.get());
    char listed[4];
    qToLittleEndian<quint32>(quint32(std::min<std::size_t>(count, UINT32_MAX)), listed);
    send("LIST", QByteArray(listed, 4));
    if (count > std::size_t(maxFrames))
        return;
    try {
        TurnAsShown(reinterpret_cast<_MagickWand*>(into.get()));
        // Each page is sent and let go before the next is made: the model's pixels of one
        // page at a time are all the memory this takes beyond the decoded frames.
        for (std::size_t k = 0; k < count; ++k) {
            MagickSetFirstIterator(into.get());
            Image* image = GetImageFromMagickWand(into.get());
            MakePageModel(image);
            SendPage(image, send);
            MagickRemoveImage(into.get());
        }
    } catch (const TError& e) {
        // The steps of the page model do not name the file; what receives the pages may.
        if (e.Description().rfind(name + ": ", 0) == 0)
            throw;
        RaiseError(name + ": " + e.Description());
    }
}

void SendImage(const std::string& format, const std::string& name, const std::string& maxFrames) {
    FileKind kind = FileKind::Unknown;
    for (const FileKind k :
         {FileKind::Png, FileKind::Jpeg, FileKind::Tiff, FileKind::Gif, FileKind::Bmp})
        if (format == MagickFormatOf(k))
            kind = k;
    if (kind == FileKind::Unknown)
        RaiseError(name + ": not a raster format: " + format);
    // The image library as the program has it: its policy and private folder come with the
    // program's environment, its memory limit from the same machine.
    MagickWandGenesis();
    SizeResourcesFromMachine();
    SendImageFrames(STDIN_FILENO, kind, name, std::atoi(maxFrames.c_str()),
                    [](const char* tag, const QByteArray& payload) { SendFrame(tag, payload); });
    MagickWandTerminus();
}

} // namespace inkveil
