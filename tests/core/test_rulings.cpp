// Ruling lines taken out of the copy of a page that OCR reads: the sides of digit boxes, a
// table's rulings and the line a field is typed on go, the print stays, a
// row of boxes is reported box by box, and a page without rulings comes back pixel for pixel.
// OCR then reads digits in boxes and in a table's cells as digits, and print on a ruled line.

#include "fixtures.h"
#include "identifiers.h"
#include "ocr.h"
#include "pagetext.h"
#include "rulings.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkveil {
namespace {

const QString MonoBold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf");
const QString Sans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// A picture drawn by the image library's tool on white paper, convert's drawing arguments in
// order; scanned, it is then turned by a degree, softened and given a scanner's noise (from a
// fixed seed), as a 150-dpi scan of a form.
QImage Drawn(const QSize& size, const QStringList& drawing, bool scanned) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    QStringList args{"-size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                     "xc:white"};
    args += drawing;
    if (scanned)
        args += QStringList{"-virtual-pixel", "white", "-distort", "SRT",        "1",   "-blur",
                            "0x0.6",          "-seed", "7",        "-attenuate", "0.3", "+noise",
                            "Gaussian"};
    args += "PNG24:" + png;
    QByteArray err;
    EXPECT_EQ(fixtures::Run(QStringLiteral("convert"), args, nullptr, &err), 0)
        << err.toStdString();
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Text at (x, y), its baseline, in a font and size.
QStringList Text(const QString& font, int size, int x, int y, const QString& text) {
    return {"-font",      font,
            "-pointsize", QString::number(size),
            "-fill",      "black",
            "-stroke",    "none",
            "-annotate",  QStringLiteral("+%1+%2").arg(x).arg(y),
            text};
}

// A grey frame or line 2 pixels wide, as forms print their boxes and rulings.
QStringList Rectangle(int left, int top, int right, int bottom) {
    return {"-fill",
            "none",
            "-stroke",
            "#464646",
            "-strokewidth",
            "2",
            "-draw",
            QStringLiteral("rectangle %1,%2 %3,%4").arg(left).arg(top).arg(right).arg(bottom)};
}
QStringList Line(int x0, int y0, int x1, int y1) {
    return {"-fill",        "none",
            "-stroke",      "#464646",
            "-strokewidth", "2",
            "-draw",        QStringLiteral("line %1,%2 %3,%4").arg(x0).arg(y0).arg(x1).arg(y1)};
}

// The drawing of a row of boxes 40 x 50 pixels from (left, top), one character of text in
// each, a '.' standing in a third of a box between two groups; and the print alone.
struct TDrawing {
    QStringList ruled;
    QStringList print;
};

TDrawing BoxedRow(int left, int top, const QString& text) {
    TDrawing drawing;
    int x = left;
    for (const QChar c : text) {
        if (c == u'.') {
            // The dot's glyph is 18 pixels wide, the dot in its middle.
            drawing.print += Text(MonoBold, 30, x - 1, top + 36, QStringLiteral("."));
            x += 16;
            continue;
        }
        drawing.ruled += Rectangle(x, top, x + 40, top + 50);
        drawing.print += Text(MonoBold, 30, x + 11, top + 36, QString(c));
        x += 40;
    }
    return drawing;
}

// The print and the rulings of a piece of a form, each case on a page of its own.
struct TRuledCase {
    const char* name;
    TDrawing (*draw)();
    // Boxes the row of boxes is expected to hold; 0: no row of boxes.
    int boxes;
    // Whether the ruling goes away from the print; a ruling that print stands on all along
    // stays in pieces between the letters, too short to be told from their strokes.
    bool rulingGoes = true;
};

const TRuledCase RuledCases[] = {
    {"DigitsInBoxes",
     [] {
         TDrawing d = BoxedRow(300, 60, QStringLiteral("6101047500"));
         d.print += Text(Sans, 22, 60, 95, QStringLiteral("ЕГН:"));
         return d;
     },
     10},
    {"DateInGroupsOfBoxes",
     [] {
         TDrawing d = BoxedRow(300, 60, QStringLiteral("03.01.1948"));
         d.print += Text(Sans, 22, 60, 95, QStringLiteral("Дата на раждане:"));
         return d;
     },
     10},
    {"TableCells",
     [] {
         TDrawing d;
         for (const int y : {40, 90, 140})
             d.ruled += Line(40, y, 1100, y);
         for (const int x : {40, 120, 500, 720, 1100})
             d.ruled += Line(x, 40, x, 140);
         d.print += Text(Sans, 20, 60, 74, QStringLiteral("№"));
         d.print += Text(Sans, 20, 140, 74, QStringLiteral("Име, презиме, фамилия"));
         d.print += Text(Sans, 20, 520, 74, QStringLiteral("ЕГН"));
         d.print += Text(Sans, 20, 740, 74, QStringLiteral("Брутно, лв."));
         d.print += Text(Sans, 20, 70, 124, QStringLiteral("2"));
         d.print += Text(Sans, 20, 140, 124, QStringLiteral("Здравка Емилова Янева"));
         d.print += Text(Sans, 20, 520, 124, QStringLiteral("6603176357"));
         d.print += Text(Sans, 20, 740, 124, QStringLiteral("1 065,16"));
         return d;
     },
     0},
    {"UnderlineThroughDescenders",
     [] {
         TDrawing d;
         d.ruled += Line(280, 105, 1150, 105);
         d.print += Text(Sans, 22, 40, 100, QStringLiteral("Адрес:"));
         d.print += Text(MonoBold, 26, 300, 100, QStringLiteral("гр. Ямбол, ул. „Гурко“ № 9"));
         return d;
     },
     0},
    {"PrintStandingOnTheLine",
     [] {
         TDrawing d;
         d.ruled += Line(280, 101, 1150, 101);
         d.print += Text(Sans, 22, 40, 100, QStringLiteral("Заявител:"));
         d.print += Text(MonoBold, 26, 300, 100, QStringLiteral("ИВАН ТОДОРОВ ШИШКОВ"));
         return d;
     },
     0, false},
};

void PrintTo(const TRuledCase& c, std::ostream* os) {
    *os << c.name;
}

class RulingsRemoved : public testing::TestWithParam<TRuledCase> {};

// On a scan of the piece, the rulings' ink is gone (but for a few pixels where rulings meet or
// print comes near) except under print and beside it, and the print is not painted over.
TEST_P(RulingsRemoved, RulingsGoPrintStays) {
    const TDrawing drawing = GetParam().draw();
    const QSize size(1240, 200);
    const QImage print = Drawn(size, drawing.print, true);
    const QImage ruled = Drawn(size, drawing.print + drawing.ruled, true);
    ASSERT_FALSE(print.isNull());
    ASSERT_FALSE(ruled.isNull());
    const TRulings rulings = WithoutRulings(ruled);
    ASSERT_EQ(rulings.page.size(), ruled.size());

    // Print near a ruling pixel, a few pixels up or down its column or along its row: the
    // ruling stays there, under the print and at its edges.
    const auto nearPrint = [&](int x, int y) {
        for (int k = -3; k <= 3; ++k)
            for (const QPoint p : {QPoint(x, y + k), QPoint(x + k, y)})
                if (print.rect().contains(p) && qGray(print.pixel(p)) < 128)
                    return true;
        return false;
    };
    int rulingInk = 0, rulingLeft = 0, printPainted = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int p = qGray(print.pixel(x, y));
            const int r = qGray(ruled.pixel(x, y));
            const int c = qGray(rulings.page.pixel(x, y));
            if (p > 200 && r < 128 && !nearPrint(x, y)) {
                ++rulingInk;
                rulingLeft += c < 128 ? 1 : 0;
            }
            if (p < 100 && c > 200)
                ++printPainted;
        }
    ASSERT_GT(rulingInk, 500);
    if (GetParam().rulingGoes) {
        EXPECT_LE(rulingLeft * 20, rulingInk) << rulingLeft << " of " << rulingInk << " left";
    }
    // At most the thin tip of a stroke that only grazes the line (a comma's) goes with it.
    EXPECT_LE(printPainted, 3);

    if (GetParam().boxes == 0) {
        EXPECT_TRUE(rulings.boxRows.empty());
        return;
    }
    ASSERT_EQ(rulings.boxRows.size(), 1u);
    const std::vector<QRect>& boxes = rulings.boxRows[0].boxes;
    ASSERT_EQ(int(boxes.size()), GetParam().boxes);
    // Each box holds its character's ink and none of its neighbours'.
    for (const QRect& box : boxes) {
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ink += qGray(print.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(ink, 3) << "box at " << box.x();
        EXPECT_GE(box.height(), 40) << "box at " << box.x();
    }
    for (std::size_t k = 1; k < boxes.size(); ++k)
        EXPECT_LT(boxes[k - 1].right(), boxes[k].left());
}

INSTANTIATE_TEST_SUITE_P(Forms, RulingsRemoved, testing::ValuesIn(RuledCases),
                         [](const testing::TestParamInfo<TRuledCase>& info) {
                             return std::string(info.param.name);
                         });

// Pages without a ruling to take out come back pixel for pixel, with no rows of boxes: print
// of every size (a large heading's bars, dashes, strokes, the bars of "+ 359" and "=" along a
// line), a rule under a heading that no print touches, a single tick box, a coloured panel;
// clean and scanned.
TEST(RulingsKept, PagesWithoutRulingsComeBackAsTheyAre) {
    const QStringList heading =
        Text(Sans, 60, 40, 90, QStringLiteral("ШТЕМПЕЛ — ТЪРГ ||| 1111")) +
        Text(Sans, 22, 40, 150,
             QStringLiteral("Получател: Иван Петров, гр. Пловдив, ул. Шипка 12")) +
        Text(Sans, 22, 40, 190,
             QStringLiteral("Моля, върнете формуляра до края на май — 2024 г.")) +
        Text(Sans, 14, 40, 230, QStringLiteral("___ ТТТТ ШШШШ ==== ---- ....... ________")) +
        Text(Sans, 22, 40, 300, QStringLiteral("Телефон: +359 88 123 4567, сума 5 + 3 = 8 лв."));
    const struct {
        const char* name;
        QStringList drawing;
    } cases[] = {
        {"print", heading},
        {"rule nothing touches", heading + Line(40, 112, 1100, 112)},
        {"tick box", heading + Rectangle(700, 250, 720, 270) +
                         Text(Sans, 18, 730, 268, QStringLiteral("съгласен съм"))},
        {"panel", heading + QStringList{"-fill", "#ffd800", "-draw", "rectangle 600,240 1000,290"} +
                      Text(Sans, 26, 620, 275, QStringLiteral("СОФИЯ 4821"))},
    };
    for (const auto& c : cases)
        for (const bool scanned : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (scanned ? ", scanned" : ""));
            const QImage page = Drawn(QSize(1240, 320), c.drawing, scanned);
            ASSERT_FALSE(page.isNull());
            const TRulings rulings = WithoutRulings(page);
            EXPECT_TRUE(rulings.page == page);
            EXPECT_TRUE(rulings.boxRows.empty());
        }
    EXPECT_TRUE(WithoutRulings(QImage()).page.isNull());
}

// A scanned form: an ЕГН and a birth date in boxes, a table row whose cell holds an ЕГН, and
// an address typed on a ruled line that its descenders cross.
QImage ScannedForm() {
    const TDrawing egn = BoxedRow(300, 40, QStringLiteral("6101047500"));
    const TDrawing date = BoxedRow(300, 130, QStringLiteral("03.01.1948"));
    QStringList drawing = egn.ruled + egn.print + date.ruled + date.print;
    drawing += Text(Sans, 22, 60, 75, QStringLiteral("ЕГН:"));
    drawing += Text(Sans, 22, 60, 165, QStringLiteral("Дата на раждане:"));
    for (const int y : {230, 280})
        drawing += Line(40, y, 1100, y);
    for (const int x : {40, 120, 500, 720, 1100})
        drawing += Line(x, 230, x, 280);
    drawing += Text(Sans, 20, 70, 264, QStringLiteral("2"));
    drawing += Text(Sans, 20, 140, 264, QStringLiteral("Здравка Емилова Янева"));
    drawing += Text(Sans, 20, 520, 264, QStringLiteral("6603176357"));
    drawing += Text(Sans, 20, 740, 264, QStringLiteral("1 065,16"));
    drawing += Text(Sans, 22, 40, 350, QStringLiteral("Адрес:"));
    drawing += Text(MonoBold, 26, 300, 350, QStringLiteral("гр. Ямбол, ул. „Гурко“ № 9"));
    drawing += Line(280, 355, 1150, 355);
    return Drawn(QSize(1240, 400), drawing, true);
}

// The form's ЕГН in boxes, its birth date in groups of boxes and the ЕГН in the table's cell
// are read as digits, the boxed ЕГН marked over its digits; the address on its line is read.
TEST(RulingsRead, DigitsInBoxesAndCellsAndPrintOnALine) {
    const QImage page = ScannedForm();
    ASSERT_FALSE(page.isNull());
    // Read enlarged twice, as the search reads a page of this size.
    const TPageText text = RecognisePageText(page, 2.0);
    const TSearchText search = NormaliseForSearch(text, {});
    SCOPED_TRACE("recognised: " + search.text.toStdString());

    QStringList egns;
    for (const TTextSpan& span : FindIdentifier(TIdentifier::Egn, search.text))
        egns << search.text.mid(span.start, span.length).remove(u' ');
    egns.sort();
    EXPECT_EQ(egns, QStringList({QStringLiteral("6101047500"), QStringLiteral("6603176357")}));
    for (const QString& word :
         {QStringLiteral("03.01.1948"), QStringLiteral("Ямбол"), QStringLiteral("Гурко")})
        EXPECT_EQ(FindText(search.text, word, false, true).size(), 1u) << word.toStdString();

    // The boxed ЕГН's mark runs from its first digit's box to its last's, on the row.
    const std::vector<TTextSpan> spans =
        FindText(search.text, QStringLiteral("6101047500"), false, true);
    ASSERT_EQ(spans.size(), 1u);
    const std::vector<QRect> marks = MarksForSpan(text, search, spans[0].start, spans[0].length);
    ASSERT_FALSE(marks.empty());
    QRect mark;
    for (const QRect& m : marks)
        mark |= m;
    EXPECT_GE(mark.left(), 300) << mark.left();
    EXPECT_LE(mark.left(), 330) << mark.left();
    EXPECT_GE(mark.right(), 670) << mark.right();
    EXPECT_LE(mark.right(), 700) << mark.right();
    EXPECT_GE(mark.top(), 40);
    EXPECT_LE(mark.bottom(), 100);
}

// A calendar's row of square cells, a day's number in each: no boxes of one character each,
// so the numbers are not set side by side into one.
TEST(RulingsRead, NumbersInSquareCellsStayApart) {
    QStringList drawing;
    for (int k = 0; k <= 7; ++k)
        drawing += Line(300 + 50 * k, 40, 300 + 50 * k, 90);
    for (const int y : {40, 90})
        drawing += Line(300, y, 650, y);
    for (int k = 0; k < 7; ++k)
        drawing += Text(Sans, 20, 310 + 50 * k, 73, QString::number(12 + k));
    drawing += Text(Sans, 22, 60, 73, QStringLiteral("Дни:"));
    const QImage page = Drawn(QSize(1240, 140), drawing, true);
    ASSERT_FALSE(page.isNull());
    const TSearchText search = NormaliseForSearch(RecognisePageText(page, 2.0), {});
    SCOPED_TRACE("recognised: " + search.text.toStdString());
    // However well each number is read, none runs into the next.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    int numbers = 0;
    for (const QRegularExpressionMatch& m : number.globalMatch(search.text)) {
        EXPECT_LE(m.capturedLength(), 3) << m.captured().toStdString();
        ++numbers;
    }
    EXPECT_GE(numbers, 6);
}

} // namespace
} // namespace inkveil
