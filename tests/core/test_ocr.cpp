// Text recognised in page pixels: planted identifiers are found in it, each where it is printed
// on the page; a blank page reads as nothing; threads at once read what one thread reads; light
// text on a coloured panel is read by a second reading that pages of dark print never get.

#include "errors.h"
#include "fixtures.h"
#include "identifiers.h"
#include "magic.h"
#include "ocr.h"
#include "pagetext.h"
#include "rulings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace inkveil {
namespace {

// Pages are read enlarged twice, as the search reads them: 150 dpi as 300.
constexpr double Upscale = 2.0;

// A piece of text shown at (x, y) in points from the page's bottom left.
struct TShown {
    double x;
    double y;
    const char* font;
    int size;
    const char* text;
};

// The page a one-page PDF of the texts renders to, as the page document holds it.
QImage RenderedPage(int width, int height, const std::vector<TShown>& texts) {
    QByteArray ps = "%!PS\n<< /PageSize [" + QByteArray::number(width) + ' ' +
                    QByteArray::number(height) + "] >> setpagedevice\n";
    for (const TShown& shown : texts)
        ps += '/' + QByteArray(shown.font) + " findfont " + QByteArray::number(shown.size) +
              " scalefont setfont " + QByteArray::number(shown.x) + ' ' +
              QByteArray::number(shown.y) + " moveto (" + shown.text + ") show\n";
    ps += "showpage\n";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    fixtures::MakePdfFromPostScript(pdf, ps);
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(pdf);
    return doc.GetPixels(QRect(QPoint(), doc.GetPageSize()));
}

bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

bool SameText(const TPageText& a, const TPageText& b) {
    if (a.fromOcr != b.fromOcr || a.lines.size() != b.lines.size())
        return false;
    for (std::size_t l = 0; l < a.lines.size(); ++l) {
        const std::vector<TTextGlyph>& ga = a.lines[l].glyphs;
        const std::vector<TTextGlyph>& gb = b.lines[l].glyphs;
        if (ga.size() != gb.size())
            return false;
        for (std::size_t g = 0; g < ga.size(); ++g)
            if (ga[g].text != gb[g].text || ga[g].box != gb[g].box)
                return false;
    }
    return true;
}

// A form of 10 to 12-point text: labels on the left, values far enough to their right that
// nothing but the value's own ink lies near it.
const std::vector<TShown> FormLines = {
    {30, 260, "Helvetica", 11, "Personal number:"},
    {170, 260, "Helvetica", 11, "6101047500"},
    {30, 232, "Helvetica", 11, "IBAN:"},
    {170, 232, "Helvetica", 11, "BG80 BNBG 9661 1020 3456 78"},
    {30, 204, "Helvetica", 11, "E-mail:"},
    {170, 204, "Helvetica", 11, "ivan.petrov@example.com"},
    {30, 176, "Helvetica", 11, "Phone:"},
    {170, 176, "Helvetica", 11, "+359 88 123 4567"},
    {30, 148, "Times-Roman", 12, "Remark:"},
    {170, 148, "Times-Roman", 12, "Confidential"},
    {30, 110, "Times-Roman", 10, "Please return this form to the office before the end of May."},
};

class OcrTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        FPage = RenderedPage(420, 300, FormLines);
        FText = RecognisePageText(FPage, Upscale);
    }
    static void TearDownTestSuite() {
        FPage = QImage();
        FText = TPageText();
    }
    static QImage FPage;
    static TPageText FText;
};

QImage OcrTest::FPage;
TPageText OcrTest::FText;

struct TPlanted {
    std::optional<TIdentifier> identifier; // a plain word when none
    QString printed;
};

// Each planted identifier is found whole in the recognised text, and the marks over it lie on
// its ink: every dark pixel near a mark is inside it, and the ink reaches each of its edges.
TEST_F(OcrTest, FindsPlantedIdentifiersWhereTheyArePrinted) {
    ASSERT_FALSE(FPage.isNull());
    EXPECT_TRUE(FText.fromOcr);
    const TSearchText search = NormaliseForSearch(FText, {});
    SCOPED_TRACE("recognised: " + search.text.toStdString());
    const TPlanted planted[] = {
        {TIdentifier::Egn, QStringLiteral("6101047500")},
        {TIdentifier::Iban, QStringLiteral("BG80 BNBG 9661 1020 3456 78")},
        {TIdentifier::Email, QStringLiteral("ivan.petrov@example.com")},
        {TIdentifier::Phone, QStringLiteral("+359 88 123 4567")},
        {std::nullopt, QStringLiteral("Confidential")},
    };
    for (const TPlanted& p : planted) {
        SCOPED_TRACE(p.printed.toStdString());
        const std::vector<TTextSpan> spans = p.identifier
                                                 ? FindIdentifier(*p.identifier, search.text)
                                                 : FindText(search.text, p.printed, true, true);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(search.text.mid(spans[0].start, spans[0].length), p.printed);

        const std::vector<QRect> marks =
            MarksForSpan(FText, search, spans[0].start, spans[0].length);
        ASSERT_EQ(marks.size(), 1u);
        const QRect mark = marks[0];
        const QRect inside = mark.adjusted(-2, -2, 2, 2);
        const QRect near = mark.adjusted(-10, -10, 10, 10) & FPage.rect();
        QRect ink;
        for (int y = near.top(); y <= near.bottom(); ++y)
            for (int x = near.left(); x <= near.right(); ++x)
                if (Dark(FPage, x, y)) {
                    EXPECT_TRUE(inside.contains(x, y)) << "ink at " << x << ',' << y;
                    ink |= QRect(x, y, 1, 1);
                }
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LE(std::abs(ink.left() - mark.left()), 3) << mark.left();
        EXPECT_LE(std::abs(ink.right() - mark.right()), 3) << mark.right();
        EXPECT_LE(std::abs(ink.top() - mark.top()), 3) << mark.top();
        EXPECT_LE(std::abs(ink.bottom() - mark.bottom()), 3) << mark.bottom();
    }
}

// Each printed piece of text comes back as a line of its own, word for word with single
// spaces; the order of the lines is the layout analysis's (here labels, then values).
TEST_F(OcrTest, PrintedPiecesComeBackAsLines) {
    QStringList printed;
    for (const TShown& shown : FormLines)
        printed << QString::fromLatin1(shown.text);
    QStringList recognised;
    for (const TTextLine& line : FText.lines) {
        QString text;
        for (const TTextGlyph& glyph : line.glyphs)
            text += glyph.text;
        recognised << text;
    }
    printed.sort();
    recognised.sort();
    EXPECT_EQ(recognised, printed);
}

// The form has no ruling: OCR reads its page as it is, pixel for pixel (the bars of "+ 359"
// and of the digits beside it, at one height along the line, are no ruling).
TEST_F(OcrTest, PageWithoutRulingsIsReadAsItIs) {
    const TRulings rulings = WithoutRulings(FPage);
    EXPECT_TRUE(rulings.page.convertToFormat(QImage::Format_RGB32) ==
                FPage.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(rulings.boxRows.empty());
}

// Pages without ink give no lines, and no error.
TEST_F(OcrTest, BlankPageHasNoLines) {
    QImage white(1240, 1754, QImage::Format_RGB888);
    white.fill(Qt::white);
    const QImage pages[] = {white, QImage()};
    for (const QImage& page : pages) {
        const TPageText text = RecognisePageText(page, Upscale);
        EXPECT_TRUE(text.fromOcr);
        EXPECT_TRUE(text.lines.empty()) << NormaliseForSearch(text, {}).text.toStdString();
    }
}

// Two recognitions at once, each with its own engine, read what the one before them read.
TEST_F(OcrTest, TwoThreadsAtOnceReadAsOneAfterTheOther) {
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    const auto recognise = [&] {
        start.wait();
        return RecognisePageText(FPage, Upscale);
    };
    std::future<TPageText> first = std::async(std::launch::async, recognise);
    std::future<TPageText> second = std::async(std::launch::async, recognise);
    go.set_value();
    EXPECT_TRUE(SameText(first.get(), FText));
    EXPECT_TRUE(SameText(second.get(), FText));
}

// Bulgarian is read as well as English: Cyrillic words drawn in DejaVu Sans at about 11 points.
TEST_F(OcrTest, ReadsCyrillicWords) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("cyrillic.png"));
    ASSERT_EQ(fixtures::Run(QStringLiteral("convert"),
                            {"-size", "900x100", "xc:white", "-font",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "-pointsize", "23",
                             "-fill", "black", "-annotate", "+30+60",
                             QStringLiteral("Получател: Иван Петров от гр. София"), png}),
              0);
    const QImage page(png);
    ASSERT_FALSE(page.isNull());
    const TSearchText search = NormaliseForSearch(RecognisePageText(page, Upscale), {});
    for (const QString& word :
         {QStringLiteral("Получател"), QStringLiteral("Петров"), QStringLiteral("София")})
        EXPECT_EQ(FindText(search.text, word, true, true).size(), 1u)
            << word.toStdString() << " in " << search.text.toStdString();
}

// DejaVu Sans, the font the pictures below are lettered in by the image library's tool.
const QString DejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// What the image library's tool makes: convert's arguments, the output file last.
QImage Converted(const QStringList& args, const QString& output) {
    QByteArray err;
    const int code = fixtures::Run(QStringLiteral("convert"), args, nullptr, &err);
    EXPECT_EQ(code, 0) << err.toStdString();
    return QImage(output).convertToFormat(QImage::Format_RGB888);
}

// A page picture lettered by the image library's tool: convert's drawing arguments on a white
// canvas of the size.
QImage Lettered(const QSize& size, const QStringList& drawing) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    return Converted(QStringList{"-size",
                                 QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                                 "xc:white", "-font", DejaVuSans} +
                         drawing + QStringList{"PNG24:" + png},
                     png);
}

// The page as a phone photographs it: lit unevenly (darker towards the bottom), a little out of
// focus, with the sensor's noise (from a fixed seed), saved as a JPEG.
QImage Photographed(const QImage& page) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    if (!page.save(png))
        return {};
    return Converted({png,
                      "(",
                      "-size",
                      QStringLiteral("%1x%2").arg(page.width()).arg(page.height()),
                      "gradient:#ffffff-#b0b0b0",
                      ")",
                      "-compose",
                      "multiply",
                      "-composite",
                      "-blur",
                      "0x1",
                      "-seed",
                      "1",
                      "-attenuate",
                      "0.6",
                      "+noise",
                      "Gaussian",
                      "-quality",
                      "80",
                      "JPEG:" + jpeg},
                     jpeg);
}

// A page of dark print (about 11 points at 150 dpi) with a coloured panel between its lines,
// in the panel a word in capitals, a Latin word and a number in larger light print.
const QRect PanelRect(700, 320, 401, 201);

QImage PanelPage(const char* colour, const char* ink) {
    return Lettered(QSize(1240, 700), {"-fill",
                                       "black",
                                       "-pointsize",
                                       "23",
                                       "-annotate",
                                       "+60+80",
                                       QStringLiteral("Получател: Иван Петров"),
                                       "-annotate",
                                       "+60+140",
                                       QStringLiteral("гр. Пловдив, ул. Шипка 12"),
                                       "-annotate",
                                       "+60+200",
                                       QStringLiteral("Моля, върнете формуляра до края на май."),
                                       "-annotate",
                                       "+60+260",
                                       QStringLiteral("Телефон за връзка и адрес на офиса"),
                                       "-fill",
                                       colour,
                                       "-draw",
                                       QStringLiteral("rectangle %1,%2 %3,%4")
                                           .arg(PanelRect.left())
                                           .arg(PanelRect.top())
                                           .arg(PanelRect.right())
                                           .arg(PanelRect.bottom()),
                                       "-fill",
                                       ink,
                                       "-pointsize",
                                       "40",
                                       "-annotate",
                                       "+730+400",
                                       QStringLiteral("СОФИЯ Centre"),
                                       "-annotate",
                                       "+730+480",
                                       "4821 5567",
                                       "-fill",
                                       "black",
                                       "-pointsize",
                                       "23",
                                       "-annotate",
                                       "+60+600",
                                       QStringLiteral("Подпис и дата на получаване")});
}

// A panel whose light print grey makes faint, printed or photographed.
struct TPanel {
    const char* name;
    const char* colour;
    const char* ink;
    bool photographed;
};

const TPanel Panels[] = {
    {"WhiteOnYellow", "#ffd800", "white", false},
    {"PhotoOfWhiteOnYellow", "#f0c000", "white", true},
};

void PrintTo(const TPanel& panel, std::ostream* os) {
    *os << panel.name;
}

// How often a word or number is found whole in the recognised text.
int Found(const TSearchText& search, const QString& word) {
    return int(FindText(search.text, word, true, true).size());
}

class OcrSecondReading : public testing::TestWithParam<TPanel> {};

// The number on the panel is read only by the second reading, the first reading's words are
// kept, and the mark over the number lies on its light ink, in page pixels.
TEST_P(OcrSecondReading, ReadsLightTextOnAColouredPanel) {
    const TPanel& panel = GetParam();
    const QImage printed = PanelPage(panel.colour, panel.ink);
    ASSERT_FALSE(printed.isNull());
    const QImage page = panel.photographed ? Photographed(printed) : printed;
    ASSERT_EQ(page.size(), printed.size());
    const QString number = QStringLiteral("4821");

    const TSearchText first =
        NormaliseForSearch(RecognisePageText(page, Upscale, nullptr, TOcrPasses::FirstOnly), {});
    EXPECT_EQ(Found(first, number), 0)
        << "the first reading alone read the panel: " << first.text.toStdString();

    const int passesBefore = OcrPassesMade();
    const TPageText text = RecognisePageText(page, Upscale);
    EXPECT_EQ(OcrPassesMade() - passesBefore, 2);
    const TSearchText search = NormaliseForSearch(text, {});
    SCOPED_TRACE("recognised: " + search.text.toStdString());
    for (const QString& word :
         {QStringLiteral("Получател"), QStringLiteral("Петров"), QStringLiteral("СОФИЯ"),
          QStringLiteral("Centre"), number, QStringLiteral("5567")})
        EXPECT_EQ(Found(search, word), 1) << word.toStdString();
    // On the printed page the second reading adds the panel's lines and nothing else: no bars
    // or stray letters from the panel's edges and corners, dark in the normalised copy too.
    if (!panel.photographed) {
        EXPECT_EQ(search.text.toStdString(),
                  (first.text + QStringLiteral(" СОФИЯ Centre 4821 5567")).toStdString());
    }

    const std::vector<TTextSpan> spans = FindText(search.text, number, true, true);
    ASSERT_EQ(spans.size(), 1u);
    const std::vector<QRect> marks = MarksForSpan(text, search, spans[0].start, spans[0].length);
    ASSERT_EQ(marks.size(), 1u);
    // The number's ink as printed: pixels of its line on the panel far from the panel's colour.
    const QColor background(QString::fromLatin1(panel.colour));
    const QRect line(PanelRect.left() + 1, 440, 260, 60);
    QRect ink;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const QColor c = printed.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                120)
                ink |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(ink.isEmpty());
    const QRect mark = marks[0];
    EXPECT_LE(std::abs(ink.left() - mark.left()), 3) << mark.left() << ", ink " << ink.left();
    EXPECT_LE(std::abs(ink.top() - mark.top()), 3) << mark.top() << ", ink " << ink.top();
    EXPECT_LE(std::abs(ink.bottom() - mark.bottom()), 3)
        << mark.bottom() << ", ink " << ink.bottom();
    EXPECT_LT(mark.right(), ink.left() + ink.width() / 2) << "the mark runs over 5567";
}

INSTANTIATE_TEST_SUITE_P(Panels, OcrSecondReading, testing::ValuesIn(Panels),
                         [](const testing::TestParamInfo<TPanel>& info) {
                             return std::string(info.param.name);
                         });

// Pages the first reading reads whole are read once: dark print on white paper and on a light
// panel, and light print on a dark panel that the first reading reads as it is (colour alone
// is no reason for a second reading).
TEST(OcrReadings, PagesTheFirstReadingReadsAreReadOnce) {
    struct {
        const char* name;
        QImage page;
        QString word;
    } const pages[] = {
        {"form", RenderedPage(420, 300, FormLines), QStringLiteral("Confidential")},
        {"dark on a light panel", PanelPage("#ffe680", "black"), QStringLiteral("4821")},
        {"white on dark blue", PanelPage("#1040c0", "white"), QStringLiteral("4821")},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        ASSERT_FALSE(p.page.isNull());
        const int passesBefore = OcrPassesMade();
        const TSearchText search = NormaliseForSearch(RecognisePageText(p.page, Upscale), {});
        EXPECT_EQ(OcrPassesMade() - passesBefore, 1);
        EXPECT_EQ(Found(search, p.word), 1) << search.text.toStdString();
    }
}

// The normalised copy makes light strokes on a coloured panel dark on white, and leaves dark
// strokes on paper dark on white: bars of ink 3 pixels wide, sampled at their middle and
// between them.
TEST(OcrReadings, NormalisedCopyIsDarkInkOnWhite) {
    struct {
        const char* name;
        QRgb background;
        QRgb ink;
    } const cases[] = {
        {"white on blue", qRgb(0, 40, 200), qRgb(255, 255, 255)},
        {"white on yellow", qRgb(255, 216, 0), qRgb(255, 255, 255)},
        {"light grey on red", qRgb(200, 20, 20), qRgb(235, 235, 235)},
        {"white on dark grey", qRgb(60, 60, 60), qRgb(255, 255, 255)},
        {"black on white", qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"dark blue on white", qRgb(255, 255, 255), qRgb(0, 0, 140)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage page(200, 120, QImage::Format_RGB888);
        page.fill(QColor(c.background));
        for (int x = 20; x < 180; x += 12)
            for (int y = 30; y < 90; ++y)
                for (int dx = 0; dx < 3; ++dx)
                    page.setPixelColor(x + dx, y, QColor(c.ink));
        const QImage normalised = ContrastNormalised(page);
        ASSERT_EQ(normalised.size(), page.size());
        EXPECT_EQ(normalised.format(), QImage::Format_Grayscale8);
        for (int x = 20; x < 180; x += 12) {
            EXPECT_LT(qGray(normalised.pixel(x + 1, 60)), 40) << "stroke at " << x + 1;
            EXPECT_GT(qGray(normalised.pixel(x + 7, 60)), 215) << "between at " << x + 7;
        }
        EXPECT_GT(qGray(normalised.pixel(100, 10)), 215) << "above the strokes";
    }
    EXPECT_TRUE(ContrastNormalised(QImage()).isNull());
}

// Sets an environment variable while it lives, and puts back what was there.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const QByteArray& value)
        : FName(name), FWasSet(qEnvironmentVariableIsSet(name)), FSaved(qgetenv(name)) {
        qputenv(name, value);
    }
    ~TEnvironmentVariable() {
        if (FWasSet)
            qputenv(FName, FSaved);
        else
            qunsetenv(FName);
    }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* FName;
    bool FWasSet;
    QByteArray FSaved;
};

// Language data that is missing, wholly or for one language, is the program's error naming it
// and the folder it was looked for in.
TEST(OcrErrors, MissingLanguageDataRaisesTheError) {
    const QString tessdata = qEnvironmentVariable(
        "TESSDATA_PREFIX", QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"));
    QTemporaryDir empty;
    QTemporaryDir englishOnly;
    ASSERT_TRUE(QFile::link(tessdata + QStringLiteral("/eng.traineddata"),
                            englishOnly.filePath(QStringLiteral("eng.traineddata"))));
    struct {
        QString folder;
        std::string named;
    } const cases[] = {
        {empty.path(), "bul.traineddata and eng.traineddata"},
        {englishOnly.path(), "Bulgarian (bul.traineddata)"},
    };
    QImage page(200, 100, QImage::Format_RGB888);
    page.fill(Qt::white);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const TEnvironmentVariable prefix("TESSDATA_PREFIX", (c.folder + u'/').toLocal8Bit());
        try {
            RecognisePageText(page, Upscale);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            const std::string description = DescriptionOf(e);
            EXPECT_NE(description.find(c.named), std::string::npos) << description;
            EXPECT_NE(description.find(c.folder.toStdString()), std::string::npos) << description;
        }
    }
}

// Not a check: prints how long an A4 page of 11-point text takes, alone and two at once.
TEST(OcrTiming, DISABLED_PrintsTheTimeOfAnA4Page) {
    const char* words[] = {"account",   "payment",   "invoice", "customer", "address", "street",
                           "transfer",  "contract",  "between", "parties",  "hereby",  "receipt",
                           "delivered", "according", "terms",   "total",    "amount",  "reference"};
    std::vector<QByteArray> lines;
    std::vector<TShown> shown;
    for (int l = 0; l < 55; ++l) {
        QByteArray line;
        for (int w = 0; w < 12; ++w)
            line += QByteArray(words[(l * 7 + w * 5) % std::size(words)]) + ' ';
        lines.push_back(line.trimmed());
    }
    for (int l = 0; l < 55; ++l)
        shown.push_back({60, 800 - 13.5 * l, "Times-Roman", 11, lines[std::size_t(l)].constData()});
    const QImage page = RenderedPage(595, 842, shown);

    // The load average over the last minute, and seconds, whatever the locale.
    const auto load = [] {
        return fixtures::ReadAll(QStringLiteral("/proc/loadavg")).split(' ').value(0).toStdString();
    };
    const auto seconds = [](const QElapsedTimer& timer) {
        return QString::number(timer.nsecsElapsed() / 1e9, 'f', 2).toStdString();
    };
    std::printf("A4 page %dx%d at 150 dpi, read enlarged %g times\n", page.width(), page.height(),
                Upscale);
    std::string before = load();
    QElapsedTimer timer;
    timer.start();
    const TPageText alone = RecognisePageText(page, Upscale);
    std::printf("one page alone: %s s, %zu lines (load before %s)\n", seconds(timer).c_str(),
                alone.lines.size(), before.c_str());
    before = load();
    timer.restart();
    std::future<TPageText> first =
        std::async(std::launch::async, [&] { return RecognisePageText(page, Upscale); });
    std::future<TPageText> second =
        std::async(std::launch::async, [&] { return RecognisePageText(page, Upscale); });
    first.get();
    second.get();
    std::printf("two pages at once on two threads: %s s (load before %s)\n", seconds(timer).c_str(),
                before.c_str());
}

} // namespace
} // namespace inkveil
