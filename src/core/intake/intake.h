#pragma once

#include <QByteArray>

namespace inkveil {

// What a file holds, told by its first bytes alone.
enum class FileKind { Pdf, Png, Jpeg, Tiff, Gif, Bmp, Unknown };

// head: the first bytes of the file (1024 are enough).
FileKind SniffFileKind(const QByteArray& head);

// The image library's explicit format name for a raster kind; nullptr for Pdf and Unknown.
const char* MagickFormatOf(FileKind kind);

} // namespace inkveil
