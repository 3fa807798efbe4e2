// What the program says when a file cannot be read names the user's file in words the user
// can act on: never the image library's temporary files or the places in its source.

#include "errors.h"
#include "fixtures.h"
#include "ghostscript.h"
#include "magic.h"
#include "session.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using inkveil::LibraryWords;
using inkveil::TMyMagic;

namespace {

TEST(Messages, LibraryWordsDropTemporaryFilesAndSourcePlaces) {
    struct Case {
        const char* said;
        const char* shown;
    };
    for (const Case c : {
             Case{
                 "Premature end of JPEG file `/home/u/.cache/inkveil/vm-26219/"
                 "magick-PBigEVIdmpWoQhDifWbcOL282dkQMHFP' @ warning/jpeg.c/JPEGWarningHandler/389",
                 "Premature end of JPEG file"},
             Case{"width or height exceeds limit `/tmp/magick-kSpCbWcwOzMn4nblWt7UpmKHyGlyT2zA' "
                  "@ error/cache.c/OpenPixelCache/4039",
                  "width or height exceeds limit"},
             Case{"attempt to perform an operation not allowed by the security policy `TIFF64' "
                  "@ error/constitute.c/IsCoderAuthorized/426",
                  "the format is not supported (BigTIFF)"},
             Case{"attempt to perform an operation not allowed by the security policy `PS' @ "
                  "error/constitute.c/IsCoderAuthorized/426",
                  "the format is not supported (PostScript)"},
             Case{"improper image header `x.bmp' @ error/bmp.c/ReadBMPImage/842",
                  "improper image header `x.bmp'"},
             Case{"Corrupt JPEG data: 12 extraneous bytes",
                  "Corrupt JPEG data: 12 extraneous bytes"},
         }) {
        EXPECT_EQ(LibraryWords(c.said), c.shown) << c.said;
    }
}

class FileMessages : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The description of the error that reading the file gives; fails the test when there is
    // none.
    std::string ReadError(const QString& path) {
        TMyMagic doc;
        try {
            doc.AddFile(path);
        } catch (const inkveil::TError& e) {
            EXPECT_EQ(doc.GetPageCount(), 0);
            return e.Description();
        }
        ADD_FAILURE() << "read without an error: " << path.toStdString();
        return {};
    }
    static void ExpectOwnWords(const std::string& text, const QString& file) {
        EXPECT_NE(text.find(QFile::encodeName(file).toStdString()), std::string::npos) << text;
        EXPECT_EQ(text.find("magick-"), std::string::npos) << text;
        EXPECT_EQ(text.find(" @ "), std::string::npos) << text;
        EXPECT_EQ(text.find(".c/"), std::string::npos) << text;
    }
    QTemporaryDir dir;
};

// The refusals of a file the image library will not or cannot take: a BigTIFF, and a JPEG
// whose header declares more pixels than a page may have, said with its size.
TEST_F(FileMessages, RefusedImagesAreSaidInTheProgramsWords) {
    const QString bigTiff = Path("big.tif");
    ASSERT_EQ(fixtures::Run("convert", {"-size", "8x8", "xc:white", "TIFF64:" + bigTiff}), 0);
    std::string text = ReadError(bigTiff);
    ExpectOwnWords(text, bigTiff);
    EXPECT_NE(text.find("not supported (BigTIFF)"), std::string::npos) << text;

    // photo.jpg with its frame header claiming 65000 x 65000 pixels.
    QByteArray jpeg = fixtures::ReadAll(fixtures::DataFile("photo.jpg"));
    qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0)
        frame = jpeg.indexOf(QByteArray("\xff\xc2", 2));
    ASSERT_GE(frame, 0);
    for (const int at : {5, 7}) {
        jpeg[frame + at] = char(65000 >> 8);
        jpeg[frame + at + 1] = char(65000 & 0xff);
    }
    const QString huge = Path("huge.jpg");
    fixtures::WriteAll(huge, jpeg);
    text = ReadError(huge);
    ExpectOwnWords(text, huge);
    EXPECT_NE(text.find("65000 x 65000 pixels is larger than"), std::string::npos) << text;
}

// A cut-off JPEG reads with a warning about the user's file, not the library's copy of it.
TEST_F(FileMessages, WarningsNameTheUsersFile) {
    const QByteArray jpeg = fixtures::ReadAll(fixtures::DataFile("photo.jpg"));
    const QString cut = Path("cut.jpg");
    fixtures::WriteAll(cut, jpeg.left(jpeg.size() * 2 / 3));
    TMyMagic doc;
    doc.AddFile(cut);
    ASSERT_FALSE(doc.Warnings().isEmpty());
    for (const QString& warning : doc.Warnings()) {
        EXPECT_TRUE(warning.startsWith(QStringLiteral("cut.jpg: "))) << warning.toStdString();
        ExpectOwnWords(warning.toStdString(), QStringLiteral("cut.jpg"));
    }
}

// Ghostscript ended by a signal is said as such, with the signal, about the user's file.
TEST_F(FileMessages, GhostscriptEndedBySignalSaysSo) {
    const QString fakeGs = Path("fake-gs");
    fixtures::WriteAll(fakeGs, "#!/bin/sh\nkill -SEGV $$\n");
    QFile::setPermissions(fakeGs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString saved = inkveil::GhostscriptProgram();
    inkveil::SetGhostscriptProgram(fakeGs);
    const std::string text = ReadError(fixtures::DataFile("pages3.pdf"));
    inkveil::SetGhostscriptProgram(saved);
    ExpectOwnWords(text, QStringLiteral("pages3.pdf"));
    EXPECT_NE(text.find("Ghostscript stopped with signal 11"), std::string::npos) << text;
}

// A page smaller than a pixel is refused as such, with its size and which page it is; a page
// of a pixel is read.
TEST_F(FileMessages, PagesTooSmallToShowAreSaidSo) {
    struct Case {
        const char* name;
        QByteArray pdf;
        const char* said; // nullptr: read
    };
    const QByteArray text = "BT /F1 1 Tf 0 0 Td (x) Tj ET";
    const std::vector<Case> cases = {
        {"zero.pdf", fixtures::TextPdf("0 0 0 0", "", 0, text),
         "page 1 is too small to show: 0 x 0 points"},
        {"tiny.pdf", fixtures::TextPdf("0 0 0.2 0.2", "", 0, text),
         "0.2 x 0.2 points, less than a pixel at 150 dpi"},
        {"thin.pdf", fixtures::TextPdf("0 0 600 0.1", "", 0, text), "600 x 0.1 points"},
        {"cropped.pdf", fixtures::TextPdf("0 0 600 800", "10 10 10.3 400", 0, text),
         "0.3 x 390 points"},
        {"second.pdf", fixtures::RawPdf({{100, 100, ""}, {0.1, 100, ""}}), "page 2 is too small"},
        {"pixel.pdf", fixtures::TextPdf("0 0 0.5 0.5", "", 0, text), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name));
        fixtures::WriteAll(path, c.pdf);
        if (!c.said) {
            TMyMagic doc;
            doc.AddFile(path);
            EXPECT_EQ(doc.GetPageSize(0), QSize(1, 1));
            continue;
        }
        const std::string said = ReadError(path);
        ExpectOwnWords(said, path);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

} // namespace
