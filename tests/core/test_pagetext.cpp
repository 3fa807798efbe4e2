// The page's text made fit for matching, the boxes a stretch of it marks, and plain and regular
// expression search over it.

#include "errors.h"
#include "pagetext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Marks print as x,y wxh in failure messages.
void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace inkveil {
namespace {

// Turns text into UTF-8 for SCOPED_TRACE and failure messages, which take std::string; Cyrillic
// and other non-ASCII text then prints as readable characters.
std::string ToUtf8(QStringView text) {
    return text.toUtf8().toStdString();
}

// A page of the given lines, one glyph per UTF-16 unit. Glyph k of line l lies at
// x = 10.5 + 8k, y = 20.25 + 40l, 8 wide and 12.5 high, so that whole-pixel marks of glyphs
// a..b of line l are QRect(10 + 8a, 20 + 40l, 8(b - a) + 9, 13).
TPageText Page(const std::vector<const char16_t*>& lines) {
    TPageText page;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        TTextLine line;
        const QString text = QString::fromUtf16(lines[l]);
        for (qsizetype k = 0; k < text.size(); ++k)
            line.glyphs.push_back(
                {QString(text[k]), QRectF(10.5 + 8 * k, 20.25 + 40 * l, 8, 12.5)});
        page.lines.push_back(line);
    }
    return page;
}

// The needle (case sensitive, not only whole words) is found once in the page's text made
// fit for matching, and that place marks the boxes expected.
void ExpectMarksOfTheOneHit(const TPageText& page, const TSearchText& search,
                            const char16_t* needle, const std::vector<QRect>& expected) {
    // The arguments are the text, the needle, whole word (false) and case sensitive (true). The
    // search runs over the normalised text, not the glyphs, so the needle must already be in its
    // normalised form.
    const std::vector<TTextSpan> hits =
        FindText(search.text, QString::fromUtf16(needle), false, true);
    // ASSERT stops the helper before hits[0] is read when nothing was found. Callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE so that the failure also ends their loop over cases.
    ASSERT_EQ(hits.size(), 1u);
    // The span's start and length index the normalised text; MarksForSpan maps them back through
    // the search's sources to glyph boxes on the page.
    const std::vector<QRect> marks = MarksForSpan(page, search, hits[0].start, hits[0].length);
    EXPECT_EQ(marks, expected);
}

// With no option set, printed hyphens at line ends stay in the text, and so do spaces and dashes
// between digits.
constexpr TNormaliseOptions kAsPrinted{};
constexpr TNormaliseOptions kJoined{.joinHyphenatedWords = true};
constexpr TNormaliseOptions kCompactNumbers{.ignoreSpacesInNumbers = true};

// Ligatures are split and full-width forms folded. Soft hyphens and zero-width characters are
// dropped, and combining marks are composed. Case is kept. Runs of whitespace, including no-break
// and em spaces, become one space, and blank lines add nothing. Lines join with a single space.
TEST(PageTextNormalise, TextForMatching) {
    struct Case {
        std::vector<const char16_t*> lines;
        TNormaliseOptions options;
        const char16_t* expected;
    };
    const std::vector<Case> cases = {
        {{u"scienti\uFB01c"}, kAsPrinted, u"scientific"},
        {{u"\uFF29\uFF22\uFF21\uFF2E\uFF11 5\u338F"}, kAsPrinted, u"IBAN1 5kg"},
        {{u"ex\u00ADample"}, kAsPrinted, u"example"},
        {{u"ab\u200Bc\uFEFF"}, kAsPrinted, u"abc"},
        {{u"\u0438\u0306\u0432\u0430"}, kAsPrinted, u"\u0439\u0432\u0430"},
        {{u"ИВАН Иван"}, kAsPrinted, u"ИВАН Иван"},
        {{u"  a \t\u00A0b\u2003 ", u"", u" \t ", u"  c  "}, kAsPrinted, u"a b c"},
        {{u"pow-", u"erful"}, kAsPrinted, u"pow-erful"},
        {{u"pow-", u"erful"}, kJoined, u"powerful"},
        {{u"раз\u2010", u"делен"}, kJoined, u"разделен"},
        {{u"Smith-", u"Jones"}, kJoined, u"Smith- Jones"},
        {{u"2024-", u"ok"}, kJoined, u"2024- ok"},
        {{u"pow\u00AD", u"erful"}, kAsPrinted, u"powerful"},
        {{u"7501 02 0018"}, kAsPrinted, u"7501 02 0018"},
        {{u"7501 02 0018"}, kCompactNumbers, u"7501020018"},
        {{u"7501 - 02\u201300", u"18"}, kCompactNumbers, u"7501020018"},
        {{u"7501\u2015", u"02", u"0018"}, kCompactNumbers, u"7501020018"},
        {{u"a - b 1 x -2 3- y"}, kCompactNumbers, u"a - b 1 x -23- y"},
    };
    // Joining hyphenated words applies only in some of these cases: "Smith-" before a capital and
    // "2024-" after a digit keep the hyphen and the space.
    for (const Case& c : cases) {
        const TPageText page = Page(c.lines);
        SCOPED_TRACE(ToUtf8(QString::fromUtf16(c.expected)));
        const TSearchText search = NormaliseForSearch(page, c.options);
        EXPECT_EQ(search.text, QString::fromUtf16(c.expected));
        // Every unit of the normalised text needs one source entry; MarksForSpan depends on this
        // one-to-one match between text and sources.
        EXPECT_EQ(search.sources.size(), std::size_t(search.text.size()));
    }
}

// The needle is normalised with the page's own options, so it can match the page's text. Its outer
// whitespace is trimmed and inner runs become one space. With compact numbers, a hyphen between
// digits also goes.
TEST(PageTextNormalise, NeedleMadeAsThePageIs) {
    struct Case {
        const char16_t* needle;
        TNormaliseOptions options;
        const char16_t* expected;
    };
    const std::vector<Case> cases = {
        {u" scienti\uFB01c \t text ", kAsPrinted, u"scientific text"},
        {u"7501 02-0018", kAsPrinted, u"7501 02-0018"},
        {u"7501 02-0018", kCompactNumbers, u"7501020018"},
        {u"\u0438\u0306", kAsPrinted, u"\u0439"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QString::fromUtf16(c.needle)));
        EXPECT_EQ(NormaliseNeedle(QString::fromUtf16(c.needle), c.options),
                  QString::fromUtf16(c.expected));
    }
}

// Marks are unions of glyph boxes rounded outward, one per line of the span. A space made by
// normalisation has no box. In "a  b c", " b " marks only the b (glyph 3, x 34), and the lone
// space joining two lines marks nothing.
TEST(PageTextMarks, BoxesOfTheFoundText) {
    struct Case {
        std::vector<const char16_t*> lines;
        TNormaliseOptions options;
        const char16_t* needle;
        std::vector<QRect> expected;
    };
    const std::vector<Case> cases = {
        {{u"scienti\uFB01c"}, kAsPrinted, u"scientific", {QRect(10, 20, 73, 13)}},
        // The ligature is glyph 7, 66.5 to 74.5: "f" its left half, "i" its right one.
        {{u"scienti\uFB01c"}, kAsPrinted, u"f", {QRect(66, 20, 5, 13)}},
        {{u"scienti\uFB01c"}, kAsPrinted, u"ic", {QRect(70, 20, 13, 13)}},
        {{u"ex\u00ADample"}, kAsPrinted, u"example", {QRect(10, 20, 65, 13)}},
        {{u"ex\u00ADample"}, kAsPrinted, u"ex", {QRect(10, 20, 17, 13)}},
        {{u"a  b c"}, kAsPrinted, u" b ", {QRect(34, 20, 9, 13)}},
        {{u"\u0438\u0306\u0432\u0430"}, kAsPrinted, u"\u0439", {QRect(10, 20, 17, 13)}},
        {{u"Иван", u"Петров"},
         kAsPrinted,
         u"Иван Петров",
         {QRect(10, 20, 33, 13), QRect(10, 60, 49, 13)}},
        {{u"Иван", u"Петров"}, kAsPrinted, u"н П", {QRect(34, 20, 9, 13), QRect(10, 60, 9, 13)}},
        {{u"Иван", u"Петров"}, kAsPrinted, u" ", {}},
        // The hyphen left out of a joined word is marked with the letter before it.
        {{u"pow-", u"erful"}, kJoined, u"powerful", {QRect(10, 20, 33, 13), QRect(10, 60, 41, 13)}},
        {{u"pow-", u"erful"},
         kAsPrinted,
         u"pow-erful",
         {QRect(10, 20, 33, 13), QRect(10, 60, 41, 13)}},
        {{u"pow\u00AD", u"erful"},
         kAsPrinted,
         u"powerful",
         {QRect(10, 20, 33, 13), QRect(10, 60, 41, 13)}},
        {{u"ЕГН 7501 02-", u"0018"},
         kCompactNumbers,
         u"7501020018",
         {QRect(42, 20, 65, 13), QRect(10, 60, 33, 13)}},
    };
    // In the last case, "7501" starts at glyph 4 (x 42) and "02-" ends at glyph 11 (x 106.5,
    // rounded up to 107). Removed spaces and dashes inside the span are covered too, which gives a
    // width of 65.
    for (const Case& c : cases) {
        const TPageText page = Page(c.lines);
        const TSearchText search = NormaliseForSearch(page, c.options);
        SCOPED_TRACE(ToUtf8(search.text) + " / " + ToUtf8(QString::fromUtf16(c.needle)));
        ASSERT_NO_FATAL_FAILURE(ExpectMarksOfTheOneHit(page, search, c.needle, c.expected));
    }
}

// Spans are clipped to the text's length of 3. Start -5 with length 6 keeps only unit 0. Start 2
// with length 100 keeps only unit 2. A span starting at the end, or with zero or negative length,
// gives no marks.
TEST(PageTextMarks, SpanClippedToTheText) {
    const TPageText page = Page({u"abc"});
    const TSearchText search = NormaliseForSearch(page, kAsPrinted);
    struct Case {
        qsizetype start;
        qsizetype length;
        std::vector<QRect> expected;
    };
    const std::vector<Case> cases = {
        {-5, 6, {QRect(10, 20, 9, 13)}},
        {2, 100, {QRect(26, 20, 9, 13)}},
        {3, 1, {}},
        {1, 0, {}},
        {1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
        EXPECT_EQ(MarksForSpan(page, search, c.start, c.length), c.expected);
    }
}

// The word's width is shared equally among its characters. For example, the 40-point box of a
// four-letter word gives each letter 10 points. An empty word gives no glyphs and no division.
TEST(PageTextOcr, WordBoxSplitEvenlyByCharacter) {
    struct Case {
        const char16_t* word;
        QRectF box;
        std::vector<const char16_t*> characters;
        std::vector<QRectF> boxes;
    };
    const std::vector<Case> cases = {
        {u"Иван",
         QRectF(100, 50, 40, 12),
         {u"И", u"в", u"а", u"н"},
         {QRectF(100, 50, 10, 12), QRectF(110, 50, 10, 12), QRectF(120, 50, 10, 12),
          QRectF(130, 50, 10, 12)}},
        // A letter with a combining accent and a surrogate pair are one character each.
        {u"\u0438\u0306\U0001D400",
         QRectF(0, 0, 9, 3),
         {u"\u0438\u0306", u"\U0001D400"},
         {QRectF(0, 0, 4.5, 3), QRectF(4.5, 0, 4.5, 3)}},
        {u"", QRectF(0, 0, 9, 3), {}, {}},
    };
    // The second case splits 9 points into two halves of 4.5, even though the word holds four
    // UTF-16 units.
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QString::fromUtf16(c.word)));
        const std::vector<TTextGlyph> glyphs = GlyphsFromWordBox(QString::fromUtf16(c.word), c.box);
        ASSERT_EQ(glyphs.size(), c.characters.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].text, QString::fromUtf16(c.characters[i]));
            EXPECT_EQ(glyphs[i].box, c.boxes[i]);
        }
    }
}

// Words added to one line are separated by a space in the normalised text, and the mathematical
// capital folds to a plain A.
TEST(PageTextOcr, WordsOfALineFoundAndMarked) {
    TPageText page;
    page.fromOcr = true;
    TTextLine line;
    AppendWord(line, u"Иван", QRectF(100, 50, 40, 12));
    AppendWord(line, u"Петров", QRectF(150, 51, 60, 12));
    AppendWord(line, u"\U0001D400\u0438\u0306", QRectF(220, 50, 9, 12));
    page.lines.push_back(line);
    const TSearchText search = NormaliseForSearch(page, kAsPrinted);
    EXPECT_EQ(search.text, u"Иван Петров A\u0439");

    struct Case {
        const char16_t* needle;
        std::vector<QRect> expected;
    };
    // "ван Пет" marks one union across two words: x runs from 110 to 180 (Пет is 3 of Петров's
    // 10-point letters), and y from 50 to 63, because the words sit one point apart. For й, the
    // second half of the 9-point box starts at 224.5, so the mark is QRect(224, 50, 5, 12).
    const std::vector<Case> cases = {
        {u"Петров", {QRect(150, 51, 60, 12)}},
        {u"ван Пет", {QRect(110, 50, 70, 13)}},
        {u"\u0439", {QRect(224, 50, 5, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QString::fromUtf16(c.needle)));
        ASSERT_NO_FATAL_FAILURE(ExpectMarksOfTheOneHit(page, search, c.needle, c.expected));
    }
}

// Hits do not overlap: "aaaa" gives two hits, not three. The needle is matched literally, so "a.b"
// does not find "axb". Digits and the underscore count as word characters for whole words, and a
// hyphen does not. An empty needle or an empty text finds nothing.
TEST(PageTextFind, PlainText) {
    struct Case {
        const char16_t* text;
        const char16_t* needle;
        bool wholeWord;
        bool caseSensitive;
        std::vector<TTextSpan> expected;
    };
    const std::vector<Case> cases = {
        {u"Иванов и Иван", u"Иван", true, true, {{9, 4}}},
        {u"Иванов и Иван", u"Иван", false, true, {{0, 4}, {9, 4}}},
        {u"ИВАН иван Иван", u"иван", false, false, {{0, 4}, {5, 4}, {10, 4}}},
        {u"ИВАН иван Иван", u"иван", false, true, {{5, 4}}},
        {u"ИВАН_1 ИВАН", u"иван", true, false, {{7, 4}}},
        {u"Петров-Иванов", u"Иванов", true, true, {{7, 6}}},
        {u"12 123 x12", u"12", true, true, {{0, 2}}},
        {u"a.b axb", u"a.b", false, true, {{0, 3}}},
        {u"(a) x(a)y", u"(a)", true, true, {{0, 3}, {5, 3}}},
        {u"aaaa", u"aa", false, true, {{0, 2}, {2, 2}}},
        {u"abc", u"", false, true, {}},
        {u"", u"a", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QString::fromUtf16(c.text)) + " / " +
                     ToUtf8(QString::fromUtf16(c.needle)));
        EXPECT_EQ(FindText(QString::fromUtf16(c.text), QString::fromUtf16(c.needle), c.wholeWord,
                           c.caseSensitive),
                  c.expected);
    }
}

// The expression's \b, \w and case folding work on Cyrillic even without the Unicode option. Empty
// matches are dropped, so \d* on "a1 b22" gives only the two digit runs.
TEST(PageTextFind, RegularExpression) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        QRegularExpression::PatternOptions options;
        std::vector<TTextSpan> expected;
    };
    const std::vector<Case> cases = {
        // Unicode \b and case even when the expression was made without asking for them.
        {u"ИВАН Иванов", uR"(\bиван\b)", QRegularExpression::CaseInsensitiveOption, {{0, 4}}},
        {u"Иван Иванов", uR"(\w+ов)", {}, {{5, 6}}},
        {u"a1 b22", uR"(\d*)", {}, {{1, 1}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QString::fromUtf16(c.pattern)));
        const QRegularExpression expression(QString::fromUtf16(c.pattern), c.options);
        EXPECT_EQ(FindRegex(QString::fromUtf16(c.text), expression), c.expected);
    }

    // An invalid expression must throw rather than return no hits.
    try {
        FindRegex(u"abc", QRegularExpression(QStringLiteral("(a")));
        ADD_FAILURE() << "no error for an unclosed group";
    } catch (const std::runtime_error& error) {
        // The description must hold both the pattern and the engine's own message about it.
        const std::string description = DescriptionOf(error);
        EXPECT_NE(description.find("(a"), std::string::npos) << description;
        EXPECT_NE(description.find("missing closing parenthesis"), std::string::npos)
            << description;
    }
}

} // namespace
} // namespace inkveil
