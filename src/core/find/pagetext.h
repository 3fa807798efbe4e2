#pragma once

// The text of a page as its source gave it, the same text made fit for matching, and the way
// back from a stretch of the matched text to boxes on the page.

#include "identifiers.h"

#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <vector>

namespace inkveil {

// One character as the source gave it (a ligature, a soft hyphen or a space too), with its box
// in page pixels: origin at the rendered page's top left, x right, y down.
struct TTextGlyph {
    QString text;
    QRectF box;
    // The font it was printed in, as its file names it; empty when not known (OCR).
    QString font = {};
};

// The glyphs of one printed line, in reading order. Words are apart by glyphs of white space.
struct TTextLine {
    std::vector<TTextGlyph> glyphs;
};

// The lines of one page in reading order; fromOcr when the text was recognised in the pixels.
struct TPageText {
    std::vector<TTextLine> lines;
    bool fromOcr = false;
};

// The glyphs of a word known only by its box, as OCR gives it: the box cut into equal widths,
// one per character as a reader sees it (a letter with its accents, a surrogate pair).
std::vector<TTextGlyph> GlyphsFromWordBox(QStringView word, const QRectF& box);

// Adds a word to the end of the line, after a space glyph filling the gap from the line's last
// glyph when the line is not empty. Its glyphs are those given when there are any; otherwise the
// word's box is cut as GlyphsFromWordBox does.
void AppendWord(TTextLine& line, QStringView word, const QRectF& box,
                const std::vector<TTextGlyph>& characters = {});

struct TNormaliseOptions {
    // "pow-" at a line's end before "erful" reads "powerful"; otherwise "pow-erful".
    bool joinHyphenatedWords = false;
    // Spaces and dashes between two digits are left out: "7501 02-0018" reads "7501020018".
    bool ignoreSpacesInNumbers = false;
};

// Where one UTF-16 unit of the matched text was printed: the share [from, to] of the width of
// the box around `count` glyphs of a line, from glyph `glyph` on. A space has count 0 and no box.
struct TTextSource {
    int line = 0;
    int glyph = -1;
    int count = 0;
    double from = 0.0;
    double to = 1.0;
};

// The page's text for matching and, for each of its UTF-16 units, where it was printed.
struct TSearchText {
    QString text;
    std::vector<TTextSource> sources;
};

// The page's text made fit for matching: each glyph in NFKC (a ligature becomes its letters,
// each with its share of the box), a combining mark glyph composed with the glyph before,
// soft hyphens and other invisible format characters left out, white space made single spaces,
// the lines joined by a space (by nothing after a soft hyphen, or after a letter's hyphen
// before a lower-case letter). Case is kept.
TSearchText NormaliseForSearch(const TPageText& page, const TNormaliseOptions& options);

// What the user typed, made as the page's text is with the same options, so that the two match.
QString NormaliseNeedle(QStringView needle, const TNormaliseOptions& options);

// The boxes in page pixels of what the span of search.text covers: one per line it touches, in
// order, around the glyphs or glyph shares there, rounded outward to whole pixels. Spaces mark
// nothing; the span is clipped to the text. lines (may be null) receives the line of each box.
std::vector<QRect> MarksForSpan(const TPageText& page, const TSearchText& search, qsizetype start,
                                qsizetype length, std::vector<int>* lines = nullptr);

// Every occurrence of the needle, taken literally, in order and not overlapping. A whole word
// is not next to a letter, digit or underscore (Cyrillic too) on a side where the needle begins
// or ends with one. An empty needle is found nowhere.
std::vector<TTextSpan> FindText(QStringView text, QStringView needle, bool wholeWord,
                                bool caseSensitive);

// The span widened to the whole word or words it lies in: letters, digits, marks and
// underscores on either side join it.
TTextSpan WholeWordsAround(QStringView text, TTextSpan span);

// Every non-empty match of the expression, in order, with \w, \b and case knowing all of
// Unicode whatever the expression's options. Throws the program's error for a pattern that is
// not valid, with the expression's own reason.
std::vector<TTextSpan> FindRegex(QStringView text, const QRegularExpression& expression);

} // namespace inkveil
