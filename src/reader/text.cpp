// The reading worker's operations for the search, each on the file given as standard input:
//
//   inkveil-reader pdf-text NAME PAGE:WIDTH:HEIGHT...
//       the text layer of the PDF's pages (0-based) as rendered at that size in pixels: a
//       "PTXT" frame of each page's text as it is read, in the order asked; then, when the text
//       layer cannot be read (damage, a password, fewer pages), a "NOTX" frame with the reason.
//   inkveil-reader pdf-fields
//       the 0-based pages that show a filled text or choice field: one "FLDS" frame, empty when
//       qpdf cannot read the file.
//   inkveil-reader ocr NAME UPSCALE as-needed|first-only
//       the recognised text of the page in the page file the program wrote: a "PASS" frame with
//       the readings made (int32), then a "PTXT" frame of its text.
//
// NAME: the user's file in messages.

#include "text.h"

#include "errors.h"
#include "filledfields.h"
#include "ocr.h"
#include "pdftext.h"
#include "reader.h"
#include "readertext.h"
#include "textframes.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdio>
#include <vector>

using namespace inkveil;

namespace {

QByteArray StandardInput() {
    QByteArray bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, qsizetype(got));
    if (std::ferror(stdin))
        RaiseError("the file cannot be read from the program");
    return bytes;
}

// "PAGE:WIDTH:HEIGHT" as a request.
TPdfPageRequest PageRequest(const QString& given) {
    const QStringList parts = given.split(u':');
    bool ok[3] = {false, false, false};
    TPdfPageRequest request;
    if (parts.size() == 3) {
        request.page = parts[0].toInt(&ok[0]);
        request.pixels = QSize(parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]));
    }
    if (!ok[0] || !ok[1] || !ok[2])
        RaiseError("the reading worker was asked for no page: " + given.toStdString());
    return request;
}

void SendPdfText(int argc, char* argv[]) {
    const std::string name = argv[2];
    std::vector<TPdfPageRequest> requests;
    for (int k = 3; k < argc; ++k)
        requests.push_back(PageRequest(QString::fromLocal8Bit(argv[k])));
    const QByteArray pdf = StandardInput();
    try {
        // Each page as it is read: the program's silence limit holds for a page, not the file.
        ReadPdfText(pdf, name, requests,
                    [](TPageText&& text) { SendFrame("PTXT", EncodePageText(text)); });
    } catch (const TError& e) {
        // Not a failure of the reading: the pages' pixels are read instead.
        SendFrame("NOTX", QByteArray::fromStdString(e.Description()));
    }
}

void SendRecognised(char* argv[]) {
    const std::string name = argv[2];
    bool ok = false;
    const double upscale = QString::fromLatin1(argv[3]).toDouble(&ok);
    const std::string passes = argv[4];
    if (!ok || (passes != "as-needed" && passes != "first-only"))
        RaiseError(name + ": the text recognition was asked wrongly");
    const QImage page = ReadPageRaster(stdin, name);
    const int before = OcrPassesMade();
    const TPageText text =
        RecognisePageText(page, upscale, nullptr,
                          passes == "as-needed" ? TOcrPasses::AsNeeded : TOcrPasses::FirstOnly);
    QByteArray made(4, '\0');
    qToLittleEndian<qint32>(OcrPassesMade() - before, made.data());
    SendFrame("PASS", made);
    SendFrame("PTXT", EncodePageText(text));
}

} // namespace

bool RunTextOperation(int argc, char* argv[]) {
    const std::string operation = argv[1];
    if (operation == "pdf-text" && argc >= 3) {
        SendPdfText(argc, argv);
        return true;
    }
    if (operation == "pdf-fields" && argc == 2) {
        SendFrame("FLDS", EncodePageList(FilledFieldPages(StandardInput())));
        return true;
    }
    if (operation == "ocr" && argc == 5) {
        SendRecognised(argv);
        return true;
    }
    return false;
}
