/*
 * Turns a page's lines of glyphs into one matchable string and maps spans of that string back to
 * boxes on the page. The rule throughout is that search text and sources have equal sizes: each
 * unit appended gets exactly one TTextSource. NormaliseForSearch runs NormaliseLine on each line,
 * then joins the lines with a space, with nothing, or by dropping a hyphen whose box Attach folds
 * into the unit before it. LeaveOutNumberSeparators may then run, and MarksForSpan reads the
 * sources back through ShareBox. FindText escapes the needle into a pattern for FindRegex, and
 * AppendWord and GlyphsFromWordBox build lines from word boxes.
 */
#include "pagetext.h"

#include "errors.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>

namespace inkveil {

namespace {

// Where each character as a reader sees it starts in the text, and the text's end.
std::vector<qsizetype> CharacterBounds(const QString& text) {
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The loop ends when toNextBoundary returns -1 after the text's end. A letter followed by a
    // combining accent gives bounds {0, 2}: one character, two units.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.push_back(at);
    return bounds;
}

bool StartsWithMark(const QString& text) {
    return !text.isEmpty() && text.front().isMark();
}

bool IsLineHyphen(QChar c) {
    return c == u'-' || c == u'\u2010';
}

bool IsNumberSeparator(QChar c) {
    return c == u' ' || c == u'-' || (c >= u'\u2010' && c <= u'\u2015');
}

bool IsWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_';
}

// The box of a unit's share, in page pixels; empty for a space.
QRectF ShareBox(const TPageText& page, const TTextSource& source) {
    // A space's source (count 0) or a line outside the page gives a null box, so uniting it into
    // another box leaves that box as it was.
    if (source.line < 0 || std::size_t(source.line) >= page.lines.size() || source.glyph < 0)
        return {};
    const std::vector<TTextGlyph>& glyphs = page.lines[source.line].glyphs;
    // The end is clipped to the glyphs the line has, so a count that runs past the line covers
    // only what exists.
    const std::size_t end = std::min(glyphs.size(), std::size_t(source.glyph + source.count));
    QRectF box;
    for (std::size_t g = source.glyph; g < end; ++g)
        box = box.united(glyphs[g].box.normalized());
    // Example: glyphs spanning x 100..130 with share [1/3, 2/3] give x 110..120 at full height,
    // such as the middle letter of a ligature made three letters.
    return QRectF(QPointF(box.left() + box.width() * source.from, box.top()),
                  QPointF(box.left() + box.width() * source.to, box.bottom()));
}

// Widens the unit's share over a glyph of its line that the matched text left out, such as the
// hyphen of a word joined across lines: marking the unit then covers what was printed there.
void Attach(const TPageText& page, TTextSource& unit, const TTextSource& dropped) {
    // Spaces (count 0) and glyphs of another line are never joined to a unit.
    if (unit.count == 0 || dropped.count == 0 || unit.line != dropped.line)
        return;
    const QRectF wanted = ShareBox(page, unit).united(ShareBox(page, dropped));
    const int first = std::min(unit.glyph, dropped.glyph);
    const int end = std::max(unit.glyph + unit.count, dropped.glyph + dropped.count);
    unit.glyph = first;
    unit.count = end - first;
    // The widened range's box re-expresses the wanted span as fractions. Example: unit glyph 4 at
    // x 200..210 with the dropped hyphen glyph 5 at 210..214 becomes glyph 4, count 2, with share
    // [0, 1] of 200..214.
    const QRectF whole = ShareBox(page, {unit.line, first, end - first, 0.0, 1.0});
    unit.from = 0.0;
    unit.to = 1.0;
    // A range of zero width keeps the share [0, 1] and avoids dividing by zero.
    if (whole.width() > 0.0) {
        unit.from = (wanted.left() - whole.left()) / whole.width();
        unit.to = (wanted.right() - whole.left()) / whole.width();
    }
}

// One line made fit for matching, without its leading and trailing space.
struct TLineText {
    QString text;
    std::vector<TTextSource> sources;
    // A soft hyphen after the line's last letter: the word goes on in the next line.
    std::optional<TTextSource> softHyphen;
};

// Each unit written gets one source. Runs of white space become one space whose source is the last
// space glyph with count 0; leading spaces are never written, and neither is a trailing one, since
// a space is written only before the next character.
TLineText NormaliseLine(const TPageText& page, int line) {
    const std::vector<TTextGlyph>& glyphs = page.lines[line].glyphs;
    const int size = int(glyphs.size());
    TLineText out;
    bool pendingSpace = false;
    int spaceGlyph = -1;
    for (int g = 0; g < size;) {
        // Some sources give an accent as a glyph of its own; NFKC has to see it with its letter.
        QString raw = glyphs[g].text;
        int end = g + 1;
        while (end < size && StartsWithMark(glyphs[end].text))
            raw += glyphs[end++].text;

        // Format characters, the soft hyphen among them, are removed before the bounds are taken,
        // so they get no share of the box.
        QString text = raw.normalized(QString::NormalizationForm_KC);
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        const std::vector<qsizetype> bounds = CharacterBounds(text);
        // Every character of the glyph group gets an equal share, and all units of one character
        // get the same share: a ligature "ﬁ" becomes f over [0, 0.5] and i over [0.5, 1].
        const double shares = double(bounds.size() - 1);
        bool wroteLetter = false;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            for (qsizetype i = bounds[k]; i < bounds[k + 1]; ++i) {
                if (text[i].isSpace()) {
                    pendingSpace = !out.text.isEmpty();
                    spaceGlyph = g;
                    continue;
                }
                if (pendingSpace) {
                    out.text += u' ';
                    out.sources.push_back({line, spaceGlyph, 0, 0.0, 0.0});
                    pendingSpace = false;
                }
                out.text += text[i];
                out.sources.push_back({line, g, end - g, k / shares, (k + 1) / shares});
                wroteLetter = true;
            }
        }
        // Any letter written after a soft hyphen forgets it. A glyph that writes nothing else,
        // such as a space, leaves it standing.
        if (wroteLetter)
            out.softHyphen.reset();
        else if (raw.contains(u'\u00AD'))
            out.softHyphen = TTextSource{line, g, end - g, 0.0, 1.0};
        g = end;
    }
    return out;
}

// A letter's hyphen ending the text before a line starting in lower case: a word broken
// across the lines, or a compound that happened to break at its own hyphen.
bool EndsWithBrokenWord(const QString& text, const QString& nextLine) {
    // nextLine is never empty here, because NormaliseForSearch skips empty lines before calling
    // this.
    const qsizetype size = text.size();
    return size >= 2 && IsLineHyphen(text[size - 1]) && text[size - 2].isLetter() &&
           nextLine.front().isLower();
}

void LeaveOutNumberSeparators(const TPageText& page, TSearchText& search) {
    TSearchText out;
    const QString& text = search.text;
    for (qsizetype i = 0; i < text.size();) {
        // A run of separators is dropped only when it comes after a digit already written and
        // before another digit. Otherwise it is kept: "7501 02-0018" reads "7501020018", while "12
        // - x" stays as it is.
        if (IsNumberSeparator(text[i]) && !out.text.isEmpty() && out.text.back().isDigit()) {
            qsizetype next = i;
            while (next < text.size() && IsNumberSeparator(text[next]))
                ++next;
            if (next < text.size() && text[next].isDigit()) {
                // A dash ending a line goes with the digit before it; within a line the
                // digits around it cover it anyway.
                for (qsizetype k = i; k < next; ++k) {
                    // Only separators printed on another line than the next digit widen the digit
                    // before them. The joining space between lines has count 0, so Attach ignores
                    // it.
                    if (search.sources[k].line != search.sources[next].line)
                        Attach(page, out.sources.back(), search.sources[k]);
                }
                i = next;
                continue;
            }
        }
        out.text += text[i];
        out.sources.push_back(search.sources[i]);
        ++i;
    }
    search = std::move(out);
}

} // namespace

std::vector<TTextGlyph> GlyphsFromWordBox(QStringView word, const QRectF& box) {
    const QString text = word.toString();
    const std::vector<qsizetype> bounds = CharacterBounds(text);
    // An empty word gives no glyphs. A null box, as NormaliseNeedle passes, gives glyphs with
    // boxes of zero size.
    const double count = double(bounds.size() - 1);
    std::vector<TTextGlyph> glyphs;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        const double left = box.left() + box.width() * (k / count);
        const double right = box.left() + box.width() * ((k + 1) / count);
        glyphs.push_back({text.mid(bounds[k], bounds[k + 1] - bounds[k]),
                          QRectF(QPointF(left, box.top()), QPointF(right, box.bottom()))});
    }
    return glyphs;
}

void AppendWord(TTextLine& line, QStringView word, const QRectF& box,
                const std::vector<TTextGlyph>& characters) {
    if (!line.glyphs.empty()) {
        const double gapLeft = line.glyphs.back().box.right();
        // When the word starts left of the last glyph's right edge, the space is clamped to zero
        // width rather than made negative.
        const double gapRight = std::max(gapLeft, box.left());
        line.glyphs.push_back(
            {QString(u' '), QRectF(QPointF(gapLeft, box.top()), QPointF(gapRight, box.bottom()))});
    }
    const std::vector<TTextGlyph> glyphs =
        characters.empty() ? GlyphsFromWordBox(word, box) : characters;
    line.glyphs.insert(line.glyphs.end(), glyphs.begin(), glyphs.end());
}

TSearchText NormaliseForSearch(const TPageText& page, const TNormaliseOptions& options) {
    TSearchText out;
    int previousLine = -1;
    std::optional<TTextSource> softHyphen;
    for (int l = 0; l < int(page.lines.size()); ++l) {
        TLineText line = NormaliseLine(page, l);
        // Lines with only white space are skipped entirely, so a word hyphenated around them still
        // joins and previousLine stays the last line that had text.
        if (line.text.isEmpty())
            continue;
        if (previousLine >= 0) {
            // After a soft hyphen the lines join with nothing, whatever joinHyphenatedWords says,
            // and the invisible hyphen's glyph is added to the last unit's share.
            if (softHyphen) {
                Attach(page, out.sources.back(), *softHyphen);
            } else if (EndsWithBrokenWord(out.text, line.text)) {
                // Without this option the hyphen stays and no space is added, giving "pow-erful".
                // With it, the hyphen's unit and source are removed together and the letter before
                // it is widened over the printed hyphen.
                if (options.joinHyphenatedWords) {
                    const TTextSource hyphen = out.sources.back();
                    out.text.chop(1);
                    out.sources.pop_back();
                    Attach(page, out.sources.back(), hyphen);
                }
            } else {
                out.text += u' ';
                // The joining space has glyph -1 and count 0, so it marks nothing.
                out.sources.push_back({previousLine, -1, 0, 0.0, 0.0});
            }
        }
        out.text += line.text;
        out.sources.insert(out.sources.end(), line.sources.begin(), line.sources.end());
        previousLine = l;
        softHyphen = line.softHyphen;
    }
    // This runs after the lines are joined, so a number split across two lines is joined too.
    if (options.ignoreSpacesInNumbers)
        LeaveOutNumberSeparators(page, out);
    return out;
}

QString NormaliseNeedle(QStringView needle, const TNormaliseOptions& options) {
    TPageText page;
    // The needle becomes one line of zero-size glyphs, so it gets the same NFKC, format and space
    // rules; with a single line, no line joining applies.
    page.lines.push_back({GlyphsFromWordBox(needle, QRectF())});
    return NormaliseForSearch(page, options).text;
}

std::vector<QRect> MarksForSpan(const TPageText& page, const TSearchText& search, qsizetype start,
                                qsizetype length, std::vector<int>* lines) {
    const qsizetype size = qsizetype(search.sources.size());
    // Example: start -3 with length 5 on 10 units gives first 0 and end 2. A negative length makes
    // end equal first, so there are no marks.
    const qsizetype first = std::clamp(start, qsizetype(0), size);
    const qsizetype end = std::clamp(start + length, first, size);
    std::vector<QRect> marks;
    QRectF box;
    int line = -1;
    const auto closeLine = [&] {
        if (!box.isNull()) {
            marks.push_back(box.toAlignedRect());
            if (lines)
                lines->push_back(line);
        }
        box = QRectF();
    };
    for (qsizetype i = first; i < end; ++i) {
        const TTextSource& source = search.sources[i];
        // Spaces are skipped before the line check, so they neither add to a box nor close one.
        if (source.count == 0)
            continue;
        // A new box starts whenever the line changes, so returning to an earlier line gives that
        // line a second box.
        if (source.line != line) {
            closeLine();
            line = source.line;
        }
        box = box.united(ShareBox(page, source));
    }
    closeLine();
    return marks;
}

std::vector<TTextSpan> FindText(QStringView text, QStringView needle, bool wholeWord,
                                bool caseSensitive) {
    if (needle.isEmpty())
        return {};
    QString pattern = QRegularExpression::escape(needle);
    if (wholeWord) {
        // Only a side that is itself a word character needs a word's boundary.
        const QList<uint> characters = needle.toUcs4();
        // The needle is not empty here, so characters has a front and a back. "C++" gets only a
        // leading boundary; "-5" gets only a trailing one.
        if (IsWordCharacter(characters.front()))
            pattern.prepend(uR"((?<!\w))");
        if (IsWordCharacter(characters.back()))
            pattern.append(uR"((?!\w))");
    }
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return FindRegex(text, QRegularExpression(pattern, options));
}

TTextSpan WholeWordsAround(QStringView text, TTextSpan span) {
    qsizetype start = span.start;
    qsizetype end = span.start + span.length;
    // The check looks at single UTF-16 units, and a surrogate half is no letter, so widening stops
    // at any character outside the Basic Multilingual Plane.
    while (start > 0 && IsWordCharacter(text[start - 1].unicode()))
        --start;
    while (end < text.size() && IsWordCharacter(text[end].unicode()))
        ++end;
    return {start, end - start};
}

std::vector<TTextSpan> FindRegex(QStringView text, const QRegularExpression& expression) {
    QRegularExpression unicode = expression;
    // The work is done on a copy, so the caller's expression keeps its options; Unicode properties
    // are added to whatever it already had.
    unicode.setPatternOptions(expression.patternOptions() |
                              QRegularExpression::UseUnicodePropertiesOption);
    if (!unicode.isValid()) {
        // The error offset is zero-based, so one is added to report the character counting from
        // one.
        RaiseError("the regular expression " + unicode.pattern().toStdString() +
                   " is not valid: " + unicode.errorString().toStdString() + " at character " +
                   std::to_string(unicode.patternErrorOffset() + 1));
    }
    std::vector<TTextSpan> spans;
    for (QRegularExpressionMatchIterator it = unicode.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Empty matches are skipped; globalMatch moves past them on its own, so the loop still
        // ends.
        if (match.capturedLength() > 0)
            spans.push_back({match.capturedStart(), match.capturedLength()});
    }
    return spans;
}

} // namespace inkveil
