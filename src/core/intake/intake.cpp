#include "intake.h"

#include "errors.h"
#include "wandptr.h"

namespace inkveil {

FileKind SniffFileKind(const QByteArray& head) {
    // An image's signature stands at its very start, so it is decided first: a PNG or JPEG
    // whose comment happens to hold the PDF marker is still that image.
    // A PNG's first chunk is always its header.
    if (head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR")
        return FileKind::Png;
    if (head.startsWith("\xff\xd8\xff"))
        return FileKind::Jpeg;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
        head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return FileKind::Tiff;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return FileKind::Gif;
    if (head.startsWith("BM") && head.size() >= 26)
        return FileKind::Bmp;
    // A PDF header may follow some leading bytes; readers accept it in the first kilobyte.
    if (head.left(1024).contains("%PDF-"))
        return FileKind::Pdf;
    return FileKind::Unknown;
}

int CountGifFrames(QIODevice& file, int most) {
    // Buffered bytes of the file: a GIF is walked byte by byte.
    QByteArray buffer;
    qsizetype at = 0;
    bool ended = false;
    const auto next = [&]() -> int {
        if (at == buffer.size()) {
            if (ended)
                return -1;
            buffer = file.read(1 << 16);
            at = 0;
            if (buffer.isEmpty()) {
                ended = true;
                return -1;
            }
        }
        return uchar(buffer[at++]);
    };
    const auto skip = [&](qint64 count) {
        for (; count > 0; --count)
            if (next() < 0)
                return false;
        return true;
    };
    // Data sub-blocks: a length byte and that many bytes, up to a length of 0.
    const auto skipSubBlocks = [&] {
        for (;;) {
            const int length = next();
            if (length <= 0)
                return length == 0;
            if (!skip(length))
                return false;
        }
    };

    // The next count bytes; fewer at the file's end.
    const auto take = [&](int count) {
        QByteArray bytes;
        for (int c; bytes.size() < count && (c = next()) >= 0;)
            bytes += char(c);
        return bytes;
    };

    const QByteArray head = take(13);
    if (head.size() < 13)
        return -1;
    if (!head.startsWith("GIF87a") && !head.startsWith("GIF89a"))
        return -1;
    const int flags = uchar(head[10]);
    if ((flags & 0x80) && !skip(3 << ((flags & 7) + 1)))
        return -1;
    int frames = 0;
    for (;;) {
        const int block = next();
        if (block == 0x3b || block < 0) // the trailer, or an end without one, as readers take it
            return frames;
        if (block == 0x21) {
            if (next() < 0 || !skipSubBlocks())
                return -1;
        } else if (block == 0x2c) {
            if (++frames > most)
                return frames;
            const QByteArray descriptor = take(9);
            if (descriptor.size() < 9)
                return -1;
            const int local = uchar(descriptor[8]);
            if ((local & 0x80) && !skip(3 << ((local & 7) + 1)))
                return -1;
            if (next() < 0 || !skipSubBlocks()) // the code size, then the image data
                return -1;
        } else {
            return -1;
        }
    }
}

const char* MagickFormatOf(FileKind kind) {
    switch (kind) {
    case FileKind::Png:
        return "PNG";
    case FileKind::Jpeg:
        return "JPEG";
    case FileKind::Tiff:
        return "TIFF";
    case FileKind::Gif:
        return "GIF";
    case FileKind::Bmp:
        return "BMP";
    case FileKind::Pdf:
    case FileKind::Unknown:
        break;
    }
    return nullptr;
}

void TurnAsShown(_MagickWand* images) {
    MagickWand* wand = Wand(images);
    MagickResetIterator(wand);
    while (MagickNextImage(wand) != MagickFalse) {
        const OrientationType orientation = MagickGetImageOrientation(wand);
        // Undefined (no orientation recorded) and top-left stand as they are; a value past the
        // eight that exist is a damaged record, and no viewer turns by it either.
        if (orientation <= TopLeftOrientation || orientation > LeftBottomOrientation)
            continue;
        double x = 0.0, y = 0.0;
        MagickGetImageResolution(wand, &x, &y);
        if (MagickAutoOrientImage(wand) == MagickFalse)
            RaiseError("cannot turn the image as its orientation asks: " + WandErrorText(wand));
        // The library turns the pixels but not their resolution: a quarter turn swaps it.
        if (orientation >= LeftTopOrientation)
            MagickSetImageResolution(wand, y, x);
        // Recorded as upright, so that nothing downstream turns the page again.
        MagickSetImageOrientation(wand, TopLeftOrientation);
    }
}

} // namespace inkveil
