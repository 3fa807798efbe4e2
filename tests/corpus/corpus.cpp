/*
 * Turns seeded document layouts into corpus files with a JSON truth beside each one. WriteDocument
 * lays out one document and then takes one of three paths. The text variant paints the layout
 * straight into a PDF. The scan variant renders each page through RenderScan into a PNG, or into
 * an image-only PDF. The photo variant renders each page through RenderPhoto into its own JPEG,
 * sometimes with an EXIF orientation. WriteLongText joins layouts of every kind into one long text
 * PDF. Every path records each page's pixel size as the program holds it, and a transform from
 * layout units to those pixels; AddTruth maps the layout's marks and words through that transform
 * before WriteTruth writes the JSON.
 */
#include "corpus.h"

#include "documents.h"
#include "layout.h"
#include "random.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace inkveil::corpus {

using namespace Qt::StringLiterals;

namespace {

// Pairs a document kind with the short name used in file names and in the truth's "document"
// field; both lookups below search kDocumentNames in order.
struct TNames {
    TDocumentKind document;
    const char16_t* name;
};

constexpr TNames kDocumentNames[] = {
    {TDocumentKind::CourtAct, u"court-act"},     {TDocumentKind::Invoice, u"invoice"},
    {TDocumentKind::Contract, u"contract"},      {TDocumentKind::Form, u"form"},
    {TDocumentKind::BankLetter, u"bank-letter"}, {TDocumentKind::Email, u"email"},
    {TDocumentKind::Payroll, u"payroll"}};

// Every failure in this file ends here, so callers see the std::runtime_error the header promises;
// toStdString gives the message as UTF-8.
[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// ---- Where a page's layout lands ----

// The pixel size of a page of the layout drawn at the resolution, as a renderer rounds it.
QSize PageSizeAt(double dpi) {
    // Scales the layout's page extent by dpi over kLayoutDpi and rounds each side to the nearest
    // pixel, so kProgramDpi gives the size of a rendered PDF page and kScanDpi the size of a scan.
    return QSize(int(std::lround(kPageWidth * dpi / kLayoutDpi)),
                 int(std::lround(kPageHeight * dpi / kLayoutDpi)));
}

// A uniform scale from layout units to pixels at the resolution; unlike PageSizeAt it keeps
// fractions, so truth boxes are not rounded here.
QTransform ScaleTo(double dpi) {
    return QTransform::fromScale(dpi / kLayoutDpi, dpi / kLayoutDpi);
}

// mapRect returns the axis-aligned rectangle around the mapped corners, so under the scan's tilt
// or the photo's perspective each box grows to cover the slanted text rather than following its
// outline.
TTruthMark MapMark(const TMark& mark, const QTransform& transform, int page) {
    TTruthMark mapped{mark.kind, mark.text, page, {}};
    for (const QRectF& box : mark.boxes)
        mapped.boxes.push_back(transform.mapRect(box));
    return mapped;
}

// Adds what lies on the layout's page to the file's truth, on the file's page.
void AddTruth(TCorpusFile& file, const TLayout& layout, int layoutPage, int filePage,
              const QTransform& transform) {
    // Only marks on layoutPage are taken, and they are stamped with filePage, which can differ:
    // WriteLongText shifts pages, and each photo file holds its page as page 0.
    for (const TMark& mark : layout.Marks()) {
        if (mark.page != layoutPage)
            continue;
        const TTruthMark mapped = MapMark(mark, transform, filePage);
        // The role picks the list. Items and decoys keep their kind for the JSON; kept names go to
        // kept, and once per distinct text to keep, so a judge printed twice yields two kept marks
        // but one --keep name.
        switch (mark.role) {
        case TMarkRole::Item:
            file.items.push_back(mapped);
            break;
        case TMarkRole::Keep:
            file.kept.push_back(mapped);
            if (!file.keep.contains(mark.text))
                file.keep << mark.text;
            break;
        case TMarkRole::Decoy:
            file.decoys.push_back(mapped);
            break;
        }
    }
    // Words are read from the layout page by index, so layoutPage must be a valid index into
    // Pages().
    for (const TWord& word : layout.Pages()[std::size_t(layoutPage)].words)
        file.words.push_back({word.text, filePage, transform.mapRect(word.box)});
}

// ---- Pixels ----

// A grey image as numbers, for the scanner's and the camera's blur and noise.
struct TPlane {
    // Row-major samples, width times height of them; values may leave 0 to 255 while noise is
    // added and are clamped only when Byte turns them back into pixels.
    int width = 0;
    int height = 0;
    std::vector<float> values;
    // Index y * width + x; callers keep x and y inside the plane.
    float& at(int x, int y) { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// A 1-2-1 blur across and down: the softness of a scanner's or a phone's optics.
void Blur(TPlane& plane) {
    // One buffer long enough for a row or a column serves both passes. Each line is copied before
    // it is rewritten, so every output uses unblurred neighbours rather than ones already changed
    // in this pass.
    std::vector<float> row(std::size_t(std::max(plane.width, plane.height)));
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x)
            row[std::size_t(x)] = plane.at(x, y);
        // The first and last pixel of each row keep their values. Example: a row 0, 255, 0 becomes
        // 0, 127.5, 0.
        for (int x = 1; x + 1 < plane.width; ++x)
            plane.at(x, y) = 0.25f * row[std::size_t(x - 1)] + 0.5f * row[std::size_t(x)] +
                             0.25f * row[std::size_t(x + 1)];
    }
    // The vertical pass works on the horizontally blurred values, so together the passes apply a 3
    // by 3 kernel of 1-2-1 times 1-2-1 over 16, except on the border.
    for (int x = 0; x < plane.width; ++x) {
        for (int y = 0; y < plane.height; ++y)
            row[std::size_t(y)] = plane.at(x, y);
        for (int y = 1; y + 1 < plane.height; ++y)
            plane.at(x, y) = 0.25f * row[std::size_t(y - 1)] + 0.5f * row[std::size_t(y)] +
                             0.25f * row[std::size_t(y + 1)];
    }
}

unsigned char Byte(float value) {
    // Rounds to nearest and clamps, cutting off noise overshoot: -3.4 gives 0, 255.6 rounds to 256
    // and gives 255, and 127.5 gives 128.
    return static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
}

// The page as a flatbed scanner at 200 dpi gives it: grey paper and toner, turned by a small
// angle, a little blur, sensor noise and specks of dust. toScan: layout units to its pixels.
QImage RenderScan(const TPageDrawing& page, TRandom& random, QTransform& toScan) {
    // The image keeps the page's full size at scan resolution and the tilt happens inside it, so
    // the page's corners can fall just off the image.
    const QSize size = PageSizeAt(kScanDpi);
    // The tilt is drawn with a magnitude from 0.3 to 1.5 degrees and a sign decided by a coin.
    const double angle = random.Uniform(0.3, 1.5) * (random.Chance(0.5) ? 1 : -1);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const QPointF shift(random.Uniform(-10, 10), random.Uniform(-10, 10));
    // QTransform products apply from left to right: layout units to scan pixels, the page centre
    // to the origin, the turn, then back to the centre plus a shift of up to ten pixels each way.
    // The same transform is handed back through toScan, so the truth boxes follow the pixels.
    toScan = ScaleTo(kScanDpi) * QTransform::fromTranslate(-centre.x(), -centre.y()) *
             QTransform().rotate(angle) *
             QTransform::fromTranslate(centre.x() + shift.x(), centre.y() + shift.y());

    // The page is painted antialiased on white in colour first, and only then reduced to grey.
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setTransform(toScan);
        PaintPage(painter, page);
    }
    const QImage grey = drawn.convertToFormat(QImage::Format_Grayscale8);

    TPlane plane{size.width(), size.height(), {}};
    plane.values.resize(std::size_t(size.width()) * std::size_t(size.height()));
    // White maps to paper and black to toner: with paper 240 and toner 30, a grey of 128 becomes
    // 30 + 210 * 128 / 255, about 135.4.
    const float paper = float(random.Between(226, 244));
    const float toner = float(random.Between(22, 50));
    for (int y = 0; y < size.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < size.width(); ++x)
            plane.at(x, y) = toner + (paper - toner) * float(line[x]) / 255.0f;
    }
    // The blur comes before the noise, so the noise stays per pixel while the print is softened.
    Blur(plane);
    const float noise = float(random.Uniform(3, 7));
    for (float& value : plane.values)
        value += noise * float(random.Normal());
    // Dust: dark specks of one to three pixels.
    const int specks = int(double(size.width()) * size.height() * random.Uniform(1e-4, 3e-4));
    for (int k = 0; k < specks; ++k) {
        // The positions leave three pixels at the right and bottom, the extent of the largest
        // speck.
        const int x = random.Below(size.width() - 3);
        const int y = random.Below(size.height() - 3);
        const int extent = random.Between(1, 3);
        const float level = float(random.Between(20, 120));
        // Specks only darken, taking the minimum with their level. In a three-pixel speck the
        // cells where dx * dy is 2 or more, (1,2), (2,1) and (2,2), appear by chance, which leaves
        // ragged corners; specks of one or two pixels are always full.
        for (int dy = 0; dy < extent; ++dy)
            for (int dx = 0; dx < extent; ++dx)
                if (dx * dy < 2 || random.Chance(0.5))
                    plane.at(x + dx, y + dy) = std::min(plane.at(x + dx, y + dy), level);
    }

    QImage scan(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = scan.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            line[x] = Byte(plane.at(x, y));
    }
    // The PNG records its resolution: 200 / 0.0254 is about 7874 dots per metre.
    scan.setDotsPerMeterX(int(std::lround(kScanDpi / 0.0254)));
    scan.setDotsPerMeterY(int(std::lround(kScanDpi / 0.0254)));
    return scan;
}

// The page photographed by a phone on a desk: the sheet seen a little from the side and
// turned, its shadow, light falling off across it, a warm cast, blur and noise. toPhoto:
// layout units to the photo's pixels as viewers show it.
QImage RenderPhoto(const TPageDrawing& page, TRandom& random, QTransform& toPhoto) {
    // The photo is 1800 by 2400 pixels whatever the page. The sheet takes 1980 to 2180 pixels of
    // that height, and its width follows the page's aspect ratio.
    const QSize size(1800, 2400);
    const double sheetHeight = random.Uniform(1980, 2180);
    const double sheetWidth = sheetHeight * kPageWidth / kPageHeight;
    const QPointF centre(size.width() / 2.0 + random.Uniform(-40, 40),
                         size.height() / 2.0 + random.Uniform(-30, 30));
    // The edge further from the lens is shorter.
    const double far = random.Uniform(0.90, 0.97);
    // Four photos in five have the top edge farther away, shortened by the factor far; the rest
    // shorten the bottom edge.
    const bool topIsFar = random.Chance(0.8);
    const double top = topIsFar ? far : 1.0;
    const double bottom = topIsFar ? 1.0 : far;
    QPolygonF sheet;
    // The corners go clockwise from top-left around the origin, in the same order as paper below,
    // which quadToQuad needs in order to pair them.
    sheet << QPointF(-sheetWidth / 2 * top, -sheetHeight / 2)
          << QPointF(sheetWidth / 2 * top, -sheetHeight / 2)
          << QPointF(sheetWidth / 2 * bottom, sheetHeight / 2)
          << QPointF(-sheetWidth / 2 * bottom, sheetHeight / 2);
    const QTransform turn = QTransform().rotate(random.Uniform(-3.5, 3.5)) *
                            QTransform::fromTranslate(centre.x(), centre.y());
    // Each corner moves by up to 12 pixels before the turn and shift, so the sheet is not an exact
    // trapezoid.
    for (QPointF& corner : sheet)
        corner = turn.map(corner + QPointF(random.Uniform(-12, 12), random.Uniform(-12, 12)));
    QPolygonF paper;
    paper << QPointF(0, 0) << QPointF(kPageWidth, 0) << QPointF(kPageWidth, kPageHeight)
          << QPointF(0, kPageHeight);
    // toPhoto is a full perspective map from the page rectangle in layout units onto the jittered
    // quad; both the painting and the truth go through it.
    if (!QTransform::quadToQuad(paper, sheet, toPhoto))
        Fail(u"the sheet's corners make no perspective"_s);

    static const QColor desks[] = {QColor(142, 98, 62), QColor(118, 116, 108), QColor(52, 60, 78),
                                   QColor(170, 150, 120)};
    const QColor desk = desks[random.Below(int(std::size(desks)))];
    QImage photo(size, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        // A diagonal gradient of the desk colour, lighter at the start and darker at the far end,
        // whose slant depends on the random x of its end point.
        QLinearGradient gradient(0, 0, size.width() * random.Uniform(0.3, 1), size.height());
        gradient.setColorAt(0, desk.lighter(115));
        gradient.setColorAt(1, desk.darker(125));
        painter.fillRect(photo.rect(), gradient);
        // A soft shadow: the sheet's outline, offset and faded.
        painter.setPen(Qt::NoPen);
        // Six passes at alpha 14, each offset 3 pixels less than the one before, from (24, 27)
        // down to (9, 12). Where the passes overlap the shadow darkens, so it is deepest nearest
        // the sheet.
        for (int k = 6; k >= 1; --k) {
            painter.setBrush(QColor(0, 0, 0, 14));
            painter.drawPolygon(sheet.translated(6 + 3 * k, 9 + 3 * k));
        }
        // The sheet is filled off-white in photo pixels. The page is then painted through toPhoto,
        // and the clip, set after the transform and so in layout units, keeps the drawing inside
        // the sheet.
        painter.setBrush(QColor(250, 248, 240));
        painter.drawPolygon(sheet);
        painter.setTransform(toPhoto);
        painter.setClipRect(QRectF(0, 0, kPageWidth, kPageHeight));
        PaintPage(painter, page);
    }

    // Light: brighter on one side, darker towards the corners; a warm cast.
    const double base = random.Uniform(0.92, 1.0);
    const double across = random.Uniform(-0.22, 0.22);
    const double down = random.Uniform(-0.18, 0.18);
    const double vignette = random.Uniform(0.10, 0.22);
    // Red stays as it is while green and blue are scaled down, blue the most, which warms the
    // image.
    const double cast[3] = {1.0, random.Uniform(0.95, 0.99), random.Uniform(0.90, 0.96)};
    const float noise = float(random.Uniform(2, 4));
    TPlane channels[3];
    for (TPlane& channel : channels) {
        channel.width = size.width();
        channel.height = size.height();
        channel.values.resize(std::size_t(size.width()) * std::size_t(size.height()));
    }
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(photo.constScanLine(y));
        const double v = double(y) / size.height() - 0.5;
        for (int x = 0; x < size.width(); ++x) {
            const double u = double(x) / size.width() - 0.5;
            // u and v run from -0.5 to just under 0.5 across the photo. At the centre light equals
            // base. At a corner the vignette term is vignette * 2 * 0.5, so with base 0.96,
            // vignette 0.2 and no tilt, a corner keeps 0.76 of its brightness.
            const double light = base + across * u + down * v - vignette * (u * u + v * v) * 2;
            const int rgb[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            for (int c = 0; c < 3; ++c)
                channels[c].at(x, y) = float(rgb[c] * light * cast[c]);
        }
    }
    // Each channel is blurred and gets its own noise, so the photo's noise is coloured, unlike the
    // scan's single grey plane.
    for (TPlane& channel : channels) {
        Blur(channel);
        for (float& value : channel.values)
            value += noise * float(random.Normal());
    }
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(Byte(channels[0].at(x, y)), Byte(channels[1].at(x, y)),
                           Byte(channels[2].at(x, y)));
    }
    return photo;
}

// ---- Files ----

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The write fails when the file cannot be opened, when fewer bytes than given are written, or
    // when the flush fails; the message carries QFile's error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        Fail(path + u": "_s + file.errorString());
}

// Pages drawn into a PDF of A4 pages, each by its own painting in layout units.
template <class Paint>
void WritePdf(const QString& path, int pages, const QString& title, Paint paint) {
    {
        // The writer lives in its own scope so that its destructor finishes the PDF before the
        // size check below.
        QPdfWriter writer(path);
        // A resolution of kLayoutDpi with zero margins makes one painter unit one layout unit,
        // with the origin at the page corner, so layout coordinates paint unchanged.
        writer.setResolution(int(kLayoutDpi));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(u"inkveil_corpus"_s);
        QPainter painter;
        if (!painter.begin(&writer))
            Fail(path + u": cannot be written"_s);
        for (int k = 0; k < pages; ++k) {
            // newPage comes before every page but the first, so the page count matches pages.
            if (k > 0)
                writer.newPage();
            paint(painter, k);
        }
        painter.end();
    }
    // A missing file also reports size 0, so this check catches both an empty PDF and an absent
    // one.
    if (QFileInfo(path).size() == 0)
        Fail(path + u": nothing was written"_s);
}

// A JPEG with an EXIF block holding only the orientation, right after the start marker, where
// cameras put theirs.
QByteArray JpegWithOrientation(const QImage& image, int orientation) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // The buffer and writer close before the bytes are used; the quality is fixed at 86.
        writer.setQuality(86);
        if (!writer.write(image))
            Fail(u"JPEG: "_s + writer.errorString());
    }
    // Orientation 1 needs no turn, so such a JPEG carries no EXIF block at all.
    if (orientation == 1)
        return jpeg;
    // APP1 "Exif": a big-endian TIFF header, one directory of one entry: 0x0112 Orientation,
    // SHORT, one value.
    const unsigned char exif[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E',  'x',
        'i',  'f',  0x00, 0x00, 'M',  'M',
        0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
        0x00, 0x01, 0x01, 0x12, 0x00, 0x03,
        0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Inserting at byte 2 puts the segment right after the two-byte start-of-image marker. Only
    // the orientation byte varies, so orientation must fit in one byte.
    jpeg.insert(2, reinterpret_cast<const char*>(exif), int(sizeof exif));
    return jpeg;
}

QJsonArray BoxJson(const QRectF& box) {
    // Coordinates are rounded to one decimal: 12.345 becomes 123.45, rounds to 123, and so gives
    // 12.3.
    auto round = [](double value) { return std::round(value * 10) / 10; };
    return {round(box.x()), round(box.y()), round(box.width()), round(box.height())};
}

// Pages are written 1-based. withKind is false for kept names, whose kind is empty.
QJsonArray MarksJson(const std::vector<TTruthMark>& marks, bool withKind) {
    QJsonArray array;
    for (const TTruthMark& mark : marks) {
        QJsonObject object;
        if (withKind)
            object[u"kind"_s] = mark.kind;
        object[u"text"_s] = mark.text;
        object[u"page"_s] = mark.page + 1;
        QJsonArray boxes;
        for (const QRectF& box : mark.boxes)
            boxes.append(BoxJson(box));
        object[u"boxes"_s] = boxes;
        array.append(object);
    }
    return array;
}

void WriteTruth(const TCorpusFile& file) {
    QJsonObject truth;
    truth[u"file"_s] = QFileInfo(file.path).fileName();
    // A long text file holds no single kind and is labelled mixed; its variant keeps the default,
    // Text.
    truth[u"document"_s] = file.mixed ? u"mixed"_s : DocumentName(file.document);
    truth[u"variant"_s] = VariantName(file.variant);
    // JSON numbers are doubles, so the seed is exact only up to 2^53.
    truth[u"seed"_s] = double(file.seed);
    QJsonArray sizes;
    // One width and height pair per page of the file, in file page order.
    for (const QSize& size : file.pageSizes)
        sizes.append(QJsonArray{size.width(), size.height()});
    truth[u"page_sizes"_s] = sizes;
    truth[u"orientation"_s] = file.orientation;
    truth[u"keep"_s] = QJsonArray::fromStringList(file.keep);
    truth[u"items"_s] = MarksJson(file.items, true);
    truth[u"kept"_s] = MarksJson(file.kept, false);
    truth[u"decoys"_s] = MarksJson(file.decoys, true);
    QJsonArray words;
    for (const TTruthWord& word : file.words)
        words.append(QJsonObject{
            {u"page"_s, word.page + 1}, {u"text"_s, word.text}, {u"box"_s, BoxJson(word.box)}});
    truth[u"words"_s] = words;
    WriteBytes(file.truthPath, QJsonDocument(truth).toJson(QJsonDocument::Indented));
}

// The random stream of one file's pixels: apart from the wording's, so that the wording of a
// document is the same in all three variants.
TRandom PixelRandom(TDocumentKind document, TVariant variant, std::uint64_t seed) {
    // The pixel seed mixes seed, kind and variant, so each variant draws different noise.
    // LayOutDocument's seed ignores the variant, which is what keeps the wording equal across the
    // three.
    return TRandom(seed * 1000003ULL + std::uint64_t(document) * 131ULL +
                   std::uint64_t(variant) * 17ULL + 0x5EEDULL);
}

} // namespace

void MakeGuiApplication() {
    // Does nothing when any application object already exists, so a test may make its own first.
    if (QCoreApplication::instance())
        return;
    // The platform is set only when the environment names none, and it has to be set before the
    // application is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv, so both are static to outlive it.
    // The object is never deleted and lasts until the process exits.
    static int argc = 1;
    static char name[] = "inkveil-corpus";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

QString DocumentName(TDocumentKind document) {
    // A kind missing from the table gives an empty string.
    for (const TNames& names : kDocumentNames)
        if (names.document == document)
            return QString::fromUtf16(names.name);
    return {};
}

std::optional<TDocumentKind> DocumentByName(QStringView name) {
    // An exact, case-sensitive comparison with the table's names; any other text gives nullopt.
    for (const TNames& names : kDocumentNames)
        if (name == QStringView(names.name))
            return names.document;
    return std::nullopt;
}

QString VariantName(TVariant variant) {
    switch (variant) {
    case TVariant::Text:
        return u"text"_s;
    case TVariant::Scan:
        return u"scan"_s;
    case TVariant::Photo:
        return u"photo"_s;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

std::optional<TVariant> VariantByName(QStringView name) {
    // Parses by producing each variant's name and comparing, so it stays in step with VariantName.
    for (TVariant variant : kAllVariants)
        if (name == VariantName(variant))
            return variant;
    return std::nullopt;
}

std::vector<TCorpusFile> WriteDocument(TDocumentKind document, TVariant variant, std::uint64_t seed,
                                       const QString& folder) {
    // mkpath also succeeds when the folder already exists, so repeated runs write into it.
    if (!QDir().mkpath(folder))
        Fail(folder + u": the folder cannot be made"_s);
    // The layout depends only on document and seed, never on the variant.
    const TLayout layout = LayOutDocument(document, seed);
    const int pages = int(layout.Pages().size());
    // Stem example: folder out, Invoice, seed 3 and Scan give out/invoice-3.scan; the extensions
    // are appended below.
    const QString stem = QDir(folder).filePath(
        u"%1-%2.%3"_s.arg(DocumentName(document)).arg(seed).arg(VariantName(variant)));
    TRandom random = PixelRandom(document, variant, seed);
    auto newFile = [&](const QString& path, const QString& truthPath) {
        TCorpusFile file;
        file.path = path;
        file.truthPath = truthPath;
        file.document = document;
        file.variant = variant;
        file.seed = seed;
        return file;
    };

    std::vector<TCorpusFile> files;
    // The text PDF is painted straight from the layout, and its truth is given in pixels of a page
    // rendered at kProgramDpi, since that is how the program holds a PDF page.
    if (variant == TVariant::Text) {
        TCorpusFile file = newFile(stem + u".pdf"_s, stem + u".json"_s);
        WritePdf(file.path, pages, DocumentName(document), [&](QPainter& painter, int page) {
            PaintPage(painter, layout.Pages()[std::size_t(page)]);
        });
        for (int page = 0; page < pages; ++page) {
            file.pageSizes.push_back(PageSizeAt(kProgramDpi));
            AddTruth(file, layout, page, page, ScaleTo(kProgramDpi));
        }
        files.push_back(file);
    } else if (variant == TVariant::Scan) {
        // One page as an image; two as an image-only PDF, which the program renders at its
        // own resolution.
        const bool pdf = pages > 1;
        // Two or more pages cannot share one PNG, so they go into an image-only PDF; a single page
        // stays a PNG at scan resolution.
        TCorpusFile file = newFile(stem + (pdf ? u".pdf"_s : u".png"_s), stem + u".json"_s);
        std::vector<QImage> scans;
        for (int page = 0; page < pages; ++page) {
            QTransform toScan;
            // Scans draw from random in page order, so the noise on page 2 depends on page 1
            // having been rendered first.
            scans.push_back(RenderScan(layout.Pages()[std::size_t(page)], random, toScan));
            // Boxes must be in the pixels the program holds. For a PNG these are its own 200 dpi
            // pixels, so the factor is 1. For a PDF they are a page rendered at 150 dpi, so the
            // scan transform is scaled by 150 / 200 = 0.75.
            const double held = pdf ? kProgramDpi : kScanDpi;
            file.pageSizes.push_back(pdf ? PageSizeAt(kProgramDpi) : scans.back().size());
            AddTruth(file, layout, page, page,
                     toScan * QTransform::fromScale(held / kScanDpi, held / kScanDpi));
        }
        if (pdf) {
            WritePdf(file.path, pages, DocumentName(document), [&](QPainter& painter, int page) {
                // Each scan is stretched over the whole page in layout units, so the PDF page has
                // the scan's geometry.
                painter.drawImage(QRectF(0, 0, kPageWidth, kPageHeight), scans[std::size_t(page)]);
            });
        } else {
            QImageWriter writer(file.path, "png");
            if (!writer.write(scans.front()))
                Fail(file.path + u": "_s + writer.errorString());
        }
        files.push_back(file);
    } else {
        // Turned pixels on some documents, as a phone held sideways stores them.
        const int turn = int((seed + std::uint64_t(document)) % 4);
        const int orientation = turn == 0 ? 6 : turn == 1 ? 8 : 1;
        for (int page = 0; page < pages; ++page) {
            // One JPEG and one JSON per page, suffixed with the 1-based page number, for example
            // out/court-act-1.photo-2.jpg.
            const QString name = stem + u"-%1"_s.arg(page + 1);
            TCorpusFile file = newFile(name + u".jpg"_s, name + u".json"_s);
            QTransform toPhoto;
            const QImage photo = RenderPhoto(layout.Pages()[std::size_t(page)], random, toPhoto);
            // Only the stored pixels are turned. The truth keeps the unturned size and toPhoto,
            // which describe the photo as a viewer applying the orientation shows it.
            QImage stored = photo;
            if (orientation == 6)
                stored = photo.transformed(QTransform().rotate(-90));
            else if (orientation == 8)
                stored = photo.transformed(QTransform().rotate(90));
            // A phone names no paper size: 96 dpi, what viewers take when a file says nothing.
            stored.setDotsPerMeterX(3780);
            stored.setDotsPerMeterY(3780);
            WriteBytes(file.path, JpegWithOrientation(stored, orientation));
            file.orientation = orientation;
            file.pageSizes.push_back(photo.size());
            // Layout page page goes to file page 0, since each photo file holds a single page.
            AddTruth(file, layout, page, 0, toPhoto);
            files.push_back(file);
        }
    }
    // Truth files are written only after every image, so when an image write throws, this call
    // leaves no JSON behind.
    for (const TCorpusFile& file : files)
        WriteTruth(file);
    return files;
}

TCorpusFile WriteLongText(int pages, std::uint64_t seed, const QString& path) {
    // Whole documents, kinds in turn, until there are pages enough.
    std::vector<TLayout> layouts;
    int laid = 0;
    // Kinds cycle through kAllDocuments, and k / 7 raises the seed after each full round: the
    // first seven layouts use seed, the next seven seed + 1. The loop stops once at least pages
    // pages exist.
    for (std::uint64_t k = 0; laid < pages; ++k) {
        layouts.push_back(LayOutDocument(kAllDocuments[k % kAllDocuments.size()], seed + k / 7));
        laid += int(layouts.back().Pages().size());
    }
    // Pointers into layouts are taken only once it has stopped growing; pushing into it afterwards
    // could move its elements and leave these pointers dangling.
    std::vector<std::pair<const TLayout*, int>> order;
    for (const TLayout& layout : layouts)
        for (int page = 0; page < int(layout.Pages().size()); ++page)
            order.emplace_back(&layout, page);
    // Drops the surplus pages of the last layout, so the last document may end part-way.
    order.resize(std::size_t(pages));

    TCorpusFile file;
    file.path = path;
    // The truth sits beside the PDF, named after the complete base name: long.test.pdf gives
    // long.test.json.
    file.truthPath =
        QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + u".json"_s;
    file.seed = seed;
    file.mixed = true;
    if (!QDir().mkpath(QFileInfo(path).path()))
        Fail(path + u": its folder cannot be made"_s);
    WritePdf(path, pages, u"long"_s, [&](QPainter& painter, int page) {
        PaintPage(
            painter,
            order[std::size_t(page)].first->Pages()[std::size_t(order[std::size_t(page)].second)]);
    });
    // Every page is a text PDF page held at kProgramDpi; the truth of each comes from its source
    // layout page, renumbered to its place in the file.
    for (int page = 0; page < pages; ++page) {
        file.pageSizes.push_back(PageSizeAt(kProgramDpi));
        AddTruth(file, *order[std::size_t(page)].first, order[std::size_t(page)].second, page,
                 ScaleTo(kProgramDpi));
    }
    WriteTruth(file);
    return file;
}

} // namespace inkveil::corpus
