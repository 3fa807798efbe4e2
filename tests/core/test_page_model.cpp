// One page model for every kind of input and output: the pixels the window shows are the
// pixels every written file holds, whatever the source was (grey, palette, CMYK, 16-bit,
// transparent, PDF) and whatever the target is (PDF, PNG, JPEG, TIFF, BMP).

#include "fixtures.h"
#include "magic.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

using inkveil::TMyMagic;

namespace {

// The picture every input kind carries, 128 x 80 pixels: white paper, a black bar of ink,
// and (in the transparent kinds) black colour hidden under fully transparent pixels.
constexpr int Width = 128;
constexpr int Height = 80;
const QRect InkBar(8, 8, 112, 16);
const QRect Hidden(8, 48, 48, 24);
// Burned into every page after it is read.
const QRect Burn(64, 40, 40, 32);
constexpr std::uint32_t BurnColour = 0x0000FF; // red in the low byte

// Points well inside each area, clear of JPEG's 8 x 8 blocks along their edges.
const QPoint InkPoint(48, 16);
const QPoint HiddenPoint(28, 60);
const QPoint PaperPoint(116, 64);
const QPoint BurnPoint(84, 56);

QImage Picture(bool withHiddenInk) {
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(InkBar, Qt::black);
    painter.end();
    if (withHiddenInk) {
        for (int y = Hidden.top(); y <= Hidden.bottom(); ++y)
            for (int x = Hidden.left(); x <= Hidden.right(); ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, 0)); // black, fully transparent
    }
    return image;
}

// The image library's command-line tool makes the kinds Qt cannot write.
void Convert(const QStringList& args) {
    QByteArray err;
    ASSERT_EQ(fixtures::Run("convert", args, nullptr, &err), 0) << err.toStdString();
}

// How an input kind is made: the image library's command-line tool converts the picture
// (the transparent one where hidden is set) with these arguments into the file; Qt writes
// the transparent PNG itself; the PDF comes from PostScript.
enum class Maker { Convert, Qt, PostScript };

struct InputKind {
    const char* name;
    const char* file;
    Maker maker;
    bool hidden;      // the picture with ink hidden under transparent pixels
    QStringList args; // for Convert: what goes between the source and "FORMAT:file"
    const char* format;
    bool lossy; // JPEG inputs: compared within a tolerance
};

const InputKind Inputs[] = {
    {"RgbPng", "rgb.png", Maker::Convert, false, {}, "PNG24", false},
    {"GreyPng",
     "grey.png",
     Maker::Convert,
     false,
     {"-colorspace", "Gray", "-type", "Grayscale"},
     "PNG",
     false},
    {"PalettePng", "palette.png", Maker::Convert, false, {}, "PNG8", false},
    {"Deep16Png", "deep.png", Maker::Convert, false, {"-depth", "16"}, "PNG48", false},
    {"AlphaPngWithHiddenInk", "alpha.png", Maker::Qt, true, {}, "", false},
    {"Gif", "pic.gif", Maker::Convert, false, {}, "GIF", false},
    {"TransparentGif", "clear.gif", Maker::Convert, true, {}, "GIF", false},
    {"GreyJpeg",
     "grey.jpg",
     Maker::Convert,
     false,
     {"-colorspace", "Gray", "-quality", "95"},
     "JPEG",
     true},
    {"CmykJpeg",
     "cmyk.jpg",
     Maker::Convert,
     false,
     {"-colorspace", "CMYK", "-quality", "95"},
     "JPEG",
     true},
    {"CmykTiff", "cmyk.tif", Maker::Convert, false, {"-colorspace", "CMYK"}, "TIFF", false},
    {"BilevelTiff",
     "fax.tif",
     Maker::Convert,
     false,
     {"-type", "Bilevel", "-compress", "Group4"},
     "TIFF",
     false},
    {"Bmp", "pic.bmp", Maker::Convert, false, {}, "BMP3", false},
    {"Pdf", "page.pdf", Maker::PostScript, false, {}, "", false},
};

// Writes the input into the folder and returns its path.
QString MakeInput(const InputKind& kind, const QDir& dir) {
    const QString path = dir.filePath(kind.file);
    switch (kind.maker) {
    case Maker::Qt:
        Picture(kind.hidden).save(path);
        break;
    case Maker::Convert: {
        const QString source = dir.filePath("source.png");
        Picture(kind.hidden).save(source);
        Convert(QStringList{source} + kind.args + QStringList{kind.format + (":" + path)});
        break;
    }
    case Maker::PostScript:
        // 128 x 80 pixels at 150 dpi; PostScript counts from the bottom.
        fixtures::MakePdfFromPostScript(path, R"(%!PS
<< /PageSize [61.44 38.4] >> setpagedevice
72 150 div dup scale
0 setgray 8 56 112 16 rectfill
showpage
)");
        break;
    }
    return path;
}

struct OutputKind {
    const char* name;
    const char* extension;
    bool lossy;
    bool hasGrey; // a grey page is written in a grey form (a BMP has none but a palette)
};

const OutputKind Outputs[] = {
    {"Pdf", ".pdf", false, true},  {"Png", ".png", false, true},  {"Jpeg", ".jpg", true, true},
    {"Tiff", ".tif", false, true}, {"Bmp", ".bmp", false, false},
};

// The form a written file holds its one page in, as tools other than ours read it: "gray 8"
// or "srgb 8" (colour space, bits a sample).
QString WrittenForm(const QString& path) {
    QByteArray out;
    if (path.endsWith(".pdf")) {
        // page num type width height color comp bpc ...
        if (fixtures::Run("pdfimages", {"-list", path}, &out) != 0)
            return {};
        const QList<QByteArray> lines = out.trimmed().split('\n');
        if (lines.size() != 3)
            return QString::fromUtf8(out);
        const QList<QByteArray> columns = lines[2].simplified().split(' ');
        if (columns.size() < 8)
            return QString::fromUtf8(lines[2]);
        const QByteArray colour = columns[5] == "rgb" ? "srgb" : columns[5];
        return QString::fromUtf8(colour + ' ' + columns[7]);
    }
    if (fixtures::Run("identify", {"-format", "%[channels] %z", path}, &out) != 0)
        return {};
    return QString::fromUtf8(out.trimmed());
}

// The form the output holds a page of so many channels in.
QString ExpectedForm(const OutputKind& output, int channels) {
    return channels == 1 && output.hasGrey ? "gray 8" : "srgb 8";
}

// A written file decoded by tools other than ours, every alpha channel dropped: whatever
// colour a transparent pixel hides shows up here. A PDF's page image is taken out as it is
// stored.
QImage DecodedElsewhere(const QString& path, const QDir& work) {
    QString image = path;
    if (path.endsWith(".pdf")) {
        const QString prefix = work.filePath("extracted");
        QByteArray err;
        if (fixtures::Run("pdfimages", {"-png", path, prefix}, nullptr, &err) != 0)
            return {};
        image = prefix + "-000.png";
    }
    QByteArray ppm, err;
    if (fixtures::Run("convert",
                      {image, "-alpha", "off", "-colorspace", "sRGB", "-depth", "8", "PPM:-"}, &ppm,
                      &err) != 0)
        return {};
    return QImage::fromData(ppm, "PPM").convertToFormat(QImage::Format_RGB32);
}

int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

class OutputKinds : public ::testing::TestWithParam<std::tuple<InputKind, OutputKind>> {
protected:
    QTemporaryDir dir;
};

TEST_P(OutputKinds, WrittenFileHoldsWhatTheWindowShows) {
    const auto& [input, output] = GetParam();
    const QDir folder(dir.path());
    const QString source = MakeInput(input, folder);
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    TMyMagic doc;
    doc.AddFile(source);
    ASSERT_EQ(doc.GetPageSize(), QSize(Width, Height));
    // Every picture is black and white: grey, held in one channel, whatever the file's form.
    const int channelsRead = doc.GetPageChannels(0);
    EXPECT_EQ(channelsRead, 1);
    QImage read;
    doc.DrawToBitmap(read);
    const QImage underBurn = doc.GetPixels(Burn);
    doc.DrawBox(BurnColour, Burn.x(), Burn.y(), Burn.width(), Burn.height());
    EXPECT_EQ(doc.GetPageChannels(0), 3) << "a colour burn makes the page RGB";
    QImage shown;
    doc.DrawToBitmap(shown);

    // What the window shows: paper white, ink black, hidden ink not shown, the burn red.
    const int inputTolerance = input.lossy ? 24 : 0;
    EXPECT_LE(Distance(shown.pixel(PaperPoint), qRgb(255, 255, 255)), inputTolerance);
    EXPECT_LE(Distance(shown.pixel(InkPoint), qRgb(0, 0, 0)), inputTolerance);
    EXPECT_LE(Distance(shown.pixel(HiddenPoint), qRgb(255, 255, 255)), inputTolerance);
    EXPECT_EQ(shown.pixel(BurnPoint), qRgb(255, 0, 0));
    // GetPixel reads the same pixels.
    const QRgba64 ink = doc.GetPixel(InkPoint.x(), InkPoint.y());
    EXPECT_EQ(qRgb(ink.red8(), ink.green8(), ink.blue8()), shown.pixel(InkPoint));

    const QString target = folder.filePath(QString("out") + output.extension);
    EXPECT_EQ(doc.SaveToFile(target), target);
    EXPECT_EQ(WrittenForm(target), ExpectedForm(output, 3));
    const QImage written = DecodedElsewhere(target, folder);
    ASSERT_EQ(written.size(), QSize(Width, Height)) << "could not decode " << target.toStdString();
    if (!output.lossy) {
        EXPECT_EQ(written, shown) << "a lossless file holds exactly the shown pixels";
    } else {
        for (const QPoint& p : {PaperPoint, InkPoint, HiddenPoint, BurnPoint})
            EXPECT_LE(Distance(written.pixel(p), shown.pixel(p)), 40)
                << "at " << p.x() << "," << p.y();
    }

    // The burn undone (the pixels from before written back): the page is as it was read, held
    // and written in the form it was read in.
    doc.SetPixels(Burn.topLeft(), underBurn);
    EXPECT_EQ(doc.GetPageChannels(0), channelsRead);
    QImage undone;
    doc.DrawToBitmap(undone);
    EXPECT_EQ(undone, read);
    const QString again = folder.filePath(QString("undone") + output.extension);
    EXPECT_EQ(doc.SaveToFile(again), again);
    EXPECT_EQ(WrittenForm(again), ExpectedForm(output, channelsRead));
    const QImage writtenAgain = DecodedElsewhere(again, folder);
    ASSERT_EQ(writtenAgain.size(), QSize(Width, Height))
        << "could not decode " << again.toStdString();
    if (!output.lossy) {
        EXPECT_EQ(writtenAgain, read) << "a lossless file holds exactly the shown pixels";
    } else {
        for (const QPoint& p : {PaperPoint, InkPoint, HiddenPoint, BurnPoint})
            EXPECT_LE(Distance(writtenAgain.pixel(p), read.pixel(p)), 40)
                << "at " << p.x() << "," << p.y();
    }
}

std::string KindName(const testing::TestParamInfo<std::tuple<InputKind, OutputKind>>& info) {
    return std::string(std::get<0>(info.param).name) + "To" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Every, OutputKinds,
                         testing::Combine(testing::ValuesIn(Inputs), testing::ValuesIn(Outputs)),
                         KindName);

// The PDF is written the same way whatever decimal separator the user's locale has.
TEST(LocaleTest, PdfIsWrittenTheSameUnderADecimalComma) {
    QTemporaryDir dir;
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("photo.jpg")); // 64 x 48 at 150 dpi: 30.72 x 23.04 pt

    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    doc.SaveToFile(dir.filePath("c.pdf"));
    ASSERT_NE(std::setlocale(LC_ALL, "bg_BG.UTF-8"), nullptr) << "bg_BG.UTF-8 is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const auto restore = [&] { std::setlocale(LC_ALL, saved.c_str()); };
    try {
        doc.SaveToFile(dir.filePath("bg.pdf"));
    } catch (...) {
        restore();
        throw;
    }
    restore();

    EXPECT_EQ(fixtures::ReadAll(dir.filePath("bg.pdf")), fixtures::ReadAll(dir.filePath("c.pdf")));
    QByteArray info;
    ASSERT_EQ(fixtures::Run("pdfinfo", {dir.filePath("bg.pdf")}, &info), 0);
    EXPECT_TRUE(info.contains(" 30.72 x 23.04 pts")) << info.toStdString();
}

} // namespace
