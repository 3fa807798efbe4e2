// Find and mark without a window: target lists, the trust in a text layer, hits and their
// boxes, the document's page text read once from its files or by OCR, and marks burned over
// real rendered words.

#include "errors.h"
#include "findmark.h"
#include "fixtures.h"
#include "magic.h"
#include "progress.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace inkveil {
namespace {

using fixtures::TextPdf;

// A page of text set in a grid: each word 10 pixels a character, lines 40 pixels apart.
TPageText GridPage(const QStringList& lines, bool fromOcr = false) {
    TPageText page;
    page.fromOcr = fromOcr;
    for (int l = 0; l < lines.size(); ++l) {
        TTextLine line;
        int x = 100;
        for (const QString& word : lines[l].split(u' ', Qt::SkipEmptyParts)) {
            AppendWord(line, word, QRectF(x, 100 + 40 * l, 10 * word.size(), 20));
            x += 10 * int(word.size()) + 10;
        }
        page.lines.push_back(std::move(line));
    }
    return page;
}

QStringList TextsOf(const std::vector<TFindHit>& hits) {
    QStringList texts;
    for (const TFindHit& hit : hits)
        texts << QString::number(hit.page + 1) + QStringLiteral(":") + hit.text;
    return texts;
}

// ---- target lists ----

TEST(FindSettings, RoundTripThroughAFile) {
    TFindSettings settings;
    settings.texts = {QStringLiteral("Иван Петров"), QStringLiteral("\"quoted\" \\ text")};
    settings.regexes = {QStringLiteral("\\bдело № \\d+")};
    settings.identifiers = {TIdentifier::Iban, TIdentifier::Egn, TIdentifier::Person, TIdentifier::Plate};
    settings.keep = {QStringLiteral("Мария Иванова"), QStringLiteral("175074752")};
    settings.wholeWord = true;
    settings.ignoreSpacesInNumbers = true;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("цели.json"));
    SaveFindSettings(file, settings);
    EXPECT_EQ(LoadFindSettings(file), settings);
    EXPECT_FALSE(settings.IsEmpty());
    EXPECT_TRUE(TFindSettings().IsEmpty());
    TFindSettings blank;
    blank.texts = {QStringLiteral("  ")};
    EXPECT_TRUE(blank.IsEmpty());
}

TEST(FindSettings, WhatIsNotATargetListIsRefusedNamingTheFile) {
    QTemporaryDir dir;
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {"{ \"texts\": [", "not a list of search targets"},
        {"[1, 2]", "holds no object"},
        {"{ \"texts\": \"one\" }", "\"texts\" is not a list"},
        {"{ \"regexes\": [1] }", "holds something not text"},
        {"{ \"identifiers\": [\"egn\", \"ssn\"] }", "unknown identifier \"ssn\""},
        {"{ \"wholeWord\": \"yes\" }", "not true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const QString file = dir.filePath(QStringLiteral("list.json"));
        fixtures::WriteAll(file, c.json);
        try {
            LoadFindSettings(file);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string description = DescriptionOf(e);
            EXPECT_EQ(description.rfind(file.toStdString() + ": ", 0), 0u) << description;
            EXPECT_NE(description.find(c.reason), std::string::npos) << description;
        }
    }
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    EXPECT_THROW(LoadFindSettings(missing), std::runtime_error);
    // Unknown keys are a later version's: they are passed over.
    const QString later = dir.filePath(QStringLiteral("later.json"));
    fixtures::WriteAll(later, "{ \"texts\": [\"a\"], \"colour\": 5 }");
    EXPECT_EQ(LoadFindSettings(later).texts, QStringList(QStringLiteral("a")));
}

// ---- whether a text layer can be trusted ----

TEST(FindText, TextLayersThatCannotBeTrusted) {
    const struct {
        const char* name;
        QStringList lines;
        bool wrong;
    } cases[] = {
        {"English prose", {QStringLiteral("The quick brown fox jumps over the lazy dog again")}, false},
        {"Bulgarian prose", {QStringLiteral("Съдът постанови решение по делото на ищеца днес")}, false},
        {"capitals and names", {QStringLiteral("ISO 9001 McDonald and iPhone TOTAL AMOUNT DUE here")}, false},
        {"a page of code",
         {QStringLiteral("from reportlab.pdfgen import canvas"),
          QStringLiteral("c = canvas.Canvas(\"hello.pdf\") c.setFont(\"Helvetica\", 12)"),
          QStringLiteral("c.drawString(100, 750, \"Welcome to the library\") c.showPage() c.save()"),
          QStringLiteral("the page size is A4 by default, set it with pagesize=letter")}, false},
        {"a page number only", {QStringLiteral("12")}, true},
        {"no text", {}, true},
        {"Cyrillic through a font without a map",
         {QStringLiteral("noJI Jlhue 6paK uMe npe3uMe 3aKoH cbAa JIuцe noJIuTuKa oTroBop")}, true},
        {"private-use glyphs",
         {QString(30, QChar(0xE041)) + QStringLiteral(" and some real words here")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLayerLooksWrong(GridPage(c.lines)), c.wrong);
    }
}

// ---- hits ----

TEST(FindHits, TextExpressionsAndIdentifiersInTextOrder) {
    const std::vector<TPageText> pages = {
        GridPage({QStringLiteral("Ищец: Иван Петров, ЕГН 6101047500,"),
                  QStringLiteral("сметка BG80 BNBG 9661 1020 3456 78 при банката.")}),
        GridPage({}),
        GridPage({QStringLiteral("Свидетел: иван петрович, тел. +359 88 123 4567"),
                  QStringLiteral("Ивановият адрес: ivan@example.bg")}),
    };
    TFindSettings settings;
    settings.texts = {QStringLiteral("иван")};
    settings.regexes = {QStringLiteral("\\w+@\\w+")};
    settings.identifiers = {TIdentifier::Egn, TIdentifier::Iban, TIdentifier::Phone,
                            TIdentifier::Email};
    const std::vector<TFindHit> hits = FindHits(pages, settings);
    EXPECT_EQ(TextsOf(hits),
              QStringList({"1:Иван", "1:6101047500", "1:BG80 BNBG 9661 1020 3456 78", "3:иван",
                           "3:+359 88 123 4567", "3:Ивановият", "3:ivan@example",
                           "3:ivan@example.bg"}));
    // What found each, and from where.
    EXPECT_EQ(hits[1].what, QStringLiteral("ЕГН"));
    EXPECT_EQ(hits[0].what, QStringLiteral("иван"));
    EXPECT_FALSE(hits[0].fromOcr);
    // The context shows the hit where it says.
    for (const TFindHit& hit : hits) {
        SCOPED_TRACE(hit.text.toStdString());
        EXPECT_EQ(hit.context.mid(hit.contextStart, hit.text.size()), hit.text);
    }

    settings.wholeWord = true;
    settings.caseSensitive = true;
    settings.regexes.clear();
    settings.identifiers.clear();
    settings.texts = {QStringLiteral("Иван")};
    EXPECT_EQ(TextsOf(FindHits(pages, settings)), QStringList({"1:Иван"}));
}

TEST(FindHits, AHitAcrossLinesHasABoxOnEach) {
    const std::vector<TPageText> pages = {
        GridPage({QStringLiteral("платете по BG80 BNBG 9661"), QStringLiteral("1020 3456 78 днес")})};
    TFindSettings settings;
    settings.identifiers = {TIdentifier::Iban};
    const std::vector<TFindHit> hits = FindHits(pages, settings);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(hits[0].boxes.size(), 2u);
    // "BG80 BNBG 9661" from x = 100 + 80 + 30 on the first line, "1020 3456 78" from 100 on
    // the second.
    EXPECT_EQ(hits[0].boxes[0], QRect(210, 100, 140, 20));
    EXPECT_EQ(hits[0].boxes[1], QRect(100, 140, 120, 20));
}

// OCR can give a word without a box (text it could not place): it is no hit, and a box
// without area burns nothing, not even a stray pixel at the page's corner.
TEST(FindHits, WordsWithoutABoxMarkNothing) {
    TPageText page;
    page.fromOcr = true;
    page.lines.emplace_back();
    AppendWord(page.lines.back(), QStringLiteral("ЕГН"), QRectF(100, 100, 30, 20));
    AppendWord(page.lines.back(), QStringLiteral("6101047500"), QRectF(0, 0, 0, 0));
    TFindSettings settings;
    settings.identifiers = {TIdentifier::Egn};
    EXPECT_TRUE(FindHits({page}, settings).empty());

    TFindHit hit;
    hit.boxes = {QRect(0, 0, 0, 0), QRect(10, 10, 5, 5)};
    EXPECT_EQ(MarkRects({hit}, {QSize(100, 100)}),
              (std::vector<std::pair<int, QRect>>{{0, QRect(9, 9, 7, 7)}}));
}

TEST(FindHits, OneHitForOneStretchFoundTwice) {
    const std::vector<TPageText> pages = {GridPage({QStringLiteral("ЕГН 6101047500 на лицето")})};
    TFindSettings settings;
    settings.texts = {QStringLiteral("6101047500")};
    settings.regexes = {QStringLiteral("\\d{10}")};
    settings.identifiers = {TIdentifier::Egn, TIdentifier::Lnch};
    const std::vector<TFindHit> hits = FindHits(pages, settings);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].what, QStringLiteral("6101047500"));
}

// OCR of Bulgarian and English may give Cyrillic letters for Latin ones, and "ВС" or "8G" for
// the "BG" of a VAT number; printed text is taken as it is.
TEST(FindHits, IdentifiersInRecognisedTextTakeCyrillicLookalikesForLatin) {
    const QString line = QStringLiteral(
        "л.к. АА1234567 сметка ВG80 ВNВG 9661 1020 3456 78 ДДС ВС175074752 и 8G175074752");
    TFindSettings settings;
    settings.identifiers = {TIdentifier::IdCard, TIdentifier::Iban, TIdentifier::Vat,
                            TIdentifier::Eik};
    EXPECT_EQ(TextsOf(FindHits({GridPage({line}, true)}, settings)),
              QStringList({"1:АА1234567", "1:ВG80 ВNВG 9661 1020 3456 78", "1:ВС175074752",
                           "1:8G175074752"}));
    EXPECT_TRUE(FindHits({GridPage({line}, false)}, settings).empty());
}

TEST(FindHits, NumbersWithSpacesFoundWhenAsked) {
    const std::vector<TPageText> pages = {GridPage({QStringLiteral("номер 7501 02-0018 край")})};
    TFindSettings settings;
    settings.texts = {QStringLiteral("7501020018")};
    EXPECT_TRUE(FindHits(pages, settings).empty());
    settings.ignoreSpacesInNumbers = true;
    const std::vector<TFindHit> hits = FindHits(pages, settings);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].boxes, std::vector<QRect>({QRect(160, 100, 120, 20)}));
}

// Where two identifiers are found in overlapping text, the longer is the hit and is burned
// whole: "BG 6101047500" is a VAT number that holds an ЕГН.
TEST(FindHits, OfOverlappingIdentifiersTheLongestIsTheHit) {
    const std::vector<TPageText> pages = {
        GridPage({QStringLiteral("ДДС BG 6101047500 и ЕГН 8032056031.")})};
    TFindSettings settings;
    settings.identifiers = {TIdentifier::Egn, TIdentifier::Vat};
    const std::vector<TFindHit> hits = FindHits(pages, settings);
    ASSERT_EQ(TextsOf(hits), QStringList({"1:BG 6101047500", "1:8032056031"}));
    EXPECT_EQ(hits[0].what, IdentifierLabel(TIdentifier::Vat));
    EXPECT_EQ(hits[1].what, IdentifierLabel(TIdentifier::Egn));
}

// Exceptions are never marked, whatever found them: the same letters and digits in any case
// and spacing, a word of an excepted name, or its initials.
TEST(FindHits, ExceptionsAreNeverMarked) {
    struct Case {
        const char16_t* found;
        const char16_t* exception;
        bool kept;
    };
    const std::vector<Case> cases = {
        {u"175074752", u"175 074 752", true},
        {u"BG 175074752", u"bg175074752", true},
        {u"Мария Иванова", u"мария иванова", true},
        {u"Иванова", u"Мария Иванова", true},
        {u"М.И.", u"Мария Иванова", true},
        {u"Петрова", u"Мария Иванова", false},
        {u"Иванова", u"Иванов", false},
        {u"6101047500", u"610104750", false},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.found).toStdString() + " / " +
                     QString::fromUtf16(c.exception).toStdString());
        EXPECT_EQ(IsException(QString::fromUtf16(c.found), {QString::fromUtf16(c.exception)}), c.kept);
    }

    const std::vector<TPageText> pages = {
        GridPage({QStringLiteral("ЕИК 175074752 на съда; ЕГН 6101047500 и 8032056031.")})};
    TFindSettings settings;
    settings.identifiers = {TIdentifier::Egn, TIdentifier::Eik};
    settings.texts = {QStringLiteral("съда")};
    settings.keep = {QStringLiteral("175 074 752"), QStringLiteral("8032056031"), QStringLiteral("СЪДА")};
    EXPECT_EQ(TextsOf(FindHits(pages, settings)), QStringList({"1:6101047500"}));
}

// A name found on one page is found in its other forms on every page, so that one person is
// removed everywhere: the surname's female and plural forms, the initials; an excepted name
// (the judge's) is found in none of its forms.
TEST(FindHits, ANameFoundIsFoundInEveryFormOnEveryPage) {
    const std::vector<TPageText> pages = {
        GridPage({QStringLiteral("Ищецът Иван Петров Георгиев, ЕГН 6101047500, срещу"),
                  QStringLiteral("ответницата. Съдия: Мария Стоянова Колева.")}),
        GridPage({QStringLiteral("Съпругата Георгиева и семейство Георгиеви живеят с И.П.Г.;"),
                  QStringLiteral("съдията Колева и М.С.К. подписват.")}),
    };
    TFindSettings settings;
    settings.identifiers = {TIdentifier::Person};
    settings.keep = {QStringLiteral("Мария Стоянова Колева")};
    const std::vector<TFindHit> hits = FindHits(pages, settings);
    EXPECT_EQ(TextsOf(hits), QStringList({"1:Иван Петров Георгиев", "2:Георгиева", "2:Георгиеви",
                                          "2:И.П.Г."}));
    for (const TFindHit& hit : hits)
        EXPECT_EQ(hit.identifier, TIdentifier::Person);
}

// A text found inside a longer word stands for the whole word, so that "Петров" leaves no "а"
// of "Петрова" behind; unless asked otherwise, and never for whole-word searches.
TEST(FindHits, ATextInsideAWordIsTheWholeWord) {
    const std::vector<TPageText> pages = {
        GridPage({QStringLiteral("Петров, Петрова и Петрови: семейство Петрови.")})};
    const struct {
        const char* name;
        bool burnWholeWords;
        bool wholeWord;
        QStringList found;
        int lastBoxWidth;
    } cases[] = {
        {"whole words burned", true, false, {"1:Петров", "1:Петрова", "1:Петрови", "1:Петрови"}, 70},
        {"only the text", false, false, {"1:Петров", "1:Петров", "1:Петров", "1:Петров"}, 60},
        {"whole words only", true, true, {"1:Петров"}, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFindSettings settings;
        settings.texts = {QStringLiteral("петров")};
        settings.burnWholeWords = c.burnWholeWords;
        settings.wholeWord = c.wholeWord;
        const std::vector<TFindHit> hits = FindHits(pages, settings);
        EXPECT_EQ(TextsOf(hits), c.found);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.back().boxes.front().width(), c.lastBoxWidth);
    }
}

TEST(FindHits, AnInvalidExpressionIsTheProgramsError) {
    TFindSettings settings;
    settings.regexes = {QStringLiteral("(unclosed")};
    try {
        FindHits({}, settings);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(DescriptionOf(e).find("(unclosed"), std::string::npos) << DescriptionOf(e);
    }
}

TEST(FindHits, MarksArePaddedAndClippedToThePage) {
    TFindHit edge;
    edge.page = 0;
    edge.boxes = {QRect(0, 0, 10, 10), QRect(50, 50, 10, 10)};
    TFindHit elsewhere;
    elsewhere.page = 5;
    elsewhere.boxes = {QRect(1, 1, 1, 1)};
    const auto rects = MarkRects({edge, elsewhere}, {QSize(58, 100)});
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], std::make_pair(0, QRect(0, 0, 10 + MarkPaddingX, 10 + MarkPaddingY)));
    EXPECT_EQ(rects[1], std::make_pair(0, QRect(50 - MarkPaddingX, 50 - MarkPaddingY,
                                                 8 + MarkPaddingX, 10 + 2 * MarkPaddingY)));
}

// ---- the document's text ----

// OCR that recognises nothing but says which pages it was asked for.
struct TFakeOcr {
    std::mutex lock;
    std::vector<QSize> asked;
    std::vector<double> upscales;
    std::atomic<int> running{0};
    int mostAtOnce = 0;

    TRecognise Function() {
        return [this](const QImage& page, double upscale, const std::atomic<bool>&) {
            const int now = ++running;
            QThread::msleep(50);
            {
                std::lock_guard<std::mutex> hold(lock);
                asked.push_back(page.size());
                upscales.push_back(upscale);
                mostAtOnce = std::max(mostAtOnce, now);
            }
            --running;
            TPageText text;
            TTextLine line;
            AppendWord(line, QStringLiteral("разпознато"), QRectF(10, 10, 100, 20));
            text.lines.push_back(line);
            return text;
        };
    }
};

QByteArray ProsePdf(const QByteArray& name) {
    return TextPdf("0 0 300 200", {}, 0,
                   "BT /F1 12 Tf 20 150 Td (Name: " + name + " lives at the old mill road) Tj ET\n"
                   "BT /F1 12 Tf 20 130 Td (and has nothing else to say about it) Tj ET");
}

TEST(DocumentText, TextLayerFirstOcrForTheRestReadOnce) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("prose.pdf"));
    fixtures::WriteAll(pdf, ProsePdf("Ivan Petrov"));
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(pdf);
    doc.AddFile(fixtures::DataFile(QStringLiteral("photo.jpg")));
    doc.AddFile(pdf);
    doc.SetPageIndex(1);

    TFakeOcr ocr;
    TDocumentText text(ocr.Function());
    const std::vector<TPageText>& pages = text.Read(doc, nullptr);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(doc.GetPageIndex(), 1);
    EXPECT_FALSE(pages[0].fromOcr);
    EXPECT_TRUE(pages[1].fromOcr);
    EXPECT_FALSE(pages[2].fromOcr);
    ASSERT_EQ(ocr.asked.size(), 1u);
    EXPECT_EQ(ocr.upscales[0], 2.0);
    TFindSettings settings;
    settings.texts = {QStringLiteral("ivan petrov")};
    EXPECT_EQ(TextsOf(FindHits(pages, settings)), QStringList({"1:Ivan Petrov", "3:Ivan Petrov"}));

    // Read again: nothing is read anew; a page added is read alone.
    text.Read(doc, nullptr);
    EXPECT_EQ(ocr.asked.size(), 1u);
    doc.AddFile(fixtures::DataFile(QStringLiteral("alpha.png")));
    EXPECT_EQ(text.Read(doc, nullptr).size(), 4u);
    EXPECT_EQ(ocr.asked.size(), 2u);

    // The file changed since its pages were read: its text layer no longer tells what the
    // pages show, so a new reading recognises them.
    fixtures::WriteAll(pdf, ProsePdf("Somebody Else"));
    QFile touched(pdf);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    touched.close();
    TDocumentText fresh(ocr.Function());
    const std::vector<TPageText>& again = fresh.Read(doc, nullptr);
    EXPECT_TRUE(again[0].fromOcr);
    EXPECT_TRUE(again[2].fromOcr);
    EXPECT_EQ(FindHits(again, settings).size(), 0u);
}

// Reports come from the reading threads.
class TStopAfter : public TProgress {
public:
    explicit TStopAfter(int reports) : FLeft(reports) {}
    void Report(int, int) override { --FLeft; }
    bool StopRequested() override { return FLeft <= 0; }

private:
    std::atomic<int> FLeft;
};

TEST(DocumentText, PagesAreRecognisedSideBySideAndCancelKeepsWhatWasRead) {
    TMagickSession session;
    TMyMagic doc;
    for (int k = 0; k < 6; ++k)
        doc.AddFile(fixtures::DataFile(QStringLiteral("photo.jpg")));
    TFakeOcr ocr;
    TDocumentText text(ocr.Function());
    // The first report is the start, the next the first pages done.
    TStopAfter stop(2);
    EXPECT_THROW(text.Read(doc, &stop), TCancelled);
    const std::size_t before = ocr.asked.size();
    EXPECT_GT(before, 0u);
    EXPECT_LT(before, 6u);
    if (QThread::idealThreadCount() > 1) {
        EXPECT_GT(ocr.mostAtOnce, 1);
    }
    text.Read(doc, nullptr);
    EXPECT_EQ(ocr.asked.size(), 6u);
}

// A page whose pixels changed since it was read is read again, by OCR whatever its file's text
// layer says; pages that did not change are not read again. A check reads every page by OCR,
// each once for the same pixels.
TEST(DocumentText, PagesAreReadAgainWhenTheirPixelsChange) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("prose.pdf"));
    fixtures::WriteAll(pdf, ProsePdf("Ivan Petrov"));
    TMyMagic doc;
    doc.AddFile(pdf);
    doc.AddFile(pdf);
    TFakeOcr ocr;
    TDocumentText text(ocr.Function());
    EXPECT_FALSE(text.Read(doc, nullptr)[0].fromOcr);
    EXPECT_EQ(ocr.asked.size(), 0u);

    // A burn on the first page: it is read by OCR, the second keeps its layer.
    doc.SetPageIndex(0);
    const QImage under = doc.GetPixels(QRect(20, 20, 100, 30));
    doc.DrawBox(0, 20, 20, 100, 30);
    std::vector<TPageText> pages = text.Read(doc, nullptr);
    EXPECT_TRUE(pages[0].fromOcr);
    EXPECT_FALSE(pages[1].fromOcr);
    EXPECT_EQ(ocr.asked.size(), 1u);
    EXPECT_EQ(text.Read(doc, nullptr).size(), 2u);
    EXPECT_EQ(ocr.asked.size(), 1u);
    // Undone: the pixels changed again, and are read again, still by OCR.
    doc.SetPixels(QPoint(20, 20), under);
    EXPECT_TRUE(text.Read(doc, nullptr)[0].fromOcr);
    EXPECT_EQ(ocr.asked.size(), 2u);

    // A check: the second page is recognised too, the first is as OCR read it last.
    pages = text.Read(doc, nullptr, TReadMode::PixelsOnly);
    EXPECT_TRUE(pages[0].fromOcr && pages[1].fromOcr);
    EXPECT_EQ(ocr.asked.size(), 3u);
    text.Read(doc, nullptr, TReadMode::PixelsOnly);
    EXPECT_EQ(ocr.asked.size(), 3u);
    EXPECT_EQ(doc.GetPageIndex(), 0);
}

// Отказ reaches the recognition of the pages under way: a recogniser that would go on for ever
// stops when told, and the reading ends with TCancelled.
TEST(DocumentText, CancelTellsThePagesUnderWayToStop) {
    TMyMagic doc;
    for (int k = 0; k < 4; ++k)
        doc.AddFile(fixtures::DataFile(QStringLiteral("photo.jpg")));
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    TDocumentText text([&](const QImage&, double, const std::atomic<bool>& stop) -> TPageText {
        ++started;
        while (!stop)
            QThread::msleep(5);
        ++stopped;
        throw TCancelled();
    });
    class TStopWhenStarted : public TProgress {
    public:
        explicit TStopWhenStarted(const std::atomic<int>& started) : FStarted(started) {}
        void Report(int, int) override {}
        bool StopRequested() override { return FStarted > 0; }

    private:
        const std::atomic<int>& FStarted;
    } progress(started);
    EXPECT_THROW(text.Read(doc, &progress), TCancelled);
    EXPECT_GT(started.load(), 0);
    EXPECT_EQ(stopped.load(), started.load());
}

TEST(DocumentText, ARecognitionFailureIsReported) {
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("photo.jpg")));
    TDocumentText text([](const QImage&, double, const std::atomic<bool>&) -> TPageText {
        RaiseError("no language data");
    });
    EXPECT_THROW(text.Read(doc, nullptr), std::runtime_error);
}

// ---- marks over rendered words ----

struct TAlignCase {
    const char* name;
    int rotate;
    QByteArray cropBox;
    QByteArray font;
    QByteArray content;
    const char* find;
    bool joinHyphens;
};

void PrintTo(const TAlignCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkAlignment : public testing::TestWithParam<TAlignCase> {};

bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 160;
}

// The word is burned: every dark pixel of it lies under the marks; the lines above and below,
// 18 points away, keep every dark pixel of theirs.
TEST_P(MarkAlignment, MarksCoverTheWordAndNoNeighbouringLine) {
    const TAlignCase& c = GetParam();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("align.pdf"));
    fixtures::WriteAll(pdf, TextPdf("0 0 400 300", c.cropBox, c.rotate,
                                    "BT /F1 14 Tf 40 200 Td (above the line xxxxxxxx) Tj ET\n" +
                                        c.content +
                                        "BT /F1 14 Tf 40 146 Td (below the line xxxxxxxx) Tj ET",
                                    c.font));
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(pdf);
    QImage before;
    doc.DrawToBitmap(before);

    TDocumentText text([](const QImage&, double, const std::atomic<bool>&) -> TPageText {
        ADD_FAILURE() << "the text layer was not used";
        return {};
    });
    TFindSettings settings;
    settings.texts = {QString::fromUtf8(c.find)};
    settings.joinHyphenatedWords = c.joinHyphens;
    const std::vector<TFindHit> hits = FindHits(text.Read(doc, nullptr), settings);
    ASSERT_EQ(hits.size(), 1u);
    const auto rects = MarkRects(hits, {doc.GetPageSize()});
    // Burned white here, so that what is left dark is what the marks missed.
    for (const auto& [page, rect] : rects)
        doc.DrawBox(0x00FFFFFF, rect.x(), rect.y(), rect.width(), rect.height());
    QImage after;
    doc.DrawToBitmap(after);

    // Dark pixels of the neighbouring lines: those of the page before, outside the word's
    // lines, none of them under a mark.
    QRect marked;
    for (const auto& [page, rect] : rects)
        marked |= rect;
    int neighbourInk = 0;
    int wordInk = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            if (!Dark(before, x, y))
                continue;
            bool underMark = false;
            for (const auto& [page, rect] : rects)
                underMark = underMark || rect.contains(x, y);
            if (underMark)
                ++wordInk;
            else
                ++neighbourInk;
        }
    EXPECT_GT(wordInk, 50);
    EXPECT_GT(neighbourInk, 200);
    // The rows the marks take hold no ink of the other lines, and the ink the hit's line
    // kept is the rest of its line, not a part of the word: in each mark's band of rows,
    // every dark pixel that is left lies beside the marks, not within them.
    for (const auto& [page, rect] : rects)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                ASSERT_FALSE(Dark(after, x, y)) << x << ',' << y;
    // Above and below the marks, within their columns: the neighbouring lines are whole.
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (!marked.adjusted(0, -1, 0, 1).contains(x, y) && Dark(before, x, y)) {
                ASSERT_TRUE(Dark(after, x, y)) << "a neighbour lost ink at " << x << ',' << y;
            }
}

INSTANTIATE_TEST_SUITE_P(
    FindMark, MarkAlignment,
    testing::Values(
        // "fi" is one glyph of Times (StandardEncoding 0xAE) that the text layer gives as U+FB01.
        TAlignCase{"Ligature", 0, {}, "Times-Roman",
                   "BT /F1 14 Tf 40 173 Td (the scienti\\256c method) Tj ET\n", "scientific", false},
        TAlignCase{"HyphenatedWord", 0, {}, "Helvetica",
                   "BT /F1 14 Tf 40 182 Td (a very pow-) Tj ET\n"
                   "BT /F1 14 Tf 40 164 Td (erful tool) Tj ET\n",
                   "powerful", true},
        TAlignCase{"Rotate90", 90, {}, "Helvetica",
                   "BT /F1 14 Tf 40 173 Td (the secret word) Tj ET\n", "secret", false},
        TAlignCase{"CropBoxInsideMediaBox", 0, "20 100 380 250", "Helvetica",
                   "BT /F1 14 Tf 40 173 Td (the secret word) Tj ET\n", "secret", false}),
    [](const testing::TestParamInfo<TAlignCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace inkveil
