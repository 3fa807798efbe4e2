// The corpus of Bulgarian documents the personal-data search is measured on: its identifiers
// pass the program's own checks and its decoys none, every document plants what it promises,
// and its files open in the page document as their truth has them (a turned photo turned at
// intake), each truth box lying on the planted text (the text PDF's own text layer spells the
// item inside its boxes; every variant has ink there).

#include "corpus.h"
#include "documents.h"
#include "identifiers.h"
#include "identities.h"
#include "magic.h"
#include "pagetext.h"
#include "pdftext.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace inkveil {
namespace {

using corpus::TCorpusFile;
using corpus::TDocumentKind;
using corpus::TRandom;
using corpus::TTruthMark;
using corpus::TVariant;

// Gtest messages, trace labels and the keys of the checks map below are std::string; toStdString
// gives UTF-8, so Cyrillic names and kinds print and compare as written.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

// ---- Identifiers and decoys ----

TEST(CorpusIdentifiers, OwnChecksAgreeWithWorkedExamples) {
    // One worked example: a label for the trace, the corpus's own check to run, the input in
    // UTF-16, and whether that check must accept it.
    struct Case {
        const char* check;
        bool (*valid)(QStringView);
        const char16_t* input;
        bool expected;
    };
    // The ЕИК, card and IBAN inputs come in pairs that differ in a single digit (the two IBANs
    // only in 80 against 81), so each check is shown both to accept a number and to reject it once
    // one digit changes.
    const std::vector<Case> cases = {
        {"egn", corpus::EgnValid, u"6101047500", true},
        {"egn", corpus::EgnValid, u"8032056031", true}, // December 1880
        {"egn", corpus::EgnValid, u"0550290476", true}, // October 2005
        {"egn", corpus::EgnValid, u"7501020019", false},
        {"egn", corpus::EgnValid, u"7502300012", false}, // 30 February
        {"eik", corpus::EikValid, u"175074752", true},
        {"eik", corpus::EikValid, u"175074751", false},
        {"luhn", corpus::LuhnValid, u"4111111111111111", true},
        {"luhn", corpus::LuhnValid, u"4111111111111112", false},
        {"iban", corpus::IbanValid, u"BG80BNBG96611020345678", true},
        {"iban", corpus::IbanValid, u"BG81BNBG96611020345678", false},
    };
    // All cases share one EXPECT_EQ, so the trace names the check and the input that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.check) + " " + Utf8(QString::fromUtf16(c.input)));
        EXPECT_EQ(c.valid(QStringView(c.input)), c.expected);
    }
}

TEST(CorpusIdentifiers, MadeIdentifiersPassTheProgramsChecks) {
    // Removes the spaces that GroupByFour adds, so a printed IBAN can be compared with the bare
    // one.
    auto compact = [](QString text) { return text.remove(u' '); };
    // A fixed seed makes all 300 rounds the same on every run, so any failure the trace reports
    // can be made again.
    TRandom random(42);
    for (int k = 0; k < 300; ++k) {
        const corpus::TPerson person = corpus::MakePerson(random);
        SCOPED_TRACE(Utf8(person.FullName() + u' ' + person.egn));
        // The program's own check, not the corpus's, must accept each ЕГН the corpus makes.
        EXPECT_TRUE(IsValidEgn(person.egn));
        // The date and the sex the ЕГН tells are the person's.
        int month = person.egn.mid(2, 2).toInt();
        if (person.birth.year() >= 2000)
            month -= 40;
        EXPECT_EQ(month, person.birth.month());
        // Positions 4–5 hold the day of birth, with no offset.
        EXPECT_EQ(person.egn.mid(4, 2).toInt(), person.birth.day());
        // The digit at index 8 tells the sex, even for male: in 0550290476 it is 7, odd, so the
        // test would expect the person not to be male.
        EXPECT_EQ(person.egn[8].digitValue() % 2 == 0, person.male);

        const QString lnch = corpus::MakeLnch(random);
        // An ЛНЧ must pass its own check and fail the ЕГН check, so the program cannot take one
        // for the other.
        EXPECT_TRUE(IsValidLnch(lnch)) << Utf8(lnch);
        EXPECT_FALSE(IsValidEgn(lnch)) << Utf8(lnch);
        const QString eik = corpus::MakeEik(random);
        EXPECT_TRUE(IsValidEik(eik)) << Utf8(eik);
        // The VAT number is built here as BG followed by the ЕИК, and the program's VAT check must
        // accept it.
        EXPECT_TRUE(IsValidBgVat(u"BG"_qs + eik)) << Utf8(eik);
        const QString iban = corpus::MakeIban(random, corpus::MakeBank(random).code);
        EXPECT_TRUE(IsValidIban(iban)) << Utf8(iban);
        // Grouping only adds spaces: once they are removed, the IBAN must come back unchanged.
        EXPECT_EQ(compact(corpus::GroupByFour(iban)), iban);
        const QString card = corpus::MakeCard(random);
        EXPECT_EQ(card.size(), 16);
        EXPECT_TRUE(PassesLuhn(card)) << Utf8(card);
        const QString vin = corpus::MakeVin(random);
        // Seventeen characters with no I, O or Q, the letters the character class leaves out.
        EXPECT_TRUE(QRegularExpression(u"^[A-HJ-NPR-Z0-9]{17}$"_qs).match(vin).hasMatch())
            << Utf8(vin);
        // k % 2 alternates MakePlate's flag from round to round, so both settings are made 150
        // times each.
        const QString plate = corpus::MakePlate(random, k % 2 == 0);
        // One or two letters, four digits and two letters. The class holds only the Cyrillic
        // letters that have Latin lookalikes, together with those Latin letters.
        EXPECT_TRUE(
            QRegularExpression(
                u"^[АВЕКМНОРСТУХABEKMHOPCTYX]{1,2} \\d{4} [АВЕКМНОРСТУХABEKMHOPCTYX]{2}$"_qs)
                .match(plate)
                .hasMatch())
            << Utf8(plate);
        // Every form a mobile is printed in holds 0 or +359 / 00359 and nine digits after it.
        QString mobile = corpus::MakeMobile(random).remove(QRegularExpression(u"[ /]"_qs));
        // +359 88 123 4567 loses its spaces to become +359881234567, and its prefix to become
        // 0881234567, which the pattern then accepts: 08, then 7, 8 or 9, then seven more digits.
        mobile.replace(QRegularExpression(u"^(\\+|00)359"_qs), u"0"_qs);
        EXPECT_TRUE(QRegularExpression(u"^08[789]\\d{7}$"_qs).match(mobile).hasMatch())
            << Utf8(mobile);
    }
}

// Seed 7 and 400 rounds, each round trying every length in the list.
TEST(CorpusIdentifiers, DecoyDigitsPassNoCheck) {
    TRandom random(7);
    for (int k = 0; k < 400; ++k) {
        for (int count : {9, 10, 13, 16, 19}) {
            // Only the ten-digit decoys get 4 as DecoyDigits' third argument; every other length
            // gets 0.
            const QString digits = corpus::DecoyDigits(random, count, count == 10 ? 4 : 0);
            SCOPED_TRACE(Utf8(digits));
            // ASSERT ends the test at once, so the checks never run on a decoy of the wrong
            // length.
            ASSERT_EQ(digits.size(), count);
            EXPECT_FALSE(IsValidEgn(digits));
            EXPECT_FALSE(IsValidLnch(digits));
            EXPECT_FALSE(IsValidEik(digits));
            EXPECT_FALSE(IsValidBgVat(digits));
            // Only the 13-, 16- and 19-digit decoys are required to fail Luhn.
            if (count >= 13) {
                EXPECT_FALSE(PassesLuhn(digits));
            }
        }
        // A made ISBN, with its hyphens removed, must pass neither Luhn nor the ЕИК check.
        const QString isbn = QString(corpus::MakeIsbn(random)).remove(u'-');
        EXPECT_FALSE(PassesLuhn(isbn)) << Utf8(isbn);
        EXPECT_FALSE(IsValidEik(isbn)) << Utf8(isbn);
    }
}

// Each pair is a name and its expected Latin form: Щ becomes Sht, Ц Ts, Ж Zh, Ч Ch, Ъ A, and ьо
// yo. The ия at the end of Мария becomes ia, while inside Юлияна it is iya.
TEST(CorpusIdentifiers, LatinTransliterationFollowsTheStreamlinedSystem) {
    const std::vector<std::pair<const char16_t*, const char*>> cases = {
        {u"Щерьо Цонев", "Shteryo Tsonev"},
        {u"Юлияна Жекова", "Yuliyana Zhekova"},
        {u"ГЕОРГИ ЧАВДАРОВ", "GEORGI CHAVDAROV"},
        {u"Мария Илиева", "Maria Ilieva"},
        {u"Ъгъл", "Agal"}};
    for (const auto& [cyrillic, latin] : cases)
        EXPECT_EQ(Utf8(corpus::Latin(QString::fromUtf16(cyrillic))), latin);
}

// ---- What each document plants ----

std::set<std::string> KindsOf(const std::vector<TTruthMark>& marks) {
    // A set drops order and repeats, so a document that plants several persons still matches a
    // promised {"person", …}.
    std::set<std::string> kinds;
    for (const TTruthMark& mark : marks)
        kinds.insert(Utf8(mark.kind));
    return kinds;
}

// SetUpTestSuite runs once before the suite's tests. Each test gets its own temporary folder,
// removed when the test ends.
class CorpusTruth : public ::testing::Test {
protected:
    static void SetUpTestSuite() { corpus::MakeGuiApplication(); }
    QTemporaryDir folder;
};

TEST_F(CorpusTruth, EveryDocumentPlantsItsKindsValidIdentifiersAndDecoys) {
    // For each document kind, the exact set of item kinds it must plant: no fewer and no more.
    const std::map<TDocumentKind, std::set<std::string>> promised = {
        {TDocumentKind::CourtAct, {"person", "egn", "address", "iban", "birthdate"}},
        {TDocumentKind::Invoice, {"person", "eik", "vat", "egn", "address", "phone", "iban"}},
        {TDocumentKind::Contract,
         {"person", "egn", "lnch", "idcard", "document", "address", "phone", "email", "plate",
          "vin", "iban"}},
        {TDocumentKind::Form,
         {"person", "egn", "birthdate", "idcard", "address", "phone", "email"}},
        {TDocumentKind::BankLetter, {"person", "address", "iban", "card", "phone", "eik"}},
        {TDocumentKind::Email, {"person", "email", "phone", "plate", "idcard"}},
        {TDocumentKind::Payroll, {"person", "egn", "iban", "eik"}},
    };
    // Identifiers with a check: the program's own.
    const std::map<std::string, bool (*)(QStringView)> checks = {
        {"egn", IsValidEgn},   {"lnch", IsValidLnch}, {"eik", IsValidEik},
        {"vat", IsValidBgVat}, {"iban", IsValidIban}, {"card", PassesLuhn}};
    for (const auto& [document, kinds] : promised) {
        SCOPED_TRACE(Utf8(corpus::DocumentName(document)));
        // Seed 3 of the Text variant gives one file per kind, as the next line asserts.
        const std::vector<TCorpusFile> files =
            corpus::WriteDocument(document, TVariant::Text, 3, folder.path());
        ASSERT_EQ(files.size(), 1u);
        const TCorpusFile& file = files.front();
        EXPECT_EQ(KindsOf(file.items), kinds);
        EXPECT_FALSE(file.decoys.empty());
        // Of all the kinds, only a court act lists names to keep. The next test shows they are its
        // judge and clerk.
        EXPECT_EQ(file.keep.isEmpty(), document != TDocumentKind::CourtAct);
        for (const TTruthMark& item : file.items) {
            SCOPED_TRACE(Utf8(item.kind + u": "_qs + item.text));
            // Spaces are removed before the check, since an IBAN is printed in groups of four.
            const QString compact = QString(item.text).remove(u' ');
            if (const auto check = checks.find(Utf8(item.kind)); check != checks.end()) {
                EXPECT_TRUE(check->second(compact));
            }
            if (item.kind == u"birthdate") {
                // A birthdate is planted as dd.mm.yyyy with leading zeros, for example 04.01.1961.
                EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4}$"_qs)
                                .match(item.text)
                                .hasMatch());
            }
            EXPECT_FALSE(item.boxes.empty());
        }
        // A decoy's digits are never an identifier's.
        for (const TTruthMark& decoy : file.decoys) {
            // Only the digits of a decoy count; a decoy with fewer than nine is not tested.
            const QString digits = QString(decoy.text).remove(QRegularExpression(u"\\D"_qs));
            if (digits.size() < 9)
                continue;
            SCOPED_TRACE(Utf8(decoy.kind + u": "_qs + decoy.text));
            // A decoy that passed one of these checks would be a real identifier left out of the
            // truth, so a correct search would be counted wrong.
            EXPECT_FALSE(IsValidEgn(digits) || IsValidLnch(digits) || IsValidEik(digits));
            if (digits.size() >= 13) {
                EXPECT_FALSE(PassesLuhn(digits));
            }
        }
    }
}

TEST_F(CorpusTruth, EveryDocumentKeepsToItsPagesWhateverItsPeople) {
    const std::map<TDocumentKind, int> pages = {
        {TDocumentKind::CourtAct, 2}, {TDocumentKind::Invoice, 2},    {TDocumentKind::Contract, 2},
        {TDocumentKind::Form, 1},     {TDocumentKind::BankLetter, 1}, {TDocumentKind::Email, 1},
        {TDocumentKind::Payroll, 1}};
    for (const auto& [document, count] : pages) {
        // Forty seeds change the people and their names, and so the line lengths; the page count
        // must still stay fixed for each kind.
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            const corpus::TLayout layout = corpus::LayOutDocument(document, seed);
            EXPECT_EQ(int(layout.Pages().size()), count)
                << Utf8(corpus::DocumentName(document)) << " seed " << seed;
            // Nothing is drawn past the page's edges.
            for (const corpus::TPageDrawing& page : layout.Pages())
                for (const corpus::TWord& word : page.words)
                    EXPECT_TRUE(
                        QRectF(0, 0, corpus::kPageWidth, corpus::kPageHeight).contains(word.box))
                        << Utf8(corpus::DocumentName(document)) << " seed " << seed << ": "
                        << Utf8(word.text);
        }
    }
}

TEST_F(CorpusTruth, CourtActNamesItsPartiesInTheirOtherFormsAndKeepsTheJudgeAndClerk) {
    // Seed 5 must give a court act with two kept names, three kept marks and two pages.
    const TCorpusFile file =
        corpus::WriteDocument(TDocumentKind::CourtAct, TVariant::Text, 5, folder.path()).front();
    ASSERT_EQ(file.keep.size(), 2);
    // The kept marks are occurrences, not names: the judge appears twice and the clerk once, which
    // gives 3.
    EXPECT_EQ(file.kept.size(), 3u); // the judge twice, the clerk once
    EXPECT_EQ(file.pageSizes.size(), 2u);
    QStringList people;
    for (const TTruthMark& item : file.items)
        if (item.kind == u"person")
            people << item.text;
    // A family as a whole, initials, a name in capitals.
    EXPECT_TRUE(people.filter(QRegularExpression(u"^[А-Я][а-я]+(ови|еви|ски)$"_qs)).size() >= 1)
        << Utf8(people.join(u", "));
    EXPECT_FALSE(
        people.filter(QRegularExpression(u"^[А-Я]\\. [А-Я]\\. [А-Я][а-я]+$"_qs)).isEmpty());
    EXPECT_FALSE(people.filter(QRegularExpression(u"^[А-Я][а-я]+ [А-Я]\\.[А-Я]\\.$"_qs)).isEmpty());
    EXPECT_FALSE(people.filter(QRegularExpression(u"^[А-Я ]+$"_qs)).isEmpty());
    // A kept name must never be planted as a person, or the search would be scored for hiding it.
    for (const QString& kept : file.keep)
        EXPECT_FALSE(people.contains(kept)) << Utf8(kept);
}

TEST_F(CorpusTruth, SameSeedWritesTheSameTruthAndFile) {
    // Each call writes to its own subfolder, so the second write of seed 11 cannot overwrite the
    // first.
    auto write = [&](std::uint64_t seed, const QString& sub) {
        return corpus::WriteDocument(TDocumentKind::Invoice, TVariant::Scan, seed,
                                     folder.filePath(sub))
            .front();
    };
    const TCorpusFile first = write(11, u"a"_qs);
    const TCorpusFile again = write(11, u"b"_qs);
    const TCorpusFile other = write(12, u"c"_qs);
    auto texts = [](const TCorpusFile& file) {
        QStringList texts;
        for (const TTruthMark& item : file.items)
            texts << item.text;
        return texts;
    };
    EXPECT_EQ(texts(first), texts(again));
    // A different seed must give different texts; otherwise the equal texts compared above would
    // prove nothing.
    EXPECT_NE(texts(first), texts(other));
    ASSERT_EQ(first.items.size(), again.items.size());
    for (std::size_t k = 0; k < first.items.size(); ++k)
        EXPECT_EQ(first.items[k].boxes, again.items[k].boxes);
    // An image-only PDF: its pixels are the same, whatever the writer stamps in its header.
    TMyMagic a, b;
    // The Scan files are compared by their rendered pixels, page by page, and not by their bytes.
    a.AddFile(first.path);
    b.AddFile(again.path);
    ASSERT_EQ(a.GetPageCount(), b.GetPageCount());
    for (int page = 0; page < a.GetPageCount(); ++page)
        EXPECT_EQ(a.GetPixels(page, QRect(QPoint(0, 0), a.GetPageSize(page))),
                  b.GetPixels(page, QRect(QPoint(0, 0), b.GetPageSize(page))));
}

TEST_F(CorpusTruth, TruthFileHoldsWhatWasWritten) {
    const TCorpusFile file =
        corpus::WriteDocument(TDocumentKind::Form, TVariant::Photo, 2, folder.path()).front();
    QFile json(file.truthPath);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject truth = QJsonDocument::fromJson(json.readAll()).object();
    // The truth names the file by its name alone, so the truth stays valid when the folder is
    // moved.
    EXPECT_EQ(truth[u"file"_qs].toString(), QFileInfo(file.path).fileName());
    EXPECT_EQ(truth[u"variant"_qs].toString(), u"photo"_qs);
    EXPECT_EQ(truth[u"orientation"_qs].toInt(), file.orientation);
    const QJsonArray items = truth[u"items"_qs].toArray();
    ASSERT_EQ(std::size_t(items.size()), file.items.size());
    for (qsizetype k = 0; k < items.size(); ++k) {
        const QJsonObject item = items[k].toObject();
        const TTruthMark& mark = file.items[std::size_t(k)];
        EXPECT_EQ(item[u"kind"_qs].toString(), mark.kind);
        EXPECT_EQ(item[u"text"_qs].toString(), mark.text);
        // Pages are counted from 1 in the JSON and from 0 in the mark, so page 0 is written as 1.
        EXPECT_EQ(item[u"page"_qs].toInt(), mark.page + 1);
        // Only the first box of each item is compared, through its x and its height, with a
        // tolerance of 0.06.
        const QJsonArray box = item[u"boxes"_qs].toArray().first().toArray();
        EXPECT_NEAR(box[0].toDouble(), mark.boxes.front().x(), 0.06);
        EXPECT_NEAR(box[3].toDouble(), mark.boxes.front().height(), 0.06);
    }
}

// ---- The files in the page document ----

struct TFileCase {
    TDocumentKind document;
    TVariant variant;
};

// Lets gtest print a case as document-name.variant-name in its failure messages.
std::ostream& operator<<(std::ostream& stream, const TFileCase& c) {
    return stream << Utf8(corpus::DocumentName(c.document)) << '.'
                  << Utf8(corpus::VariantName(c.variant));
}

// Brightness from 0 to 255, from Qt's weighted average of red, green and blue.
int Grey(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y));
}

// The ink in a box: pixels far from the paper (or panel) around the box, whether darker or
// lighter. Expects the box to be tight: a fair share of it is ink, and the ink reaches close
// to each of its four edges.
::testing::AssertionResult HoldsInk(const QImage& page, const QRectF& truthBox) {
    // The box is rounded outward and clipped to the page. Less than 2 pixels either way means the
    // truth lies off the page.
    const QRect box = truthBox.toAlignedRect().intersected(page.rect());
    if (box.width() < 2 || box.height() < 2)
        return ::testing::AssertionFailure() << "the box is off the page";
    // The background: the median of a ring a few pixels outside the box.
    std::vector<int> ring;
    // The ring lies 3 to 6 pixels to the left and right of the box and 2 to 4 pixels above and
    // below it, so the box's own ink is left out of it.
    const QRect outer = box.adjusted(-6, -4, 6, 4).intersected(page.rect());
    const QRect inner = box.adjusted(-3, -2, 3, 2);
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!inner.contains(x, y))
                ring.push_back(Grey(page, x, y));
    // The median, not the mean, so the edge of a neighbouring word or a rule inside the ring does
    // not shift the background much.
    std::nth_element(ring.begin(), ring.begin() + long(ring.size() / 2), ring.end());
    const int background = ring[ring.size() / 2];
    int ink = 0;
    QRect inked;
    // A pixel is ink when it differs from the background by more than 60 grey levels in either
    // direction, so light text on a dark panel counts as well.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (std::abs(Grey(page, x, y) - background) > 60) {
                ++ink;
                inked |= QRect(x, y, 1, 1);
            }
    // The slack is the larger of 3 and a fifth of the box's shorter side: a 100×20 box gets 4, a
    // 10×8 box gets 3.
    const double share = double(ink) / (double(box.width()) * box.height());
    const int slack = std::max(3, int(0.2 * std::min(box.width(), box.height())));
    // Less than 5% ink means the box lies on blank paper.
    if (share < 0.05 || inked.isEmpty())
        return ::testing::AssertionFailure() << "ink " << share << " of the box";
    // The inked area must come within the slack of all four edges; a box much larger than its text
    // fails here.
    if (inked.left() - box.left() > slack || box.right() - inked.right() > slack ||
        inked.top() - box.top() > slack || box.bottom() - inked.bottom() > slack)
        return ::testing::AssertionFailure()
               << "the ink (" << inked.x() << "," << inked.y() << " " << inked.width() << "x"
               << inked.height() << ") does not fill the box (" << box.x() << "," << box.y() << " "
               << box.width() << "x" << box.height() << ")";
    return ::testing::AssertionSuccess();
}

// The glyphs of the text layer whose centres lie inside the boxes, without spaces.
QString GlyphsInside(const TPageText& page, const std::vector<QRectF>& boxes) {
    // Blank glyphs are skipped, so spaces drop out. Boxes are read in order, so an item split over
    // two lines reads in its own order.
    QString text;
    for (const QRectF& box : boxes)
        for (const TTextLine& line : page.lines)
            for (const TTextGlyph& glyph : line.glyphs)
                if (!glyph.text.trimmed().isEmpty() && box.contains(glyph.box.center()))
                    text += glyph.text;
    return text;
}

class CorpusFiles : public ::testing::TestWithParam<TFileCase> {
protected:
    static void SetUpTestSuite() { corpus::MakeGuiApplication(); }
    QTemporaryDir folder;
};

TEST_P(CorpusFiles, OpenInThePageDocumentWithTruthBoxesOnThePlantedText) {
    const TFileCase c = GetParam();
    const std::vector<TCorpusFile> files =
        corpus::WriteDocument(c.document, c.variant, 1, folder.path());
    ASSERT_FALSE(files.empty());
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(Utf8(file.path));
        TMyMagic document;
        document.AddFile(file.path);
        // Loading must keep the page count that the truth records.
        ASSERT_EQ(std::size_t(document.GetPageCount()), file.pageSizes.size());
        std::vector<QImage> pages;
        for (int page = 0; page < document.GetPageCount(); ++page) {
            // A photo stored turned is held as viewers show it, as its truth is.
            ASSERT_EQ(document.GetPageSize(page), file.pageSizes[std::size_t(page)]);
            pages.push_back(
                document.GetPixels(page, QRect(QPoint(0, 0), document.GetPageSize(page))));
        }
        // An orientation other than 1 means the pixels are stored turned.
        if (file.orientation != 1) {
            // Viewers turn the stored pixels the same way.
            QImageReader reader(file.path);
            reader.setAutoTransform(true);
            // With autoTransform, Qt's reader applies the file's turn, so a 3000×2000 image stored
            // a quarter turn away reads as 2000×3000. That must equal the truth's page size.
            EXPECT_EQ(reader.read().size(), file.pageSizes.front());
        }
        std::vector<TPageText> layer;
        // Only the Text variant's PDF carries a text layer worth reading. Scans and photos are
        // checked by their ink alone.
        if (c.variant == TVariant::Text) {
            std::vector<TPdfPageRequest> requests;
            for (int page = 0; page < document.GetPageCount(); ++page)
                requests.push_back({page, document.GetPageSize(page)});
            layer = ReadPdfText(file.path, requests);
        }
        std::vector<TTruthMark> marks = file.items;
        // Kept names are not to be found, yet their boxes must still lie on their ink.
        marks.insert(marks.end(), file.kept.begin(), file.kept.end());
        ASSERT_FALSE(marks.empty());
        for (const TTruthMark& mark : marks) {
            SCOPED_TRACE(Utf8(mark.kind + u": "_qs + mark.text));
            for (const QRectF& box : mark.boxes)
                EXPECT_TRUE(HoldsInk(pages[std::size_t(mark.page)], box));
            if (!layer.empty()) {
                // The layer's glyphs inside the boxes must spell the item, with its spaces
                // removed.
                EXPECT_EQ(GlyphsInside(layer[std::size_t(mark.page)], mark.boxes),
                          QString(mark.text).remove(u' '));
            }
        }
    }
}

// Seven chosen pairs of document kind and variant; BankLetter is run only as a Scan.
INSTANTIATE_TEST_SUITE_P(CorpusVariants, CorpusFiles,
                         ::testing::Values(TFileCase{TDocumentKind::CourtAct, TVariant::Text},
                                           TFileCase{TDocumentKind::CourtAct, TVariant::Scan},
                                           TFileCase{TDocumentKind::CourtAct, TVariant::Photo},
                                           TFileCase{TDocumentKind::Form, TVariant::Text},
                                           TFileCase{TDocumentKind::Form, TVariant::Scan},
                                           TFileCase{TDocumentKind::Form, TVariant::Photo},
                                           TFileCase{TDocumentKind::BankLetter, TVariant::Scan}),
                         [](const ::testing::TestParamInfo<TFileCase>& info) {
                             QString name = corpus::DocumentName(info.param.document) + u'_' +
                                            corpus::VariantName(info.param.variant);
                             // Gtest accepts only letters, digits and underscores in a parameter
                             // name, so the hyphens are removed.
                             return Utf8(name.remove(u'-'));
                         });

} // namespace
} // namespace inkveil
