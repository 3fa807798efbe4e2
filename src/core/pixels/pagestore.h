#pragma once

// The page store: every page of every document holds its pixels here, at the size of what
// they show. A page whose pixels are all grey holds one byte a pixel, any other page three
// (8-bit RGB); rows are top to bottom, without padding. What the pages of the process hold
// together is kept within a budget: past it, the pages used least recently are packed
// (compressed in memory) and, past it still, moved into files of the private folder; a page is
// unpacked when it is next read or written. Every page is read and written through a pin,
// which holds its pixels in memory while it lives. Thread-safe: pages may be pinned on any
// thread; one page is written by one thread at a time.

#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace inkveil {

// What the writers take from a page as it was read, beside its pixels: its resolution in
// units (the image library's resolution type), compression, quality, orientation, rendering
// intent, gamma and chromaticity (red, green, blue primary and white point, x y z each), with
// the image library's numbering.
struct TPageInfo {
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

class TPageRead;
class TPageEdit;

// One page: its pixel size, its pixels (grey or RGB) and what was read with them.
class TPageImage {
public:
    // A page of the size whose pixels are yet to be written (through a TPageEdit); channels 1
    // (grey) or 3 (RGB). Throws the program's error when the memory cannot be had.
    TPageImage(int width, int height, int channels);
    ~TPageImage();
    TPageImage(const TPageImage&) = delete;
    TPageImage& operator=(const TPageImage&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QSize Size() const { return {FWidth, FHeight}; }
    // 1 while every pixel is grey, 3 otherwise.
    int Channels() const;

    TPageInfo info;

private:
    friend class TPageRead;
    friend class TPageEdit;
    friend class TPageCache;
    struct TState;
    const int FWidth;
    const int FHeight;
    std::unique_ptr<TState> FState;
};

// A page's pixels, held in memory for reading while the pin lives.
class TPageRead {
public:
    explicit TPageRead(const TPageImage& page);
    ~TPageRead();
    TPageRead(const TPageRead&) = delete;
    TPageRead& operator=(const TPageRead&) = delete;

    int Width() const { return FPage.FWidth; }
    int Height() const { return FPage.FHeight; }
    int Channels() const { return FChannels; }
    // Row y: Width() * Channels() bytes.
    const std::uint8_t* Row(int y) const {
        return FPixels + std::size_t(y) * std::size_t(FPage.FWidth) * std::size_t(FChannels);
    }
    const std::uint8_t* Pixels() const { return FPixels; }
    // Row y as 8-bit RGB triplets, Width() * 3 bytes.
    void RgbRow(int y, std::uint8_t* out) const;

private:
    const TPageImage& FPage;
    const std::uint8_t* FPixels;
    int FChannels;
};

// A page's pixels, held in memory for writing while the pin lives.
class TPageEdit {
public:
    explicit TPageEdit(TPageImage& page);
    ~TPageEdit();
    TPageEdit(const TPageEdit&) = delete;
    TPageEdit& operator=(const TPageEdit&) = delete;

    int Width() const { return FPage.FWidth; }
    int Height() const { return FPage.FHeight; }
    int Channels() const { return FChannels; }
    std::uint8_t* Row(int y) {
        return FPixels + std::size_t(y) * std::size_t(FPage.FWidth) * std::size_t(FChannels);
    }
    std::uint8_t* Pixels() { return FPixels; }

    // Makes a grey page RGB, its pixels unchanged; an RGB page stays as it is. Throws the
    // program's error when the memory cannot be had, the page unchanged.
    void MakeRgb();
    // Makes an RGB page whose pixels are all grey a grey page again; returns whether the
    // page is grey now.
    bool MakeGreyIfGrey();

private:
    TPageImage& FPage;
    std::uint8_t* FPixels;
    int FChannels;
};

// Pages in order, each owned.
using TPageList = std::vector<std::unique_ptr<TPageImage>>;

// True when every one of the RGB triplets has equal channels.
bool IsGreyRgb(const std::uint8_t* rgb, std::size_t pixelCount);

// Packs pages until the store is within its budget (PageStoreBudget) again: a budget made
// smaller takes effect at once.
void TrimPageStore();

// Refuses (the program's error, naming the file) pages that need more bytes than the memory
// the store has left and the free disk space of the private folder can hold together.
void CheckRoomForPages(const QString& fileName, double bytes);

// What the store holds now, for the figures of benchmarks and for tests.
struct TPageStoreUse {
    std::uint64_t pages = 0;
    // Pixels held in memory as they are, packed in memory, and in files.
    std::uint64_t rawBytes = 0;
    std::uint64_t packedBytes = 0;
    std::uint64_t filedBytes = 0;
    std::uint64_t packedPages = 0;
    std::uint64_t filedPages = 0;
};
TPageStoreUse PageStoreUse();

} // namespace inkveil
