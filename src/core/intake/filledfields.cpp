/*
 * Finds which pages of a PDF show a filled text or choice form field, and carries that list from
 * the reading worker to the program. FilledFieldPages opens the bytes with qpdf and scans each
 * page's widget annotations. EncodePageList packs the result as 32-bit little-endian integers for
 * a frame, and DecodePageList unpacks and checks it. PagesWithFilledFields runs the worker with
 * "pdf-fields" and decodes the payload of each FLDS frame it gets; if several come, the last one
 * wins.
 */
#include "filledfields.h"

#include "errors.h"
#include "filenames.h"
#include "ghostscript.h"
#include "pdfreader.h"
#include "reader.h"

#include <QtEndian>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace inkveil {
namespace {

// A field's key, from the widget or the fields above it.
QPDFObjectHandle Inherited(QPDFObjectHandle field, const std::string& key) {
    // The climb through /Parent stops after 32 levels, so a cycle of parents cannot loop forever.
    // It also stops at the first parent that is not a dictionary, which includes a missing
    // /Parent.
    for (int depth = 0; depth < 32 && field.isDictionary(); ++depth) {
        if (field.hasKey(key))
            return field.getKey(key);
        field = field.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

} // namespace

std::vector<int> FilledFieldPages(const QByteArray& bytes) {
    std::vector<int> filled;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("the PDF", bytes.constData(), std::size_t(bytes.size()));
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (std::size_t k = 0; k < pages.size(); ++k) {
            QPDFObjectHandle annots =
                QPDFPageObjectHelper(pages[k]).getObjectHandle().getKey("/Annots");
            if (!annots.isArray())
                continue;
            // Only widget annotations can be field widgets. Anything else in /Annots, and any
            // entry that is not a dictionary, is passed over.
            for (QPDFObjectHandle annot : annots.aitems()) {
                if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Widget"))
                    continue;
                QPDFObjectHandle type = Inherited(annot, "/FT");
                QPDFObjectHandle value = Inherited(annot, "/V");
                // Type and value are both inherited, so a widget whose /FT and /V sit on its
                // parent field counts. An array value is a multi-select choice with at least one
                // item chosen.
                const bool showsText = type.isNameAndEquals("/Tx") || type.isNameAndEquals("/Ch");
                const bool hasValue = (value.isString() && !value.getUTF8Value().empty()) ||
                                      (value.isArray() && value.getArrayNItems() > 0);
                if (showsText && hasValue) {
                    // One filled widget is enough: the break leaves the page, so each index
                    // appears once, in ascending order.
                    filled.push_back(int(k));
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        // A file qpdf cannot read has no fields it can tell of.
        return {};
    }
    return filled;
}

QByteArray EncodePageList(const std::vector<int>& pages) {
    // Four bytes per page. For example, {0, 2} becomes 8 bytes: 00 00 00 00 02 00 00 00.
    QByteArray out(qsizetype(4 * pages.size()), '\0');
    for (std::size_t k = 0; k < pages.size(); ++k)
        qToLittleEndian<qint32>(pages[k], out.data() + 4 * k);
    return out;
}

std::vector<int> DecodePageList(const QByteArray& payload, const QString& fileName) {
    const auto damaged = [&] {
        RaiseError(Utf8(fileName) + ": the reading worker's answer is damaged");
    };
    // A length that is not a multiple of four raises the error. An empty payload decodes to no
    // pages.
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
    // With no FLDS frame the answer is an empty list.
    while (reader.Next(frame))
        if (frame.tag == "FLDS")
            filled = DecodePageList(frame.payload, fileName);
    return filled;
}

} // namespace inkveil
