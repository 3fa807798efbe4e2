/*
 * Measures the references the benchmark sets beside its own figures. ReferenceCanvas keeps a white
 * 150 dpi page in a MagickWand behind a private Wands struct, and each Burn times one polyline
 * drawn with its own DrawingWand. DeflateSeconds and MemcpySeconds time one zlib compress2 and
 * repeated memcpy copies of a block, with TimeOnce measuring each timed step.
 */
#include "reference.h"

#include "harness.h"

#include <cstring>
#include <stdexcept>
#include <vector>
#include <wand/MagickWand.h>
#include <zlib.h>

namespace bench {

namespace {

// The benchmark's own owning handles for the image library (the core keeps its own
// private to itself).
template <auto Destroy> struct Deleter {
    // Calls the library's destroy function given as the template argument, so each alias below
    // frees its wand with the matching function.
    template <class T> void operator()(T* p) const noexcept { Destroy(p); }
};
using MagickWandPtr = std::unique_ptr<MagickWand, Deleter<&DestroyMagickWand>>;
using DrawingWandPtr = std::unique_ptr<DrawingWand, Deleter<&DestroyDrawingWand>>;
using PixelWandPtr = std::unique_ptr<PixelWand, Deleter<&DestroyPixelWand>>;

} // namespace

// Defined only here, so reference.h needs no image library types.
struct ReferenceCanvas::Wands {
    MagickWandPtr page{NewMagickWand()};
};

ReferenceCanvas::ReferenceCanvas(int width, int height) : wands_(std::make_unique<Wands>()) {
    PixelWandPtr white(NewPixelWand());
    PixelSetColor(white.get(), "white");
    // A failure throws, so a canvas never exists without its page.
    if (MagickNewImage(wands_->page.get(), std::size_t(width), std::size_t(height), white.get()) ==
        MagickFalse)
        throw std::runtime_error("the image library cannot make a white page");
    MagickSetImageUnits(wands_->page.get(), PixelsPerInchResolution);
    MagickSetImageResolution(wands_->page.get(), 150.0, 150.0);
}

ReferenceCanvas::~ReferenceCanvas() = default;

double ReferenceCanvas::Burn(std::uint32_t colour, int width, const Polyline& points) {
    return TimeOnce([&] {
        DrawingWandPtr draw(NewDrawingWand());
        PixelWandPtr pixel(NewPixelWand());
        PixelPacket stroke{};
        // The colour is 0xBBGGRR, so red is the low byte; multiplying by 257 spreads 0–255 over
        // 0–65535, e.g. 0xff × 257 = 65535.
        stroke.red = Quantum((colour & 0xff) * 257);
        stroke.green = Quantum(((colour >> 8) & 0xff) * 257);
        stroke.blue = Quantum(((colour >> 16) & 0xff) * 257);
        DrawSetStrokeWidth(draw.get(), double(width));
        DrawSetStrokeLineCap(draw.get(), RoundCap);
        DrawSetStrokeLineJoin(draw.get(), RoundJoin);
        PixelSetQuantumColor(pixel.get(), &stroke);
        DrawSetStrokeColor(draw.get(), pixel.get());
        // A fill of none keeps the polyline stroked only, not filled.
        PixelSetColor(pixel.get(), "none");
        DrawSetFillColor(draw.get(), pixel.get());
        // The cast below reads inkveil points as the library's; the assertion checks their sizes
        // only.
        static_assert(sizeof(inkveil::PointInfo) == sizeof(::PointInfo));
        DrawPolyline(draw.get(), points.size(),
                     reinterpret_cast<const ::PointInfo*>(points.data()));
        // The timed step includes making the wands and setting them up, not only the drawing.
        if (MagickDrawImage(wands_->page.get(), draw.get()) == MagickFalse)
            throw std::runtime_error("the image library could not draw the reference stroke");
    });
}

double DeflateSeconds(const std::uint8_t* data, std::size_t size, std::size_t& compressedSize) {
    // compressBound sizes the output for the worst case of the input; length goes in as the room
    // and comes back as the compressed size.
    std::vector<Bytef> out(compressBound(uLong(size)));
    uLongf length = uLongf(out.size());
    int status = Z_OK;
    const double seconds =
        TimeOnce([&] { status = compress2(out.data(), &length, data, uLong(size), 6); });
    // Checked outside the timed step, so the check is not timed.
    if (status != Z_OK)
        throw std::runtime_error("zlib could not compress the page pixels");
    compressedSize = length;
    return seconds;
}

double MemcpySeconds(std::size_t bytes, int repetitions) {
    // Both blocks written once first, so that no page faults are timed.
    std::vector<std::uint8_t> from(bytes, 0x5a);
    std::vector<std::uint8_t> to(bytes, 0);
    std::memcpy(to.data(), from.data(), bytes);
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        // i % bytes keeps the changed byte inside the block.
        from[std::size_t(i) % bytes] = std::uint8_t(i);
        times.push_back(TimeOnce([&] { std::memcpy(to.data(), from.data(), bytes); }));
    }
    // Reading the copy keeps the compiler from dropping it.
    volatile std::uint8_t sink = to[bytes / 2];
    (void)sink;
    return Median(times);
}

} // namespace bench
