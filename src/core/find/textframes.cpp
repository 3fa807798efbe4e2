#include "textframes.h"

#include "errors.h"
#include "filenames.h"

#include <QHash>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <vector>

namespace inkveil {
namespace {

// Boxes lie on a page far smaller than this, in page pixels either way: a box beyond it would
// overflow the whole pixels it is rounded to.
constexpr double FarthestCoordinate = 1e8;

class TWriter {
public:
    void Count(std::size_t n) { Bytes(qToLittleEndian(quint32(n))); }
    void Text(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        Count(std::size_t(utf8.size()));
        FOut.append(utf8);
    }
    void Number(double value) {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Bytes(qToLittleEndian(bits));
    }
    void Flag(bool value) { FOut.append(char(value ? 1 : 0)); }
    QByteArray Result() const { return FOut; }

private:
    template <class T> void Bytes(T value) {
        FOut.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    QByteArray FOut;
};

// Reads what TWriter wrote; every read is checked against what is left of the payload, so that a
// damaged answer is refused before anything is made of it.
class TReader {
public:
    TReader(const QByteArray& payload, const QString& fileName)
        : FData(payload), FFileName(fileName) {}

    // A count of things each taking at least `least` bytes further on.
    std::size_t Count(std::size_t least) {
        const std::size_t n = Take<quint32>();
        if (least > 0 && n > Left() / least)
            Damaged();
        return n;
    }
    QString Text() {
        const std::size_t size = Count(1);
        const QString text = QString::fromUtf8(FData.constData() + FAt, qsizetype(size));
        FAt += size;
        return text;
    }
    double Number() {
        const quint64 bits = Take<quint64>();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value) || std::abs(value) > FarthestCoordinate)
            Damaged();
        return value;
    }
    bool Flag() {
        if (Left() < 1)
            Damaged();
        const char c = FData[qsizetype(FAt++)];
        if (c != 0 && c != 1)
            Damaged();
        return c == 1;
    }
    void End() {
        if (Left() != 0)
            Damaged();
    }
    [[noreturn]] void Damaged() {
        RaiseError(Utf8(FFileName) + ": the reading worker's answer is damaged");
    }

private:
    std::size_t Left() const { return std::size_t(FData.size()) - FAt; }
    template <class T> T Take() {
        if (Left() < sizeof(T))
            Damaged();
        const T value = qFromLittleEndian<T>(FData.constData() + FAt);
        FAt += sizeof(T);
        return value;
    }

    const QByteArray& FData;
    const QString& FFileName;
    std::size_t FAt = 0;
};

// The least bytes a glyph, a line and a font take: a glyph its text's size, four numbers and its
// font's number, a line its glyph count, a font its name's size.
constexpr std::size_t GlyphBytes = 4 + 4 * 8 + 4;
constexpr std::size_t LineBytes = 4;
constexpr std::size_t FontBytes = 4;

} // namespace

// A page's glyphs share a few fonts: their names are sent once, each glyph giving its font's
// number among them.
QByteArray EncodePageText(const TPageText& page) {
    std::vector<QString> fonts;
    QHash<QString, quint32> numbers;
    for (const TTextLine& line : page.lines)
        for (const TTextGlyph& glyph : line.glyphs)
            if (!numbers.contains(glyph.font)) {
                numbers.insert(glyph.font, quint32(fonts.size()));
                fonts.push_back(glyph.font);
            }
    TWriter out;
    out.Flag(page.fromOcr);
    out.Count(fonts.size());
    for (const QString& font : fonts)
        out.Text(font);
    out.Count(page.lines.size());
    for (const TTextLine& line : page.lines) {
        out.Count(line.glyphs.size());
        for (const TTextGlyph& glyph : line.glyphs) {
            out.Text(glyph.text);
            out.Number(glyph.box.x());
            out.Number(glyph.box.y());
            out.Number(glyph.box.width());
            out.Number(glyph.box.height());
            out.Count(numbers.value(glyph.font));
        }
    }
    return out.Result();
}

TPageText DecodePageText(const QByteArray& payload, const QString& fileName) {
    TReader in(payload, fileName);
    TPageText page;
    page.fromOcr = in.Flag();
    std::vector<QString> fonts(in.Count(FontBytes));
    for (QString& font : fonts)
        font = in.Text();
    page.lines.resize(in.Count(LineBytes));
    for (TTextLine& line : page.lines) {
        line.glyphs.resize(in.Count(GlyphBytes));
        for (TTextGlyph& glyph : line.glyphs) {
            glyph.text = in.Text();
            const double x = in.Number();
            const double y = in.Number();
            const double width = in.Number();
            const double height = in.Number();
            glyph.box = QRectF(x, y, width, height);
            const std::size_t font = in.Count(0);
            if (font >= fonts.size())
                in.Damaged();
            glyph.font = fonts[font];
        }
    }
    in.End();
    return page;
}

} // namespace inkveil
