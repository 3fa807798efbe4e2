#pragma once

// Optical character recognition of page images, for pages whose text is not in their file.

#include "pagetext.h"

#include <QImage>
#include <atomic>

namespace inkveil {

// Which readings RecognisePageText makes of a page.
enum class TOcrPasses {
    // The page as it is; then, where that leaves text on a dark or coloured background unread,
    // its contrast-normalised copy, whose words over ink not yet read are added.
    AsNeeded,
    // The page as it is, only.
    FirstOnly,
};

// The words Tesseract recognises in the page image (Bulgarian and English), read enlarged
// `upscale` times (a 150-dpi page read at 300 dpi; 0 or less reads it as it is) and grey,
// grouped into the lines Tesseract found, each word's box in page pixels; fromOcr is set. The
// lines of a second reading follow those of the first. Rulings are taken out of what is read
// (WithoutRulings), and each row of boxes holding one character each is read once more as a
// line of print, its words in place of the page reading's there, on the characters' ink. A page
// of more than 64 megapixels enlarged is read in overlapping tiles of about 4096 enlarged pixels
// a side, so that its reading takes a few hundred megabytes whatever its size; a word wider than
// the tiles' overlap (384 page pixels) may be cut at a seam. A null image has no lines. Safe to
// call from several threads at once, each call using one core. Throws the program's error when
// the recognition engine or its language data cannot be started, and TCancelled soon after
// *stop (may be null) becomes true, recognition told to stop at once.
TPageText RecognisePageText(const QImage& page, double upscale,
                            const std::atomic<bool>* stop = nullptr,
                            TOcrPasses passes = TOcrPasses::AsNeeded);

// The page's contrast-normalised copy that a second reading reads: grey, of the page's size, each
// pixel dark by its distance in colour from the background around it, so that text of any colour
// on a plain background of any colour is dark on white. A null image gives a null image.
QImage ContrastNormalised(const QImage& page);

// How many readings RecognisePageText has made in this process, on every thread: one a page, two
// for a page read once more on its contrast-normalised copy. For tests and measurement.
int OcrPassesMade();
// Counts readings made elsewhere for this process (the reading worker's) in OcrPassesMade.
void CountOcrPasses(int passes);

} // namespace inkveil
