#include "pdftext.h"
#include "errors.h"
#include "filenames.h"
#include <QFile>
#include <QPointF>
#include <algorithm>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <string>

namespace inkveil {
namespace {

using DocumentPtr = std::unique_ptr<poppler::document>;
using PagePtr = std::unique_ptr<poppler::page>;

// Poppler gives text boxes in points from the top left of the crop box as displayed (the
// page's /Rotate applied); Ghostscript renders the whole media box as displayed. The way from
// the one to the other: the crop box's displayed top left within the displayed media box, then
// the rendered page's pixels per point.
struct TPageFrame {
    QPointF offset;
    double scaleX = 1.0;
    double scaleY = 1.0;

    QRectF ToPixels(const poppler::rectf& box) const {
        return QRectF(
            QPointF((box.left() + offset.x()) * scaleX, (box.top() + offset.y()) * scaleY),
            QPointF((box.right() + offset.x()) * scaleX, (box.bottom() + offset.y()) * scaleY));
    }
};

TPageFrame FrameOf(const poppler::page& page, QSize pixels) {
    // page_rect gives the boxes unrotated, y up.
    const poppler::rectf media = page.page_rect(poppler::media_box);
    const poppler::rectf crop = page.page_rect(poppler::crop_box);
    const double mx0 = media.left(), my0 = media.top(), mx1 = media.right(), my1 = media.bottom();
    const double cx0 = crop.left(), cy0 = crop.top(), cx1 = crop.right(), cy1 = crop.bottom();
    TPageFrame frame;
    double width = media.width();
    double height = media.height();
    switch (page.orientation()) {
    case poppler::page::landscape: // /Rotate 90
        frame.offset = QPointF(cy0 - my0, cx0 - mx0);
        std::swap(width, height);
        break;
    case poppler::page::upside_down: // /Rotate 180
        frame.offset = QPointF(mx1 - cx1, cy0 - my0);
        break;
    case poppler::page::seascape: // /Rotate 270
        frame.offset = QPointF(my1 - cy1, mx1 - cx1);
        std::swap(width, height);
        break;
    case poppler::page::portrait:
        frame.offset = QPointF(cx0 - mx0, my1 - cy1);
        break;
    }
    // The rendered size, not the nominal resolution: it carries Ghostscript's rounding.
    if (width > 0 && height > 0) {
        frame.scaleX = pixels.width() / width;
        frame.scaleY = pixels.height() / height;
    }
    return frame;
}

QString ToQString(const poppler::ustring& text) {
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Where a word runs along its line and where it lies across it, as the word is written
// (text_box::rotation: 0 left to right, 1 top to bottom, 2 right to left, 3 bottom to top).
struct TExtent {
    double alongStart;
    double acrossStart;
    double acrossEnd;
};

TExtent ExtentOf(const QRectF& box, int rotation) {
    switch (rotation) {
    case 1:
        return {box.top(), box.left(), box.right()};
    case 2:
        return {-box.right(), box.top(), box.bottom()};
    case 3:
        return {-box.bottom(), box.left(), box.right()};
    default:
        return {box.left(), box.top(), box.bottom()};
    }
}

// The same line goes on while the words' rotation stays, they share at least half the smaller
// height across the line (lines set tight still overlap a little) and the word does not go back.
bool SameLine(const QRectF& previous, int previousRotation, const QRectF& box, int rotation) {
    if (rotation != previousRotation)
        return false;
    const TExtent a = ExtentOf(previous, previousRotation);
    const TExtent b = ExtentOf(box, rotation);
    const double overlap =
        std::min(a.acrossEnd, b.acrossEnd) - std::max(a.acrossStart, b.acrossStart);
    const double smaller = std::min(a.acrossEnd - a.acrossStart, b.acrossEnd - b.acrossStart);
    return overlap > smaller / 2 && b.alongStart >= a.alongStart;
}

// The gap between two words of a line, across the line as high as the next word.
QRectF SpaceBox(const QRectF& previous, const QRectF& next, int rotation) {
    switch (rotation) {
    case 1:
        return QRectF(QPointF(next.left(), previous.bottom()),
                      QPointF(next.right(), std::max(previous.bottom(), next.top())));
    case 2:
        return QRectF(QPointF(std::min(next.right(), previous.left()), next.top()),
                      QPointF(previous.left(), next.bottom()));
    case 3:
        return QRectF(QPointF(next.left(), std::min(next.bottom(), previous.top())),
                      QPointF(next.right(), previous.top()));
    default:
        return QRectF(QPointF(previous.right(), next.top()),
                      QPointF(std::max(previous.right(), next.left()), next.bottom()));
    }
}

// One glyph per character with poppler's own box for it; the word's box cut evenly when
// poppler's count of boxes differs from the characters (never seen, but not to be trusted).
std::vector<TTextGlyph> GlyphsOf(const poppler::text_box& word, const TPageFrame& frame) {
    const QString text = ToQString(word.text());
    std::vector<TTextGlyph> glyphs;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const qsizetype length = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
        glyphs.push_back({text.mid(k, length), {}});
        k += length - 1;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const poppler::rectf box = word.char_bbox(i);
        if (box.is_empty())
            return GlyphsFromWordBox(text, frame.ToPixels(word.bbox()));
        glyphs[i].box = frame.ToPixels(box);
    }
    return glyphs;
}

TPageText PageText(const poppler::page& page, QSize pixels) {
    const TPageFrame frame = FrameOf(page, pixels);
    TPageText text;
    QRectF previous;
    int previousRotation = 0;
    bool spaceAfter = false;
    for (const poppler::text_box& word : page.text_list()) {
        const std::vector<TTextGlyph> glyphs = GlyphsOf(word, frame);
        if (glyphs.empty())
            continue;
        const QRectF box = frame.ToPixels(word.bbox());
        const int rotation = word.rotation();
        if (text.lines.empty() || !SameLine(previous, previousRotation, box, rotation))
            text.lines.emplace_back();
        else if (spaceAfter)
            text.lines.back().glyphs.push_back({QString(u' '), SpaceBox(previous, box, rotation)});
        TTextLine& line = text.lines.back();
        line.glyphs.insert(line.glyphs.end(), glyphs.begin(), glyphs.end());
        previous = box;
        previousRotation = rotation;
        spaceAfter = word.has_space_after();
    }
    return text;
}

} // namespace

std::vector<TPageText> ReadPdfText(const QString& fileName, const std::vector<QSize>& pagePixels) {
    const std::string name = Utf8(fileName);
    const DocumentPtr document(
        poppler::document::load_from_file(QFile::encodeName(fileName).toStdString()));
    if (!document)
        RaiseError(name + ": the text of the document cannot be read");
    if (document->is_locked())
        RaiseError(name + ": the document is locked by a password");
    if (document->pages() < int(pagePixels.size()))
        RaiseError(name + ": the text of the document has " + std::to_string(document->pages()) +
                   " pages, fewer than the " + std::to_string(pagePixels.size()) + " rendered");
    std::vector<TPageText> pages;
    for (int k = 0; k < int(pagePixels.size()); ++k) {
        const PagePtr page(document->create_page(k));
        if (!page)
            RaiseError(name + ": the text of page " + std::to_string(k + 1) + " cannot be read");
        pages.push_back(PageText(*page, pagePixels[std::size_t(k)]));
    }
    return pages;
}

} // namespace inkveil
