#pragma once

// The references measured beside the program's own figures: what the image library does
// without us, and what plain copying and compressing cost.

#include "strokes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bench {

// A white page of the given size at 150 dots per inch in the image library, into which
// polylines are burned the straightforward way: one MagickDrawImage per stroke.
class ReferenceCanvas {
public:
    ReferenceCanvas(int width, int height);
    ~ReferenceCanvas();
    ReferenceCanvas(const ReferenceCanvas&) = delete;
    ReferenceCanvas& operator=(const ReferenceCanvas&) = delete;

    // Burns the polyline (round caps and joins, not filled; colour 0xBBGGRR, width in
    // pixels) and returns the seconds it took, setting up the drawing included.
    double Burn(std::uint32_t colour, int width, const Polyline& points);

private:
    struct Wands;
    std::unique_ptr<Wands> wands_;
};

// Seconds for one zlib compress2 at level 6 of the bytes; the compressed size is returned
// through compressedSize.
double DeflateSeconds(const std::uint8_t* data, std::size_t size, std::size_t& compressedSize);

// The median seconds of copying a block of the size with memcpy, over the repetitions.
double MemcpySeconds(std::size_t bytes, int repetitions);

} // namespace bench
