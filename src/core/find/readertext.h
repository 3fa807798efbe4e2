#pragma once

// The search's reading of untrusted content in the reading worker: a PDF's text layer, and the
// recognition of a page's pixels. Whatever a file or a page does to the libraries there ends
// that one reading with the program's message naming the user's file, never the program.

#include "ocr.h"
#include "pagetext.h"
#include "pdftext.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace inkveil {

class TMyMagic;

// ReadPdfText in the reading worker. Empty when the text layer cannot be read (damage, a
// password, fewer pages): the pages are read by OCR instead. Throws the program's error naming
// the file when the worker crashes or reaches a limit, TCancelled once stop (may be empty)
// answers true, the worker ended at once.
std::optional<std::vector<TPageText>> ReadPdfTextInReader(const QString& fileName,
                                                          const std::vector<TPdfPageRequest>& pages,
                                                          const std::function<bool()>& stop);

// RecognisePageText of page `index` of the document in the reading worker, its pixels handed
// over in a file of the private folder (grey where the page is grey), so that the program
// holds no copy of the whole page. The passes the worker made count in OcrPassesMade. name:
// the file the page came from, for messages. Throws the program's error naming it when the
// recognition fails, the worker crashes or reaches a limit; TCancelled soon after stop is
// set, the worker ended at once.
TPageText RecognisePageInReader(const TMyMagic& document, int index, double upscale,
                                const QString& name, const std::atomic<bool>& stop,
                                TOcrPasses passes = TOcrPasses::AsNeeded);

// RecognisePageText of the image in the reading worker, as RecognisePageInReader does for a
// page; stop (may be empty) ends the worker once it answers true, with TCancelled.
TPageText RecogniseImageInReader(const QImage& image, double upscale, const QString& name,
                                 const std::function<bool()>& stop,
                                 TOcrPasses passes = TOcrPasses::AsNeeded);

// The worker's side: the page's pixels from the file RecognisePageInReader wrote, Grayscale8
// when every strip of it is grey, else RGB888. Throws the program's error naming `name` when
// the file is not of that form.
QImage ReadPageRaster(std::FILE* file, const std::string& name);

} // namespace inkveil
