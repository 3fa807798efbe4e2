/*
 * Judges whether a PDF text layer's fonts say what their glyphs show, in two ways that share the
 * font key keyPrefix plus font name. SampleFonts splits the layer into one-font words and greedily
 * picks, per font, words that add characters its earlier samples lacked, cutting each from the
 * page image and turning it upright. JudgeFonts stacks all samples on one sheet, runs OCR once,
 * hands recognised glyphs back to samples by vertical band, and gives a font a verdict from how
 * many samples ReadsAlike. TGlyphShapes instead measures the ink rows of single-character glyphs
 * and flags fonts where one character at one size prints unlike its median. The caller keeps
 * `sampled` across calls, so the per-font limit and seen characters build up page after page.
 */
#include "fontcheck.h"

#include "ocr.h"

#include <QPainter>
#include <QTransform>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>

namespace inkveil {
namespace {

// A word of the layer: its glyphs' text, box and the one font they share.
struct TLayerWord {
    QString text;
    QRectF box;
    QString font;
    // Counts letters and digits only; it decides the three-character minimum and breaks ties
    // between equally new words.
    int letters = 0;
    // The centres of its first and last glyph: the way it reads on the page.
    QPointF first;
    QPointF last;
};

// A word never spans two lines, since close runs at the end of each line; words whose glyphs carry
// no font are never kept.
std::vector<TLayerWord> WordsOf(const TPageText& layer) {
    std::vector<TLayerWord> words;
    for (const TTextLine& line : layer.lines) {
        TLayerWord word;
        const auto close = [&] {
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
            word.text += glyph.text;
            word.box = word.box.united(glyph.box.normalized());
            for (QChar c : glyph.text)
                word.letters += c.isLetterOrNumber() ? 1 : 0;
        }
        close();
    }
    return words;
}

// The letter or digit as its shape reads: case gone, and each group of characters OCR takes
// for one another made one.
QChar Shape(QChar c) {
    // A character is replaced by the first member of the first group holding its lower case, e.g.
    // 'S' becomes 's', which is in "5sѕ", so '5'; characters in no group stay lower case.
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

// NFKC first turns compatibility forms (ligatures, fullwidth digits) into plain ones; spaces and
// punctuation are then dropped, so "6101047500," becomes "6101047500".
QString Skeleton(const QString& text) {
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_KC))
        if (c.isLetterOrNumber())
            out += Shape(c);
    return out;
}

// Edit distance (insert, delete, replace, each costing 1) kept in one row of b.size()+1 cells;
// diagonal carries the previous row's value at j-1. Example: "abc" and "abd" give 1, "ab" and ""
// give 2.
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

// The loop ends once no font under the limit and without a verdict has a word adding at least one
// new character: a word with none is never chosen, since bestNew starts at 0 and ties need added >
// 0. A picked word's characters all become seen, so it is never picked again.
void SampleFonts(const TPageText& layer, const QImage& page, const QString& keyPrefix,
                 const std::map<QString, bool>& known, std::map<QString, TSampled>& sampled,
                 int perFont, std::vector<TFontSample>& samples) {
    std::vector<TLayerWord> words = WordsOf(layer);
    const auto fresh = [&](const TLayerWord& word) {
        // operator[] inserts an empty entry for each font key it is asked about, so sampled also
        // gains keys for fonts looked at but not yet sampled.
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
            if (known.count(key) != 0 || sampled[key].words >= perFont)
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
        // Counted before the size check, so a word whose cut is too small still uses one of its
        // font's perFont samples and marks its characters seen.
        sampled[key].characters += fresh(word);
        ++sampled[key].words;
        const double h = word.box.height();
        // Padding grows with the word's height: a box 20 pixels high gains 6 pixels on each side
        // and 4 above and below, then is clipped to the page.
        const QRect cut =
            word.box.adjusted(-0.3 * h, -0.2 * h, 0.3 * h, 0.2 * h).toAlignedRect() & page.rect();
        if (cut.width() < 2 || cut.height() < 2)
            continue;
        // Turned to read from left to right, as the page is turned for its reader.
        const QPointF way = word.last - word.first;
        double angle = 0;
        // Text running down the page is turned by -90, up the page by 90, right to left by 180; a
        // word whose first and last glyph share a centre is not turned.
        if (std::abs(way.y()) > std::abs(way.x()))
            angle = way.y() > 0 ? -90 : 90;
        else if (way.x() < 0)
            angle = 180;
        samples.push_back({key, word.text, page.copy(cut).transformed(QTransform().rotate(angle))});
    }
}

void TGlyphShapes::Add(const TPageText& layer, const QImage& page, const QString& keyPrefix) {
    // RGB888 gives exactly three bytes per pixel, which the scan below steps by.
    const QImage rgb = page.format() == QImage::Format_RGB888
                           ? page
                           : page.convertToFormat(QImage::Format_RGB888);
    for (const TTextLine& line : layer.lines)
        for (const TTextGlyph& glyph : line.glyphs) {
            if (glyph.font.isEmpty() || glyph.text.size() != 1 || !glyph.text[0].isLetterOrNumber())
                continue;
            const QRect box = glyph.box.normalized().toAlignedRect() & rgb.rect();
            if (box.width() < 2 || box.height() < 4)
                continue;
            // The rows the ink takes in the middle of the glyph's box, where the neighbours'
            // overhangs do not reach: a digit and a small letter differ there.
            const int margin = box.width() / 5;
            int top = INT_MAX, bottom = -1;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                const uchar* p = rgb.constScanLine(y) + 3 * (box.left() + margin);
                for (int x = box.left() + margin; x <= box.right() - margin; ++x, p += 3) {
                    // A pixel is ink when its darkest channel is at least 96 below white (159 or
                    // less); the first inked pixel of a row marks the row and ends its scan.
                    if (255 - std::min({p[0], p[1], p[2]}) >= 96) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        break;
                    }
                }
            }
            if (bottom < 0)
                continue;
            // Shapes are kept per character and box height, so one character at two sizes is never
            // compared with itself.
            FShapes[keyPrefix + glyph.font][{glyph.text, box.height()}].push_back(
                {top - box.top(), bottom - top + 1});
        }
}

std::vector<QString> TGlyphShapes::Inconsistent() const {
    std::vector<QString> fonts;
    for (const auto& [font, characters] : FShapes) {
        bool unlike = false;
        for (const auto& [character, shapes] : characters) {
            if (shapes.size() < 2)
                continue;
            // Against the shape most of them print in: a digit shown for a small letter stands
            // higher, a capital for a small letter too.
            std::vector<TShape> sorted = shapes;
            const auto median = [&](auto member) {
                // Each median is taken separately on the same copy; with an even count it is the
                // upper of the two middle values.
                std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end(),
                                 [&](const TShape& a, const TShape& b) { return a.*member < b.*member; });
                return sorted[sorted.size() / 2].*member;
            };
            const int top = median(&TShape::top);
            const int height = median(&TShape::height);
            for (const TShape& shape : shapes) {
                // Example: median height 12 and top 4; a shape of height 17 gives dh 5, over 2 and
                // 20 > 12, so unlike; height 14 gives dh 2, not over 2.
                const int dh = std::max(std::abs(shape.height - height), std::abs(shape.top - top));
                if (dh > 2 && 4 * dh > height)
                    unlike = true;
            }
        }
        if (unlike)
            fonts.push_back(font);
    }
    return fonts;
}

// No samples means no OCR run and an empty map.
std::map<QString, bool> JudgeFonts(const std::vector<TFontSample>& samples,
                                   const std::atomic<bool>* stop) {
    std::map<QString, bool> verdicts;
    if (samples.empty())
        return verdicts;
    // One image of all the samples, one under another with room between them, read at once.
    int width = 0;
    int height = 0;
    std::vector<int> tops;
    for (const TFontSample& sample : samples) {
        // Each sample sits below a gap as tall as itself, at least 20. Heights 30 and 10 put tops
        // at 30 and 80, and with 20 at the foot the sheet is 110 high; width is the widest sample
        // plus 20 each side.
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
    {
        QPainter painter(&sheet);
        for (std::size_t k = 0; k < samples.size(); ++k)
            painter.drawImage(QPoint(20, tops[k]), samples[k].pixels);
    }
    // stop is passed to the recognition as it stands; what it throws leaves this function
    // unchanged.
    const TPageText read = RecognisePageText(sheet, 2.0, stop);
    std::vector<QString> recognised(samples.size());
    for (const TTextLine& line : read.lines)
        for (const TTextGlyph& glyph : line.glyphs) {
            // A glyph belongs to the sample whose band holds its centre's height; glyphs whose
            // centre falls in a gap are dropped.
            const double middle = glyph.box.center().y();
            for (std::size_t k = 0; k < samples.size(); ++k)
                if (middle >= tops[k] && middle < tops[k] + samples[k].pixels.height())
                    recognised[k] += glyph.text;
        }
    std::map<QString, std::pair<int, int>> tally; // alike, all
    for (std::size_t k = 0; k < samples.size(); ++k) {
        auto& [alike, all] = tally[samples[k].font];
        alike += ReadsAlike(samples[k].text, recognised[k]) ? 1 : 0;
        ++all;
    }
    for (const auto& [font, counts] : tally)
        verdicts[font] = 2 * counts.first >= counts.second;
    return verdicts;
}

bool ReadsAlike(const QString& layer, const QString& recognised) {
    const QString a = Skeleton(layer);
    const QString b = Skeleton(recognised);
    const qsizetype longer = std::max(a.size(), b.size());
    // Both empty counts as alike; one empty and the other not gives a distance equal to the
    // longer, which fails the test below.
    if (longer == 0)
        return true;
    // A skeleton of 9 may be 3 edits away and still read alike, not 4; "61O1O475OO" and
    // "6101047500" share one skeleton, distance 0.
    return 3 * Distance(a, b) <= longer;
}

} // namespace inkveil
