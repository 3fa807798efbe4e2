#include "verify.h"
#include "errors.h"
#include "filenames.h"
#include "intake.h"

#include <QFile>
#include <QtEndian>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>

namespace inkveil {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// "1 object", "2 objects".
QString Count(qint64 count, const char* one, const char* many) {
    return QStringLiteral("%1 ").arg(count) + QLatin1String(count == 1 ? one : many);
}

// A transformation matrix [a b c d e f], as PDF writes them.
struct TMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// first, then second.
TMatrix Times(const TMatrix& m, const TMatrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

// The operators of a page's content, counted by kind, with where each object is drawn.
class TContentOperators : public QPDFObjectHandle::ParserCallbacks {
public:
    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator()) {
            operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        static const std::set<std::string> text = {"BT", "ET", "Tj", "TJ", "'", "\"", "Tf",
                                                   "Td", "TD", "Tm", "T*", "Tc", "Tw", "Tz",
                                                   "TL", "Tr", "Ts"};
        if (op == "Do") {
            ++draws;
            drawnAt = ctm;
        } else if (op == "cm") {
            double m[6];
            bool numbers = operands.size() == 6;
            for (std::size_t k = 0; numbers && k < 6; ++k) {
                numbers = operands[k].isNumber();
                if (numbers)
                    m[k] = operands[k].getNumericValue();
            }
            if (numbers)
                ctm = Times({m[0], m[1], m[2], m[3], m[4], m[5]}, ctm);
            else
                badMatrix = true;
        } else if (op == "q") {
            saved.push_back(ctm);
        } else if (op == "Q") {
            if (!saved.empty()) {
                ctm = saved.back();
                saved.pop_back();
            }
        } else if (text.count(op)) {
            hasText = true;
        } else if (op == "BI" || op == "ID" || op == "EI") {
            inlineImage = true;
        } else {
            others.insert(op);
        }
        operands.clear();
    }
    void handleEOF() override {}

    int draws = 0;
    bool hasText = false;
    bool inlineImage = false;
    bool badMatrix = false;
    std::set<std::string> others;
    // The matrix in force when the last object was drawn.
    TMatrix drawnAt;

private:
    std::vector<QPDFObjectHandle> operands;
    TMatrix ctm;
    std::vector<TMatrix> saved;
};

// A rectangle in page space, corners ordered.
struct TBox {
    double left = 0, bottom = 0, right = 0, top = 0;
};

TBox BoxOf(QPDFObjectHandle rectangle) {
    if (!rectangle.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = rectangle.getArrayAsRectangle();
    return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
            std::max(r.lly, r.ury)};
}

// Where the unit square of an image lands under a matrix.
TBox ImageBox(const TMatrix& m) {
    const double xs[] = {m.e, m.a + m.e, m.c + m.e, m.a + m.c + m.e};
    const double ys[] = {m.f, m.b + m.f, m.d + m.f, m.b + m.d + m.f};
    return {*std::min_element(std::begin(xs), std::end(xs)),
            *std::min_element(std::begin(ys), std::end(ys)),
            *std::max_element(std::begin(xs), std::end(xs)),
            *std::max_element(std::begin(ys), std::end(ys))};
}

QString Points(const TBox& box) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(box.left, 0, 'f', 1)
        .arg(box.bottom, 0, 'f', 1)
        .arg(box.right, 0, 'f', 1)
        .arg(box.top, 0, 'f', 1);
}

// Checks an image a page draws; its pixel size, or an empty size when it is not an image.
QSize CheckImage(QPDFObjectHandle image, const QString& where, QStringList& findings) {
    QPDFObjectHandle dict = image.isStream() ? image.getDict() : QPDFObjectHandle::newNull();
    if (!dict.isDictionary() || !dict.getKey("/Subtype").isNameAndEquals("/Image")) {
        findings << where + QStringLiteral(": an object that is not an image (a form or other)");
        return {};
    }
    // An image's dictionary may also carry metadata, alternates, masks, optional content
    // and marks for the structure tree: only what says how to read its pixels is pixels.
    static const std::set<std::string> imageKeys = {
        "/Type",   "/Subtype",     "/Width",  "/Height",      "/ColorSpace", "/BitsPerComponent",
        "/Filter", "/DecodeParms", "/Length", "/Interpolate", "/Decode"};
    for (const std::string& key : dict.getKeys()) {
        if (imageKeys.count(key))
            continue;
        const QString what = key == "/SMask" || key == "/Mask" ? QStringLiteral(" (a mask)")
                             : key == "/Metadata"              ? QStringLiteral(" (metadata)")
                             : key == "/OC" ? QStringLiteral(" (optional content)")
                                            : QString();
        findings << where + QStringLiteral(": ") + Q(key) + what;
    }
    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
    if (!bits.isInteger() || bits.getIntValue() != 8)
        findings << where + QStringLiteral(": the image is not 8 bits per channel");
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    if (!filter.isNull() && !filter.isNameAndEquals("/FlateDecode"))
        findings << where + QStringLiteral(": the image is not losslessly compressed (%1)")
                                .arg(Q(filter.unparse()));
    // Grey or RGB, as the program writes pages. A colour profile carries text of its own (its
    // description, maker and copyright); a palette or CMYK is no form the program writes.
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    if (!(space.isNameAndEquals("/DeviceGray") || space.isNameAndEquals("/DeviceRGB"))) {
        const bool named = space.isArray() && space.getArrayNItems() > 0;
        QPDFObjectHandle family = named ? space.getArrayItem(0) : space;
        const QString what = family.isNameAndEquals("/Indexed") ? QStringLiteral(" (a palette)")
                             : family.isNameAndEquals("/DeviceCMYK") ? QStringLiteral(" (CMYK)")
                             : family.isNameAndEquals("/ICCBased")
                                 ? QStringLiteral(" (a colour profile)")
                                 : QString();
        findings << where + QStringLiteral(": colour space %1").arg(Q(family.unparse())) + what;
    }
    QPDFObjectHandle width = dict.getKey("/Width");
    QPDFObjectHandle height = dict.getKey("/Height");
    if (!width.isInteger() || !height.isInteger())
        return {};
    return QSize(int(std::clamp<long long>(width.getIntValue(), 0, INT_MAX)),
                 int(std::clamp<long long>(height.getIntValue(), 0, INT_MAX)));
}

QSize CheckPage(QPDFPageObjectHelper page, int number, QStringList& findings) {
    const QString where = QStringLiteral("page %1").arg(number);
    QPDFObjectHandle object = page.getObjectHandle();
    // The page's geometry is pixels' business; anything else a page can carry is not.
    static const std::set<std::string> pageKeys = {
        "/Type",     "/Parent",  "/MediaBox", "/CropBox",   "/BleedBox", "/TrimBox",
        "/ArtBox",   "/Rotate",  "/UserUnit", "/Resources", "/Contents"};
    for (const std::string& key : object.getKeys())
        if (!pageKeys.count(key))
            findings << where + QStringLiteral(": ") + Q(key) +
                            (key == "/Annots" ? QStringLiteral(" (annotations)") : QString());

    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    int images = 0;
    QSize size;
    if (resources.isDictionary()) {
        for (const std::string& key : resources.getKeys()) {
            if (key == "/XObject" || key == "/ProcSet")
                continue;
            findings << where + QStringLiteral(": resources ") + Q(key) +
                            (key == "/Font" ? QStringLiteral(" (fonts)") : QString());
        }
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (xobjects.isDictionary()) {
            for (const std::string& key : xobjects.getKeys()) {
                ++images;
                size = CheckImage(xobjects.getKey(key), where + QStringLiteral(" ") + Q(key),
                                  findings);
            }
        }
    }
    if (images != 1) {
        findings << where + QStringLiteral(": %1 objects to draw, not one image").arg(images);
        size = QSize();
    }

    TContentOperators operators;
    try {
        page.parseContents(&operators);
    } catch (const std::exception& e) {
        findings << where + QStringLiteral(": its content cannot be read: ") + Q(e.what());
        return size;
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
    if (operators.badMatrix)
        findings << where + QStringLiteral(": a transformation that cannot be read");
    if (operators.draws != 1) {
        findings << where + QStringLiteral(": %1 objects drawn, not one image").arg(operators.draws);
        return QSize();
    }
    // The image covers exactly what a viewer shows: a part drawn outside the crop box would
    // be pixels no one sees, and a page not covered would show what is under the image.
    const TBox shown = BoxOf(page.getCropBox(false, false));
    const TBox drawn = ImageBox(operators.drawnAt);
    const double slackX = std::max(0.05, 0.001 * (shown.right - shown.left));
    const double slackY = std::max(0.05, 0.001 * (shown.top - shown.bottom));
    if (std::abs(drawn.left - shown.left) > slackX || std::abs(drawn.right - shown.right) > slackX ||
        std::abs(drawn.bottom - shown.bottom) > slackY || std::abs(drawn.top - shown.top) > slackY)
        findings << where + QStringLiteral(": the image is drawn at %1, the page shows %2")
                                .arg(Points(drawn), Points(shown));
    return size;
}

// Whether an object of the file's own structure (an object stream or a cross-reference
// stream), which no page uses and no reader needs to reach.
bool IsStructure(QPDFObjectHandle object) {
    if (!object.isStream())
        return false;
    QPDFObjectHandle type = object.getDict().getKey("/Type");
    return type.isNameAndEquals("/ObjStm") || type.isNameAndEquals("/XRef");
}

// Objects in the file that nothing reached from its trailer uses: what a reader never shows
// but the file still holds (an earlier page, a dropped font, text left behind).
int UnusedObjects(QPDF& pdf) {
    std::set<QPDFObjGen> reached;
    std::vector<QPDFObjectHandle> todo = {pdf.getTrailer()};
    while (!todo.empty()) {
        QPDFObjectHandle object = todo.back();
        todo.pop_back();
        if (object.isIndirect() && !reached.insert(object.getObjGen()).second)
            continue;
        if (object.isStream()) {
            todo.push_back(object.getDict());
        } else if (object.isDictionary()) {
            for (const std::string& key : object.getKeys())
                todo.push_back(object.getKey(key));
        } else if (object.isArray()) {
            for (int k = 0; k < object.getArrayNItems(); ++k)
                todo.push_back(object.getArrayItem(k));
        }
    }
    int unused = 0;
    for (QPDFObjectHandle object : pdf.getAllObjects())
        if (!reached.count(object.getObjGen()) && !IsStructure(object))
            ++unused;
    return unused;
}

// How a PDF's bytes end: how many times the file was ended (each incremental update ends
// it again) and what follows its last end.
struct TPdfEnds {
    int startxrefs = 0;
    qint64 bytesAfterEnd = 0;
};

TPdfEnds ScanPdfEnds(const QByteArray& bytes) {
    TPdfEnds ends;
    for (qsizetype at = bytes.indexOf("startxref"); at >= 0; at = bytes.indexOf("startxref", at + 1))
        ++ends.startxrefs;
    const qsizetype end = bytes.lastIndexOf("%%EOF");
    if (end < 0)
        return ends;
    for (qsizetype at = end + 5; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (!(c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'))
            ++ends.bytesAfterEnd;
    }
    return ends;
}

// Keys of the page tree's inner nodes besides their structure and the geometry and resources
// they pass down (resources are judged on each page).
void CheckPageTree(QPDFObjectHandle root, QStringList& findings) {
    static const std::set<std::string> nodeKeys = {
        "/Type",    "/Kids",    "/Count",  "/Parent",   "/MediaBox",
        "/CropBox", "/Rotate",  "/Resources"};
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> todo = {root};
    while (!todo.empty()) {
        QPDFObjectHandle node = todo.back();
        todo.pop_back();
        if (!node.isDictionary() || !node.getKey("/Type").isNameAndEquals("/Pages") ||
            (node.isIndirect() && !seen.insert(node.getObjGen()).second))
            continue;
        for (const std::string& key : node.getKeys())
            if (!nodeKeys.count(key))
                findings << QStringLiteral("page tree: ") + Q(key);
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray())
            for (int k = 0; k < kids.getArrayNItems(); ++k)
                todo.push_back(kids.getArrayItem(k));
    }
}

TVerification VerifyPdf(const QByteArray& bytes, const QString& fileName) {
    TVerification result;
    QPDF pdf;
    try {
        pdf.setSuppressWarnings(true);
        const QByteArray name = QFile::encodeName(fileName);
        pdf.processMemoryFile(name.constData(), bytes.constData(), std::size_t(bytes.size()));
        if (pdf.isEncrypted())
            result.findings << QStringLiteral("the file is encrypted");
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        if (info.isDictionary())
            for (const std::string& key : info.getKeys())
                result.findings << QStringLiteral("/Info ") + Q(key);
        QPDFObjectHandle root = pdf.getRoot();
        for (const std::string& key : root.getKeys())
            if (key != "/Type" && key != "/Pages")
                result.findings << QStringLiteral("catalog: ") + Q(key);
        CheckPageTree(root.getKey("/Pages"), result.findings);
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        result.pages = int(pages.size());
        for (std::size_t k = 0; k < pages.size(); ++k)
            result.pageSizes.push_back(CheckPage(pages[k], int(k + 1), result.findings));
        // What concerns the whole file comes first.
        QStringList whole;
        if (const int unused = UnusedObjects(pdf))
            whole << Count(unused, "object", "objects") + QStringLiteral(" that nothing in the file uses");

        // What a reader skips: earlier revisions kept below an incremental update, bytes after
        // the end, and damage that qpdf read past (where readers may differ on what they show).
        const TPdfEnds ends = ScanPdfEnds(bytes);
        // A linearized file ends twice by its making: its first page's table and the rest's.
        const int updates = ends.startxrefs - (pdf.isLinearized() ? 2 : 1);
        if (updates > 0)
            whole.prepend(Count(updates, "earlier revision", "earlier revisions") +
                          QStringLiteral(" of the file (incremental updates)"));
        if (ends.bytesAfterEnd > 0)
            whole << Count(ends.bytesAfterEnd, "byte", "bytes") +
                         QStringLiteral(" after the end of the file (%%EOF)");
        const std::vector<QPDFExc> warnings = pdf.getWarnings();
        if (!warnings.empty())
            whole << QStringLiteral("the file is damaged: ") + Q(warnings.front().getMessageDetail());
        result.findings = whole + result.findings;
    } catch (const std::exception& e) {
        const std::string name = Utf8(fileName);
        const std::string reason = e.what();
        RaiseError(reason.rfind(name, 0) == 0 ? reason : name + ": " + reason);
    }
    return result;
}

quint32 BigEndian32(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

QString BytesAfter(qsizetype count, const char* end) {
    return Count(count, "byte", "bytes") + QStringLiteral(" after ") + QLatin1String(end);
}

// What a PNG's header says of how its pixels are held, where that is not the program's own
// form: 8 bits a sample, grey (colour type 0) or RGB (2), not interlaced. An alpha channel
// keeps colour under pixels no viewer shows; a palette or 16 bits is no form the program
// writes.
QStringList PngFormFindings(const QByteArray& bytes, qsizetype ihdr) {
    QStringList findings;
    const int depth = quint8(bytes[ihdr + 16]);
    const int colourType = quint8(bytes[ihdr + 17]);
    const int interlace = quint8(bytes[ihdr + 20]);
    if (colourType != 0 && colourType != 2) {
        const QString what = colourType == 3   ? QStringLiteral(" (a palette)")
                             : colourType == 4 ? QStringLiteral(" (grey with an alpha channel)")
                             : colourType == 6 ? QStringLiteral(" (RGB with an alpha channel)")
                                               : QString();
        findings << QStringLiteral("colour type %1").arg(colourType) + what;
    }
    if (depth != 8)
        findings << Count(depth, "bit a sample", "bits a sample");
    if (interlace != 0)
        findings << QStringLiteral("interlaced rows (Adam7)");
    return findings;
}

TVerification VerifyPng(const QByteArray& bytes) {
    TVerification result;
    result.pages = 1;
    static const std::set<QByteArray> pixelChunks = {"IHDR", "pHYs", "IDAT", "IEND"};
    QSize size;
    bool header = false;
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = BigEndian32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "IHDR" && length >= 13 && at + 21 <= bytes.size()) {
            header = true;
            size = QSize(int(std::min<quint32>(BigEndian32(bytes, at + 8), INT_MAX)),
                         int(std::min<quint32>(BigEndian32(bytes, at + 12), INT_MAX)));
            result.findings << PngFormFindings(bytes, at);
        }
        if (type == "PLTE")
            result.findings << QStringLiteral("chunk PLTE (a palette)");
        else if (type == "tRNS")
            result.findings << QStringLiteral("chunk tRNS (transparency)");
        else if (!pixelChunks.count(type))
            result.findings << QStringLiteral("chunk %1").arg(QString::fromLatin1(type));
        if (qsizetype(length) > bytes.size() - at - 12)
            break;
        at += 12 + qsizetype(length);
        if (type == "IEND") {
            if (!header)
                result.findings << QStringLiteral("no header (IHDR)");
            if (at < bytes.size())
                result.findings << BytesAfter(bytes.size() - at, "IEND");
            result.pageSizes.push_back(size);
            return result;
        }
    }
    result.findings << QStringLiteral("the chunks end before IEND");
    result.pageSizes.push_back(size);
    return result;
}

TVerification VerifyJpeg(const QByteArray& bytes) {
    TVerification result;
    result.pages = 1;
    QSize size;
    const auto done = [&](const QString& finding) {
        if (!finding.isEmpty())
            result.findings << finding;
        result.pageSizes.push_back(size);
        return result;
    };
    qsizetype at = 2;
    while (at + 2 <= bytes.size()) {
        if (quint8(bytes[at]) != 0xFF)
            return done(QStringLiteral("damaged segment at byte %1").arg(at));
        const int marker = quint8(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9) {
            at += 2;
            return done(at < bytes.size() ? BytesAfter(bytes.size() - at, "EOI") : QString());
        }
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size())
            break;
        const int length = quint8(bytes[at + 2]) << 8 | quint8(bytes[at + 3]);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame && at + 10 <= bytes.size()) {
            size = QSize(quint8(bytes[at + 7]) << 8 | quint8(bytes[at + 8]),
                         quint8(bytes[at + 5]) << 8 | quint8(bytes[at + 6]));
            // 8 bits a sample, grey (one component) or colour (three); four are CMYK, which
            // the program turns into RGB and never writes.
            const int precision = quint8(bytes[at + 4]);
            const int components = quint8(bytes[at + 9]);
            if (precision != 8)
                result.findings << Count(precision, "bit a sample", "bits a sample");
            if (components != 1 && components != 3)
                result.findings << QStringLiteral("%1 components").arg(components) +
                                       (components == 4 ? QStringLiteral(" (CMYK)") : QString());
        }
        if (marker == 0xFE) {
            result.findings << QStringLiteral("a comment (COM)");
        } else if (marker >= 0xE0 && marker <= 0xEF) {
            const QByteArray id = bytes.mid(at + 4, 5);
            // JFIF's header and Adobe's note of the colour transform are what decoding
            // needs; every other application segment carries something else.
            const bool jfif = marker == 0xE0 && id == QByteArray("JFIF\0", 5);
            const bool adobe = marker == 0xEE && id == "Adobe" && length == 14;
            if (!jfif && !adobe) {
                const QString what = id.startsWith("Exif")  ? QStringLiteral(" (EXIF)")
                                     : id.startsWith("http") ? QStringLiteral(" (XMP)")
                                     : id.startsWith("ICC_") ? QStringLiteral(" (ICC profile)")
                                                             : QString();
                result.findings << QStringLiteral("segment APP%1").arg(marker - 0xE0) + what;
            }
        }
        at += 2 + length;
        if (marker == 0xDA) {
            // The entropy-coded scan: up to the next marker that is not a stuffed byte or a
            // restart.
            while (at + 1 < bytes.size() &&
                   !(quint8(bytes[at]) == 0xFF && quint8(bytes[at + 1]) != 0 &&
                     (quint8(bytes[at + 1]) < 0xD0 || quint8(bytes[at + 1]) > 0xD7)))
                ++at;
        }
    }
    return done(QStringLiteral("the segments end before EOI"));
}

// A TIFF's numbers in its own byte order.
class TTiffBytes {
public:
    explicit TTiffBytes(const QByteArray& bytes) : FBytes(bytes), FLittle(bytes.startsWith("II")) {}
    bool Has(qint64 at, qint64 count) const {
        return at >= 0 && count >= 0 && at <= FBytes.size() && count <= FBytes.size() - at;
    }
    quint32 U16(qint64 at) const { return Number<quint16>(at); }
    quint32 U32(qint64 at) const { return Number<quint32>(at); }

private:
    template <typename T>
    T Number(qint64 at) const {
        const char* from = FBytes.constData() + at;
        return FLittle ? qFromLittleEndian<T>(from) : qFromBigEndian<T>(from);
    }
    const QByteArray& FBytes;
    bool FLittle;
};

QString TiffTagName(quint32 tag) {
    switch (tag) {
    case 269: return QStringLiteral(" (DocumentName)");
    case 270: return QStringLiteral(" (ImageDescription)");
    case 271: return QStringLiteral(" (Make)");
    case 272: return QStringLiteral(" (Model)");
    case 285: return QStringLiteral(" (PageName)");
    case 305: return QStringLiteral(" (Software)");
    case 306: return QStringLiteral(" (DateTime)");
    case 315: return QStringLiteral(" (Artist)");
    case 316: return QStringLiteral(" (HostComputer)");
    case 330: return QStringLiteral(" (SubIFDs)");
    case 700: return QStringLiteral(" (XMP)");
    case 33432: return QStringLiteral(" (Copyright)");
    case 33723: return QStringLiteral(" (IPTC)");
    case 34377: return QStringLiteral(" (Photoshop)");
    case 34665: return QStringLiteral(" (EXIF)");
    case 34675: return QStringLiteral(" (ICC profile)");
    case 34853: return QStringLiteral(" (GPS)");
    default: return QString();
    }
}

// How a TIFF page says its pixels are held, as its tags give it (a tag left out takes the
// value TIFF gives it).
struct TTiffForm {
    std::vector<quint32> bitsPerSample = {1};
    quint32 samplesPerPixel = 1;
    quint32 compression = 1;
    qint64 photometric = -1;
    quint32 extraSamples = 0;
};

// Where a TIFF page is not in the program's own form: 8 bits a sample, grey (photometric 1,
// BlackIsZero, one sample) or RGB (photometric 2, three samples), nothing besides (an alpha
// channel keeps colour under pixels no viewer shows), compressed losslessly.
QStringList TiffFormFindings(const TTiffForm& form, const QString& where) {
    QStringList findings;
    if (form.photometric < 0) {
        findings << where + QStringLiteral(": no photometric interpretation");
    } else if (form.photometric != 1 && form.photometric != 2) {
        const qint64 p = form.photometric;
        const QString what = p == 0   ? QStringLiteral(" (WhiteIsZero)")
                             : p == 3 ? QStringLiteral(" (a palette)")
                             : p == 4 ? QStringLiteral(" (a transparency mask)")
                             : p == 5 ? QStringLiteral(" (CMYK)")
                             : p == 6 ? QStringLiteral(" (YCbCr)")
                                      : QString();
        findings << where + QStringLiteral(": photometric %1").arg(p) + what;
    }
    if (form.extraSamples > 0)
        findings << where + QStringLiteral(": %1 (an alpha channel)")
                                .arg(Count(form.extraSamples, "extra sample", "extra samples"));
    const quint32 colours = form.photometric == 2 ? 3 : 1;
    if (form.samplesPerPixel != colours + form.extraSamples)
        findings << where + QStringLiteral(": %1 a pixel")
                                .arg(Count(form.samplesPerPixel, "sample", "samples"));
    const bool eight = std::all_of(form.bitsPerSample.begin(), form.bitsPerSample.end(),
                                   [](quint32 bits) { return bits == 8; });
    if (!eight) {
        QStringList bits;
        for (quint32 b : form.bitsPerSample)
            bits << QString::number(b);
        bits.removeDuplicates();
        findings << where +
                        QStringLiteral(": %1 %2 a sample")
                            .arg(bits.join(u'/'),
                                 QLatin1String(bits == QStringList{QStringLiteral("1")} ? "bit"
                                                                                        : "bits"));
    }
    // None, LZW, PackBits and Deflate (both numbers) keep every pixel.
    static const std::set<quint32> lossless = {1, 5, 8, 32773, 32946};
    if (!lossless.count(form.compression)) {
        const quint32 c = form.compression;
        const QString what = c == 2 || c == 3 || c == 4 ? QStringLiteral(", fax, 1 bit a pixel")
                             : c == 6 || c == 7         ? QStringLiteral(", JPEG")
                                                        : QString();
        findings << where + QStringLiteral(": not losslessly compressed (compression %1%2)")
                                .arg(c)
                                .arg(what);
    }
    return findings;
}

// A TIFF holds only the tags that say how to read its pixels, in the program's own form;
// each directory is a page.
TVerification VerifyTiff(const QByteArray& bytes) {
    TVerification result;
    const TTiffBytes tiff(bytes);
    if (!tiff.Has(0, 8) || tiff.U16(2) != 42) {
        result.findings << QStringLiteral("not a TIFF file this check reads (BigTIFF or damaged)");
        return result;
    }
    static const std::set<quint32> pixelTags = {
        254, 255, 256, 257, 258, 259, 262, 263, 266, 273, 274, 277, 278, 279, 280, 281, 282,
        283, 284, 290, 291, 296, 297, 317, 318, 319, 320, 322, 323, 324, 325, 338, 339, 340,
        341, 529, 530, 531, 532};
    std::set<quint32> seen;
    for (quint32 ifd = tiff.U32(4); ifd != 0;) {
        if (!seen.insert(ifd).second || !tiff.Has(ifd, 2)) {
            result.findings << QStringLiteral("damaged directory at byte %1").arg(ifd);
            break;
        }
        const quint32 entries = tiff.U16(ifd);
        if (!tiff.Has(qint64(ifd) + 2, qint64(entries) * 12 + 4)) {
            result.findings << QStringLiteral("damaged directory at byte %1").arg(ifd);
            break;
        }
        const QString where = QStringLiteral("page %1").arg(++result.pages);
        quint32 width = 0, height = 0;
        TTiffForm form;
        for (quint32 k = 0; k < entries; ++k) {
            const qint64 entry = qint64(ifd) + 2 + qint64(k) * 12;
            const quint32 tag = tiff.U16(entry);
            const quint32 type = tiff.U16(entry + 2);
            const quint32 count = tiff.U32(entry + 4);
            // A short is the first two bytes of the value field, a long all four.
            const quint32 value = type == 3 ? tiff.U16(entry + 8) : tiff.U32(entry + 8);
            if (tag == 256)
                width = value;
            else if (tag == 257)
                height = value;
            else if (!pixelTags.count(tag))
                result.findings << where + QStringLiteral(": tag %1").arg(tag) + TiffTagName(tag);
            if (tag == 258) {
                // A short for each sample: in the value field up to two, elsewhere beyond; a
                // list that cannot be read is no form the program writes (0 bits).
                const qint64 at = count <= 2 ? entry + 8 : qint64(tiff.U32(entry + 8));
                form.bitsPerSample.clear();
                if (type != 3 || count == 0 || count > 64 || !tiff.Has(at, qint64(count) * 2))
                    form.bitsPerSample.push_back(type == 3 || count != 1 ? 0 : value);
                else
                    for (quint32 n = 0; n < count; ++n)
                        form.bitsPerSample.push_back(tiff.U16(at + 2 * qint64(n)));
            } else if (tag == 259) {
                form.compression = value;
            } else if (tag == 262) {
                form.photometric = value;
            } else if (tag == 277) {
                form.samplesPerPixel = value;
            } else if (tag == 338) {
                form.extraSamples = count;
            }
        }
        result.findings << TiffFormFindings(form, where);
        result.pageSizes.push_back(QSize(int(std::min<quint32>(width, INT_MAX)),
                                         int(std::min<quint32>(height, INT_MAX))));
        ifd = tiff.U32(qint64(ifd) + 2 + qint64(entries) * 12);
    }
    return result;
}

qint32 LittleEndian32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// A BMP holds its headers and its pixels: no colour profile (embedded or a linked file's
// name), nothing between the headers and the pixels, nothing after them.
TVerification VerifyBmp(const QByteArray& bytes) {
    TVerification result;
    result.pages = 1;
    if (bytes.size() < 14 + 40) {
        result.findings << QStringLiteral("damaged headers");
        result.pageSizes.push_back(QSize());
        return result;
    }
    const qint64 pixels = quint32(LittleEndian32(bytes, 10));
    const qint64 header = quint32(LittleEndian32(bytes, 14));
    const qint64 width = LittleEndian32(bytes, 18);
    const qint64 height = std::abs(qint64(LittleEndian32(bytes, 22)));
    const int bitsPerPixel = qFromLittleEndian<quint16>(bytes.constData() + 28);
    const quint32 compression = quint32(LittleEndian32(bytes, 30));
    const qint64 colours = quint32(LittleEndian32(bytes, 46));
    result.pageSizes.push_back(QSize(int(std::min<qint64>(std::abs(width), INT_MAX)),
                                     int(std::min<qint64>(height, INT_MAX))));
    if (header >= 108 && 14 + 60 <= bytes.size()) {
        const quint32 space = quint32(LittleEndian32(bytes, 14 + 56));
        if (space == 0x4D424544) // 'MBED'
            result.findings << QStringLiteral("an embedded colour profile");
        else if (space == 0x4C494E4B) // 'LINK'
            result.findings << QStringLiteral("a linked colour profile (a file name)");
    }
    // The program writes 24 bits a pixel, uncompressed, without a colour table: a palette,
    // 16 or 32 bits (room for an alpha channel) are no form of its own.
    if (bitsPerPixel != 24) {
        const QString what = bitsPerPixel <= 8    ? QStringLiteral(" (a palette)")
                             : bitsPerPixel == 32 ? QStringLiteral(" (an alpha channel)")
                                                  : QString();
        result.findings << Count(bitsPerPixel, "bit a pixel", "bits a pixel") + what;
    } else if (colours > 0) {
        result.findings
            << QStringLiteral("a colour table of %1").arg(Count(colours, "colour", "colours"));
    }
    if (compression != 0) {
        const QString what = compression == 1 || compression == 2 ? QStringLiteral(" (RLE)")
                             : compression == 3                   ? QStringLiteral(" (bit fields)")
                             : compression == 4                   ? QStringLiteral(" (JPEG)")
                             : compression == 5                   ? QStringLiteral(" (PNG)")
                                                                  : QString();
        result.findings << QStringLiteral("compression %1").arg(compression) + what;
    }
    // Only uncompressed rows have a size known from the header.
    if (compression != 0 && compression != 3)
        return result;
    qint64 tables = 14 + header;
    if (compression == 3 && header == 40)
        tables += 12; // the three masks after the short header
    if (bitsPerPixel <= 8)
        tables += 4 * (colours > 0 ? colours : qint64(1) << bitsPerPixel);
    else
        tables += 4 * colours;
    if (pixels > tables)
        result.findings << Count(pixels - tables, "byte", "bytes") +
                               QStringLiteral(" between the headers and the pixels");
    const qint64 row = (std::abs(width) * bitsPerPixel + 31) / 32 * 4;
    if (row > 0 && height > bytes.size() / row)
        return result; // rows the file does not hold: damage, which readers report
    const qint64 end = pixels + row * height;
    if (end < bytes.size())
        result.findings << BytesAfter(bytes.size() - end, "the pixels");
    return result;
}

} // namespace

TVerification VerifyFile(const QString& fileName) {
    // Opened by its name's bytes: a name that is not UTF-8 reaches its own file.
    const int fd = OpenForReading(fileName);
    if (fd < 0)
        RaiseError(Utf8(fileName) + ": " + Utf8(qt_error_string(errno)));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // The file is mapped rather than read: a PDF or a TIFF of many pages is gigabytes, of
    // which the check looks at the parts its tables name (and a PDF's ends).
    if (file.size() > 0) {
        if (uchar* mapped = file.map(0, file.size())) {
            const QByteArray bytes =
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
            return VerifyBytes(bytes, fileName);
        }
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));
    return VerifyBytes(bytes, fileName);
}

TVerification VerifyBytes(const QByteArray& bytes, const QString& fileName) {
    switch (SniffFileKind(bytes.left(1024))) {
    case FileKind::Pdf:
        return VerifyPdf(bytes, fileName);
    case FileKind::Png:
        return VerifyPng(bytes);
    case FileKind::Jpeg:
        return VerifyJpeg(bytes);
    case FileKind::Tiff:
        return VerifyTiff(bytes);
    case FileKind::Bmp:
        return VerifyBmp(bytes);
    default: {
        TVerification result;
        result.findings << QStringLiteral("not a PDF, PNG, JPEG, TIFF or BMP file");
        return result;
    }
    }
}

QString VerifiedText(int pages) {
    return pages == 1 ? QStringLiteral("Проверено: 1 страница, само изображения")
                      : QStringLiteral("Проверено: %1 страници, само изображения").arg(pages);
}

} // namespace inkveil
