// Photos and scans that record an orientation (EXIF in a JPEG, the orientation tag of a TIFF)
// become pages as every viewer shows them: the page has the turned size, a corner marked in the
// stored pixels stands where a viewer shows it, and every file saved holds the turned page with
// nothing left in it that would turn it once more.

#include "fixtures.h"
#include "magic.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using inkveil::TMyMagic;

namespace {

// The picture as stored: 96 x 48 pixels of white paper with a red square in its top-left
// corner, 100 dpi across and 200 dpi down so that a quarter turn shows in the resolution too.
constexpr int Width = 96;
constexpr int Height = 48;
constexpr int Mark = 16;
constexpr int DotsPerMeterAcross = 3937; // 100 dpi
constexpr int DotsPerMeterDown = 7874;   // 200 dpi

QImage StoredPicture() {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, Mark, Mark, Qt::red);
    painter.end();
    image.setDotsPerMeterX(DotsPerMeterAcross);
    image.setDotsPerMeterY(DotsPerMeterDown);
    return image;
}

// The JPEG with an EXIF segment recording the orientation put right after its start marker:
// a TIFF header and one directory of one entry, orientation (tag 0x0112), a SHORT.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray tiff("MM\0\x2a", 4);
    const auto put16 = [&tiff](quint16 v) {
        const quint16 be = qToBigEndian(v);
        tiff.append(reinterpret_cast<const char*>(&be), 2);
    };
    const auto put32 = [&tiff](quint32 v) {
        const quint32 be = qToBigEndian(v);
        tiff.append(reinterpret_cast<const char*>(&be), 4);
    };
    put32(8);                    // the first directory follows the header
    put16(1);                    // one entry
    put16(0x0112);               // orientation
    put16(3);                    // SHORT
    put32(1);                    // one value
    put16(quint16(orientation)); // the value, left-aligned in the entry's four bytes
    put16(0);                    // the rest of the four bytes
    put32(0);                    // no further directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const quint16 length = qToBigEndian(quint16(payload.size() + 2));
    const QByteArray segment =
        QByteArray("\xff\xe1", 2) + QByteArray(reinterpret_cast<const char*>(&length), 2) + payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

enum class Corner { TopLeft, TopRight, BottomRight, BottomLeft };

// How a picture is stored: a JPEG with an EXIF orientation (none when 0), or a TIFF whose
// orientation tag the image library's tool writes.
struct TStored {
    const char* name;
    const char* file;
    int orientation;
    bool tiff;
    // Where a viewer shows the stored top-left corner, and whether it shows the picture on
    // its side (height and width swapped).
    Corner shown;
    bool quarterTurn;
};

const TStored Stored[] = {
    {"JpegWithoutExif", "none.jpg", 0, false, Corner::TopLeft, false},
    {"JpegUpright", "o1.jpg", 1, false, Corner::TopLeft, false},
    {"JpegMirrored", "o2.jpg", 2, false, Corner::TopRight, false},
    {"JpegUpsideDown", "o3.jpg", 3, false, Corner::BottomRight, false},
    {"JpegTurnedRight", "o6.jpg", 6, false, Corner::TopRight, true},
    {"JpegMirroredAndTurned", "o7.jpg", 7, false, Corner::BottomRight, true},
    {"JpegTurnedLeft", "o8.jpg", 8, false, Corner::BottomLeft, true},
    {"TiffTurnedRight", "o6.tif", 6, true, Corner::TopRight, true},
};

void PrintTo(const TStored& stored, std::ostream* os) {
    *os << stored.name;
}

// The TIFF orientation names of the image library's tool.
const char* OrientName(int orientation) {
    switch (orientation) {
    case 6:
        return "right-top";
    case 8:
        return "left-bottom";
    default:
        return "top-left";
    }
}

QString MakeStored(const TStored& stored, const QDir& dir) {
    const QString path = dir.filePath(stored.file);
    if (stored.tiff) {
        const QString source = dir.filePath("source.png");
        if (!StoredPicture().save(source))
            return {};
        QByteArray err;
        if (fixtures::Run("convert",
                          {source, "-orient", OrientName(stored.orientation), "TIFF:" + path},
                          nullptr, &err) != 0)
            return {};
        return path;
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!StoredPicture().save(&buffer, "JPG", 95))
            return {};
    }
    fixtures::WriteAll(path,
                       stored.orientation ? WithExifOrientation(jpeg, stored.orientation) : jpeg);
    return path;
}

bool Red(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool White(QRgb c) {
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
}

// The middle of the mark's square in each corner of an image of the size.
QPoint CornerPoint(Corner corner, QSize size) {
    const int near = Mark / 2;
    switch (corner) {
    case Corner::TopLeft:
        return {near, near};
    case Corner::TopRight:
        return {size.width() - 1 - near, near};
    case Corner::BottomRight:
        return {size.width() - 1 - near, size.height() - 1 - near};
    case Corner::BottomLeft:
        return {near, size.height() - 1 - near};
    }
    return {};
}

// The picture shows its mark in the expected corner alone, the other three corners white.
void ExpectMarkIn(const QImage& image, Corner expected) {
    for (const Corner corner :
         {Corner::TopLeft, Corner::TopRight, Corner::BottomRight, Corner::BottomLeft}) {
        const QPoint at = CornerPoint(corner, image.size());
        const QRgb colour = image.pixel(at);
        if (corner == expected)
            EXPECT_TRUE(Red(colour)) << "no mark at " << at.x() << ',' << at.y() << ": "
                                     << QColor(colour).name().toStdString();
        else
            EXPECT_TRUE(White(colour)) << "not paper at " << at.x() << ',' << at.y() << ": "
                                       << QColor(colour).name().toStdString();
    }
}

class StoredOrientation : public ::testing::TestWithParam<TStored> {
protected:
    QTemporaryDir dir;
};

TEST_P(StoredOrientation, PageStandsAsViewersShowItInTheWindowAndInEverySavedFile) {
    const TStored& stored = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QString path = MakeStored(stored, QDir(dir.path()));
    ASSERT_FALSE(path.isEmpty());
    const QSize shownSize = stored.quarterTurn ? QSize(Height, Width) : QSize(Width, Height);

    TMyMagic doc;
    doc.AddFile(path);
    ASSERT_EQ(doc.GetPageCount(), 1);
    ASSERT_EQ(doc.GetPageSize(), shownSize);
    {
        SCOPED_TRACE("the page");
        ExpectMarkIn(doc.GetPixels(QRect(QPoint(), shownSize)), stored.shown);
    }

    // Saved and read again through intake (the window's page of the saved file), and as the
    // file itself decodes: the page stands as it did, turned once and only once.
    for (const char* extension : {".png", ".jpg", ".tif"}) {
        SCOPED_TRACE(extension);
        const QString saved = dir.filePath(QStringLiteral("saved") + extension);
        doc.SaveToFile(saved);
        TMyMagic reopened;
        reopened.AddFile(saved);
        ASSERT_EQ(reopened.GetPageSize(), shownSize);
        ExpectMarkIn(reopened.GetPixels(QRect(QPoint(), shownSize)), stored.shown);
    }
    // A PDF holds the page as its one image.
    const QString pdf = dir.filePath(QStringLiteral("saved.pdf"));
    doc.SaveToFile(pdf);
    QByteArray err;
    ASSERT_EQ(fixtures::Run("pdfimages", {"-png", pdf, dir.filePath(QStringLiteral("image"))},
                            nullptr, &err),
              0)
        << err.toStdString();
    const QImage image(dir.filePath(QStringLiteral("image-000.png")));
    ASSERT_EQ(image.size(), shownSize);
    {
        SCOPED_TRACE("the PDF's image");
        ExpectMarkIn(image, stored.shown);
    }

    // The resolution turned with the pixels: a quarter turn swaps across and down.
    const QImage png(dir.filePath(QStringLiteral("saved.png")));
    ASSERT_EQ(png.size(), shownSize);
    ExpectMarkIn(png, stored.shown);
    const int across = stored.quarterTurn ? DotsPerMeterDown : DotsPerMeterAcross;
    const int down = stored.quarterTurn ? DotsPerMeterAcross : DotsPerMeterDown;
    EXPECT_NEAR(png.dotsPerMeterX(), across, 2);
    EXPECT_NEAR(png.dotsPerMeterY(), down, 2);
}

INSTANTIATE_TEST_SUITE_P(Every, StoredOrientation, ::testing::ValuesIn(Stored),
                         [](const ::testing::TestParamInfo<TStored>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
