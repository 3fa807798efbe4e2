#pragma once

// Whether the fonts of a text layer say what their glyphs show. A font's map to Unicode can
// give any text for its glyphs (digits shown, letters in the text), and nothing in the file
// tells: words of each font, and words that look like numbers, are read by OCR and held
// against what the layer says.

#include "pagetext.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace inkveil {

// A word as the text layer gives it, with the pixels it is printed in.
struct TFontSample {
    // Which font of which file.
    QString font;
    QString text;
    // The document page it is on.
    int page = -1;
    QImage pixels;
    // Taken for looking like a number (its glyphs all as wide), not for its font.
    bool even = false;
};

// What a font has been sampled for so far.
struct TSampled {
    int words = 0;
    QString characters;
};

// Adds to samples words of the page's layer worth reading by OCR, cut from the page pixels with
// a little room around them and turned to read from left to right:
// - every word of six letters or more whose glyphs are all as wide as each other, as digits
//   are in nearly every font, while evenLeft lasts (each taken counts it down): what a font's
//   map to Unicode that gives letters for shown digits leaves in the text;
// - for each font with fewer than `perFont` samples, words of three letters or digits or more
//   that hold characters its samples so far do not (the most new ones first).
// keyPrefix goes before each font's name in its key (the file, so that fonts of two files stay
// apart).
void SampleFonts(const TPageText& layer, const QImage& page, int pageIndex,
                 const QString& keyPrefix, std::map<QString, TSampled>& sampled, int perFont,
                 int& evenLeft, std::vector<TFontSample>& samples);

// Reads one image of samples by OCR enlarged `upscale` times, its words' boxes in its pixels.
using TRecogniseSheet = std::function<TPageText(const QImage& sheet, double upscale)>;

// Reads all samples by OCR at once and tells of each whether it reads as the layer says
// (lookalike letters and digits taken as alike). recognise: how (RecognisePageText in this
// process when empty, told to stop by *stop). Throws what the recognition throws.
std::vector<bool> JudgeSamples(const std::vector<TFontSample>& samples,
                               const std::atomic<bool>* stop = nullptr,
                               const TRecogniseSheet& recognise = {});

// True when the two texts read alike: letters and digits compared without case, lookalikes
// (O and 0, l and 1, Cyrillic and Latin letters of one shape) as one, at most a third apart.
bool ReadsAlike(const QString& layer, const QString& recognised);

} // namespace inkveil
