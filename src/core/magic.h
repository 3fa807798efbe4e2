#pragma once

#include "magic_register.h" // RegisterComponents, RegisterImageMagick, RegisterGhostscript

#include <QRgba64>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

class QImage;
struct _MagickWand;

namespace inkveil {

class TRegistry;
class TStrokeMask;

// A stroke point in page pixels: origin at the page's top-left corner, y downwards.
// Same layout as the image library's PointInfo.
struct PointInfo {
    double x;
    double y;
};

// The page document: an ordered list of page rasters with one current page, held in
// one image-library image list. Every failure is a std::runtime_error whose message is
// "An error ocurred. Description: %s" with the library's (or reader's) own words.
class TMyMagic {
public:
    // A new, empty document. The image library must have been started (InitMagick).
    TMyMagic();
    ~TMyMagic();
    TMyMagic(const TMyMagic&) = delete;
    TMyMagic& operator=(const TMyMagic&) = delete;

    // Removes every page; the current index becomes -1.
    void Clear();

    // Reads a PDF (rasterised at 150 dpi onto white) or a raster image file, recognised
    // by its first bytes, and appends its pages. An empty document makes the first new
    // page current; otherwise the current page stays. Throws and leaves the document
    // untouched when the file cannot be read completely.
    void AddFile(const QString& fileName);

    // Writes every page to the file, its format chosen by the name's extension: PDF (one
    // lossless image per page, nothing else), PNG or JPEG (several pages into numbered
    // files). The target is replaced only when the whole write succeeded. Throws on failure.
    void SaveToFile(const QString& fileName);

    // 0-based index of the current page, -1 when the document is empty.
    int GetPageIndex() const;
    // Makes the page current; an index outside 0..count-1 is refused silently.
    void SetPageIndex(int index);
    int GetPageCount() const;
    // Pixel size of the current page; 0 x 0 when the document is empty.
    QSize GetPageSize() const;
    // The current page's pixel at (x, y) in page pixels, 16 bits per channel, alpha 65535
    // for opaque. Throws when there is no page or the point lies outside it.
    QRgba64 GetPixel(int x, int y) const;

    // Throws the error the image library recorded on the list; never returns.
    [[noreturn]] static void RaiseWandError(_MagickWand* wand);

    // Renders the current page into the bitmap at one bitmap pixel per page pixel
    // (8 bits per channel, the high byte of each 16-bit channel, opaque). An empty
    // document leaves the bitmap null (0 x 0).
    void DrawToBitmap(QImage& bitmap) const;

    // Burns a stroked polyline (round caps and joins, not filled) into the current page.
    // colour: red in bits 0-7, green 8-15, blue 16-23; width and points in page pixels.
    // Never throws for a drawing failure. The stroke is rasterised once and reused while
    // the same stroke is burned into further pages of the same size.
    void DrawStroke(std::uint32_t colour, int width, int pointCount, const PointInfo* points);

    // The same burn drawn by the image library's own polyline drawing: the reference the
    // faster DrawStroke is checked and measured against.
    void DrawStrokeByLibrary(std::uint32_t colour, int width, int pointCount,
                             const PointInfo* points);

    // Fills the rectangle (page pixels, clipped to the page) of the current page with the
    // colour, edges exactly on pixel boundaries (x and y are rounded to whole pixels).
    void DrawBox(std::uint32_t colour, double x, double y, double w, double h);

private:
    _MagickWand* FWand;
    std::unique_ptr<TStrokeMask> FStrokeMask;
};

// Starts the image library: records where its components are (registry on Windows, the
// process environment on other systems) and calls MagickWandGenesis.
void InitMagick();
// Shuts the image library down; every page document must have been freed before.
void DoneMagick();

// The folder of the running executable, with its trailing separator.
QString ProgramFolder();

} // namespace inkveil
