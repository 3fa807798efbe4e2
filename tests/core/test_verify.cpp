// The check that a file holds page pixels and nothing else: the program's outputs pass, and
// each thing a PDF, PNG or JPEG may carry besides its pixels is found and named.

#include "errors.h"
#include "fixtures.h"
#include "magic.h"
#include "verify.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace inkveil {
namespace {

// A gray pixel as an image stream, as the program writes none: small and unfiltered.
const QByteArray Pixel =
    "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
    "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream";

// A one-page PDF that draws the image Im0 over the page, with what the case adds: entries of
// the catalog, of the page's images, of the page, of its resources, to its content, further objects from 4 on, and
// entries of the trailer.
struct TPdfParts {
    QByteArray catalog;
    QByteArray xobjects;
    QByteArray page;
    QByteArray resources;
    QByteArray content;
    std::vector<QByteArray> more;
    QByteArray trailer;
    QByteArray image = Pixel;
};

QByteArray MakePdf(const TPdfParts& parts) {
    const QByteArray content = "q 100 0 0 100 0 0 cm /Im0 Do Q\n" + parts.content;
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R" + parts.catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im0 4 "
        "0 R" +
            parts.xobjects + " >>" + parts.resources + " >> /Contents 5 0 R" + parts.page + " >>",
        parts.image,
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream"};
    objects.insert(objects.end(), parts.more.begin(), parts.more.end());
    return fixtures::PdfOfObjects(objects, parts.trailer);
}

QByteArray Chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk;
    for (int shift : {24, 16, 8, 0})
        chunk += char((data.size() >> shift) & 0xFF);
    chunk += type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>((type + data).constData()),
                            uInt(type.size() + data.size()));
    for (int shift : {24, 16, 8, 0})
        chunk += char((crc >> shift) & 0xFF);
    return chunk;
}

bool AnyFindingHas(const TVerification& result, const char* words) {
    for (const QString& finding : result.findings)
        if (finding.contains(QLatin1String(words)))
            return true;
    return false;
}

class VerifyTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        fixtures::WriteAll(Path(name), bytes);
        return Path(name);
    }

    QTemporaryDir dir;
};

// What the program writes passes, in every format it verifies; the page count is the
// document's.
TEST_F(VerifyTest, TheProgramsOutputsArePixelOnly) {
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("pages3.pdf")));
    doc.AddFile(fixtures::DataFile(QStringLiteral("alpha.png")));
    doc.SetPageIndex(0);
    doc.DrawBox(0, 10, 10, 50, 20);

    const TVerification pdf = VerifyFile(doc.SaveToFile(Path(QStringLiteral("out.pdf"))));
    EXPECT_TRUE(pdf.PixelOnly()) << pdf.findings.join(u'\n').toStdString();
    EXPECT_EQ(pdf.pages, 4);
    for (const QString& format : {QStringLiteral("png"), QStringLiteral("jpg")}) {
        doc.SaveToFile(Path(QStringLiteral("page.") + format));
        const QStringList written =
            QDir(dir.path()).entryList({QStringLiteral("page-*.") + format}, QDir::Files);
        ASSERT_EQ(written.size(), 4);
        for (const QString& file : written) {
            SCOPED_TRACE(file.toStdString());
            const TVerification page = VerifyFile(Path(file));
            EXPECT_TRUE(page.PixelOnly()) << page.findings.join(u'\n').toStdString();
            EXPECT_EQ(page.pages, 1);
        }
    }
}

TEST_F(VerifyTest, WhatIsBesidesThePixelsIsFoundAndNamed) {
    // Our own PNG and JPEG, to which one thing is added.
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("alpha.png")));
    const QByteArray png = fixtures::ReadAll(doc.SaveToFile(Path(QStringLiteral("clean.png"))));
    const QByteArray jpeg = fixtures::ReadAll(doc.SaveToFile(Path(QStringLiteral("clean.jpg"))));
    ASSERT_TRUE(png.startsWith("\x89PNG") && jpeg.startsWith("\xFF\xD8"));
    const qsizetype afterHeader = 8 + 25; // the signature and IHDR

    TPdfParts text;
    text.resources = " /Font << /F1 6 0 R >>";
    text.content = "BT /F1 12 Tf 10 10 Td (secret) Tj ET";
    text.more = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    TPdfParts font;
    font.resources = text.resources;
    font.more = text.more;
    TPdfParts annotation;
    annotation.page = " /Annots [6 0 R]";
    annotation.more = {"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (note) >>"};
    TPdfParts title;
    title.trailer = " /Info 6 0 R";
    title.more = {"<< /Title (secret.pdf) >>"};
    TPdfParts script;
    script.catalog = " /OpenAction << /S /JavaScript /JS (app.alert(1)) >>";
    TPdfParts embedded;
    embedded.catalog = " /Names << /EmbeddedFiles << /Names [(a.txt) 6 0 R] >> >>";
    embedded.more = {"<< /Type /Filespec /F (a.txt) >>"};
    TPdfParts twoImages;
    twoImages.xobjects = " /Im1 4 0 R";
    twoImages.content = "q 10 0 0 10 0 0 cm /Im1 Do Q";
    TPdfParts dct;
    dct.image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                "/BitsPerComponent 8 /Filter /DCTDecode /Length 1 >>\nstream\n\x80\nendstream";

    const struct {
        const char* name;
        QByteArray bytes;
        const char* found;
    } cases[] = {
        {"text.pdf", MakePdf(text), "text"},
        {"font.pdf", MakePdf(font), "fonts"},
        {"annotation.pdf", MakePdf(annotation), "annotations"},
        {"title.pdf", MakePdf(title), "/Info /Title"},
        {"script.pdf", MakePdf(script), "catalog: /OpenAction"},
        {"embedded.pdf", MakePdf(embedded), "catalog: /Names"},
        {"two-images.pdf", MakePdf(twoImages), "2 objects drawn"},
        {"dct.pdf", MakePdf(dct), "not losslessly compressed (/DCTDecode)"},
        {"text.png", png.left(afterHeader) + Chunk("tEXt", "Title\0secret.pdf") + png.mid(afterHeader),
         "chunk tEXt"},
        {"comment.jpg", jpeg.left(2) + QByteArray("\xFF\xFE\x00\x0Csecret.pdf", 14) + jpeg.mid(2),
         "a comment (COM)"},
        {"notes.txt", "plain text\n", "not a PDF, PNG or JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVerification result = VerifyFile(Write(QString::fromLatin1(c.name), c.bytes));
        EXPECT_FALSE(result.PixelOnly());
        EXPECT_TRUE(AnyFindingHas(result, c.found)) << result.findings.join(u'\n').toStdString();
    }
    // The frame the failing cases are made in passes alone.
    const TVerification plain = VerifyFile(Write(QStringLiteral("plain.pdf"), MakePdf({})));
    EXPECT_TRUE(plain.PixelOnly()) << plain.findings.join(u'\n').toStdString();
}

// A save whose file fails the check keeps nothing: the target as it was, no numbered file,
// no temporary file, and the program's error listing the findings.
TEST_F(VerifyTest, ASaveThatFailsTheCheckKeepsNothing) {
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("pages3.pdf")));
    const QString target = Write(QStringLiteral("target.pdf"), "the earlier file");
    QStringList checked;
    doc.SetOutputCheck([&](const QByteArray& bytes, const QString& name) {
        EXPECT_FALSE(bytes.isEmpty());
        checked << QFileInfo(name).fileName();
        return QStringList{QStringLiteral("page 1: text"), QStringLiteral("/Info /Title")};
    });
    for (const QString& name : {QStringLiteral("target.pdf"), QStringLiteral("pages.png")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            doc.SaveToFile(Path(name));
            ADD_FAILURE() << "saved";
        } catch (const std::runtime_error& e) {
            const std::string description = DescriptionOf(e);
            EXPECT_NE(description.find("page 1: text; /Info /Title"), std::string::npos)
                << description;
        }
    }
    EXPECT_EQ(fixtures::ReadAll(target), "the earlier file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.pdf"});
    // The numbered pages were all checked before any was kept.
    EXPECT_EQ(checked, QStringList({"target.pdf", "pages-0.png", "pages-1.png", "pages-2.png"}));
}

TEST_F(VerifyTest, AFileThatCannotBeReadIsTheProgramsErrorNamingIt) {
    const QString missing = Path(QStringLiteral("missing.pdf"));
    const QString broken = Write(QStringLiteral("broken.pdf"), "%PDF-1.4\nnothing else\n");
    for (const QString& file : {missing, broken}) {
        SCOPED_TRACE(file.toStdString());
        try {
            VerifyFile(file);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(DescriptionOf(e).rfind(file.toStdString() + ": ", 0), 0u) << DescriptionOf(e);
        }
    }
}

} // namespace
} // namespace inkveil
