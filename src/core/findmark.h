#pragma once

// Find and mark: what to look for, the text of every page of a document (its PDF's text layer
// where that can be trusted, OCR otherwise), the hits with their boxes, and the burn over them.

#include "identifiers.h"
#include "magic.h"
#include "pagetext.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace inkveil {

class TProgress;

// What a search looks for. Saved and loaded as a small JSON file (a target list).
struct TFindSettings {
    // Plain text, each taken literally.
    QStringList texts;
    // Regular expressions (QRegularExpression syntax).
    QStringList regexes;
    // Personal identifiers, each found by its shape and kept only when its check holds.
    std::vector<TIdentifier> identifiers;
    // Text and expressions match whole words only.
    bool wholeWord = false;
    bool caseSensitive = false;
    // Spaces and dashes between digits are left out before matching text and expressions.
    bool ignoreSpacesInNumbers = false;
    // A word broken by a hyphen at a line's end is matched whole.
    bool joinHyphenatedWords = false;

    // Nothing to look for.
    bool IsEmpty() const;
    friend bool operator==(const TFindSettings&, const TFindSettings&) = default;
};

// The settings as the JSON of a target list, and back. FindSettingsFromJson throws the
// program's error naming the file for what is not a target list.
QByteArray FindSettingsToJson(const TFindSettings& settings);
TFindSettings FindSettingsFromJson(const QByteArray& json, const QString& fileName);
// Reads and writes a target list file; both throw the program's error naming the file.
TFindSettings LoadFindSettings(const QString& fileName);
void SaveFindSettings(const QString& fileName, const TFindSettings& settings);

// One occurrence of something looked for.
struct TFindHit {
    // 0-based page of the document.
    int page = 0;
    // Where it is printed, in page pixels: one box per line it covers, in reading order.
    std::vector<QRect> boxes;
    // The text found, as matched.
    QString text;
    // A little of the text before and after it, on one line; the hit is at
    // [contextStart, contextStart + text's length) of it.
    QString context;
    qsizetype contextStart = 0;
    // What found it: the text or expression as given, or the identifier's name ("ЕГН").
    QString what;
    // The page's text was recognised in its pixels, not read from the PDF's text layer.
    bool fromOcr = false;
};

// Recognises the words in a page image (one page pixel per image pixel), read enlarged
// `upscale` times, their boxes in page pixels. Called from several threads at once, one page
// each; throws the program's error when recognition cannot run.
using TRecognise = std::function<TPageText(const QImage& page, double upscale)>;

// True when a text layer cannot be trusted to hold what the page shows: nearly no letters, or
// letters as a font without a map to Unicode gives them (Cyrillic read as Latin gibberish).
bool TextLayerLooksWrong(const TPageText& page);

// The text of every page of one document, read once and kept while the document is open.
class TDocumentText {
public:
    // recognise: OCR for pages without a usable text layer (RecognisePageText by default).
    explicit TDocumentText(TRecognise recognise = {});

    // Forgets every page: the document was replaced or cleared.
    void Clear();

    // The text of every page of the document, each page read the first time it is asked for:
    // from its PDF's text layer when the file is unchanged and the layer looks right, else by
    // OCR of the page's pixels, several pages at once. Reports pages done of all; stops with
    // TCancelled when asked, keeping what was read. Throws the program's error when a page can
    // be read neither way. Leaves the document's current page as it was.
    const std::vector<TPageText>& Read(TMyMagic& document, TProgress* progress);

private:
    TRecognise FRecognise;
    std::vector<TPageText> FPages;
    // FPages[k] holds page k's text (not yet read otherwise).
    std::vector<char> FRead;
    std::vector<TPageSource> FSources;
    std::vector<QSize> FSizes;
};

// Every hit of the settings on the pages, in page order and, within a page, in the order of
// the text; the same stretch found twice (by a word and by an identifier) is one hit, the
// first found. Throws the program's error for an expression that is not valid.
std::vector<TFindHit> FindHits(const std::vector<TPageText>& pages, const TFindSettings& settings);

// How far a burned mark reaches beyond a hit's box, in page pixels: sideways, and above and
// below (less, so that the next line stays readable).
constexpr int MarkPaddingX = 3;
constexpr int MarkPaddingY = 1;

// The rectangles a burn over the hits fills, padded and clipped to each page's size: (page,
// rectangle) pairs in the order of the hits. pageSizes[k] is page k's size in pixels.
std::vector<std::pair<int, QRect>> MarkRects(const std::vector<TFindHit>& hits,
                                             const std::vector<QSize>& pageSizes);

} // namespace inkveil
