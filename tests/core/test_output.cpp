// Saving: pixel-only PDF, PNG and JPEG, replacing a file only when the write succeeded.

#include "fixtures.h"
#include "magic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <vector>

using inkveil::TMyMagic;

namespace {

QImage Bitmap(TMyMagic& doc) {
    QImage image;
    doc.DrawToBitmap(image);
    return image;
}

class OutputTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Pages of a PDF, a transparent PNG and a JPEG, with a stroke, written as PDF and read
// back: the same pixels, the same sizes, nothing but one image per page.
TEST_F(OutputTest, PdfHoldsExactlyThePagePixelsAndNothingElse) {
    const QString sourceFolder = Path("Confidential Case 4711");
    QDir().mkpath(sourceFolder);
    const QString source = sourceFolder + "/patient-record.pdf";
    QFile::copy(fixtures::DataFile("pages3.pdf"), source);

    TMyMagic doc;
    doc.AddFile(source);
    doc.AddFile(fixtures::DataFile("photo.jpg"));
    const QString grey = Path("grey.pdf");
    fixtures::MakeNumberedPdf(grey, 1);
    doc.AddFile(grey);
    const inkveil::PointInfo stroke[] = {{140, 1040}, {700, 1040}};
    doc.DrawStroke(0x000000, 40, 2, stroke);
    doc.SetPageIndex(1);

    const QString out = Path("out.pdf");
    doc.SaveToFile(out);
    EXPECT_EQ(doc.GetPageIndex(), 1) << "saving keeps the current page";

    TMyMagic back;
    back.AddFile(out);
    ASSERT_EQ(back.GetPageCount(), 5);
    for (int i = 0; i < 5; ++i) {
        doc.SetPageIndex(i);
        back.SetPageIndex(i);
        EXPECT_EQ(Bitmap(back), Bitmap(doc)) << "page " << i;
    }

    QByteArray text, fonts, images;
    ASSERT_EQ(fixtures::Run("pdftotext", {out, "-"}, &text), 0);
    EXPECT_TRUE(text.trimmed().isEmpty()) << text.toStdString();
    ASSERT_EQ(fixtures::Run("pdffonts", {out}, &fonts), 0);
    EXPECT_EQ(fonts.split('\n').size(), 3) << "header lines only: " << fonts.toStdString();
    ASSERT_EQ(fixtures::Run("pdfimages", {"-list", out}, &images), 0);
    EXPECT_EQ(images.trimmed().split('\n').size(), 2 + 5) << images.toStdString();
    // Grey pages are kept as grey, colour pages as colour.
    EXPECT_TRUE(images.contains(" gray ")) << images.toStdString();
    EXPECT_TRUE(images.contains(" rgb ")) << images.toStdString();

    const QByteArray bytes = fixtures::ReadAll(out);
    for (const char* leak : {"Confidential", "patient", "Secret", "Account", "Helvetica", "/Info",
                             "/Title", "/Author", "/Annots", "/Font"})
        EXPECT_FALSE(bytes.contains(leak)) << leak;
}

TEST_F(OutputTest, PageSizeInPointsFollowsPixelsAndResolution) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("pages3.pdf")); // 150 dpi: 1275 x 1650 px is 612 x 792 pt
    doc.AddFile(fixtures::DataFile("photo.jpg")); // read at 150 dpi: 64 x 48 px is 30.72 x 23.04 pt
    const QString out = Path("sizes.pdf");
    doc.SaveToFile(out);
    QByteArray info;
    ASSERT_EQ(fixtures::Run("pdfinfo", {"-f", "1", "-l", "4", out}, &info), 0);
    EXPECT_TRUE(info.contains("Page    1 size:  612 x 792 pts")) << info.toStdString();
    EXPECT_TRUE(info.contains("Page    4 size:  30.72 x 23.04 pts")) << info.toStdString();
}

TEST_F(OutputTest, PngAndJpegTakeOnePageEachAsNumberedFiles) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("frames3.tif"));
    doc.SaveToFile(Path("pages.png"));
    EXPECT_FALSE(QFile::exists(Path("pages.png")));
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        const QImage page(Path(QString("pages-%1.png").arg(i)));
        ASSERT_EQ(page.size(), QSize(40, 30)) << i;
        EXPECT_EQ(page.pixel(10, 10), colours[i]);
    }

    // PDF pages keep their 150 dpi in PNG files.
    TMyMagic pdf;
    pdf.AddFile(fixtures::DataFile("pages3.pdf"));
    pdf.SaveToFile(dir.filePath("sub-page.png"));
    const QImage rendered(Path("sub-page-0.png"));
    EXPECT_EQ(rendered.size(), QSize(1275, 1650));
    EXPECT_NEAR(rendered.dotsPerMeterX(), 150 / 0.0254, 1);
    for (int i = 0; i < 3; ++i)
        QFile::remove(Path(QString("sub-page-%1.png").arg(i)));

    TMyMagic single;
    single.AddFile(fixtures::DataFile("photo.jpg"));
    single.SaveToFile(Path("one.JPG"));
    const QImage jpeg(Path("one.JPG"));
    EXPECT_EQ(jpeg.size(), QSize(64, 48));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4) << "no other file left";
}

// Numbered page files sort in page order, and a save never leaves pages of an earlier save
// of another length beside its own.
TEST_F(OutputTest, NumberedPagesNeverMixDocuments) {
    const QString twelve = Path("twelve.pdf");
    fixtures::MakeNumberedPdf(twelve, 12, 100, 100);
    TMyMagic big;
    big.AddFile(twelve);
    EXPECT_EQ(big.SaveToFile(Path("doc.png")), Path("doc-00.png"));
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QString("doc-%1.png").arg(i, 2, 10, QChar('0'));
    expected << "twelve.pdf";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);

    // A shorter document saved under the same name would leave doc-10.png and doc-11.png
    // (and, numbered otherwise, every one of them) beside its pages: refused, naming them,
    // with nothing written or removed.
    TMyMagic small;
    small.AddFile(fixtures::DataFile("frames3.tif"));
    const QByteArray lastPage = fixtures::ReadAll(Path("doc-11.png"));
    try {
        small.SaveToFile(Path("doc.png"));
        ADD_FAILURE() << "the save was not refused";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("doc-00.png, doc-01.png"), std::string::npos) << message;
        EXPECT_NE(message.find("and 7 more"), std::string::npos) << message;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(fixtures::ReadAll(Path("doc-11.png")), lastPage);

    // The same number of pages replaces them all; another name is free.
    EXPECT_EQ(big.SaveToFile(Path("doc.png")), Path("doc-00.png"));
    EXPECT_EQ(small.SaveToFile(Path("other.png")), Path("other-0.png"));
    EXPECT_TRUE(QFile::exists(Path("other-2.png")));
    // A single page saved as doc.png would sit beside twelve pages of another document.
    TMyMagic one;
    one.AddFile(fixtures::DataFile("photo.jpg"));
    EXPECT_THROW(one.SaveToFile(Path("doc.png")), std::runtime_error);
    EXPECT_FALSE(QFile::exists(Path("doc.png")));
    EXPECT_EQ(one.SaveToFile(Path("doc.jpg")), Path("doc.jpg")) << "other extensions are apart";
}

TEST_F(OutputTest, WrittenImagesCarryNoMetadataOfTheSource) {
    // A PNG with a comment naming its source.
    const QImage source =
        fixtures::CommentedPicture(QSize(20, 10), Qt::gray, "Scanned from /home/judge/sealed-case");
    const QString path = Path("annotated.png");
    ASSERT_TRUE(source.save(path));
    ASSERT_TRUE(fixtures::ReadAll(path).contains("sealed-case"));

    TMyMagic doc;
    doc.AddFile(path);
    for (const QString& name : {QString("copy.png"), QString("copy.jpg")}) {
        doc.SaveToFile(Path(name));
        const QByteArray bytes = fixtures::ReadAll(Path(name));
        EXPECT_FALSE(bytes.contains("sealed-case")) << name.toStdString();
        EXPECT_FALSE(bytes.contains("annotated")) << name.toStdString();
    }
}

// A write that fails leaves the file it would have replaced as it was, and no partial
// file behind.
TEST_F(OutputTest, FailedSaveLeavesTheExistingFileUntouched) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("pages3.pdf"));
    const QString target = Path("report.pdf");
    const QByteArray original = "%PDF-1.4 the user's earlier file\n";
    fixtures::WriteAll(target, original);

    struct Case {
        const char* why;
        QString name;
        rlim_t sizeLimit; // the largest file the process may write
    };
    const Case cases[] = {
        {"the disk fills up in the middle of the write", target, 4096},
        {"no such folder", Path("missing/report.pdf"), RLIM_INFINITY},
        {"a format that cannot be written", Path("report.pdf.xyz"), RLIM_INFINITY},
        {"the target is a folder", Path("folder.pdf"), RLIM_INFINITY},
    };
    QDir(dir.path()).mkdir("folder.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = c.sizeLimit;
        setrlimit(RLIMIT_FSIZE, &limited);
        EXPECT_THROW(doc.SaveToFile(c.name), std::runtime_error);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(fixtures::ReadAll(target), original);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.pdf"})
            << "no partial file";
        EXPECT_EQ(doc.GetPageCount(), 3);
    }
}

// Pages are encoded side by side and written one by one: every page of a long document comes
// back in its place with its own pixels, grey and colour pages alike, in PDF and in TIFF.
TEST_F(OutputTest, ManyPagesComeBackInOrderPixelForPixel) {
    const QString numbered = Path("numbered.pdf");
    fixtures::MakeNumberedPdf(numbered, 16, 120, 90);
    TMyMagic doc;
    doc.AddFile(numbered);
    doc.AddFile(fixtures::DataFile("photo.jpg"));
    doc.AddFile(fixtures::DataFile("frames3.tif"));
    doc.AddFile(numbered);
    const int count = doc.GetPageCount();
    ASSERT_EQ(count, 36);
    const inkveil::PointInfo stroke[] = {{5, 5}, {60, 40}};
    doc.SetPageIndex(20);
    doc.DrawStroke(0x2040E0, 6, 2, stroke);

    for (const char* name : {"many.pdf", "many.tif"}) {
        SCOPED_TRACE(name);
        doc.SaveToFile(Path(name));
        TMyMagic back;
        back.AddFile(Path(name));
        ASSERT_EQ(back.GetPageCount(), count);
        for (int i = 0; i < count; ++i) {
            doc.SetPageIndex(i);
            back.SetPageIndex(i);
            ASSERT_EQ(Bitmap(back), Bitmap(doc)) << "page " << i;
        }
    }
}

// A write that fails part way through its pages (the disk fills up) leaves the file it would
// have replaced as it was and nothing of its own, in every format written page by page.
TEST_F(OutputTest, ASaveFailingHalfWayLeavesNothingBehind) {
    const QString source = Path("source.pdf");
    fixtures::MakeNumberedPdf(source, 12, 200, 200);
    TMyMagic doc;
    doc.AddFile(source);
    for (const char* ext : {".pdf", ".tif"}) {
        SCOPED_TRACE(ext);
        const QString probe = Path(QString("probe") + ext);
        doc.SaveToFile(probe);
        const qint64 size = QFileInfo(probe).size();
        QFile::remove(probe);
        const QString target = Path(QString("report") + ext);
        const QByteArray original = "the user's earlier file\n";
        fixtures::WriteAll(target, original);
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(size / 2);
        setrlimit(RLIMIT_FSIZE, &limited);
        EXPECT_THROW(doc.SaveToFile(target), std::runtime_error);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(fixtures::ReadAll(target), original);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(doc.GetPageCount(), 12);
    }
}

// A page read from a fax TIFF (1 bit a pixel, Group 4) is grey in the document: a burn's
// smoothed edge is of greys between black and white. Written as TIFF it keeps every one of
// them, and so does a page after it that has no compression of its own (which takes the one
// of the page before): the fax compression, which holds black and white only, is not passed on.
TEST_F(OutputTest, AFaxPageKeepsTheGreyEdgesOfItsBurnsInTiff) {
    const QString picture = Path("scan.png");
    QImage scan(200, 100, QImage::Format_RGB32);
    scan.fill(Qt::white);
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 150; ++x)
            scan.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(scan.save(picture));
    const QString fax = Path("fax.tif");
    QByteArray err;
    ASSERT_EQ(fixtures::Run("convert",
                            {picture, "-type", "Bilevel", "-compress", "Group4", "TIFF:" + fax},
                            nullptr, &err),
              0)
        << err.toStdString();
    const QString grey = Path("grey.pdf");
    fixtures::MakeNumberedPdf(grey, 1, 120, 90);

    TMyMagic doc;
    doc.AddFile(fax);
    doc.AddFile(grey);
    ASSERT_EQ(doc.GetPageChannels(0), 1);
    ASSERT_EQ(doc.GetPageChannels(1), 1);
    const inkveil::PointInfo stroke[] = {{20.3, 60.7}, {170.6, 82.2}};
    doc.SetPageIndex(0);
    doc.DrawStroke(0x000000, 9, 2, stroke);
    EXPECT_EQ(doc.GetPageChannels(0), 1);
    std::vector<QImage> shown;
    for (int i = 0; i < 2; ++i) {
        doc.SetPageIndex(i);
        shown.push_back(Bitmap(doc));
        int greys = 0;
        for (int y = 0; y < shown[i].height(); ++y)
            for (int x = 0; x < shown[i].width(); ++x)
                greys += qGray(shown[i].pixel(x, y)) % 255 != 0;
        EXPECT_GT(greys, 0) << "page " << i << " has greys between black and white";
    }

    const QString out = Path("out.tif");
    doc.SaveToFile(out);
    TMyMagic back;
    back.AddFile(out);
    ASSERT_EQ(back.GetPageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        back.SetPageIndex(i);
        EXPECT_EQ(Bitmap(back), shown[std::size_t(i)]) << "page " << i;
    }
    QByteArray forms;
    ASSERT_EQ(fixtures::Run("identify", {"-format", "%[channels] %z %C\n", out}, &forms), 0);
    EXPECT_EQ(forms, "gray 8 Zip\ngray 8 Zip\n");
}

TEST_F(OutputTest, EmptyDocumentCannotBeSaved) {
    TMyMagic doc;
    EXPECT_THROW(doc.SaveToFile(Path("empty.pdf")), std::runtime_error);
    EXPECT_FALSE(QFile::exists(Path("empty.pdf")));
}

} // namespace
