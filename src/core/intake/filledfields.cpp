#include "filledfields.h"

#include "errors.h"
#include "filenames.h"
#include "ghostscript.h"
#include "pdfreader.h"
#include "reader.h"

#include <QtEndian>

namespace inkveil {

QByteArray EncodePageList(const std::vector<int>& pages) {
    QByteArray out(qsizetype(4 * pages.size()), '\0');
    for (std::size_t k = 0; k < pages.size(); ++k)
        qToLittleEndian<qint32>(pages[k], out.data() + 4 * k);
    return out;
}

std::vector<int> DecodePageList(const QByteArray& payload, const QString& fileName) {
    const auto damaged = [&] {
        RaiseError(Utf8(fileName) + ": the reading worker's answer is damaged");
    };
    if (payload.size() % 4 != 0)
        damaged();
    std::vector<int> pages(std::size_t(payload.size() / 4));
    for (std::size_t k = 0; k < pages.size(); ++k) {
        pages[k] = qFromLittleEndian<qint32>(payload.constData() + 4 * k);
        if (pages[k] < 0)
            damaged();
    }
    return pages;
}

std::vector<int> PagesWithFilledFields(const QString& fileName, const std::function<bool()>& stop) {
    TReaderRun reader(fileName, {QStringLiteral("pdf-fields")},
                      QStringLiteral("the reading of the form fields"), stop, PageTimeout());
    std::vector<int> filled;
    TFrame frame;
    while (reader.Next(frame))
        if (frame.tag == "FLDS")
            filled = DecodePageList(frame.payload, fileName);
    return filled;
}

} // namespace inkveil
