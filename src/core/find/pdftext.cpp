#include "pdftext.h"
#include "errors.h"
#include "filenames.h"
#include <QFile>
#include <QPointF>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <string>

namespace inkveil {
namespace {

using DocumentPtr = std::unique_ptr<poppler::document>;
using PagePtr = std::unique_ptr<poppler::page>;

// Poppler gives text boxes in points from the top left of the crop box as displayed (the
// page's /Rotate applied), and Ghostscript renders the same crop box as displayed: the way from
// the one to the other is the rendered page's pixels per point.
struct TPageFrame {
    double scaleX = 1.0;
    double scaleY = 1.0;

    QRectF ToPixels(const poppler::rectf& box) const {
        return QRectF(QPointF(box.left() * scaleX, box.top() * scaleY),
                      QPointF(box.right() * scaleX, box.bottom() * scaleY));
    }
};

TPageFrame FrameOf(const poppler::page& page, QSize pixels) {
    // page_rect gives the box unrotated; poppler has clipped it to the media box already.
    const poppler::rectf crop = page.page_rect(poppler::crop_box);
    double width = crop.width();
    double height = crop.height();
    if (page.orientation() == poppler::page::landscape ||
        page.orientation() == poppler::page::seascape)
        std::swap(width, height);
    TPageFrame frame;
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

// The names of the fonts of a page, each made once and shared by its glyphs.
class TFontNames {
public:
    QString Of(const poppler::text_box& word, int glyph) {
        if (!word.has_font_info())
            return {};
        const std::string name = word.get_font_name(glyph);
        auto found = FNames.find(name);
        if (found == FNames.end())
            found = FNames.emplace(name, QString::fromLatin1(name.data(), qsizetype(name.size()))).first;
        return found->second;
    }

private:
    std::map<std::string, QString> FNames;
};

// One glyph per character with poppler's own box for it; the word's box cut evenly when
// poppler's count of boxes differs from the characters (never seen, but not to be trusted).
std::vector<TTextGlyph> GlyphsOf(const poppler::text_box& word, const TPageFrame& frame,
                                 TFontNames& fonts) {
    const QString text = ToQString(word.text());
    std::vector<TTextGlyph> glyphs;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const qsizetype length = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
        glyphs.push_back({text.mid(k, length), {}});
        k += length - 1;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const poppler::rectf box = word.char_bbox(i);
        if (box.is_empty()) {
            std::vector<TTextGlyph> even = GlyphsFromWordBox(text, frame.ToPixels(word.bbox()));
            for (TTextGlyph& glyph : even)
                glyph.font = fonts.Of(word, 0);
            return even;
        }
        glyphs[i].box = frame.ToPixels(box);
        glyphs[i].font = fonts.Of(word, int(i));
    }
    return glyphs;
}

TPageText PageText(const poppler::page& page, QSize pixels) {
    const TPageFrame frame = FrameOf(page, pixels);
    TPageText text;
    QRectF previous;
    int previousRotation = 0;
    bool spaceAfter = false;
    TFontNames fonts;
    for (const poppler::text_box& word : page.text_list(poppler::page::text_list_include_font)) {
        const std::vector<TTextGlyph> glyphs = GlyphsOf(word, frame, fonts);
        if (glyphs.empty())
            continue;
        const QRectF box = frame.ToPixels(word.bbox());
        const int rotation = word.rotation();
        if (text.lines.empty() || !SameLine(previous, previousRotation, box, rotation)) {
            text.lines.emplace_back();
        } else {
            // Poppler says nothing of a space between the cells of a table row, and words set
            // apart by position alone: a gap of a quarter of the line's height is a space too.
            const QRectF gap = SpaceBox(previous, box, rotation);
            const bool across = rotation == 1 || rotation == 3;
            const double along = across ? gap.height() : gap.width();
            const double height = across ? gap.width() : gap.height();
            if (spaceAfter || along > 0.25 * height)
                text.lines.back().glyphs.push_back({QString(u' '), gap});
        }
        TTextLine& line = text.lines.back();
        line.glyphs.insert(line.glyphs.end(), glyphs.begin(), glyphs.end());
        previous = box;
        previousRotation = rotation;
        spaceAfter = word.has_space_after();
    }
    return text;
}

} // namespace

namespace {

void ReadPdfText(const std::string& name, DocumentPtr document,
                 const std::vector<TPdfPageRequest>& pages,
                 const std::function<void(TPageText&&)>& each) {
    if (!document)
        RaiseError(name + ": the text of the document cannot be read");
    if (document->is_locked())
        RaiseError(name + ": the document is locked by a password");
    for (const TPdfPageRequest& request : pages) {
        if (request.page < 0 || request.page >= document->pages())
            RaiseError(name + ": the text of the document has " +
                       std::to_string(document->pages()) + " pages, no page " +
                       std::to_string(request.page + 1));
        const PagePtr page(document->create_page(request.page));
        if (!page)
            RaiseError(name + ": the text of page " + std::to_string(request.page + 1) +
                       " cannot be read");
        each(PageText(*page, request.pixels));
    }
}

// Poppler writes its complaints about damaged files to standard error; the pages were rendered
// already and their warnings told, so they are dropped.
void QuietPoppler() {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    });
}

} // namespace

std::vector<TPageText> ReadPdfText(const QString& fileName,
                                   const std::vector<TPdfPageRequest>& pages) {
    QuietPoppler();
    std::vector<TPageText> texts;
    ReadPdfText(
        Utf8(fileName),
        DocumentPtr(poppler::document::load_from_file(NameBytes(fileName).toStdString())),
        pages, [&texts](TPageText&& text) { texts.push_back(std::move(text)); });
    return texts;
}

void ReadPdfText(const QByteArray& bytes, const std::string& name,
                 const std::vector<TPdfPageRequest>& pages,
                 const std::function<void(TPageText&&)>& each) {
    QuietPoppler();
    if (bytes.size() > std::numeric_limits<int>::max())
        RaiseError(name + ": the text of the document cannot be read");
    ReadPdfText(
        name,
        DocumentPtr(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size()))),
        pages, each);
}

} // namespace inkveil
