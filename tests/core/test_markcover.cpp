// Marks judged on the pixels: lines whose identifier is printed in red and everything else in
// black, in a serif and a condensed sans font at 9 to 14 points, the identifier followed by
// punctuation. After the hits are burned no red pixel is left, and the punctuation after each
// identifier stays readable; the same for the PDF's text layer and for OCR of a scan of it.

#include "findmark.h"
#include "fixtures.h"
#include "inkfit.h"
#include "magic.h"
#include "progress.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace inkveil {
namespace {

struct TIdentifierLine {
    TIdentifier identifier;
    const char* before;
    const char* printed;
};

const TIdentifierLine Identifiers[] = {
    {TIdentifier::Phone, "tel. ", "0887 214 369"},
    {TIdentifier::Egn, "EGN ", "6101047500"},
    {TIdentifier::Iban, "IBAN ", "BG80 BNBG 9661 1020 3456 78"},
};

// What follows an identifier, as the standard encoding of the fonts writes it: comma, full
// stop, bracket, the Bulgarian closing quote (U+201C) and semicolon.
const char* const Suffixes[] = {",", ".", "\\)", "\\252", ";"};

struct TFontCase {
    const char* name;
    const char* font;
    int size;
};

void PrintTo(const TFontCase& c, std::ostream* out) {
    *out << c.name;
}

// A page of one font and size: a line per identifier and suffix, the identifier in red.
QByteArray ColouredPage(const TFontCase& c) {
    QByteArray ps = "%!PS\n<< /PageSize [595 842] >> setpagedevice\n/" + QByteArray(c.font) +
                    " findfont " + QByteArray::number(c.size) + " scalefont setfont\n";
    double y = 800;
    for (const TIdentifierLine& line : Identifiers) {
        for (const char* suffix : Suffixes) {
            ps += "0 setgray 40 " + QByteArray::number(y) + " moveto (" + line.before +
                  ") show 1 0 0 setrgbcolor (" + line.printed + ") show 0 setgray (" + suffix +
                  " and more words) show\n";
            y -= 2.4 * c.size;
        }
    }
    return ps + "showpage\n";
}

// Opens the coloured page into the document: the PDF, or a scan of it (its pixels alone, as an
// image) `copies` times.
void OpenColouredPage(TMyMagic& doc, const TFontCase& font, bool scan, const QTemporaryDir& dir,
                      int copies = 1) {
    const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
    fixtures::MakePdfFromPostScript(pdf, ColouredPage(font));
    doc.AddFile(pdf);
    if (!scan)
        return;
    const QString png = dir.filePath(QStringLiteral("scan.png"));
    ASSERT_TRUE(doc.GetPixels(QRect(QPoint(), doc.GetPageSize())).save(png));
    doc.Clear();
    for (int k = 0; k < copies; ++k)
        doc.AddFile(png);
}

bool Red(QRgb p) {
    return qRed(p) - std::max(qGreen(p), qBlue(p)) > 48;
}

bool Black(QRgb p) {
    return std::max({qRed(p), qGreen(p), qBlue(p)}) < 110;
}

enum class TSource { TextLayer, Ocr };

class ColouredLines : public testing::TestWithParam<std::tuple<TFontCase, TSource>> {};

TEST_P(ColouredLines, BurnedHitsLeaveNoRedPixelAndThePunctuationAfterThem) {
    const auto& [font, source] = GetParam();
    QTemporaryDir dir;
    TMyMagic doc;
    OpenColouredPage(doc, font, source == TSource::Ocr, dir);
    const QImage before = doc.GetPixels(QRect(QPoint(), doc.GetPageSize()));

    TFindSettings settings;
    for (const TIdentifierLine& line : Identifiers)
        settings.identifiers.push_back(line.identifier);
    TDocumentText text;
    const std::vector<TFindHit> hits = SearchDocument(doc, text, settings, nullptr);
    std::string found;
    std::vector<QRect> unreadPunctuation;
    for (const TFindHit& hit : hits) {
        found += hit.context.toStdString() + (hit.fromOcr ? " (OCR)\n" : " (text)\n");
        EXPECT_EQ(hit.fromOcr, source == TSource::Ocr);
        // Where OCR read no punctuation after the number, the box Tesseract gave its last
        // digit holds the punctuation's ink too: it is burned with the number.
        const QString after = hit.context.mid(hit.contextStart + hit.text.size(), 1);
        if (after.trimmed().isEmpty())
            for (const QRect& box : hit.boxes)
                unreadPunctuation.push_back(box);
    }
    SCOPED_TRACE(found);
    EXPECT_EQ(hits.size(), std::size(Identifiers) * std::size(Suffixes));

    // Burned white, so that the ink the marks left is what stays dark or red.
    const std::vector<std::pair<int, QRect>> marks = MarkRects(hits, {doc.GetPageSize()});
    for (const auto& [page, rect] : marks)
        doc.DrawBox(0x00FFFFFF, rect.x(), rect.y(), rect.width(), rect.height());
    const QImage after = doc.GetPixels(QRect(QPoint(), doc.GetPageSize()));

    int redBefore = 0;
    int redLeft = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            redBefore += Red(before.pixel(x, y)) ? 1 : 0;
            if (Red(after.pixel(x, y))) {
                ++redLeft;
                ADD_FAILURE_AT(__FILE__, __LINE__) << "red left at " << x << ',' << y;
                if (redLeft > 5)
                    return;
            }
        }
    EXPECT_GT(redBefore, 1000);

    // The punctuation after each identifier: the black ink just right of its red, within the
    // line, keeps at least half its pixels.
    int lines = 0;
    int readable = 0;
    for (int y0 = 0; y0 < before.height();) {
        // One line of red: the rows from its first red pixel to the first row without one.
        int first = y0;
        while (first < before.height()) {
            bool any = false;
            for (int x = 0; x < before.width() && !any; ++x)
                any = Red(before.pixel(x, first));
            if (any)
                break;
            ++first;
        }
        if (first >= before.height())
            break;
        int last = first;
        int right = 0;
        for (bool any = true; any && last < before.height(); ++last) {
            any = false;
            for (int x = 0; x < before.width(); ++x)
                if (Red(before.pixel(x, last))) {
                    any = true;
                    right = std::max(right, x);
                }
        }
        const int size = last - first;
        const QRect suffix(QPoint(right + 1, first - size / 2), QPoint(right + size, last + size / 2));
        int inkBefore = 0;
        int inkAfter = 0;
        for (int y = suffix.top(); y <= suffix.bottom(); ++y)
            for (int x = suffix.left(); x <= suffix.right(); ++x) {
                if (Black(before.pixel(x, y)))
                    ++inkBefore;
                if (Black(before.pixel(x, y)) && Black(after.pixel(x, y)))
                    ++inkAfter;
            }
        ++lines;
        const bool unread = std::any_of(unreadPunctuation.begin(), unreadPunctuation.end(),
                                        [&](const QRect& box) { return box.contains(right, first); });
        EXPECT_TRUE(!unread || source == TSource::Ocr);
        if (unread || (inkBefore > 0 && 2 * inkAfter >= inkBefore))
            ++readable;
        else
            ADD_FAILURE() << "the punctuation after the identifier ending at " << right << ','
                          << last << " lost " << inkBefore - inkAfter << " of " << inkBefore
                          << " pixels";
        y0 = last + 1;
    }
    EXPECT_EQ(lines, int(std::size(Identifiers) * std::size(Suffixes)));
}

INSTANTIATE_TEST_SUITE_P(
    FindMark, ColouredLines,
    testing::Combine(testing::Values(TFontCase{"Serif9", "Times-Roman", 9},
                                     TFontCase{"Serif11", "Times-Roman", 11},
                                     TFontCase{"Serif14", "Times-Roman", 14},
                                     TFontCase{"CondensedSans9", "Helvetica-Narrow", 9},
                                     TFontCase{"CondensedSans11", "Helvetica-Narrow", 11},
                                     TFontCase{"CondensedSans14", "Helvetica-Narrow", 14}),
                     testing::Values(TSource::TextLayer, TSource::Ocr)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == TSource::Ocr ? "Ocr" : "TextLayer");
    });

// A box grows over the marks it reaches and no further: drawn pages of rectangles standing
// for letters, the band of the line from row 40 to 59.
TEST(CoverInk, GrowsOverTheMarksItReachesAndNoFurther) {
    const auto page = [](QColor paper, QColor ink, std::vector<QRect> marks) {
        QImage image(300, 120, QImage::Format_RGB888);
        image.fill(paper);
        for (const QRect& mark : marks)
            for (int y = mark.top(); y <= mark.bottom(); ++y)
                for (int x = mark.left(); x <= mark.right(); ++x)
                    image.setPixelColor(x, y, ink);
        return image;
    };
    const TRowBand band{40, 59};
    const struct {
        const char* name;
        QImage image;
        QRect box;
        QRect expected;
    } cases[] = {
        // The box stops halfway through the last letter: the letter is covered whole.
        {"letter cut short", page(Qt::white, Qt::black, {QRect(100, 42, 12, 16)}),
         QRect(90, 40, 16, 20), QRect(90, 40, 23, 20).united(QRect(99, 41, 14, 18))},
        // A comma two pixels after the box, which the box does not reach, stays.
        {"comma beside", page(Qt::white, Qt::black, {QRect(100, 42, 12, 16), QRect(114, 54, 3, 6)}),
         QRect(90, 40, 22, 20), QRect(90, 40, 23, 20)},
        // A box that holds one column of a comma leaves it.
        {"comma grazed", page(Qt::white, Qt::black, {QRect(100, 42, 12, 16), QRect(113, 50, 3, 8)}),
         QRect(90, 40, 24, 20), QRect(90, 40, 24, 20)},
        // A rule under the line that the letter touches: covered no farther than the band's
        // height beside the box.
        {"underlined", page(Qt::white, Qt::black, {QRect(100, 42, 12, 16), QRect(0, 58, 300, 2)}),
         QRect(100, 40, 12, 20), QRect(79, 40, 54, 21)},
        // Light letters on a dark ground are marks as well.
        {"light on dark", page(Qt::black, Qt::white, {QRect(100, 42, 12, 16)}),
         QRect(90, 40, 16, 20), QRect(90, 40, 23, 20)},
        // A descender of the line above reaching into the box is covered only within the band.
        {"line above", page(Qt::white, Qt::black, {QRect(100, 10, 6, 34)}),
         QRect(96, 40, 14, 20), QRect(96, 34, 14, 26)},
        // Nothing but paper: the box as it is.
        {"blank", page(Qt::white, Qt::black, {}), QRect(90, 40, 16, 20), QRect(90, 40, 16, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoverInk(c.image, c.box, band), c.expected);
    }
}

// After the hits are burned, a new search reads the burned page again (by OCR: its text layer
// is the file's, not the page's) and finds none of them; neither does a check.
TEST(SearchAfterBurn, FindsNoneOfTheBurnedHits) {
    QTemporaryDir dir;
    TMyMagic doc;
    OpenColouredPage(doc, {"Serif11", "Times-Roman", 11}, false, dir);
    TFindSettings settings;
    settings.identifiers = {TIdentifier::Phone, TIdentifier::Egn, TIdentifier::Iban};
    TDocumentText text;
    const std::vector<TFindHit> hits = SearchDocument(doc, text, settings, nullptr);
    ASSERT_EQ(hits.size(), std::size(Identifiers) * std::size(Suffixes));
    EXPECT_FALSE(hits.front().fromOcr);
    for (const auto& [page, rect] : MarkRects(hits, {doc.GetPageSize()}))
        doc.DrawBox(0, rect.x(), rect.y(), rect.width(), rect.height());
    for (TReadMode mode : {TReadMode::Search, TReadMode::PixelsOnly}) {
        std::string found;
        for (const TFindHit& hit : SearchDocument(doc, text, settings, nullptr, mode))
            found += hit.text.toStdString() + '\n';
        EXPECT_EQ(found, "");
    }
}

class TStopAfterStart : public TProgress {
public:
    void Report(int, int) override {
        if (!FStarted.isValid())
            FStarted.start();
    }
    bool StopRequested() override {
        // A moment into the recognition of the first pages.
        if (!FAsked && FStarted.isValid() && FStarted.elapsed() > 500) {
            FAsked = true;
            FSinceAsked.start();
        }
        return FAsked;
    }
    qint64 SinceAsked() const { return FSinceAsked.elapsed(); }

private:
    QElapsedTimer FStarted;
    QElapsedTimer FSinceAsked;
    bool FAsked = false;
};

// Отказ during the OCR of a four-page scan ends the reading soon after it is asked for, the
// pages under way told to stop, and the document as it was; read again, every page is read.
TEST(SearchCancel, OcrOfAScanStopsSoonAfterItIsAsked) {
    QTemporaryDir dir;
    TMyMagic doc;
    OpenColouredPage(doc, {"Serif9", "Times-Roman", 9}, true, dir, 4);
    const std::vector<std::uint64_t> revisions = doc.PageRevisions();

    TDocumentText text;
    TStopAfterStart progress;
    EXPECT_THROW(text.Read(doc, &progress), TCancelled);
    // Tesseract is asked after every word; a generous guard against a hang, the time printed.
    std::printf("Отказ ended the OCR of a four-page scan in %lld ms\n",
                static_cast<long long>(progress.SinceAsked()));
    EXPECT_LT(progress.SinceAsked(), 10000);
    EXPECT_EQ(doc.PageRevisions(), revisions);
    EXPECT_EQ(doc.GetPageCount(), 4);
}

} // namespace
} // namespace inkveil
