#pragma once

// The document folder: the page document TMyMagic and the rasterising of strokes. Built on
// output, intake, pixels, platform and base; the search is built on it, never the reverse.

#include "pagestore.h"
#include "password.h"
#include "session.h"
#include "verify.h"

#include <QDateTime>
#include <QRect>
#include <QRgba64>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QImage;

namespace inkveil {

class TProgress;
class TRegistry;
class TStrokeMask;

// A stroke point in page pixels: origin at the page's top-left corner, y downwards.
// Same layout as the image library's PointInfo.
struct PointInfo {
    double x;
    double y;
};

// Where a page of a document came from, kept by the document for each page: the text of a
// PDF page is read from its file when a search first needs it.
struct TPageSource {
    QString fileName;
    // 0-based page of that file; -1 when unknown.
    int page = -1;
    bool pdf = false;
    // The file's size and modification time when the page was read: a file that has changed
    // since has no trusted text layer for the page any more.
    qint64 fileSize = -1;
    QDateTime modified;
};

// The page document: an ordered list of page rasters with one current page, each held in the
// page store. Every page is the same kind of raster whatever it came from: opaque (transparent
// images laid over white), 8 bits a channel, grey while every pixel is grey and sRGB
// otherwise, so that the window, every output and GetPixel see the same pixels. Every
// failure is the program's error (TError), whose message is "An error ocurred. Description: %s" with the
// library's (or reader's) own words.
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
    // by its first bytes, and appends its pages, each made a page of the one page model. An empty
    // document makes the first new page current; otherwise the current page stays. Throws and
    // leaves the document untouched when the file cannot be read completely.
    // Reports pages as they arrive and stops with TCancelled when progress (may be null)
    // asks it to, the document untouched. A PDF that opens only with a password asks
    // passwords (may be empty: none to give) until one opens it; throws TPasswordRefused when
    // none did, TCancelled when the source cancelled.
    void AddFile(const QString& fileName, TProgress* progress = nullptr,
                 const TPasswordSource& passwords = {});
    // Takes the pages of a file while it is still read: a document of the file's next pages,
    // in page order, with their sources. Called on the reading threads, one call at a time.
    using TPageDelivery = std::function<void(std::unique_ptr<TMyMagic> pages)>;
    // AddFile that hands the pages over as they arrive (the first one as soon as it is
    // rendered) instead of appending them: this document is left without them. Pages handed
    // over are deliver's, also when the read throws afterwards; Warnings as AddFile.
    void AddFile(const QString& fileName, TProgress* progress, const TPasswordSource& passwords,
                 const TPageDelivery& deliver);
    // Where each page came from, in page order.
    const std::vector<TPageSource>& PageSources() const { return FSources; }
    // A stamp of each page's pixels, in page order: a page gets a new one whenever its pixels
    // change (a stroke, a box, pixels written back), and no two pages of any document ever
    // share one, so that what was read of a page can be told to be of these pixels.
    const std::vector<std::uint64_t>& PageRevisions() const { return FRevisions; }
    // True when the page's pixels were changed after it was read from its file: they are no
    // longer what the file shows.
    bool PageEdited(int index) const;
    // What the last AddFile was warned of while its pages were still read (damaged data
    // read past, Ghostscript's complaints), each line beginning with the file's name.
    const QStringList& Warnings() const { return FWarnings; }

    // Appends the pages of another document after the last page, by the same rule for the
    // current page as AddFile; `from` is left empty. Throws, changing neither, on failure.
    void AddPages(TMyMagic& from);

    // Writes every page to the file, its format chosen by the name's extension: PDF or
    // TIFF (one lossless image per page, nothing else), PNG, JPEG or BMP (several pages into
    // numbered files name-0.png, name-1.png, ..., zero-padded so that they sort in page
    // order). Targets are replaced only when the whole write succeeded. Returns the name of
    // the (first) file written. Throws on failure, and refuses a numbered save that would
    // leave numbered files of an earlier save beside the new ones. Reports pages as they
    // are written; stops with TCancelled, writing nothing, when progress asks it to.
    // Every file written is checked before it is kept (see VerifyBytes): it must hold page
    // pixels only, and the document's pages in their number and pixel size; a file that fails
    // is not kept and the save fails, listing what is wrong.
    QString SaveToFile(const QString& fileName, TProgress* progress = nullptr);
    // The pages the last successful save found in the files it checked; 0 before any.
    int GetVerifiedPages() const { return FVerifiedPages; }
    // Every file the last successful save wrote, in page order; none before any.
    const QStringList& GetSavedFiles() const { return FSavedFiles; }
    // What checks the files written: VerifyBytes unless replaced (a test making it fail).
    void SetOutputCheck(TOutputCheck check) { FOutputCheck = std::move(check); }

    // The current page is the one the window shows and the one the operations without a
    // page index work on; every operation that names its page leaves it where it is.
    // 0-based index of the current page, -1 when the document is empty.
    int GetPageIndex() const;
    // Makes the page current; an index outside 0..count-1 is refused silently (the
    // image library itself would count negative indexes from the end).
    void SetPageIndex(int index);
    int GetPageCount() const;
    // Pixel size of the current page (of page index); 0 x 0 when there is no such page.
    QSize GetPageSize() const;
    QSize GetPageSize(int index) const;
    // Pixel size of every page, in page order; the current page stays.
    std::vector<QSize> GetPageSizes() const;
    // How page index holds its pixels: 1 (grey) while every pixel is grey, 3 (RGB)
    // otherwise; 0 when there is no such page.
    int GetPageChannels(int index) const;
    // A copy of the current page's pixels in the rectangle (page pixels, clipped to the
    // page), 8 bits per channel (Format_RGB888). Null when nothing of it is on the page.
    QImage GetPixels(const QRect& rect) const;
    QImage GetPixels(int index, const QRect& rect) const;
    // Writes the pixels into the current page with their top-left corner at the point
    // (page pixels); what falls outside the page is left out. Throws when they cannot be
    // written.
    void SetPixels(const QPoint& topLeft, const QImage& pixels);
    void SetPixels(int index, const QPoint& topLeft, const QImage& pixels);

    // The current page's pixel at (x, y) in page pixels, 16 bits per channel (each a
    // multiple of 257), alpha 65535. Throws when there is no page or the point lies outside it.
    QRgba64 GetPixel(int x, int y) const;
    QRgba64 GetPixel(int index, int x, int y) const;

    // Renders the current page into the bitmap at one bitmap pixel per page pixel
    // (8 bits per channel, the high byte of each 16-bit channel, opaque). An empty
    // document leaves the bitmap null (0 x 0). Throws when the pixels cannot be read.
    void DrawToBitmap(QImage& bitmap) const;
    void DrawToBitmap(int index, QImage& bitmap) const;

    // Burns a stroked polyline (round caps and joins, not filled) into the current page.
    // colour: red in bits 0-7, green 8-15, blue 16-23; width and points in page pixels;
    // the stroke is clipped to the page. Throws when the page's pixels cannot all be
    // written. The stroke is rasterised once and reused while the same stroke is burned
    // into further pages of the same size.
    // Returns the page-pixel rectangle it changed (empty when it missed the page).
    QRect DrawStroke(std::uint32_t colour, int width, int pointCount, const PointInfo* points);
    QRect DrawStroke(int index, std::uint32_t colour, int width, int pointCount,
                     const PointInfo* points);
    // The rectangle DrawStroke would change on the current page (on page index), without
    // changing it.
    QRect StrokeBounds(int width, int pointCount, const PointInfo* points);
    QRect StrokeBounds(int index, int width, int pointCount, const PointInfo* points);

    // The same burn drawn by the image library's own polyline drawing: the reference the
    // faster DrawStroke is checked and measured against.
    void DrawStrokeByLibrary(std::uint32_t colour, int width, int pointCount,
                             const PointInfo* points);

    // Fills the rectangle (page pixels, clipped to the page) of the current page with the
    // colour, edges exactly on pixel boundaries (x and y are rounded to whole pixels).
    // Throws when the page's pixels cannot all be written. Returns the rectangle it filled.
    QRect DrawBox(std::uint32_t colour, double x, double y, double w, double h);
    QRect DrawBox(int index, std::uint32_t colour, double x, double y, double w, double h);

private:
    // Appends the pages; sources are where they came from.
    void AppendPages(TPageList pages, std::vector<TPageSource> sources);
    // Page index, null when there is none.
    TPageImage* Page(int index) const;
    void ReadFile(const QString& fileName, TProgress* progress, const TPasswordSource& passwords,
                  const TPageDelivery& deliver);

    std::unique_ptr<TStrokeMask> FStrokeMask;
    TPageList FPages;
    int FIndex = -1;
    QStringList FWarnings;
    std::vector<TPageSource> FSources;
    std::vector<std::uint64_t> FRevisions;
    std::vector<char> FEdited;
    // The page's pixels changed: a new stamp, and it is no longer as read.
    void Touched(int index);
    TOutputCheck FOutputCheck;
    int FVerifiedPages = 0;
    QStringList FSavedFiles;
};

// The most pages a document may have; a file that would take it beyond is refused.
constexpr int DefaultPageLimit = 10000;
void SetPageLimit(int pages);
int PageLimit();

} // namespace inkveil
