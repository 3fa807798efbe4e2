// A text layer is used only where it says what the page shows: pages whose layer lies beside
// the text, says other words than its glyphs show, or leaves out text the page shows are read
// by OCR, and their identifiers burned where they are printed. Ordinary layers are trusted.

#include "findmark.h"
#include "fixtures.h"
#include "magic.h"
#include "ocr.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace inkveil {
namespace {

// The typed paragraph of every fixture page: enough words for a text layer to be judged.
const QByteArray Paragraph =
    "BT /F1 11 Tf 30 270 Td (The applicant named below lives at the old mill road) Tj ET\n"
    "BT /F1 11 Tf 30 254 Td (and asks the court to hear the case in open session.) Tj ET\n";

const QByteArray Helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// The pixels of a page of width x height points drawn by the PostScript, as the page document
// holds them (150 dpi).
QImage Rendered(int width, int height, const QByteArray& postscript) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("picture.pdf"));
    fixtures::MakePdfFromPostScript(pdf, "%!PS\n<< /PageSize [" + QByteArray::number(width) +
                                             ' ' + QByteArray::number(height) +
                                             "] >> setpagedevice\n" + postscript + "showpage\n");
    TMyMagic doc;
    doc.AddFile(pdf);
    return doc.GetPixels(QRect(QPoint(), doc.GetPageSize())).convertToFormat(QImage::Format_RGB888);
}

// An image object of the pixels, uncompressed.
QByteArray ImageObject(const QImage& pixels) {
    QByteArray bytes;
    for (int y = 0; y < pixels.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 3);
    return "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(pixels.width()) +
           " /Height " + QByteArray::number(pixels.height()) +
           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
           QByteArray::number(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

// The content that draws image /Im1 at (x, y) points, one image pixel a page pixel.
QByteArray DrawPicture(const QImage& pixels, double x, double y) {
    return "q " + QByteArray::number(pixels.width() * 72.0 / 150) + " 0 0 " +
           QByteArray::number(pixels.height() * 72.0 / 150) + ' ' + QByteArray::number(x) + ' ' +
           QByteArray::number(y) + " cm /Im1 Do Q\n";
}

QByteArray Stream(const QByteArray& content) {
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

// A 400 x 300 point page: the content, fonts /F1 (Helvetica) and /F2 as given, image /Im1 when
// given, catalog entries and annotations as given.
QByteArray Page(const QByteArray& content, const QByteArray& font2 = Helvetica,
                const QImage& picture = {}, const QByteArray& catalog = {},
                const std::vector<QByteArray>& annotations = {}) {
    // 1 catalog, 2 pages, 3 page, 4 content, 5 F1, 6 F2, 7 image or nothing, 8... annotations.
    QByteArray annots;
    for (std::size_t k = 0; k < annotations.size(); ++k)
        annots += QByteArray::number(qsizetype(8 + k)) + " 0 R ";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R" + catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 5 0 R "
        "/F2 6 0 R >>" +
            QByteArray(picture.isNull() ? "" : " /XObject << /Im1 7 0 R >>") +
            " >> /Contents 4 0 R" + (annots.isEmpty() ? QByteArray() : " /Annots [" + annots + "]") +
            " >>",
        Stream(content),
        Helvetica,
        font2,
        picture.isNull() ? QByteArray("null") : ImageObject(picture)};
    objects.insert(objects.end(), annotations.begin(), annotations.end());
    return fixtures::PdfOfObjects(objects);
}

struct TLayerCase {
    const char* name;
    // Made when the test runs, after the image library has started.
    std::function<QByteArray()> pdf;
    // The identifiers on the page, printed in red.
    int identifiers;
    // Other words printed in red, burned as well, so that no red is left.
    QStringList alsoRed;
    // The page is expected to be read by OCR.
    bool ocr;
};

void PrintTo(const TLayerCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<TLayerCase> LayerCases() {
    std::vector<TLayerCase> cases;

    // A form filled without appearances: each viewer lays the value out its own way.
    cases.push_back(
        {"FilledFormFields",
         [] {
             const QByteArray catalog =
                 " /AcroForm << /Fields [8 0 R 9 0 R] /NeedAppearances true /DR << /Font << "
                 "/Helv 5 0 R >> >> /DA (/Helv 0 Tf 0 g) >>";
             return Page(
                 Paragraph, Helvetica, {}, catalog,
                 {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (secret) /V (SECRET 7501020018) "
                  "/Rect [30 180 250 200] /DA (/Helv 0 Tf 1 0 0 rg) /P 3 0 R /F 4 >>",
                  "<< /Type /Annot /Subtype /Widget /FT /Tx /T (notes) /Ff 4096 /V (Name: Ivan "
                  "Petrov\\rEGN 6101047500 and more) /Rect [30 60 200 140] /DA (/Helv 12 Tf 1 0 0 "
                  "rg) /P 3 0 R /F 4 >>"});
         },
         2,
         {"SECRET", "Name: Ivan Petrov", "EGN", "and more"},
         true});

    // A scan with an invisible text layer that lies a line lower and a few words to the right.
    cases.push_back(
        {"InvisibleLayerBesideItsPicture",
         [] {
             const QImage scan = Rendered(
                 400, 300,
                 "/Helvetica findfont 11 scalefont setfont 0 setgray\n"
                 "30 270 moveto (The applicant named below lives at the old mill road) show\n"
                 "30 254 moveto (and asks the court to hear the case in open session.) show\n"
                 "30 200 moveto (EGN ) show 1 0 0 setrgbcolor (6101047500) show 0 setgray "
                 "(, born in Sofia) show\n");
             const QByteArray hidden =
                 "BT 3 Tr /F1 11 Tf 90 256 Td (The applicant named below lives at the old mill "
                 "road) Tj ET\n"
                 "BT 3 Tr /F1 11 Tf 90 240 Td (and asks the court to hear the case in open "
                 "session.) Tj ET\n"
                 "BT 3 Tr /F1 11 Tf 90 186 Td (EGN 6101047500, born in Sofia) Tj ET\n";
             return Page(DrawPicture(scan, 0, 0) + hidden, Helvetica, scan);
         },
         1, {}, true});

    // Digits shown, letters in the text: Helvetica whose map to Unicode gives the letters a to
    // j for the digits 0 to 9.
    cases.push_back(
        {"MapToUnicodeTurnsDigitsIntoLetters",
         [] {
             const QByteArray content = Paragraph +
                                        "BT /F1 11 Tf 30 200 Td (EGN ) Tj 1 0 0 rg /F2 11 Tf "
                                        "(6101047500) Tj 0 g /F1 11 Tf (, born in Sofia) Tj ET\n";
             const QByteArray cmap =
                 "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                 "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                 "1 begincodespacerange <00> <FF> endcodespacerange\n"
                 "1 beginbfrange <30> <39> <0061> endbfrange\n"
                 "endcmap CMapName currentdict /CMap defineresource pop end end";
             return fixtures::PdfOfObjects(
                 {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << "
                  "/F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>",
                  Stream(content), Helvetica,
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>",
                  Stream(cmap)});
         },
         1, {}, true});

    // A typed page with a scanned identity card number pasted in.
    cases.push_back({"TypedPageWithAScannedIdentifier",
                     [] {
                         const QImage card = Rendered(
                             220, 40,
                             "/Times-Roman findfont 12 scalefont setfont 0 setgray 10 15 moveto "
                             "(EGN ) show 1 0 0 setrgbcolor (6101047500) show 0 setgray (, card "
                             "123) show\n");
                         return Page(Paragraph + DrawPicture(card, 30, 150), Helvetica, card);
                     },
                     1, {}, true});

    // An ordinary page: the layer says what the page shows.
    cases.push_back({"OrdinaryLayer",
                     [] {
                         return Page(Paragraph + "BT /F1 11 Tf 30 200 Td (EGN ) Tj 1 0 0 rg "
                                                 "(6101047500) Tj 0 g (, born in Sofia) Tj ET\n");
                     },
                     1, {}, false});
    return cases;
}

bool Red(QRgb p) {
    return qRed(p) - std::max(qGreen(p), qBlue(p)) > 48;
}

int RedPixels(const QImage& image) {
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += Red(image.pixel(x, y)) ? 1 : 0;
    return red;
}

class LayerAgainstPixels : public testing::TestWithParam<TLayerCase> {};

TEST_P(LayerAgainstPixels, IdentifiersAreFoundAndBurnedWhereThePageShowsThem) {
    const TLayerCase& c = GetParam();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    fixtures::WriteAll(pdf, c.pdf());
    TMyMagic doc;
    doc.AddFile(pdf);
    EXPECT_GT(RedPixels(doc.GetPixels(QRect(QPoint(), doc.GetPageSize()))), 300);

    int recognised = 0;
    TDocumentText text([&](const QImage& page, double upscale, const std::atomic<bool>& stop) {
        ++recognised;
        return RecognisePageText(page, upscale, &stop);
    });
    TFindSettings settings;
    settings.identifiers = {TIdentifier::Egn};
    settings.texts = c.alsoRed;
    const std::vector<TFindHit> hits = SearchDocument(doc, text, settings, nullptr);
    std::string found;
    int identifiers = 0;
    for (const TFindHit& hit : hits) {
        found += hit.text.toStdString() + (hit.fromOcr ? " (OCR)\n" : " (text)\n");
        identifiers += hit.what == IdentifierLabel(TIdentifier::Egn) ? 1 : 0;
        EXPECT_EQ(hit.fromOcr, c.ocr);
    }
    SCOPED_TRACE(found);
    EXPECT_EQ(identifiers, c.identifiers);
    EXPECT_EQ(recognised, c.ocr ? 1 : 0);

    for (const auto& [page, rect] : MarkRects(hits, {doc.GetPageSize()}))
        doc.DrawBox(0, rect.x(), rect.y(), rect.width(), rect.height());
    EXPECT_EQ(RedPixels(doc.GetPixels(QRect(QPoint(), doc.GetPageSize()))), 0);
}

INSTANTIATE_TEST_SUITE_P(FindMark, LayerAgainstPixels, testing::ValuesIn(LayerCases()),
                         [](const testing::TestParamInfo<TLayerCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace inkveil
