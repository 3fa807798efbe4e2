#include "fontcheck.h"

#include "ocr.h"

#include <QTransform>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace inkveil {
namespace {

// A word of the layer: its glyphs' text, box and the one font they share.
struct TLayerWord {
    QString text;
    QRectF box;
    QString font;
    int letters = 0;
    // The centres of its first and last glyph: the way it reads on the page.
    QPointF first;
    QPointF last;
    // Six letters or more, their glyphs all as wide as each other; digits in its text.
    bool even = false;
    bool digits = false;
    double narrowest = 0;
    double widest = 0;
    int glyphs = 0;
};

std::vector<TLayerWord> WordsOf(const TPageText& layer) {
    std::vector<TLayerWord> words;
    for (const TTextLine& line : layer.lines) {
        TLayerWord word;
        const auto close = [&] {
            word.even = word.glyphs >= 6 && word.widest <= word.narrowest * 1.02;
            if (!word.font.isEmpty() && word.letters >= 3)
                words.push_back(word);
            word = TLayerWord();
        };
        for (const TTextGlyph& glyph : line.glyphs) {
            // A word ends at a space and where the font changes ("6101047500," whose comma is
            // of another font): each piece is one font's.
            if (glyph.text.trimmed().isEmpty() || glyph.font != word.font)
                close();
            if (glyph.text.trimmed().isEmpty())
                continue;
            if (word.text.isEmpty()) {
                word.font = glyph.font;
                word.first = glyph.box.center();
            }
            word.last = glyph.box.center();
            // Punctuation around a number ("6101047500,") is not one of its digits.
            if (glyph.text.size() == 1 && glyph.text[0].isLetterOrNumber()) {
                const double width = glyph.box.width();
                word.narrowest = word.glyphs == 0 ? width : std::min(word.narrowest, width);
                word.widest = std::max(word.widest, width);
                ++word.glyphs;
            }
            word.text += glyph.text;
            word.box = word.box.united(glyph.box.normalized());
            for (QChar c : glyph.text) {
                word.letters += c.isLetterOrNumber() ? 1 : 0;
                word.digits = word.digits || c.isDigit();
            }
        }
        close();
    }
    return words;
}

// The letter or digit as its shape reads: case gone, and each group of characters OCR takes
// for one another made one.
QChar Shape(QChar c) {
    static const QStringList groups = {
        QStringLiteral("0oо"), QStringLiteral("1liіj"), QStringLiteral("5sѕ"),
        QStringLiteral("8bв"), QStringLiteral("6б"),    QStringLiteral("3з"),
        QStringLiteral("aа"),  QStringLiteral("eе"),    QStringLiteral("pр"),
        QStringLiteral("cс"),  QStringLiteral("yу"),    QStringLiteral("xх"),
        QStringLiteral("kк"),  QStringLiteral("mм"),    QStringLiteral("hн"),
        QStringLiteral("tт"),  QStringLiteral("gq9"),   QStringLiteral("2z")};
    const QChar lower = c.toLower();
    for (const QString& group : groups)
        if (group.contains(lower))
            return group.front();
    return lower;
}

QString Skeleton(const QString& text) {
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_KC))
        if (c.isLetterOrNumber())
            out += Shape(c);
    return out;
}

int Distance(const QString& a, const QString& b) {
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

void SampleFonts(const TPageText& layer, const QImage& page, int pageIndex,
                 const QString& keyPrefix, std::map<QString, TSampled>& sampled, int perFont,
                 int& evenLeft, std::vector<TFontSample>& samples) {
    std::vector<TLayerWord> words = WordsOf(layer);
    const auto cut = [&](const TLayerWord& word, bool even) {
        const double h = word.box.height();
        const QRect area =
            word.box.adjusted(-0.3 * h, -0.2 * h, 0.3 * h, 0.2 * h).toAlignedRect() & page.rect();
        if (area.width() < 2 || area.height() < 2)
            return;
        // Turned to read from left to right, as the page is turned for its reader.
        const QPointF way = word.last - word.first;
        double angle = 0;
        if (std::abs(way.y()) > std::abs(way.x()))
            angle = way.y() > 0 ? -90 : 90;
        else if (way.x() < 0)
            angle = 180;
        samples.push_back({keyPrefix + word.font, word.text, pageIndex,
                           page.copy(area).transformed(QTransform().rotate(angle)), even});
    };
    // Words of letters whose glyphs are all as wide as each other, as digits are in nearly
    // every font: what a map to Unicode that gives letters for shown digits leaves.
    for (const TLayerWord& word : words) {
        if (evenLeft <= 0)
            break;
        if (word.even && !word.digits) {
            cut(word, true);
            --evenLeft;
        }
    }
    const auto fresh = [&](const TLayerWord& word) {
        const QString& seen = sampled[keyPrefix + word.font].characters;
        QString added;
        for (QChar c : word.text)
            if (c.isLetterOrNumber() && !seen.contains(c) && !added.contains(c))
                added += c;
        return added;
    };
    for (;;) {
        // The word that shows most characters its font's samples do not, the longest of equals.
        const TLayerWord* best = nullptr;
        qsizetype bestNew = 0;
        for (const TLayerWord& word : words) {
            const QString key = keyPrefix + word.font;
            if (sampled[key].words >= perFont)
                continue;
            const qsizetype added = fresh(word).size();
            if (added > bestNew || (added == bestNew && best && added > 0 &&
                                    word.letters > best->letters)) {
                best = &word;
                bestNew = added;
            }
        }
        if (!best)
            break;
        const TLayerWord& word = *best;
        const QString key = keyPrefix + word.font;
        sampled[key].characters += fresh(word);
        ++sampled[key].words;
        cut(word, false);
    }
}

std::vector<bool> JudgeSamples(const std::vector<TFontSample>& samples,
                               const std::atomic<bool>* stop, const TRecogniseSheet& recognise) {
    std::vector<bool> verdicts;
    if (samples.empty())
        return verdicts;
    // One image of all the samples, one under another with room between them, read at once.
    int width = 0;
    int height = 0;
    std::vector<int> tops;
    for (const TFontSample& sample : samples) {
        const int gap = std::max(20, sample.pixels.height());
        height += gap;
        tops.push_back(height);
        height += sample.pixels.height();
        width = std::max(width, sample.pixels.width());
    }
    height += 20;
    width += 40;
    QImage sheet(width, height, QImage::Format_RGB888);
    sheet.fill(Qt::white);
    // Copied row by row: a painter would start the font machinery for nothing.
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const QImage rgb = samples[k].pixels.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(sheet.scanLine(tops[k] + y) + 3 * 20, rgb.constScanLine(y),
                        std::size_t(rgb.width()) * 3);
    }
    const TPageText read = recognise ? recognise(sheet, 2.0) : RecognisePageText(sheet, 2.0, stop);
    std::vector<QString> recognised(samples.size());
    for (const TTextLine& line : read.lines)
        for (const TTextGlyph& glyph : line.glyphs) {
            const double middle = glyph.box.center().y();
            for (std::size_t k = 0; k < samples.size(); ++k)
                if (middle >= tops[k] && middle < tops[k] + samples[k].pixels.height())
                    recognised[k] += glyph.text;
        }
    for (std::size_t k = 0; k < samples.size(); ++k)
        verdicts.push_back(ReadsAlike(samples[k].text, recognised[k]));
    return verdicts;
}

bool ReadsAlike(const QString& layer, const QString& recognised) {
    const QString a = Skeleton(layer);
    const QString b = Skeleton(recognised);
    const qsizetype longer = std::max(a.size(), b.size());
    if (longer == 0)
        return true;
    return 3 * Distance(a, b) <= longer;
}

} // namespace inkveil
