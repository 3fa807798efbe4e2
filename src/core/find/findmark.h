#pragma once

// The find folder, the top of the core: page text (PDF layers, OCR), identifiers, the fit
// of text to pixels, hits and marks. Built on every folder below it; reads the document's
// pages by their index and never changes the document or its current page.

// Find and mark: what to look for, the text of every page of a document (its PDF's text layer
// where that can be trusted, OCR otherwise), the hits with their boxes, and the burn over them.

#include "identifiers.h"
#include "inkfit.h"
#include "magic.h"
#include "pagetext.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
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
    // A text found inside a longer word (wholeWord off) is burned as that whole word: "Петров"
    // found in "Петрова" leaves no "а" behind.
    bool burnWholeWords = true;
    // Exceptions: texts and identifiers never marked (the court's own ЕИК, the judge's name).
    QStringList keep;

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
    // Where it is printed, in page pixels: one box per line it covers, in reading order; grown
    // over the ink of its characters by CoverHitsInInk.
    std::vector<QRect> boxes;
    // For each box, the rows its printed line takes.
    std::vector<TRowBand> bands;
    // The text found, as matched.
    QString text;
    // A little of the text before and after it, on one line; the hit is at
    // [contextStart, contextStart + text's length) of it.
    QString context;
    qsizetype contextStart = 0;
    // What found it: the text or expression as given, or the identifier's name ("ЕГН").
    QString what;
    // The kind of personal data it is; none for a text or an expression.
    std::optional<TIdentifier> identifier;
    // The page's text was recognised in its pixels, not read from the PDF's text layer.
    bool fromOcr = false;
};

// Recognises the words in a page image (one page pixel per image pixel), read enlarged
// `upscale` times, their boxes in page pixels. Called from several threads at once, one page
// each; throws the program's error when recognition cannot run, and may end early with
// TCancelled once `stop` is set.
using TRecognise =
    std::function<TPageText(const QImage& page, double upscale, const std::atomic<bool>& stop)>;

// How the text of the pages is read.
enum class TReadMode {
    // A PDF page's text layer where it agrees with the page's pixels, OCR of the pixels where
    // there is none, it cannot be trusted or the pixels changed since the page was read.
    Search,
    // OCR of every page's pixels as they are now, whatever text layer it has: what can still be
    // read on the pages.
    PixelsOnly,
};

// True when a text layer cannot be trusted to hold what the page shows: nearly no letters, or
// letters as a font without a map to Unicode gives them (Cyrillic read as Latin gibberish).
bool TextLayerLooksWrong(const TPageText& page);

// The text of every page of one document, read once and kept while the document is open.
class TDocumentText {
public:
    // recognise: OCR for pages without a usable text layer; by default RecognisePageText in
    // the reading worker (RecognisePageInReader).
    explicit TDocumentText(TRecognise recognise = {});

    // Forgets every page: the document was replaced or cleared.
    void Clear();

    // The text of every page of the document as its pixels are now, each page read when it is
    // first asked for or its pixels have changed since (a burn, an undo): in Search mode from
    // its PDF's text layer when the page is as the file showed it, the file is unchanged and the
    // layer looks right and lies where the pixels show text, else by OCR of the page's pixels;
    // in PixelsOnly mode always by OCR. Pages are recognised several at once, handed out one
    // by one. Reports pages done of all; stops with TCancelled soon after it is asked, the
    // recognition of the pages under way told to stop, keeping what was read. Throws the
    // program's error when a page can be read neither way.
    std::vector<TPageText> Read(const TMyMagic& document, TProgress* progress,
                                TReadMode mode = TReadMode::Search);

private:
    // What was read of a page, and of which pixels (revision 0: nothing yet).
    struct TRead {
        std::uint64_t revision = 0;
        TPageText text;
    };
    // Recognises the pages, storing each into FOcr (and FSearch when asked).
    void Recognise(const TMyMagic& document, const std::vector<int>& pages, bool forSearch,
                   TProgress* progress, int& done, int total);

    TRecognise FRecognise;
    // What a search reads of each page, and what OCR read of it.
    std::vector<TRead> FSearch;
    std::vector<TRead> FOcr;
};

// True when what was found is one of the exceptions: the same letters and digits in any case
// and spacing, or words of an excepted name of two words or more, or that name's initials.
bool IsException(QStringView found, const QStringList& exceptions);

// Every hit of the settings on the pages, in page order and, within a page, in the order of
// the text; the same stretch found twice (by a word and by an identifier) is one hit, the
// first found, and of identifiers found in overlapping text the longest is the hit. A text
// found inside a longer word is the whole word when burnWholeWords is set and wholeWord is not.
// Boxes are those of the text, not yet grown over the ink. Throws the program's error for an
// expression that is not valid.
std::vector<TFindHit> FindHits(const std::vector<TPageText>& pages, const TFindSettings& settings);

// Grows the boxes of every hit over the ink its characters are printed with on the document's
// pixels (CoverInk, within the band of each box's line), so that a mark covers them whole
// whatever the text's boxes missed.
void CoverHitsInInk(const TMyMagic& document, std::vector<TFindHit>& hits);

// The whole of a search: the document's text read (see TDocumentText::Read), the hits of the
// settings found in it, their boxes grown over their ink.
std::vector<TFindHit> SearchDocument(const TMyMagic& document, TDocumentText& text,
                                     const TFindSettings& settings, TProgress* progress,
                                     TReadMode mode = TReadMode::Search);

// How far a burned mark reaches beyond a hit's box, in page pixels, on every side: the box has
// been grown over the hit's ink already, so a pixel more is enough and a comma after a number
// stays readable.
constexpr int MarkPaddingX = 1;
constexpr int MarkPaddingY = 1;

// The rectangles a burn over the hits fills, padded and clipped to each page's size: (page,
// rectangle) pairs in the order of the hits. pageSizes[k] is page k's size in pixels.
std::vector<std::pair<int, QRect>> MarkRects(const std::vector<TFindHit>& hits,
                                             const std::vector<QSize>& pageSizes);

} // namespace inkveil
