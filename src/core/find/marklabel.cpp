/*
 * Turns find hits into burned marks and draws their labels. MarksOf pads each hit's boxes, clips
 * them to the page and gives the label that LabelFor picks to the hit's widest box. BurnMark then
 * fills each rectangle in the document and, for a labelled mark, lays LabelledBox's pixels over
 * the same area, with the text rendered by the image library in a contrasting colour. MarkLabelOf
 * reads the command-line value into the mode LabelFor switches on, and CountsByKind tallies hits
 * per kind for a summary.
 */
#include "marklabel.h"

#include "errors.h"
#include "names.h"
#include "wandptr.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>

namespace inkveil {

namespace {

// A font with Cyrillic letters from the packages the program depends on; none found, labels
// are left out and the boxes stay plain.
const QString& LabelFont() {
    // The static is set on the first call only, so the candidates are looked up once per run.
    static const QString font = [] {
        for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"}) {
            if (QFile::exists(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        }
        // An empty path makes LabelledBox return plain boxes.
        return QString();
    }();
    return font;
}

// Labels smaller than this many pixels high cannot be read, and are left out.
constexpr double SmallestLabel = 6.0;

// Wand calls report failure as MagickFalse; the step name in the message tells which drawing stage
// failed.
void Check(MagickBooleanType ok, MagickWand* wand, const char* step) {
    if (ok == MagickFalse)
        RaiseError(std::string("cannot draw the label of a mark (") + step + "): " +
                   WandErrorText(wand));
}

// The colour as the image library writes it, "#RRGGBB".
std::string ColourName(std::uint32_t colour) {
    // Seven characters and the terminating null; each component is masked to one byte, so two hex
    // digits always fit. Example: 0x0000FF, red in the low byte, gives "#FF0000".
    char name[8];
    std::snprintf(name, sizeof name, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return name;
}

// Black on light boxes, white on dark ones (relative luminance, sRGB weights).
std::uint32_t ContrastingColour(std::uint32_t colour) {
    // Example: yellow 0x00FFFF gives 0.2126*255 + 0.7152*255 ≈ 236.6, above 140, so the text is
    // black.
    const double luminance = 0.2126 * (colour & 0xFF) + 0.7152 * ((colour >> 8) & 0xFF) +
                             0.0722 * ((colour >> 16) & 0xFF);
    return luminance > 140 ? 0x000000u : 0xFFFFFFu;
}

} // namespace

// The keywords are tested before the fallback, so "none", "kind" or "initials" can never be a
// fixed text.
std::optional<TMarkLabel> MarkLabelOf(const QString& value) {
    if (value.isEmpty())
        return std::nullopt;
    if (value == u"none")
        return TMarkLabel{};
    if (value == u"kind")
        return TMarkLabel{TMarkLabel::TMode::Kind, {}};
    if (value == u"initials")
        return TMarkLabel{TMarkLabel::TMode::Initials, {}};
    return TMarkLabel{TMarkLabel::TMode::Text, value};
}

QString LabelFor(const TFindHit& hit, const TMarkLabel& label) {
    // Built only when needed; a hit with no identifier is labelled "[заличено]".
    const auto kind = [&] {
        return u'[' +
               (hit.identifier ? IdentifierKindLabel(*hit.identifier) : QStringLiteral("заличено")) +
               u']';
    };
    switch (label.mode) {
    case TMarkLabel::TMode::None:
        return {};
    case TMarkLabel::TMode::Kind:
        return kind();
    case TMarkLabel::TMode::Initials:
        // An optional compared to a value is false when empty, so only person hits try initials;
        // empty initials fall back to the kind.
        if (hit.identifier == TIdentifier::Person) {
            const QString initials = InitialsOf(hit.text);
            if (!initials.isEmpty())
                return initials;
        }
        return kind();
    case TMarkLabel::TMode::Text:
        return label.text;
    }
    return {};
}

std::vector<TMark> MarksOf(const std::vector<TFindHit>& hits, const std::vector<QSize>& pageSizes,
                           const TMarkLabel& label) {
    std::vector<TMark> marks;
    for (const TFindHit& hit : hits) {
        // A hit on a page with no known size leaves no mark.
        if (hit.page < 0 || hit.page >= int(pageSizes.size()))
            continue;
        const QRect page(QPoint(0, 0), pageSizes[std::size_t(hit.page)]);
        // Marks from this index on belong to the current hit, so the widest-box search stays
        // within them.
        const std::size_t first = marks.size();
        for (const QRect& box : hit.boxes) {
            // A box without area marks nothing: padding it would burn a stray pixel.
            if (box.isEmpty())
                continue;
            const QRect mark =
                box.adjusted(-MarkPaddingX, -MarkPaddingY, MarkPaddingX, MarkPaddingY) & page;
            if (!mark.isEmpty())
                marks.push_back({hit.page, mark, {}});
        }
        // Every box was empty or clipped away: the hit gets no mark, and so no label.
        if (marks.size() == first)
            continue;
        // max_element keeps the first of equal widths, so a tie goes to the earliest box.
        const auto widest = std::max_element(
            marks.begin() + std::ptrdiff_t(first), marks.end(),
            [](const TMark& a, const TMark& b) { return a.rect.width() < b.rect.width(); });
        widest->label = LabelFor(hit, label);
    }
    return marks;
}

QImage LabelledBox(QSize size, std::uint32_t colour, const QString& label) {
    QImage box(size, QImage::Format_RGB888);
    box.fill(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    if (label.trimmed().isEmpty() || LabelFont().isEmpty() || size.isEmpty())
        return box;
    // A margin of a tenth of the height (one pixel at least) all round: the label never
    // touches the box's edge, let alone leaves it.
    const double margin = std::max(1.0, std::floor(size.height() / 10.0));
    // Example: a 40×12 box has margin max(1, floor(1.2)) = 1, leaving 38×10 for the text.
    const double roomWidth = size.width() - 2 * margin;
    const double roomHeight = size.height() - 2 * margin;
    if (roomWidth < SmallestLabel || roomHeight < SmallestLabel)
        return box;

    MagickWandPtr wand(NewMagickWand());
    DrawingWandPtr draw(NewDrawingWand());
    PixelWandPtr background(NewPixelWand());
    PixelWandPtr ink(NewPixelWand());
    PixelSetColor(background.get(), ColourName(colour).c_str());
    PixelSetColor(ink.get(), ColourName(ContrastingColour(colour)).c_str());
    Check(MagickNewImage(wand.get(), size_t(size.width()), size_t(size.height()), background.get()),
          wand.get(), "new image");
    const QByteArray font = QFile::encodeName(LabelFont());
    const QByteArray text = label.toUtf8();
    Check(DrawSetFont(draw.get(), font.constData()), wand.get(), "font");
    DrawSetFillColor(draw.get(), ink.get());
    DrawSetTextAntialias(draw.get(), MagickTrue);
    DrawSetTextEncoding(draw.get(), "UTF-8");

    // Metrics: [2] ascent, [3] descent (negative), [4] the text's advance width.
    const auto measure = [&](double points) {
        DrawSetFontSize(draw.get(), points);
        return MagickMetricsPtr(MagickQueryFontMetrics(wand.get(), draw.get(), text.constData()));
    };
    // The text starts as tall as the room and shrinks only if its measured size overflows.
    double points = roomHeight;
    MagickMetricsPtr metrics = measure(points);
    if (!metrics)
        return box;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const double width = metrics.get()[4];
        const double height = metrics.get()[2] - metrics.get()[3];
        const double scale = std::min(roomWidth / std::max(width, 1.0), roomHeight / std::max(height, 1.0));
        if (scale >= 1.0)
            break;
        // Scales by the overflow with 2% slack and rounds down to a quarter point. Example: 10
        // points at scale 0.8 gives floor(31.36)/4 = 7.75. After four tries, the check below drops
        // a label that still does not fit.
        points = std::floor(points * scale * 0.98 * 4) / 4;
        if (points < SmallestLabel)
            return box;
        metrics = measure(points);
        if (!metrics)
            return box;
    }
    const double width = metrics.get()[4];
    const double ascent = metrics.get()[2];
    const double height = metrics.get()[2] - metrics.get()[3];
    if (width > roomWidth || height > roomHeight)
        return box;
    // Centred horizontally; the baseline sits the ascent below the top of the vertically centred
    // text, whose height includes the negative descent.
    const double x = (size.width() - width) / 2;
    const double baseline = (size.height() - height) / 2 + ascent;
    Check(MagickAnnotateImage(wand.get(), draw.get(), x, baseline, 0, text.constData()), wand.get(),
          "text");
    // Three bytes per pixel, as in RGB888 and the "RGB" CharPixel export. A QImage scan line is
    // padded to four bytes, so the rows are copied one by one.
    const qsizetype row = qsizetype(size.width()) * 3;
    QByteArray pixels(row * size.height(), Qt::Uninitialized);
    Check(MagickExportImagePixels(wand.get(), 0, 0, size_t(size.width()), size_t(size.height()),
                                  "RGB", CharPixel, pixels.data()),
          wand.get(), "pixels");
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(pixels.constData() + y * row, row, reinterpret_cast<char*>(box.scanLine(y)));
    return box;
}

void BurnMark(TMyMagic& document, const TMark& mark, std::uint32_t colour) {
    const QRect& r = mark.rect;
    // The fill is drawn first so the label's pixels replace it; an unlabelled mark stays a plain
    // box.
    document.DrawBox(mark.page, colour, r.x(), r.y(), r.width(), r.height());
    if (!mark.label.isEmpty())
        document.SetPixels(mark.page, r.topLeft(), LabelledBox(r.size(), colour, mark.label));
}

QString CountsByKind(const std::vector<TFindHit>& hits) {
    // std::map keeps its keys sorted, so kinds come out in kAllIdentifiers order, and Texts, one
    // past the last index, comes last.
    std::map<int, int> counts;
    constexpr int Texts = int(kAllIdentifiers.size());
    for (const TFindHit& hit : hits)
        ++counts[hit.identifier ? int(std::find(kAllIdentifiers.begin(), kAllIdentifiers.end(),
                                                *hit.identifier) -
                                      kAllIdentifiers.begin())
                                : Texts];
    QStringList parts;
    for (const auto& [kind, count] : counts)
        parts << QStringLiteral("%1 %2")
                     .arg(kind == Texts ? QStringLiteral("текст")
                                        : IdentifierCountLabel(kAllIdentifiers[std::size_t(kind)]))
                     .arg(count);
    return parts.join(u", ");
}

} // namespace inkveil
