// The text layer of a PDF read as page text: each word's box lies on the word as the program
// renders the page, whatever the page's /Rotate and crop box.

#include "errors.h"
#include "fixtures.h"
#include "magic.h"
#include "pdftext.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace inkveil {
namespace {

using fixtures::TextPdf;

struct TWord {
    QString text;
    QRectF box;
    int line;
};

// The words of the page: runs of glyphs other than spaces, each with the union of its boxes.
std::vector<TWord> WordsOf(const TPageText& page) {
    std::vector<TWord> words;
    for (int l = 0; l < int(page.lines.size()); ++l) {
        bool inWord = false;
        for (const TTextGlyph& glyph : page.lines[std::size_t(l)].glyphs) {
            if (glyph.text.trimmed().isEmpty()) {
                inWord = false;
                continue;
            }
            if (!inWord)
                words.push_back({QString(), glyph.box, l});
            words.back().text += glyph.text;
            words.back().box |= glyph.box;
            inWord = true;
        }
    }
    return words;
}

QStringList LinesOf(const TPageText& page) {
    QStringList lines;
    for (const TTextLine& line : page.lines) {
        QString text;
        for (const TTextGlyph& glyph : line.glyphs)
            text += glyph.text;
        lines << text;
    }
    return lines;
}

bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

struct TLayoutCase {
    const char* name;
    int rotate;
    QByteArray cropBox;
};

void PrintTo(const TLayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class PdfTextLayout : public testing::TestWithParam<TLayoutCase> {};

// Three lines of 24-point text 30 points apart, words 10 points apart at the least: around a
// word's box, 6 pixels at 150 dpi reach neither the next word nor the next line.
TEST_P(PdfTextLayout, BoxesLieOnTheRenderedWords) {
    const TLayoutCase& c = GetParam();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("layout.pdf"));
    fixtures::WriteAll(pdf, TextPdf("0 0 400 600", c.cropBox, c.rotate,
                                    "BT /F1 24 Tf 100 500 Td (HELLO WORLD) Tj ET\n"
                                    "BT /F1 24 Tf 100 470 Td (SECOND LINE) Tj ET\n"
                                    "BT /F1 24 Tf 60 440 Td (Ab) Tj 40 0 Td (Quiz) Tj ET"));
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(pdf);
    QImage image;
    doc.DrawToBitmap(image);

    const std::vector<TPageText> pages = ReadPdfText(pdf, {{0, image.size()}});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(pages[0].fromOcr);
    EXPECT_EQ(LinesOf(pages[0]),
              QStringList({QStringLiteral("HELLO WORLD"), QStringLiteral("SECOND LINE"),
                           QStringLiteral("Ab Quiz")}));

    const std::vector<TWord> words = WordsOf(pages[0]);
    ASSERT_EQ(words.size(), 6u);
    const QRect pageRect = image.rect();
    for (const TWord& word : words) {
        SCOPED_TRACE(word.text.toStdString());
        const QRect inside = word.box.toAlignedRect().adjusted(-2, -2, 2, 2);
        const QRect region = word.box.toAlignedRect().adjusted(-6, -6, 6, 6) & pageRect;
        QRect ink;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (Dark(image, x, y)) {
                    EXPECT_TRUE(inside.contains(x, y)) << "ink at " << x << ',' << y;
                    ink |= QRect(x, y, 1, 1);
                }
        // The box is not merely somewhere near: the ink fills most of it.
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.width() * ink.height(), 0.5 * word.box.width() * word.box.height());
        for (const TWord& other : words) {
            if (other.line != word.line) {
                EXPECT_FALSE(word.box.intersects(other.box)) << other.text.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PdfText, PdfTextLayout,
    testing::Values(TLayoutCase{"Upright", 0, {}}, TLayoutCase{"Rotate90", 90, {}},
                    TLayoutCase{"Rotate180", 180, {}}, TLayoutCase{"Rotate270", 270, {}},
                    TLayoutCase{"UprightCropped", 0, "40 380 370 560"},
                    TLayoutCase{"Rotate90Cropped", 90, "40 380 370 560"},
                    TLayoutCase{"Rotate180Cropped", 180, "40 380 370 560"},
                    TLayoutCase{"Rotate270Cropped", 270, "40 380 370 560"}),
    [](const testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.name); });

// The page is its crop box, in pixels as in text: what lies outside is neither rendered nor found.
TEST(PdfText, PagesAreTheirCropBox) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cropped.pdf"));
    fixtures::WriteAll(pdf, TextPdf("0 0 400 600", "40 380 370 560", 0,
                                    "BT /F1 24 Tf 100 500 Td (INSIDE) Tj ET\n"
                                    "BT /F1 24 Tf 100 100 Td (OUTSIDE) Tj ET"));
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(pdf);
    // 330 x 180 points at 150 dpi.
    EXPECT_EQ(doc.GetPageSize(), QSize(688, 375));
    const std::vector<TPageText> pages = ReadPdfText(pdf, {{0, doc.GetPageSize()}});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(LinesOf(pages[0]), QStringList(QStringLiteral("INSIDE")));
}

// The cells of a table row are set apart by position alone, with no space between them:
// they are words of their own, and a word split by a change of font is still one word.
TEST(PdfText, WordsApartByPositionAloneAreApart) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    fixtures::WriteAll(pdf, TextPdf("0 0 400 200", {}, 0,
                                    "BT /F1 12 Tf 20 100 Td (pass) Tj /F1 14 Tf (word) Tj ET\n"
                                    "BT /F1 12 Tf 160 100 Td (None) Tj 60 0 Td (x) Tj ET"));
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(pdf);
    const std::vector<TPageText> pages = ReadPdfText(pdf, {{0, doc.GetPageSize()}});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(LinesOf(pages[0]), QStringList(QStringLiteral("password None x")));
}

// Files the text layer cannot come from: the error names the file.
TEST(PdfText, UnreadableFilesRaiseTheErrorNamingTheFile) {
    QTemporaryDir dir;
    const QString notPdf = dir.filePath(QStringLiteral("not a pdf.pdf"));
    fixtures::WriteAll(notPdf, "This is plain text, not a document.\n");
    const QString onePage = dir.filePath(QStringLiteral("one.pdf"));
    fixtures::WriteAll(onePage, TextPdf("0 0 200 200", {}, 0, "BT /F1 12 Tf 10 10 Td (A) Tj ET"));
    struct {
        QString file;
        std::vector<TPdfPageRequest> pages;
    } const cases[] = {
        {notPdf, {{0, QSize(100, 100)}}},
        {dir.filePath(QStringLiteral("missing.pdf")), {{0, QSize(100, 100)}}},
        {onePage, {{0, QSize(417, 417)}, {1, QSize(417, 417)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        try {
            ReadPdfText(c.file, c.pages);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(DescriptionOf(e).rfind(c.file.toStdString() + ": ", 0), 0u)
                << DescriptionOf(e);
        }
    }
}

} // namespace
} // namespace inkveil
