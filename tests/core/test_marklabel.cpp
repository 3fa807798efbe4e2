// The marks a burn over hits leaves: which label each box carries, the label drawn inside its
// box in a colour that stands out from it, and the counts of each kind.

#include "magic.h"
#include "marklabel.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace inkveil {
namespace {

// Gives the trace a std::string, so the Cyrillic label text shows up in gtest failure output.
std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

// Only the identifier, text and boxes are set. The default single 100 x 20 box is enough for tests
// that look only at the label.
TFindHit Hit(std::optional<TIdentifier> identifier, const QString& text,
             std::vector<QRect> boxes = {QRect(10, 10, 100, 20)}) {
    TFindHit hit;
    hit.identifier = identifier;
    hit.text = text;
    hit.boxes = std::move(boxes);
    return hit;
}

TEST(MarkLabels, EachModeNamesTheHitAsAsked) {
    using M = TMarkLabel::TMode;
    struct Case {
        std::optional<TIdentifier> identifier;
        const char16_t* text;
        TMarkLabel label;
        const char16_t* expected;
    };
    // Kind names the identifier in brackets, and a hit without one gets "[заличено]". Initials on
    // an identifier hit gives the same bracketed kind. Text mode returns its own text whatever the
    // hit holds.
    const std::vector<Case> cases = {
        {TIdentifier::Egn, u"6101047500", {M::None, {}}, u""},
        {TIdentifier::Egn, u"6101047500", {M::Kind, {}}, u"[ЕГН]"},
        {TIdentifier::Address, u"ул. „Шипка“ № 12", {M::Kind, {}}, u"[адрес]"},
        {std::nullopt, u"Петров", {M::Kind, {}}, u"[заличено]"},
        {TIdentifier::Egn, u"6101047500", {M::Initials, {}}, u"[ЕГН]"},
        {TIdentifier::Iban, u"BG80 BNBG 9661 1020 3456 78", {M::Text, u"заличено"_qs}, u"заличено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QString::fromUtf16(c.text)));
        EXPECT_EQ(LabelFor(Hit(c.identifier, QString::fromUtf16(c.text)), c.label),
                  QString::fromUtf16(c.expected));
    }
}

// Mode names map to their modes. Any other word becomes Text mode with that word as the label,
// while an empty string gives no label at all.
TEST(MarkLabels, CommandLineValues) {
    EXPECT_EQ(MarkLabelOf(u"none"_qs), TMarkLabel{});
    EXPECT_EQ(MarkLabelOf(u"kind"_qs), (TMarkLabel{TMarkLabel::TMode::Kind, {}}));
    EXPECT_EQ(MarkLabelOf(u"initials"_qs), (TMarkLabel{TMarkLabel::TMode::Initials, {}}));
    EXPECT_EQ(MarkLabelOf(u"заличено"_qs), (TMarkLabel{TMarkLabel::TMode::Text, u"заличено"_qs}));
    EXPECT_EQ(MarkLabelOf(QString()), std::nullopt);
}

// The pixels of the box that are not its colour, and whether any lies in its margin.
struct TInk {
    int count = 0;
    bool inMargin = false;
    QRgb colour = 0; // the pixel that differs most from the box's colour
};

// Colour starts at the fill, so a box with no ink reports the fill itself. A later pixel replaces
// it only when its grey distance from the fill is strictly larger, so on ties the first one in row
// order is kept.
TInk InkOf(const QImage& box, QRgb fill, int margin) {
    TInk ink;
    ink.colour = fill;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QRgb pixel = box.pixel(x, y);
            if (pixel == fill)
                continue;
            ++ink.count;
            // A margin of m counts the outermost m rows and columns on every side; with m = 1 that
            // is the one-pixel border.
            ink.inMargin = ink.inMargin || x < margin || y < margin ||
                           x >= box.width() - margin || y >= box.height() - margin;
            if (std::abs(qGray(pixel) - qGray(fill)) > std::abs(qGray(ink.colour) - qGray(fill)))
                ink.colour = pixel;
        }
    return ink;
}

TEST(MarkLabels, LabelIsDrawnInsideItsBoxInAColourThatStandsOut) {
    // It must be built before LabelledBox draws anything.
    TMyMagic library; // starts the image library
    struct Case {
        const char* name;
        std::uint32_t colour; // red in bits 0-7
        QSize size;
        const char16_t* label;
        bool drawn;
        QRgb ink;
    };
    const std::vector<Case> cases = {
        {"black box, white label", 0x000000, QSize(165, 30), u"[ЕГН]", true, qRgb(255, 255, 255)},
        {"red box, white label", 0x0000FF, QSize(165, 30), u"[адрес]", true, qRgb(255, 255, 255)},
        {"yellow box, black label", 0x00FFFF, QSize(120, 40), u"И.П.Г.", true, qRgb(0, 0, 0)},
        {"long label in a narrow box", 0x000000, QSize(60, 30), u"[дата на раждане]", false, 0},
        {"too low for any label", 0x000000, QSize(200, 6), u"[ЕГН]", false, 0},
        {"no label", 0x000000, QSize(165, 30), u"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage box = LabelledBox(c.size, c.colour, QString::fromUtf16(c.label));
        ASSERT_EQ(box.size(), c.size);
        // The bytes are unpacked low-first as red, green, blue. For example, 0x00FFFF gives red
        // 255, green 255, blue 0, which is yellow.
        const QRgb fill = qRgb(int(c.colour & 0xFF), int((c.colour >> 8) & 0xFF), int(c.colour >> 16));
        // RGB32 pixels carry alpha 255, as qRgb does, so the exact comparison with the fill holds.
        const TInk ink = InkOf(box.convertToFormat(QImage::Format_RGB32), fill, 1);
        // A label that is empty or does not fit leaves the box entirely its fill colour.
        if (!c.drawn) {
            EXPECT_EQ(ink.count, 0);
            continue;
        }
        // Anti-aliased edges may differ, but the strongest-contrast pixel must be exactly the
        // expected ink.
        EXPECT_GT(ink.count, 20);
        EXPECT_FALSE(ink.inMargin);
        EXPECT_EQ(ink.colour, c.ink);
    }
}

} // namespace
} // namespace inkveil
