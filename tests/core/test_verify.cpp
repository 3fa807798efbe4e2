// The check that a file holds page pixels and nothing else: the program's outputs pass, and
// each thing a PDF, PNG, JPEG, TIFF or BMP may carry besides its pixels, and each form of
// pixels the program does not write, is found and named.

#include "errors.h"
#include "fixtures.h"
#include "magic.h"
#include "verify.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>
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
// the catalog, of the page's images, of the page, of its resources, to its content, further
// objects from 6 on, and entries of the trailer; or the image and how it is drawn replaced.
struct TPdfParts {
    QByteArray catalog;
    QByteArray xobjects;
    QByteArray page;
    QByteArray resources;
    QByteArray content;
    std::vector<QByteArray> more;
    QByteArray trailer;
    QByteArray image = Pixel;
    QByteArray draw = "q 100 0 0 100 0 0 cm /Im0 Do Q\n";
};

QByteArray MakePdf(const TPdfParts& parts) {
    const QByteArray content = parts.draw + parts.content;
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

// The PDF updated the way an editor saves in place: a new revision of object 5 (the page's
// content) appended with its own table, the earlier one still in the file.
QByteArray WithUpdatedContent(const QByteArray& pdf, const QByteArray& content) {
    const qsizetype mark = pdf.lastIndexOf("startxref\n") + 10;
    const QByteArray previous = pdf.mid(mark, pdf.indexOf('\n', mark) - mark);
    QByteArray updated = pdf;
    const qsizetype object = updated.size();
    updated += "5 0 obj\n<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
               content + "\nendstream\nendobj\n";
    const qsizetype xref = updated.size();
    updated += "xref\n5 1\n" + QByteArray::number(object).rightJustified(10, '0') +
               " 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev " + previous +
               " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return updated;
}

// A little-endian TIFF with a 16-bit field of every entry of the tag in its directories set:
// at 0 the tag itself, at 8 the value of a short.
QByteArray WithTiffEntryField(QByteArray tiff, int tag, int field, int value) {
    const auto u16 = [&](qsizetype at) { return quint8(tiff[at]) | quint8(tiff[at + 1]) << 8; };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    for (qsizetype ifd = u32(4); ifd != 0;) {
        const int entries = u16(ifd);
        for (int k = 0; k < entries; ++k) {
            const qsizetype entry = ifd + 2 + 12 * k;
            if (u16(entry) == tag) {
                tiff[entry + field] = char(value & 0xFF);
                tiff[entry + field + 1] = char(value >> 8);
            }
        }
        ifd = u32(ifd + 2 + 12 * entries);
    }
    return tiff;
}

// A little-endian TIFF with every entry of tag `from` in its directories renamed `to`.
QByteArray WithTiffTagRenamed(const QByteArray& tiff, int from, int to) {
    return WithTiffEntryField(tiff, from, 0, to);
}

// A picture of 16 x 8 pixels: grey on the left, red on the right, one pixel half
// transparent.
QImage SmallPicture() {
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    image.setPixel(0, 0, qRgba(0, 0, 0, 128));
    return image;
}

// The image encoded by Qt.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The bytes with the byte at the first occurrence of the marker, plus offset, set.
QByteArray WithByteAfter(QByteArray bytes, const QByteArray& marker, int offset, char value) {
    const qsizetype at = bytes.indexOf(marker);
    if (at >= 0)
        bytes[at + offset] = value;
    return bytes;
}

// A one-pixel image of the PDF cases in the colour space, its samples as given.
QByteArray PdfImage(const QByteArray& space, const QByteArray& samples) {
    return "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace " + space +
           " /BitsPerComponent 8 /Length " + QByteArray::number(samples.size()) + " >>\nstream\n" +
           samples + "\nendstream";
}

class VerifyTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        fixtures::WriteAll(Path(name), bytes);
        return Path(name);
    }
    // SmallPicture as the image library's command-line tool writes it with the arguments, in
    // the format ("PNG", "TIFF", "BMP3", ...).
    QByteArray Converted(const QStringList& args, const QString& format) const {
        const QString source = Path(QStringLiteral("small.png"));
        const QString target = Path(QStringLiteral("converted"));
        SmallPicture().save(source);
        QByteArray err;
        EXPECT_EQ(fixtures::Run(QStringLiteral("convert"),
                                QStringList{source} + args + QStringList{format + u':' + target},
                                nullptr, &err),
                  0)
            << err.toStdString();
        const QByteArray bytes = fixtures::ReadAll(target);
        QFile::remove(target);
        return bytes;
    }

    QTemporaryDir dir;
};

// What the program writes passes, in every format it verifies, grey pages and colour pages
// alike; the page count is the document's.
TEST_F(VerifyTest, TheProgramsOutputsArePixelOnly) {
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("pages3.pdf")));
    doc.AddFile(fixtures::DataFile(QStringLiteral("alpha.png")));
    const QString grey = Path(QStringLiteral("grey.pdf"));
    fixtures::MakeNumberedPdf(grey, 1, 120, 90);
    doc.AddFile(grey);
    doc.SetPageIndex(0);
    doc.DrawBox(0, 10, 10, 50, 20);
    // Both forms are written: colour pages and grey pages.
    ASSERT_EQ(doc.GetPageChannels(0), 3);
    ASSERT_EQ(doc.GetPageChannels(4), 1);

    const TVerification pdf = VerifyFile(doc.SaveToFile(Path(QStringLiteral("out.pdf"))));
    EXPECT_TRUE(pdf.PixelOnly()) << pdf.findings.join(u'\n').toStdString();
    EXPECT_EQ(pdf.pages, 5);
    const TVerification tiff = VerifyFile(doc.SaveToFile(Path(QStringLiteral("out.tif"))));
    EXPECT_TRUE(tiff.PixelOnly()) << tiff.findings.join(u'\n').toStdString();
    EXPECT_EQ(tiff.pages, 5);
    for (const QString& format :
         {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("bmp")}) {
        doc.SaveToFile(Path(QStringLiteral("page.") + format));
        const QStringList written =
            QDir(dir.path()).entryList({QStringLiteral("page-*.") + format}, QDir::Files);
        ASSERT_EQ(written.size(), 5);
        for (const QString& file : written) {
            SCOPED_TRACE(file.toStdString());
            const TVerification page = VerifyFile(Path(file));
            EXPECT_TRUE(page.PixelOnly()) << page.findings.join(u'\n').toStdString();
            EXPECT_EQ(page.pages, 1);
        }
    }
}

TEST_F(VerifyTest, WhatIsBesidesThePixelsOrInAnotherFormIsFoundAndNamed) {
    // Our own PNG and JPEG, to which one thing is added.
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("alpha.png")));
    const QByteArray png = fixtures::ReadAll(doc.SaveToFile(Path(QStringLiteral("clean.png"))));
    const QByteArray jpeg = fixtures::ReadAll(doc.SaveToFile(Path(QStringLiteral("clean.jpg"))));
    const QByteArray tiff = fixtures::ReadAll(doc.SaveToFile(Path(QStringLiteral("clean.tif"))));
    const QByteArray bmp = fixtures::ReadAll(doc.SaveToFile(Path(QStringLiteral("clean.bmp"))));
    ASSERT_TRUE(png.startsWith("\x89PNG") && jpeg.startsWith("\xFF\xD8"));
    ASSERT_TRUE(tiff.startsWith("II*") && bmp.startsWith("BM"));
    // A BMP whose colour space is an embedded profile ('MBED', in the header written after
    // the file header and 56 bytes of the image header).
    QByteArray profiled = bmp;
    profiled.replace(14 + 56, 4, "DEBM");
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
    TPdfParts small;
    small.draw = "q 50 0 0 50 0 0 cm /Im0 Do Q\n";
    TPdfParts cropped;
    cropped.page = " /CropBox [0 0 50 100]";
    TPdfParts metadata;
    metadata.image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                     "/DeviceGray /BitsPerComponent 8 /Metadata 6 0 R /Length 1 >>\nstream\n"
                     "\x80\nendstream";
    metadata.more = {"<< /Type /Metadata /Subtype /XML /Length 6 >>\nstream\nsecret\nendstream"};
    TPdfParts unused;
    unused.more = {"<< /Title (secret.pdf) >>"};
    TPdfParts secretText;
    secretText.content = "BT (secret) Tj ET";
    TPdfParts dct;
    dct.image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                "/BitsPerComponent 8 /Filter /DCTDecode /Length 1 >>\nstream\n\x80\nendstream";
    TPdfParts palette;
    palette.image = PdfImage("[/Indexed /DeviceRGB 0 <FF0000>]", QByteArray(1, '\0'));
    TPdfParts cmyk;
    cmyk.image = PdfImage("/DeviceCMYK", QByteArray(4, '\0'));
    TPdfParts profile;
    profile.image = PdfImage("[/ICCBased 6 0 R]", QByteArray(1, '\x80'));
    profile.more = {"<< /N 1 /Length 6 >>\nstream\nsecret\nendstream"};

    // Forms of pixels the program does not write, made by Qt and by the image library.
    const QImage palettePicture = SmallPicture().convertToFormat(QImage::Format_Indexed8);
    const QImage deepPicture = SmallPicture().convertToFormat(QImage::Format_Grayscale16);
    const QStringList opaque = {QStringLiteral("-alpha"), QStringLiteral("off")};
    const auto with = [&](std::initializer_list<const char*> args) {
        QStringList list = opaque;
        for (const char* arg : args)
            list << QString::fromLatin1(arg);
        return list;
    };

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
        {"palette.pdf", MakePdf(palette), "colour space /Indexed (a palette)"},
        {"cmyk.pdf", MakePdf(cmyk), "colour space /DeviceCMYK (CMYK)"},
        {"profile.pdf", MakePdf(profile), "colour space /ICCBased (a colour profile)"},
        {"small-image.pdf", MakePdf(small), "the image is drawn at 0.0 0.0 50.0 50.0"},
        {"cropped.pdf", MakePdf(cropped), "the page shows 0.0 0.0 50.0 100.0"},
        {"image-metadata.pdf", MakePdf(metadata), "/Metadata (metadata)"},
        {"unused-object.pdf", MakePdf(unused), "1 object that nothing in the file uses"},
        {"updated.pdf", WithUpdatedContent(MakePdf(secretText), "q 100 0 0 100 0 0 cm /Im0 Do Q"),
         "1 earlier revision of the file"},
        {"after-end.pdf", MakePdf({}) + "BT (secret) Tj ET\n", "bytes after the end of the file"},
        {"text.png",
         png.left(afterHeader) + Chunk("tEXt", "Title\0secret.pdf") + png.mid(afterHeader),
         "chunk tEXt"},
        {"palette.png", Encoded(palettePicture, "PNG"), "colour type 3 (a palette)"},
        {"deep.png", Encoded(deepPicture, "PNG"), "16 bits a sample"},
        {"alpha.png", Encoded(SmallPicture(), "PNG"), "colour type 6 (RGB with an alpha channel)"},
        {"grey-alpha.png", Converted({"-colorspace", "Gray", "-define", "png:color-type=4"}, "PNG"),
         "colour type 4 (grey with an alpha channel)"},
        {"transparency.png",
         png.left(afterHeader) + Chunk("tRNS", QByteArray(6, '\xFF')) + png.mid(afterHeader),
         "chunk tRNS (transparency)"},
        {"suggested-palette.png",
         png.left(afterHeader) + Chunk("PLTE", QByteArray(3, '\0')) + png.mid(afterHeader),
         "chunk PLTE (a palette)"},
        {"interlaced.png", Converted(with({"-interlace", "PNG"}), "PNG"),
         "interlaced rows (Adam7)"},
        {"after-end.png", png + "secret", "6 bytes after IEND"},
        {"comment.jpg", jpeg.left(2) + QByteArray("\xFF\xFE\x00\x0Csecret.pdf", 14) + jpeg.mid(2),
         "a comment (COM)"},
        {"exif.jpg",
         jpeg.left(2) +
             QByteArray("\xFF\xE1\x00\x10"
                        "Exif\0\0secret.p",
                        18) +
             jpeg.mid(2),
         "segment APP1 (EXIF)"},
        {"after-end.jpg", jpeg + "secret", "6 bytes after EOI"},
        {"cmyk.jpg", Converted(with({"-colorspace", "CMYK"}), "JPEG"), "4 components (CMYK)"},
        {"12-bit.jpg", WithByteAfter(jpeg, "\xFF\xC0", 4, 12), "12 bits a sample"},
        {"alpha.tif", Converted({}, "TIFF"), "page 1: 1 extra sample (an alpha channel)"},
        {"palette.tif", Converted(with({"-type", "Palette"}), "TIFF"),
         "page 1: photometric 3 (a palette)"},
        {"deep.tif", Converted(with({"-depth", "16"}), "TIFF"), "page 1: 16 bits a sample"},
        {"fax.tif", Converted(with({"-type", "Bilevel", "-compress", "Group4"}), "TIFF"),
         "page 1: 1 bit a sample"},
        {"fax-compressed.tif", Converted(with({"-type", "Bilevel", "-compress", "Group4"}), "TIFF"),
         "page 1: not losslessly compressed (compression 4, fax, 1 bit a pixel)"},
        {"jpeg.tif", Converted(with({"-compress", "JPEG"}), "TIFF"),
         "page 1: not losslessly compressed (compression 7, JPEG)"},
        {"cmyk.tif", Converted(with({"-colorspace", "CMYK"}), "TIFF"),
         "page 1: photometric 5 (CMYK)"},
        {"white-is-zero.tif", WithTiffEntryField(tiff, 262, 8, 0),
         "page 1: photometric 0 (WhiteIsZero)"},
        {"software.tif", WithTiffTagRenamed(tiff, 297, 305), "page 1: tag 305 (Software)"},
        {"name.tif", WithTiffTagRenamed(tiff, 297, 269), "tag 269 (DocumentName)"},
        {"after-end.bmp", bmp + "secret", "6 bytes after the pixels"},
        {"profile.bmp", profiled, "an embedded colour profile"},
        {"palette.bmp", Converted(with({"-type", "Palette"}), "BMP3"), "bits a pixel (a palette)"},
        {"alpha.bmp", Converted({}, "BMP"), "32 bits a pixel (an alpha channel)"},
        {"rle.bmp", Converted(with({"-type", "Palette", "-compress", "RLE"}), "BMP3"),
         "compression 1 (RLE)"},
        {"notes.txt", "plain text\n", "not a PDF, PNG, JPEG, TIFF or BMP"},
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
        TVerification result = VerifyBytes(bytes, name);
        result.findings << QStringLiteral("page 1: text") << QStringLiteral("/Info /Title");
        return result;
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

// The file must hold the document's pages: as many, each of its pixel size. A save that
// passes says how many pages it checked.
TEST_F(VerifyTest, AFileWithoutTheDocumentsPagesFailsTheSave) {
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("pages3.pdf")));
    doc.AddFile(fixtures::DataFile(QStringLiteral("alpha.png")));
    EXPECT_EQ(doc.GetVerifiedPages(), 0);
    for (const QString& name : {QStringLiteral("out.pdf"), QStringLiteral("out.tif")}) {
        doc.SaveToFile(Path(name));
        EXPECT_EQ(doc.GetVerifiedPages(), 4) << name.toStdString();
    }

    const struct {
        const char* name;
        std::function<void(TVerification&)> change;
        const char* found;
    } cases[] = {
        {"a page fewer", [](TVerification& r) { --r.pages; r.pageSizes.pop_back(); },
         "the file holds 3 pages, the document 4"},
        {"a page narrower", [](TVerification& r) { r.pageSizes[3].rwidth() -= 1; },
         "page 4 holds"},
        {"no single image", [](TVerification& r) { r.pageSizes[1] = QSize(); },
         "page 2 holds no single image pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetOutputCheck([&](const QByteArray& bytes, const QString& name) {
            TVerification result = VerifyBytes(bytes, name);
            c.change(result);
            return result;
        });
        try {
            doc.SaveToFile(Path(QStringLiteral("changed.pdf")));
            ADD_FAILURE() << "saved";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(DescriptionOf(e).find(c.found), std::string::npos) << DescriptionOf(e);
        }
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("changed.pdf"))));
    }
    EXPECT_EQ(doc.GetVerifiedPages(), 4);
}

// The check sees the file as it lies on the disk, and what it saw is what is kept, byte for
// byte, for one file and for numbered files alike.
TEST_F(VerifyTest, TheFileCheckedIsTheFileKept) {
    TMagickSession session;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile(QStringLiteral("pages3.pdf")));
    doc.AddFile(fixtures::DataFile(QStringLiteral("photo.jpg")));
    std::map<QString, QByteArray> checked;
    doc.SetOutputCheck([&](const QByteArray& bytes, const QString& name) {
        checked[name] = QByteArray(bytes.constData(), bytes.size());
        return VerifyBytes(bytes, name);
    });
    for (const QString& name :
         {QStringLiteral("kept.pdf"), QStringLiteral("kept.tif"), QStringLiteral("kept.png")}) {
        SCOPED_TRACE(name.toStdString());
        checked.clear();
        doc.SaveToFile(Path(name));
        ASSERT_EQ(checked.size(), name.endsWith(u".png") ? 4u : 1u);
        ASSERT_EQ(QStringList(doc.GetSavedFiles()).size(), int(checked.size()));
        for (const QString& file : doc.GetSavedFiles()) {
            ASSERT_TRUE(checked.count(file)) << file.toStdString();
            EXPECT_FALSE(checked[file].isEmpty());
            EXPECT_EQ(fixtures::ReadAll(file), checked[file]) << file.toStdString();
        }
    }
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
