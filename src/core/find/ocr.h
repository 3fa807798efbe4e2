#pragma once

// Optical character recognition of page images, for pages whose text is not in their file.

#include "pagetext.h"

#include <QImage>
#include <atomic>

namespace inkveil {

// The words Tesseract recognises in the page image (Bulgarian and English), read enlarged
// `upscale` times (a 150-dpi page read at 300 dpi; 0 or less reads it as it is) and grey,
// grouped into the lines Tesseract found, each word's box in page pixels; fromOcr is set. A null
// image has no lines. Safe to call from several threads at once, each call using one core.
// Throws the program's error when the recognition engine or its language data cannot be started,
// and TCancelled soon after *stop (may be null) becomes true, recognition told to stop at once.
TPageText RecognisePageText(const QImage& page, double upscale,
                            const std::atomic<bool>* stop = nullptr);

} // namespace inkveil
