// The page document: page list rules, intake of PDF and image files, hostile input, pages
// appended from another document, pixels of a rectangle taken out and put back.

#include "fixtures.h"
#include "ghostscript.h"
#include "magic.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using inkveil::PointInfo;
using inkveil::TMyMagic;

namespace {

constexpr const char* ErrorPrefix = "An error ocurred. Description: ";

// Runs f, which must throw the program's error, and returns the description.
template <class F> std::string ExpectProgramError(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind(ErrorPrefix, 0), 0u) << message;
        return message.substr(std::string(ErrorPrefix).size());
    }
    ADD_FAILURE() << "no error raised";
    return {};
}

class DocumentTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // A PDF of count numbered letter pages.
    QString NumberedPdf(int count, const QString& name) {
        const QString path = Path(name);
        fixtures::MakeNumberedPdf(path, count);
        return path;
    }

    QImage Bitmap(TMyMagic& doc) {
        QImage image;
        doc.DrawToBitmap(image);
        return image;
    }

    QTemporaryDir dir;
};

TEST_F(DocumentTest, NewDocumentIsEmptyAndRefusesEveryIndex) {
    TMyMagic doc;
    EXPECT_EQ(doc.GetPageCount(), 0);
    EXPECT_EQ(doc.GetPageIndex(), -1);
    doc.SetPageIndex(0);
    EXPECT_EQ(doc.GetPageIndex(), -1);
    QImage bitmap(5, 5, QImage::Format_RGB32);
    doc.DrawToBitmap(bitmap);
    EXPECT_TRUE(bitmap.isNull());
    EXPECT_EQ(bitmap.size(), QSize(0, 0));
}

TEST_F(DocumentTest, ThreePagePdfLoadsInOrderOpaqueAt150Dpi) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("pages3.pdf"));
    ASSERT_EQ(doc.GetPageCount(), 3);
    EXPECT_EQ(doc.GetPageIndex(), 0);
    // The fixture's pages carry a red, a green and a blue box at 72,600 pt (150,...px).
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 153, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        doc.SetPageIndex(i);
        EXPECT_EQ(doc.GetPageSize(), QSize(1275, 1650));
        const QImage page = Bitmap(doc);
        ASSERT_EQ(page.size(), QSize(1275, 1650));
        EXPECT_EQ(page.pixel(300, 1650 - 650 * 150 / 72), expected[i]) << "page " << i;
        EXPECT_EQ(page.pixel(5, 5), qRgb(255, 255, 255));
        EXPECT_EQ(doc.GetPixel(5, 5).alpha(), 65535);
    }
    EXPECT_EQ(doc.GetPageIndex(), 2);
}

TEST_F(DocumentTest, AddingKeepsTheCurrentPageAndAppends) {
    TMyMagic doc;
    doc.AddFile(NumberedPdf(5, "five.pdf"));
    doc.SetPageIndex(3);
    doc.AddFile(NumberedPdf(2, "two.pdf"));
    EXPECT_EQ(doc.GetPageCount(), 7);
    EXPECT_EQ(doc.GetPageIndex(), 3);
    // The new pages follow the old ones: page n of a numbered file has grey level n*20.
    doc.SetPageIndex(6);
    EXPECT_EQ(qRed(Bitmap(doc).pixel(110 * 150 / 72, 1650 - 70 * 150 / 72)), 40);
    for (const int outside : {7, 8, -1, -2, -7, -8}) {
        doc.SetPageIndex(outside);
        EXPECT_EQ(doc.GetPageIndex(), 6) << "index " << outside << " is refused";
    }
    doc.Clear();
    EXPECT_EQ(doc.GetPageCount(), 0);
    EXPECT_EQ(doc.GetPageIndex(), -1);
}

TEST_F(DocumentTest, PagesOfDifferentSizesKeepTheirOwn) {
    TMyMagic doc;
    const QString landscape = Path("landscape.pdf");
    fixtures::MakeNumberedPdf(landscape, 1, 842, 595);
    doc.AddFile(landscape);
    doc.AddFile(fixtures::DataFile("pages3.pdf"));
    doc.SetPageIndex(0);
    EXPECT_EQ(doc.GetPageSize(), QSize(1754, 1240));
    doc.SetPageIndex(1);
    EXPECT_EQ(doc.GetPageSize(), QSize(1275, 1650));
}

TEST_F(DocumentTest, ImageFilesKeepTheirPixelsAndFrames) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("frames3.tif"));
    ASSERT_EQ(doc.GetPageCount(), 3);
    const QRgb frames[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        doc.SetPageIndex(i);
        EXPECT_EQ(doc.GetPageSize(), QSize(40, 30));
        EXPECT_EQ(Bitmap(doc).pixel(20, 15), frames[i]);
    }
    doc.AddFile(fixtures::DataFile("photo.jpg"));
    EXPECT_EQ(doc.GetPageCount(), 4);
    EXPECT_EQ(doc.GetPageIndex(), 2);
    doc.SetPageIndex(3);
    EXPECT_EQ(doc.GetPageSize(), QSize(64, 48));
}

TEST_F(DocumentTest, TransparentImageIsShownOverWhiteAndFlattenedOnlyUnderAPdfName) {
    // alpha.png: transparent background, a half-transparent blue box, an opaque black corner.
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("alpha.png"));
    // The page holds what is shown: transparent pixels laid over white, opaque.
    EXPECT_EQ(doc.GetPixel(45, 35), QRgba64::fromRgba64(65535, 65535, 65535, 65535));
    const QImage shown = Bitmap(doc);
    EXPECT_EQ(shown.pixel(45, 35), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(2, 2), qRgb(0, 0, 0));
    const QRgb half = shown.pixel(20, 20);
    EXPECT_NEAR(qRed(half), 127, 2);
    EXPECT_EQ(qBlue(half), 255);
    EXPECT_EQ(qAlpha(half), 255);

    // The same file under a PDF name is flattened onto its background: fully opaque.
    const QString disguised = Path("scan.Pdf");
    QFile::copy(fixtures::DataFile("alpha.png"), disguised);
    doc.AddFile(disguised);
    doc.SetPageIndex(1);
    EXPECT_EQ(doc.GetPixel(45, 35).alpha(), 65535);
    EXPECT_EQ(doc.GetPixel(45, 35).red(), 65535);
}

TEST_F(DocumentTest, BitmapTakesTheHighByteOfEachChannel) {
    QImage source(3, 2, QImage::Format_RGBA64);
    source.fill(QColor(Qt::white));
    source.setPixelColor(1, 1, QColor::fromRgba64(0xABCD, 0x1234, 0x00FF, 0xFFFF));
    const QString path = Path("deep.png");
    ASSERT_TRUE(source.save(path));

    TMyMagic doc;
    doc.AddFile(path);
    // The page keeps what the window can show, one value per 8-bit step: nothing finer
    // than the screen shows can reach a 16-bit output.
    EXPECT_EQ(doc.GetPixel(1, 1), QRgba64::fromRgba64(0xABAB, 0x1212, 0x0000, 0xFFFF));
    const QImage bitmap = Bitmap(doc);
    EXPECT_EQ(bitmap.size(), QSize(3, 2));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgba(0xAB, 0x12, 0x00, 0xFF));
    EXPECT_EQ(doc.GetPageIndex(), 0);
    EXPECT_EQ(doc.GetPageCount(), 1);
}

// Every file the document must refuse: the message carries the reader's words, and the
// document keeps its pages and current page.
TEST_F(DocumentTest, HostileAndBrokenFilesAreRefusedAndChangeNothing) {
    const QString secret = Path("secret.txt");
    fixtures::WriteAll(secret, "TOP SECRET CONTENT\n");
    const QByteArray pdf = fixtures::ReadAll(fixtures::DataFile("pages3.pdf"));

    struct Case {
        const char* name;
        QByteArray bytes; // written as the file unless name is special
    };
    const std::vector<Case> cases = {
        {"missing.pdf", {}},
        {"empty.pdf", ""},
        {"truncated.pdf", pdf.left(pdf.size() / 3)},
        {"header-only.pdf", "%PDF-1.4\n%%EOF\n"},
        {"folder.pdf", {}},
        {"text.png", "just some words, not an image\n"},
        {"script.png",
         QByteArray("push graphic-context\nviewbox 0 0 100 100\nimage over 0,0 100,100 'text:") +
             secret.toUtf8() + "'\npop graphic-context\n"},
        {"script.svg", QByteArray("<svg xmlns='http://www.w3.org/2000/svg'><image href='text:") +
                           secret.toUtf8() + "'/></svg>"},
        {"list.png", "@" + secret.toUtf8()},
        {"fake.png", "\x89PNG\r\n\x1a\n broken"},
        // The JPEG reader gives up on it with a warning and an image of 0 x 0 pixels.
        {"bad-huffman.jpg", fixtures::BadHuffmanJpeg()},
        {"ps.pdf.ps", "%!PS\n(hello) print showpage\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.name);
        if (QString(c.name) == "folder.pdf")
            QDir(dir.path()).mkdir(c.name);
        else if (QString(c.name) != "missing.pdf")
            fixtures::WriteAll(path, c.bytes);

        TMyMagic doc;
        doc.AddFile(fixtures::DataFile("frames3.tif"));
        doc.SetPageIndex(1);
        const std::string description = ExpectProgramError([&] { doc.AddFile(path); });
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(description.find("TOP SECRET"), std::string::npos);
        EXPECT_EQ(doc.GetPageCount(), 3);
        EXPECT_EQ(doc.GetPageIndex(), 1);
    }
}

// An unreadable image among good ones stops the read there: nothing of it is appended,
// and the reader's words say why.
TEST_F(DocumentTest, UnreadableJpegIsAnErrorNotAMissingPage) {
    const QString bad = Path("bad.jpg");
    fixtures::WriteAll(bad, fixtures::BadHuffmanJpeg());
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("alpha.png"));
    const std::string description = ExpectProgramError([&] { doc.AddFile(bad); });
    EXPECT_NE(description.find("Huffman"), std::string::npos) << description;
    doc.AddFile(fixtures::DataFile("alpha.png"));
    EXPECT_EQ(doc.GetPageCount(), 2);
}

// An image is told by the signature at its start, before any PDF marker further in.
TEST_F(DocumentTest, ImageWhoseCommentHoldsThePdfMarkerIsThatImage) {
    const QImage picture =
        fixtures::CommentedPicture(QSize(30, 20), Qt::blue, "%PDF-1.7 quoted in a comment");
    const QString png = Path("quoted.png");
    ASSERT_TRUE(picture.save(png));
    const QString jpeg = Path("quoted.jpg");
    ASSERT_TRUE(picture.save(jpeg, "JPEG", 95));
    for (const QString& path : {png, jpeg}) {
        ASSERT_TRUE(fixtures::ReadAll(path).left(1024).contains("%PDF-")) << path.toStdString();
        TMyMagic doc;
        doc.AddFile(path);
        EXPECT_EQ(doc.GetPageSize(), QSize(30, 20)) << path.toStdString();
    }
}

TEST_F(DocumentTest, PdfIsRecognisedByContentWhateverItsName) {
    const QString renamed = Path("scan.dat");
    QFile::copy(fixtures::DataFile("pages3.pdf"), renamed);
    TMyMagic doc;
    doc.AddFile(renamed);
    EXPECT_EQ(doc.GetPageCount(), 3);
}

// A document well beyond the system policy's pixel cache (about 100 A4 pages).
TEST_F(DocumentTest, HundredsOfPagesLoadCompletely) {
    TMyMagic doc;
    doc.AddFile(NumberedPdf(150, "long.pdf"));
    ASSERT_EQ(doc.GetPageCount(), 150);
    doc.SetPageIndex(149);
    EXPECT_EQ(doc.GetPageSize(), QSize(1275, 1650));
    // Page 150: grey level (150 mod 10) * 20 = 0.
    EXPECT_EQ(qRed(Bitmap(doc).pixel(30 * 150 / 72, 1650 - 70 * 150 / 72)), 0);
    // Every page in its place, whichever Ghostscript process rendered it: page n has its
    // square of grey (n mod 10) * 20 at x = 20 + (n mod 10) * 30 points.
    for (int n = 1; n <= 150; ++n) {
        doc.SetPageIndex(n - 1);
        const QRgba64 square =
            doc.GetPixel((20 + n % 10 * 30 + 10) * 150 / 72, 1650 - 70 * 150 / 72);
        ASSERT_EQ(square.red8(), n % 10 * 20) << "page " << n;
    }
}

} // namespace

namespace {

// Ghostscript exits successfully yet renders nothing, or less than the file holds, for
// some broken files: such a read must fail instead of giving a short document.
TEST_F(DocumentTest, ARasteriserThatDeliversTooFewPagesIsAFailure) {
    const QString fakeGs = Path("fake-gs");
    const QString onePage = Path("one.ppm");
    fixtures::WriteAll(onePage, QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\xff'));
    const std::vector<QByteArray> scripts = {
        "#!/bin/sh\nexit 0\n",
        "#!/bin/sh\ncat '" + onePage.toUtf8() + "'\nexit 0\n",
        "#!/bin/sh\necho 'Error: /syntaxerror in --nostringval--' >&2\nexit 1\n",
    };
    const QString saved = inkveil::GhostscriptProgram();
    for (const QByteArray& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        fixtures::WriteAll(fakeGs, script);
        QFile::setPermissions(fakeGs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        inkveil::SetGhostscriptProgram(fakeGs);
        TMyMagic doc;
        ExpectProgramError([&] { doc.AddFile(fixtures::DataFile("pages3.pdf")); });
        EXPECT_EQ(doc.GetPageCount(), 0);
        inkveil::SetGhostscriptProgram(saved);
    }
    inkveil::SetGhostscriptProgram(saved);
}

// Ghostscript writes each page in the least of PPM, PGM and PBM that holds the colours it used:
// a PGM page is held grey as it came, a PBM page grey with black where its bits are set, a PPM
// page of colour RGB and one of greys only grey.
TEST_F(DocumentTest, PagesComeFromGhostscriptAsRgbGreyOrBlackAndWhite) {
    const QString fakeGs = Path("fake-gs");
    const QString pages = Path("pages.pnm");
    QByteArray stream;
    stream += QByteArray("P6\n2 1\n255\n") + QByteArray("\x10\x20\x30\x40\x40\x40", 6);
    stream += QByteArray("P5\n# grey\n3 1\n255\n") + QByteArray("\x00\x80\xff", 3);
    // 10 pixels a row, two bytes a row: black at 0 and 9 in the first row, at 1 in the second.
    stream += QByteArray("P4\n10 2\n") + QByteArray("\x80\x40\x40\x00", 4);
    stream += QByteArray("P6\n1 1\n255\n") + QByteArray("\x55\x55\x55", 3);
    fixtures::WriteAll(pages, stream);
    fixtures::WriteAll(fakeGs, "#!/bin/sh\ncat '" + pages.toUtf8() + "'\n");
    QFile::setPermissions(fakeGs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString saved = inkveil::GhostscriptProgram();
    inkveil::SetGhostscriptProgram(fakeGs);
    TMyMagic doc;
    const QString fourPages = Path("four.pdf");
    fixtures::MakeNumberedPdf(fourPages, 4, 100, 100);
    try {
        doc.AddFile(fourPages);
    } catch (...) {
        inkveil::SetGhostscriptProgram(saved);
        throw;
    }
    inkveil::SetGhostscriptProgram(saved);
    ASSERT_EQ(doc.GetPageCount(), 4);
    const auto rgb = [&](int page, int x, int y) {
        const QRgba64 p = doc.GetPixel(page, x, y);
        return std::vector<int>{p.red8(), p.green8(), p.blue8()};
    };
    EXPECT_EQ(doc.GetPageChannels(0), 3);
    EXPECT_EQ(rgb(0, 0, 0), (std::vector<int>{0x10, 0x20, 0x30}));
    EXPECT_EQ(rgb(0, 1, 0), (std::vector<int>{0x40, 0x40, 0x40}));
    EXPECT_EQ(doc.GetPageChannels(1), 1);
    EXPECT_EQ(rgb(1, 1, 0), (std::vector<int>{0x80, 0x80, 0x80}));
    EXPECT_EQ(doc.GetPageChannels(2), 1);
    ASSERT_EQ(doc.GetPageSize(2), QSize(10, 2));
    std::string rows;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            rows += rgb(2, x, y)[0] == 0 ? '#' : rgb(2, x, y)[0] == 255 ? '.' : '?';
    EXPECT_EQ(rows, "#........#" ".#........");
    EXPECT_EQ(doc.GetPageChannels(3), 1);
    EXPECT_EQ(rgb(3, 0, 0), (std::vector<int>{0x55, 0x55, 0x55}));
}

} // namespace

namespace {

// A page beyond the image library's width limit is refused as Ghostscript announces it,
// before its pixels are read.
TEST_F(DocumentTest, PageTooLargeToHoldIsRefused) {
    const QString banner = Path("banner.pdf");
    fixtures::MakeNumberedPdf(banner, 1, 20000, 200); // 41667 x 417 pixels at 150 dpi
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("photo.jpg"));
    const std::string description = ExpectProgramError([&] { doc.AddFile(banner); });
    EXPECT_NE(description.find("larger than"), std::string::npos) << description;
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(doc.GetPageIndex(), 0);
}

TEST_F(DocumentTest, PagesOfAnotherDocumentAreAppended) {
    TMyMagic doc, other;
    doc.AddFile(fixtures::DataFile("frames3.tif"));
    doc.SetPageIndex(2);
    other.AddFile(fixtures::DataFile("photo.jpg"));
    doc.AddPages(other);
    EXPECT_EQ(doc.GetPageCount(), 4);
    EXPECT_EQ(doc.GetPageIndex(), 2);
    EXPECT_EQ(other.GetPageCount(), 0);
    doc.SetPageIndex(3);
    EXPECT_EQ(doc.GetPageSize(), QSize(64, 48));

    TMyMagic empty;
    empty.AddPages(doc);
    EXPECT_EQ(empty.GetPageCount(), 4);
    EXPECT_EQ(empty.GetPageIndex(), 0) << "an empty document shows the first new page";
}

// What a burn changed can be taken out before and put back after, exactly.
TEST_F(DocumentTest, RectanglesOfPixelsGoBackExactly) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("photo.jpg")); // 64 x 48
    QImage before;
    doc.DrawToBitmap(before);

    const PointInfo stroke[] = {{-30, 10}, {40, 30}, {40, 200}};
    const QRect bounds = doc.StrokeBounds(9, 3, stroke);
    const QImage saved = doc.GetPixels(bounds);
    EXPECT_EQ(doc.DrawStroke(0x0000FF, 9, 3, stroke), bounds);
    EXPECT_TRUE(QRect(0, 0, 64, 48).contains(bounds)) << "clipped to the page";
    QImage burned;
    doc.DrawToBitmap(burned);
    EXPECT_NE(burned, before);
    // Every changed pixel lies in the rectangle.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (burned.pixel(x, y) != before.pixel(x, y)) {
                ASSERT_TRUE(bounds.contains(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(doc.GetPixels(bounds).pixel(0, 0) | 0xff000000u,
              burned.pixel(bounds.topLeft()) | 0xff000000u);

    doc.SetPixels(bounds.topLeft(), saved);
    QImage restored;
    doc.DrawToBitmap(restored);
    EXPECT_EQ(restored, before);

    EXPECT_EQ(doc.DrawBox(0x00FF00, 60, 40, 100, 100), QRect(60, 40, 4, 8));
    EXPECT_TRUE(doc.GetPixels(QRect(100, 100, 5, 5)).isNull()) << "off the page";
}

} // namespace
