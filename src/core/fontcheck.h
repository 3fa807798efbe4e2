#pragma once

// Whether the fonts of a text layer say what their glyphs show. A font's map to Unicode can
// give any text for its glyphs (digits shown, letters in the text), and nothing in the file
// tells: a few words of each font are read by OCR and held against what the layer says.

#include "pagetext.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace inkveil {

// A word as the text layer gives it, with the pixels it is printed in.
struct TFontSample {
    // Which font of which file: the key its verdict is kept under.
    QString font;
    QString text;
    QImage pixels;
};

// What a font has been sampled for so far.
struct TSampled {
    int words = 0;
    QString characters;
};

// Adds to samples words of the layer in fonts that have fewer than `perFont` samples and no
// verdict in known: words of three letters or digits or more in one font, each taken when it
// holds characters the font's samples so far do not (the most new ones first), so that a
// font's samples show as many of its characters as they can; cut from the page pixels with a
// little room around them and turned to read from left to right. keyPrefix goes before each
// font's name in its key (the file, so that fonts of two files stay apart).
void SampleFonts(const TPageText& layer, const QImage& page, const QString& keyPrefix,
                 const std::map<QString, bool>& known, std::map<QString, TSampled>& sampled,
                 int perFont, std::vector<TFontSample>& samples);

// The shapes each font's characters print in, gathered page by page: one character of one
// font at one size prints alike wherever it stands, and a font whose glyphs for one character
// differ (a digit shown where the text says a letter the font also prints as that letter)
// says other than it shows.
class TGlyphShapes {
public:
    // Adds the shapes of the layer's glyphs on the page pixels; keyPrefix as for SampleFonts.
    void Add(const TPageText& layer, const QImage& page, const QString& keyPrefix);
    // The fonts (keys) whose glyphs for one character print in unlike shapes.
    std::vector<QString> Inconsistent() const;

private:
    // The rows its ink takes, from its box's top.
    struct TShape {
        int top;
        int height;
    };
    // Font key, then character and glyph box height, then the shapes seen.
    std::map<QString, std::map<std::pair<QString, int>, std::vector<TShape>>> FShapes;
};

// Reads all samples by OCR at once and gives each font's verdict: true when at least half its
// samples read as the layer says (lookalike letters and digits taken as alike), false when
// they read as something else. Throws what the recognition throws.
std::map<QString, bool> JudgeFonts(const std::vector<TFontSample>& samples,
                                   const std::atomic<bool>* stop = nullptr);

// True when the two texts read alike: letters and digits compared without case, lookalikes
// (O and 0, l and 1, Cyrillic and Latin letters of one shape) as one, at most a third apart.
bool ReadsAlike(const QString& layer, const QString& recognised);

} // namespace inkveil
