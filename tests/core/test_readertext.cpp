// The search reads untrusted content in the reading worker: a PDF's text layer, its filled form
// fields and the recognition of page pixels. What the worker answers is what the program would
// have read itself; a worker that dies or is stopped ends the search, never the program; a page
// of any size is recognised within bounded memory, text across the tiles' seams read whole.

#include "errors.h"
#include "filledfields.h"
#include "findmark.h"
#include "fixtures.h"
#include "magic.h"
#include "ocr.h"
#include "pdfreader.h"
#include "pdftext.h"
#include "progress.h"
#include "readertext.h"
#include "textframes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {
namespace {

// The worker's name as /proc shows it (15 characters).
const QByteArray Worker = "inkveil-reader";

// Two page texts alike in every line, glyph, box and font.
void ExpectSameText(const TPageText& a, const TPageText& b) {
    EXPECT_EQ(a.fromOcr, b.fromOcr);
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (std::size_t l = 0; l < a.lines.size(); ++l) {
        ASSERT_EQ(a.lines[l].glyphs.size(), b.lines[l].glyphs.size()) << "line " << l;
        for (std::size_t g = 0; g < a.lines[l].glyphs.size(); ++g) {
            const TTextGlyph& x = a.lines[l].glyphs[g];
            const TTextGlyph& y = b.lines[l].glyphs[g];
            EXPECT_EQ(x.text, y.text) << "line " << l << " glyph " << g;
            EXPECT_EQ(x.box, y.box) << "line " << l << " glyph " << g;
            EXPECT_EQ(x.font, y.font) << "line " << l << " glyph " << g;
        }
    }
}

TPageText Page(std::vector<std::vector<TTextGlyph>> lines, bool fromOcr) {
    TPageText page;
    page.fromOcr = fromOcr;
    for (auto& glyphs : lines)
        page.lines.push_back({std::move(glyphs)});
    return page;
}

// Every kind of page the worker sends comes back as it was sent.
TEST(ReaderTextFrames, PageTextRoundTrips) {
    const struct {
        const char* what;
        TPageText page;
    } cases[] = {
        {"an empty page", Page({}, false)},
        {"an empty page read by OCR", Page({}, true)},
        {"a line without glyphs", Page({{}}, false)},
        {"Cyrillic words and their fonts",
         Page({{{u"И"_s, QRectF(10.5, 20.25, 7.125, 12), u"ABCDEF+TimesNewRoman"_s},
                {u" "_s, QRectF(17.625, 20.25, 3, 12)},
                {u"ж"_s, QRectF(20.625, 20.25, 6, 12), u"Шрифт"_s}}},
              false)},
        {"a ligature, a combining mark, a surrogate pair and a soft hyphen",
         Page({{{u"ﬁ"_s, QRectF(0, 0, 9, 10)}, {u"е\u0301"_s, QRectF(9, 0, 5, 10)}},
               {{u"\U0001F600"_s, QRectF(-3.5, 1e6, 0, 0)}, {u"\u00AD"_s, QRectF(1, 2, 3, 4)}}},
              true)},
        {"an empty glyph text", Page({{{QString(), QRectF(1, 1, 1, 1)}}}, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSameText(DecodePageText(EncodePageText(c.page), u"a.pdf"_s), c.page);
    }
}

// A damaged answer is refused with the program's error naming the user's file, whatever is
// wrong with it: cut at any byte, a byte too many, a count beyond what is there, a box that is
// no number, a flag that is no flag.
TEST(ReaderTextFrames, DamagedAnswersAreRefused) {
    const QByteArray whole = EncodePageText(
        Page({{{u"Петров"_s, QRectF(1, 2, 3, 4), u"F1"_s}, {u" "_s, QRectF(4, 2, 1, 4)}}}, true));
    std::vector<std::pair<std::string, QByteArray>> damaged;
    for (qsizetype cut = 0; cut < whole.size(); ++cut)
        damaged.push_back({"cut at " + std::to_string(cut), whole.left(cut)});
    damaged.push_back({"a byte too many", whole + 'x'});
    QByteArray flag = whole;
    flag[0] = 2;
    damaged.push_back({"fromOcr 2", flag});
    QByteArray fonts = whole;
    fonts[1] = '\xff';
    fonts[4] = '\x7f';
    damaged.push_back({"two billion fonts", fonts});
    // After the flag and the font names "F1" and "".
    QByteArray lines = whole;
    lines[1 + 4 + (4 + 2) + 4] = '\xff';
    lines[1 + 4 + (4 + 2) + 4 + 3] = '\x7f';
    damaged.push_back({"two billion lines", lines});
    QByteArray font = whole;
    font[font.size() - 4] = 2;
    damaged.push_back({"a font beyond the page's two", font});
    const auto number = [&](double value) {
        // The first glyph's left, 1.0.
        const double one = 1.0;
        QByteArray bytes = whole;
        const qsizetype at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&one), 8));
        std::memcpy(bytes.data() + at, &value, 8);
        return bytes;
    };
    damaged.push_back({"a box at NaN", number(std::nan(""))});
    damaged.push_back({"a box at infinity", number(INFINITY)});
    damaged.push_back({"a box beyond any page", number(1e300)});
    for (const auto& [what, bytes] : damaged) {
        try {
            DecodePageText(bytes, u"/tmp/Договор.pdf"_s);
            ADD_FAILURE() << "taken: " << what;
        } catch (const TError& e) {
            EXPECT_EQ(e.Description(), "/tmp/Договор.pdf: the reading worker's answer is damaged")
                << what;
        }
    }
}

TEST(ReaderTextFrames, PageListsRoundTripAndDamageIsRefused) {
    for (const std::vector<int>& pages : {std::vector<int>{}, {0}, {0, 3, 4, 1999}})
        EXPECT_EQ(DecodePageList(EncodePageList(pages), u"a.pdf"_s), pages);
    for (const QByteArray& bytes :
         {QByteArray(3, '\0'), QByteArray(5, '\0'), EncodePageList({1, -1})})
        EXPECT_THROW(DecodePageList(bytes, u"a.pdf"_s), TError) << bytes.toHex().toStdString();
}

// Asks to stop once the given time has passed since the first report.
class TStopAfterStart : public TProgress {
public:
    explicit TStopAfterStart(int milliseconds) : FAfter(milliseconds) {}
    void Report(int, int) override {
        if (!FStarted.isValid())
            FStarted.start();
    }
    bool StopRequested() override {
        if (!FAsked && FStarted.isValid() && FStarted.elapsed() > FAfter) {
            FAsked = true;
            FSinceAsked.start();
        }
        return FAsked;
    }
    qint64 SinceAsked() const { return FSinceAsked.elapsed(); }

private:
    int FAfter;
    QElapsedTimer FStarted;
    QElapsedTimer FSinceAsked;
    bool FAsked = false;
};

class ReaderTextTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A one-page PDF of a few lines of text, in colour when asked.
    QString TextFile(const QByteArray& colour = "0 g") {
        const QString pdf = Path(u"text.pdf"_s);
        fixtures::WriteAll(
            pdf, fixtures::TextPdf(
                     "0 0 400 300", {}, 0,
                     colour + " BT /F1 18 Tf 30 250 Td (Maria Ivanova Petrova) Tj ET\n"
                              "BT /F1 18 Tf 30 200 Td (EGN 8001010000, Sofia) Tj ET\n"
                              "BT /F1 12 Tf 30 150 Td (IBAN BG80BNBG96611020345678) Tj ET"));
        return pdf;
    }
    // Waits up to five seconds for the workers this test started to end.
    static int WorkersLeft() { return fixtures::ChildProcessesLeft(Worker); }
    QTemporaryDir dir;
};

// The text layer as the worker reads it is the one read in the program, box for box; a layer
// that cannot be read is no layer, not a failure.
TEST_F(ReaderTextTest, TextLayerFromTheWorkerIsAsReadInProcess) {
    const QString pdf = TextFile();
    const std::vector<TPdfPageRequest> requests = {{0, QSize(833, 625)}, {0, QSize(400, 300)}};
    const std::optional<std::vector<TPageText>> read = ReadPdfTextInReader(pdf, requests, {});
    const std::vector<TPageText> here = ReadPdfText(pdf, requests);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), here.size());
    for (std::size_t k = 0; k < here.size(); ++k)
        ExpectSameText((*read)[k], here[k]);
    EXPECT_FALSE(here[0].lines.empty());

    EXPECT_FALSE(ReadPdfTextInReader(pdf, {{1, QSize(10, 10)}}, {}).has_value()) << "page 2 of 1";
    fixtures::WriteAll(Path(u"zero.pdf"_s), "%PDF-1.4\nnothing\n");
    EXPECT_FALSE(ReadPdfTextInReader(Path(u"zero.pdf"_s), requests, {}).has_value());
    EXPECT_TRUE(PagesWithFilledFields(Path(u"zero.pdf"_s)).empty());
    EXPECT_TRUE(PagesWithFilledFields(pdf).empty());
}

// A page, or an image, recognised in the worker reads as the program reads it, grey or in
// colour, and its readings count as the program's.
TEST_F(ReaderTextTest, RecognitionInTheWorkerIsAsInProcess) {
    for (const QByteArray& colour : {QByteArray("0 g"), QByteArray("0.8 0.1 0.1 rg")}) {
        SCOPED_TRACE(colour.toStdString());
        TMyMagic doc;
        doc.AddFile(TextFile(colour));
        const QImage pixels = doc.GetPixels(0, QRect(QPoint(), doc.GetPageSize()));
        const TPageText here = RecognisePageText(pixels, 2.0);
        const int before = OcrPassesMade();
        std::atomic<bool> stop{false};
        const TPageText read = RecognisePageInReader(doc, 0, 2.0, u"text.pdf"_s, stop);
        EXPECT_EQ(OcrPassesMade() - before, 1);
        ExpectSameText(read, here);
        ExpectSameText(RecogniseImageInReader(pixels, 2.0, u"text.pdf"_s, {}), here);
        const QString said = NormaliseForSearch(read, {}).text;
        EXPECT_NE(said.indexOf(u"Petrova EGN 8001010000"), -1) << said.toStdString();
    }
}

// A worker that dies during a search (as a library's fatal error ends it) ends the search with
// the program's message naming the user's file, whether it read the text layer or the pixels;
// the document keeps its pages, and the next search reads them.
TEST_F(ReaderTextTest, AWorkerThatDiesEndsTheSearchNamingTheFile) {
    const QString pdf = TextFile();
    TMyMagic doc;
    doc.AddFile(pdf);
    const QString png = Path(u"scan.png"_s);
    ASSERT_TRUE(doc.GetPixels(0, QRect(QPoint(), doc.GetPageSize())).save(png));
    TFindSettings settings;
    settings.texts = QStringList{u"Petrova"_s};
    const struct {
        QString file;
        const char* said;
    } cases[] = {
        {pdf, ": the reading of the text layer stopped with signal 6"},
        {png, ": the text recognition stopped with signal 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TMyMagic read;
        read.AddFile(c.file);
        TDocumentText text;
        qputenv("INKVEIL_READER_TEST_ABORT", "1");
        try {
            SearchDocument(read, text, settings, nullptr);
            ADD_FAILURE() << "searched by a worker that died";
        } catch (const TError& e) {
            EXPECT_NE(e.Description().find(c.file.toStdString() + c.said), std::string::npos)
                << e.Description();
        }
        qunsetenv("INKVEIL_READER_TEST_ABORT");
        EXPECT_EQ(read.GetPageCount(), 1);
        EXPECT_EQ(SearchDocument(read, text, settings, nullptr).size(), 1u);
    }
}

// Отказ ends the recognition in the workers at once: the search ends cancelled and no worker is
// left.
TEST_F(ReaderTextTest, CancelEndsTheWorkers) {
    TMyMagic doc;
    doc.AddFile(TextFile());
    const QString png = Path(u"scan.png"_s);
    // A page that keeps Tesseract busy for seconds: the text page repeated over a large sheet.
    const QImage small = doc.GetPixels(0, QRect(QPoint(), doc.GetPageSize()));
    QImage sheet(small.width() * 3, small.height() * 4, QImage::Format_RGB888);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, small.pixel(x % small.width(), y % small.height()));
    ASSERT_TRUE(sheet.save(png));
    TMyMagic scans;
    scans.AddFile(png);
    scans.AddFile(png);
    TDocumentText text;
    TStopAfterStart progress(300);
    EXPECT_THROW(text.Read(scans, &progress), TCancelled);
    std::printf("Отказ ended the recognition in the workers in %lld ms\n",
                static_cast<long long>(progress.SinceAsked()));
    EXPECT_LT(progress.SinceAsked(), 5000);
    EXPECT_EQ(WorkersLeft(), 0);
}

// A page too large to read at once is read in overlapping tiles: a line across a seam between
// two tiles side by side, and one across a seam between two tiles one above the other, are each
// read whole, as one line, and where they are printed.
TEST_F(ReaderTextTest, TextAcrossTileSeamsIsReadWhole) {
    TMyMagic doc;
    const QString pdf = TextFile();
    doc.AddFile(pdf);
    // The line of the number, with a margin of paper around it.
    const TPageText layer = ReadPdfText(pdf, {{0, doc.GetPageSize()}}).front();
    QRectF first;
    for (const TTextGlyph& glyph : layer.lines.at(1).glyphs)
        first |= glyph.box;
    const QImage line = doc.GetPixels(0, first.toAlignedRect().adjusted(-12, -12, 12, 12))
                            .convertToFormat(QImage::Format_Grayscale8);
    // 9000 pixels a side: three tiles each way, which own [0, 3064), [3064, 5936), [5936, 9000).
    QImage page(9000, 9000, QImage::Format_Grayscale8);
    page.fill(255);
    const auto place = [&](QPoint at) {
        for (int y = 0; y < line.height(); ++y)
            std::memcpy(page.scanLine(at.y() + y) + at.x(), line.constScanLine(y),
                        std::size_t(line.width()));
        return QRect(at, line.size());
    };
    const QRect across = place(QPoint(3064 - line.width() / 2, 1000));
    const QRect below = place(QPoint(6500, 5936 - line.height() / 2));
    const TPageText text = RecognisePageText(page, 1.0);
    const TSearchText search = NormaliseForSearch(text, {});
    SCOPED_TRACE("recognised: " + search.text.toStdString());
    // Each line read once, whole, where it was placed, and nothing else read.
    std::vector<QRectF> read;
    for (const TTextLine& l : text.lines) {
        QString said;
        QRectF box;
        for (const TTextGlyph& g : l.glyphs) {
            said += g.text;
            box |= g.box;
        }
        EXPECT_EQ(said, u"EGN 8001010000, Sofia"_s);
        read.push_back(box);
    }
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(QRectF(across).contains(read[0]));
    EXPECT_TRUE(QRectF(below).contains(read[1]));
}

// A blank 1-bit page of 16000 x 16000 pixels is searched: read in tiles, it holds no text. The
// document holds it grey, 256 MB; OCR takes a minute: the suite is labelled "huge" and run alone.
TEST(HugePage, BlankOneBitPageIsSearched) {
    QTemporaryDir dir;
    const QString png = dir.filePath(u"big.png"_s);
    {
        QImage blank(16000, 16000, QImage::Format_Mono);
        blank.setColor(0, qRgb(0, 0, 0));
        blank.setColor(1, qRgb(255, 255, 255));
        blank.fill(1);
        ASSERT_TRUE(blank.save(png));
    }
    TMyMagic doc;
    doc.AddFile(png);
    EXPECT_EQ(doc.GetPageChannels(0), 1);
    TFindSettings settings;
    settings.regexes = QStringList{u"\\S+"_s};
    TDocumentText text;
    const int before = OcrPassesMade();
    EXPECT_TRUE(SearchDocument(doc, text, settings, nullptr).empty());
    // Tiles of at most 4096 pixels a side, overlapping: five each way.
    EXPECT_EQ(OcrPassesMade() - before, 25);
}

} // namespace
} // namespace inkveil
