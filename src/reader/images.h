#pragma once

// The reading worker's image operation: a raster image decoded, turned as shown and made pages
// of the page model here, its pages sent to the program as 8-bit pixels (see imagereader.h for
// the frames).

#include "intake.h"

#include <QByteArray>
#include <functional>
#include <string>

namespace inkveil {

// Where the frames of an answer go: the worker's standard output, or a test's reader.
using TFrameSink = std::function<void(const char* tag, const QByteArray& payload)>;

// Reads the image of the raster kind from the open regular file fd, from its start (the name
// of no file is given to the image library), and sends its frames: MANY as soon as it holds
// more than maxFrames frames, SIZE of the pinged frames, WARN for damage read past, LIST,
// then PAGE and ROWS for every page. Throws the program's error beginning with name when it
// cannot be read.
void SendImageFrames(int fd, FileKind kind, const std::string& name, int maxFrames,
                     const TFrameSink& send);

// `image FORMAT NAME MAXFRAMES`: SendImageFrames on standard input, its frames on standard
// output, with the image library started for it.
void SendImage(const std::string& format, const std::string& name, const std::string& maxFrames);

} // namespace inkveil
