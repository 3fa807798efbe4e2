#pragma once

#include <QIODevice>

// The intake folder: telling a file's kind by its first bytes, reading images and PDFs
// (qpdf's checked copy, Ghostscript as a child process) within the room pages may take. Built
// on pixels, platform and base; knows nothing of the document, output or search.

#include <QByteArray>

struct _MagickWand;

namespace inkveil {

// What a file holds, told by its first bytes alone.
enum class FileKind { Pdf, Png, Jpeg, Tiff, Gif, Bmp, Unknown };

// head: the first bytes of the file (1024 are enough).
FileKind SniffFileKind(const QByteArray& head);

// The image library's explicit format name for a raster kind; nullptr for Pdf and Unknown.
const char* MagickFormatOf(FileKind kind);

// The frames of a GIF counted by a walk of its blocks, no pixel decoded: stops counting past
// most (returns most + 1 then). -1 when the file is not a GIF whose blocks can be walked to
// its end or its trailer; the image library then judges it as it reads it.
int CountGifFrames(QIODevice& file, int most);

// Turns and mirrors each image of the list that its file records as shown turned (an EXIF or
// TIFF orientation other than top-left), so that its pixels stand as viewers show them; its
// size and resolution then are the turned ones, and its orientation top-left. Throws the
// program's error with the library's words when an image cannot be turned.
void TurnAsShown(_MagickWand* images);

} // namespace inkveil
