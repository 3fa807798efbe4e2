/*
 * Checks whether a PDF, PNG or JPEG holds page pixels and nothing else, adding one short finding
 * to a list for each other thing it meets. VerifyFile and VerifyBytes sniff the first kilobyte and
 * pick a walker. The PDF walker opens the file with qpdf, checks the trailer's /Info and the
 * catalog, then gives each page to CheckPage. CheckPage checks the page's keys and resources,
 * sends each XObject to CheckImage and parses the content through TContentOperators. The PNG and
 * JPEG walkers step over chunks or segments by their declared lengths, and a PDF that cannot be
 * read raises the program's error.
 */
#include "verify.h"
#include "errors.h"
#include "filenames.h"
#include "intake.h"

#include <QFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <string>

namespace inkveil {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The operators of a page's content, counted by kind.
class TContentOperators : public QPDFObjectHandle::ParserCallbacks {
public:
    // qpdf calls this for each object of the content stream, and operands are skipped. The q, Q
    // and cm operators are allowed because placing one image needs them. Any other unknown
    // operator goes into a set, so each kind is reported once, in sorted order.
    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator())
            return;
        const std::string op = object.getOperatorValue();
        static const std::set<std::string> text = {"BT", "ET", "Tj", "TJ", "'", "\"", "Tf",
                                                   "Td", "TD", "Tm", "T*", "Tc", "Tw", "Tz",
                                                   "TL", "Tr", "Ts"};
        if (op == "Do")
            ++draws;
        else if (text.count(op))
            hasText = true;
        else if (op == "BI" || op == "ID" || op == "EI")
            inlineImage = true;
        else if (op != "q" && op != "Q" && op != "cm")
            others.insert(op);
    }
    // The callbacks interface requires this, and there is nothing to finish at the end of the
    // stream.
    void handleEOF() override {}

    // Counts Do operators, not distinct objects, so one image drawn twice gives 2.
    int draws = 0;
    bool hasText = false;
    bool inlineImage = false;
    std::set<std::string> others;
};

void CheckImage(QPDFObjectHandle image, const QString& where, QStringList& findings) {
    // A non-stream gets a null dictionary, so the subtype test below reports it.
    QPDFObjectHandle dict = image.isStream() ? image.getDict() : QPDFObjectHandle::newNull();
    if (!dict.isDictionary() || !dict.getKey("/Subtype").isNameAndEquals("/Image")) {
        findings << where + QStringLiteral(": an object that is not an image (a form or other)");
        return;
    }
    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
    if (!bits.isInteger() || bits.getIntValue() != 8)
        findings << where + QStringLiteral(": the image is not 8 bits per channel");
    QPDFObjectHandle filter = dict.getKey("/Filter");
    // A one-element filter array is taken as its single filter, while a chain of two or more stays
    // an array and is reported. A missing filter (null) means the data is stored uncompressed,
    // which passes.
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    if (!filter.isNull() && !filter.isNameAndEquals("/FlateDecode"))
        findings << where + QStringLiteral(": the image is not losslessly compressed (%1)")
                                .arg(Q(filter.unparse()));
    // A soft mask and an explicit mask are each reported as a finding of their own.
    for (const char* key : {"/SMask", "/Mask"})
        if (dict.hasKey(key))
            findings << where + QStringLiteral(": the image has a mask (%1)").arg(QLatin1String(key));
}

void CheckPage(QPDFPageObjectHelper page, int number, QStringList& findings) {
    const QString where = QStringLiteral("page %1").arg(number);
    QPDFObjectHandle object = page.getObjectHandle();
    static const std::set<std::string> pageKeys = {"/Type",     "/Parent",    "/MediaBox",
                                                   "/CropBox",  "/Rotate",    "/Resources",
                                                   "/Contents"};
    // Any page key outside these seven is a finding, and /Annots is also named in words.
    for (const std::string& key : object.getKeys())
        if (!pageKeys.count(key))
            findings << where + QStringLiteral(": ") + Q(key) +
                            (key == "/Annots" ? QStringLiteral(" (annotations)") : QString());

    QPDFObjectHandle resources = object.getKey("/Resources");
    int images = 0;
    if (resources.isDictionary()) {
        for (const std::string& key : resources.getKeys()) {
            // /XObject is examined below and /ProcSet is accepted. Every other resource key, /Font
            // or /ExtGState for example, is a finding.
            if (key == "/XObject" || key == "/ProcSet")
                continue;
            findings << where + QStringLiteral(": resources ") + Q(key) +
                            (key == "/Font" ? QStringLiteral(" (fonts)") : QString());
        }
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (xobjects.isDictionary()) {
            for (const std::string& key : xobjects.getKeys()) {
                // Every XObject entry counts, image or not, so one image and one form on a page
                // give 2.
                ++images;
                CheckImage(xobjects.getKey(key), where + QStringLiteral(" ") + Q(key), findings);
            }
        }
    }
    // Resources and draws are counted separately: one image listed once but drawn twice passes
    // here and fails the draws check.
    if (images != 1)
        findings << where + QStringLiteral(": %1 objects to draw, not one image").arg(images);

    TContentOperators operators;
    try {
        // When the content cannot be parsed, the operator checks are skipped, but the page's
        // earlier findings stay in the list.
        page.parseContents(&operators);
    } catch (const std::exception& e) {
        findings << where + QStringLiteral(": its content cannot be read: ") + Q(e.what());
        return;
    }
    if (operators.hasText)
        findings << where + QStringLiteral(": text");
    if (operators.inlineImage)
        findings << where + QStringLiteral(": an inline image");
    if (!operators.others.empty()) {
        QStringList ops;
        for (const std::string& op : operators.others)
            ops << Q(op);
        findings << where + QStringLiteral(": drawing besides the image (%1)").arg(ops.join(u' '));
    }
    if (operators.draws != 1)
        findings << where + QStringLiteral(": %1 objects drawn, not one image").arg(operators.draws);
}

TVerification VerifyPdf(const QString& fileName, const QByteArray* bytes) {
    TVerification result;
    QPDF pdf;
    try {
        // With warnings suppressed, damage that qpdf recovers from without throwing leaves no
        // finding.
        pdf.setSuppressWarnings(true);
        const QByteArray name = QFile::encodeName(fileName);
        // The encoded name only labels qpdf's messages when bytes are given; otherwise qpdf opens
        // the file by that name.
        if (bytes)
            pdf.processMemoryFile(name.constData(), bytes->constData(), std::size_t(bytes->size()));
        else
            pdf.processFile(name.constData());
        if (pdf.isEncrypted())
            result.findings << QStringLiteral("the file is encrypted");
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        if (info.isDictionary())
            for (const std::string& key : info.getKeys())
                result.findings << QStringLiteral("/Info ") + Q(key);
        QPDFObjectHandle root = pdf.getRoot();
        // Only /Type and /Pages may stand in the catalog, so outlines, forms or open actions
        // become findings.
        for (const std::string& key : root.getKeys())
            if (key != "/Type" && key != "/Pages")
                result.findings << QStringLiteral("catalog: ") + Q(key);
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        result.pages = int(pages.size());
        // Page numbers in findings are 1-based.
        for (std::size_t k = 0; k < pages.size(); ++k)
            CheckPage(pages[k], int(k + 1), result.findings);
    } catch (const std::exception& e) {
        const std::string name = Utf8(fileName);
        const std::string reason = e.what();
        // rfind at 0 tests for a prefix: a reason that already starts with the file name is kept
        // as it is, so "a.pdf: x" never becomes "a.pdf: a.pdf: x".
        RaiseError(reason.rfind(name, 0) == 0 ? reason : name + ": " + reason);
    }
    return result;
}

// The caller must leave four bytes from at; VerifyPng's at + 8 <= size test covers both the length
// and the type.
quint32 BigEndian32(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

TVerification VerifyPng(const QByteArray& bytes) {
    TVerification result;
    // Always one page; the pixels themselves are not decoded.
    result.pages = 1;
    static const std::set<QByteArray> pixelChunks = {"IHDR", "PLTE", "tRNS", "pHYs", "IDAT",
                                                     "IEND"};
    // Skips the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, its data and a
    // 4-byte CRC, hence 12 + length: an IHDR of length 13 at 8 puts the next chunk at 33.
    qsizetype at = 8;
    while (at + 8 <= bytes.size()) {
        const quint32 length = BigEndian32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (!pixelChunks.count(type))
            result.findings << QStringLiteral("chunk %1").arg(QString::fromLatin1(type));
        if (type == "IEND")
            return result;
        at += 12 + qsizetype(length);
    }
    result.findings << QStringLiteral("the chunks end before IEND");
    return result;
}

TVerification VerifyJpeg(const QByteArray& bytes) {
    TVerification result;
    result.pages = 1;
    // Skips the start-of-image marker at byte 0.
    qsizetype at = 2;
    while (at + 2 <= bytes.size()) {
        if (quint8(bytes[at]) != 0xFF) {
            result.findings << QStringLiteral("damaged segment at byte %1").arg(at);
            return result;
        }
        const int marker = quint8(bytes[at + 1]);
        // Fill bytes of 0xFF before a marker are passed one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return result;
        // Restart markers, start-of-image and 0x01 carry no length field, so only their two marker
        // bytes are passed.
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size())
            break;
        // The big-endian length counts its own two bytes but not the marker's, hence at += 2 +
        // length below.
        const int length = quint8(bytes[at + 2]) << 8 | quint8(bytes[at + 3]);
        if (marker == 0xFE) {
            result.findings << QStringLiteral("a comment (COM)");
        } else if (marker >= 0xE0 && marker <= 0xEF) {
            const QByteArray id = bytes.mid(at + 4, 5);
            // A JFIF APP0 is the only application segment allowed. Others are labelled by their
            // identifier's first bytes: XMP's identifier begins with a namespace URL, hence
            // "http".
            if (!(marker == 0xE0 && id == QByteArray("JFIF\0", 5))) {
                const QString what = id.startsWith("Exif")  ? QStringLiteral(" (EXIF)")
                                     : id.startsWith("http") ? QStringLiteral(" (XMP)")
                                     : id.startsWith("ICC_") ? QStringLiteral(" (ICC profile)")
                                                             : QString();
                result.findings << QStringLiteral("segment APP%1").arg(marker - 0xE0) + what;
            }
        }
        at += 2 + length;
        // The scan data after a start-of-scan header has no length. It runs until 0xFF followed by
        // a byte that is neither 0 (a stuffed byte) nor a restart marker, and the outer loop
        // resumes at that marker.
        if (marker == 0xDA) {
            // The entropy-coded scan: up to the next marker that is not a stuffed byte or a
            // restart.
            while (at + 1 < bytes.size() &&
                   !(quint8(bytes[at]) == 0xFF && quint8(bytes[at + 1]) != 0 &&
                     (quint8(bytes[at + 1]) < 0xD0 || quint8(bytes[at + 1]) > 0xD7)))
                ++at;
        }
    }
    // Reached when the data runs out or a segment header is cut short.
    result.findings << QStringLiteral("the segments end before EOI");
    return result;
}

} // namespace

TVerification VerifyFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));
    // A PDF is read by qpdf as it needs it; a page image is tens of megabytes at the most.
    if (SniffFileKind(file.peek(1024)) == FileKind::Pdf) {
        // Closed so that qpdf opens the file by name itself.
        file.close();
        return VerifyPdf(fileName, nullptr);
    }
    // At most 256 << 20 = 268,435,456 bytes are read, and the check runs on what was read.
    const QByteArray bytes = file.read(qint64(256) << 20);
    if (file.error() != QFileDevice::NoError)
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));
    return VerifyBytes(bytes, fileName);
}

TVerification VerifyBytes(const QByteArray& bytes, const QString& fileName) {
    switch (SniffFileKind(bytes.left(1024))) {
    case FileKind::Pdf:
        return VerifyPdf(fileName, &bytes);
    case FileKind::Png:
        return VerifyPng(bytes);
    case FileKind::Jpeg:
        return VerifyJpeg(bytes);
    // An unknown kind is a finding, not an error, so PixelOnly is false and pages stays 0.
    default: {
        TVerification result;
        result.findings << QStringLiteral("not a PDF, PNG or JPEG file");
        return result;
    }
    }
}

} // namespace inkveil
