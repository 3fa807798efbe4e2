#pragma once

// Raster images are decoded in the reading worker (`image FORMAT NAME MAXFRAMES`), which
// answers in these frames, in this order:
//   MANY  (empty)          the file holds more frames than the document can still take
//   SIZE  n x (u32 width, u32 height)   every frame's size as the file declares it, before
//                          any pixel is decoded (absent when the file tells none)
//   WARN  text             damage the decoder read past, one frame each
//   LIST  u32 count        the frames decoded
//   then for every page:
//   PAGE  a TPageHeader    the page's size and what the writers take from it
//   ROWS  u8 channels (1: grey, 3: RGB), whole rows of 8-bit pixels, top to bottom
// Numbers are little-endian. The program builds the pages from the pixels; it refuses the
// sizes before the decoder is done, ending it.

#include "frames.h"
#include "intake.h"
#include "pagestore.h"
#include "pdfreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>


namespace inkveil {

class TProgress;

// A page of a decoded image as the worker describes it: its pixel size, its resolution in
// units (the image library's resolution type), and what else of the page as read the writers
// take from it, as the image library holds it: compression, quality, orientation, rendering
// intent, gamma and chromaticity (red, green, blue primary and white point, x y z each).
struct TPageHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double xResolution = 0;
    double yResolution = 0;
    std::int32_t units = 0;
    std::int32_t compression = 0;
    std::uint32_t quality = 0;
    std::int32_t orientation = 0;
    std::int32_t renderingIntent = 0;
    double gamma = 0;
    double chromaticity[12] = {};
};

// The payload of a PAGE frame, and the header it holds (false when it is not one).
QByteArray EncodePageHeader(const TPageHeader& header);
bool DecodePageHeader(const QByteArray& payload, TPageHeader& header);

// The program's side of one image read: takes the worker's frames in order, refusing (the
// program's error naming the file) pages that do not fit or an answer out of its form, and
// builds the pages from their pixels.
class TImageFrames {
public:
    // maxFrames: the pages the document can still take; pageLimit: the most it can hold (both
    // for messages and refusals). Pages are reported to progress (may be null) as they arrive.
    // With a sink (may be empty), each page goes to it once its last row has come, and
    // Finish appends none.
    TImageFrames(const QString& fileName, FileKind kind, int maxFrames, int pageLimit,
                 TProgress* progress, TPageSink sink = {});
    ~TImageFrames();
    TImageFrames(const TImageFrames&) = delete;
    TImageFrames& operator=(const TImageFrames&) = delete;

    // Takes the next frame; throws the program's error naming the file when it is refused.
    void Take(const TFrame& frame);
    // Once the answer is complete: appends the pages in order and returns the warnings.
    // Throws, the pages untouched, when pages are missing.
    QStringList Finish(TPageList& into);
    // The longest frame the answer may hold.
    std::uint64_t MaxPayload() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Reads the raster image file (kind: not Pdf or Unknown) in the reading worker and appends its
// frames, each a page turned as shown, to the pages. Returns what the decoder warned of.
// Throws, leaving the pages as they were, the program's error naming the file when it
// cannot be read, does not fit (maxFrames, the room for pixels), or the worker fails, goes
// silent for PageTimeout() or stops; TCancelled, the worker ended at once, when progress
// asks it to. With a sink (may be empty), every page goes to it as soon as it is whole, in
// page order, and nothing is appended.
QStringList ReadImagePages(TPageList& into, const QString& fileName, FileKind kind, int maxFrames,
                           int pageLimit, TProgress* progress = nullptr,
                           const TPageSink& sink = {});

} // namespace inkveil
