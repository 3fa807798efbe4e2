/*
 * Splits names into file name and extension by scanning back for separators, and carries file
 * names between system bytes and QString without loss. NameFromBytes decodes strict UTF-8 and maps
 * each byte it cannot decode, always 0x80 or above, to U+DC00 plus the byte. NameBytes reverses
 * that mapping, and Utf8 shows such bytes as replacement characters in messages. HasForeignBytes
 * decides whether the plain UTF-8 path is enough for the name. OpenForReading hands the system the
 * recovered bytes on POSIX and the UTF-16 name on Windows.
 */
#include "filenames.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace inkveil {

namespace {

bool IsSeparator(QChar c) {
    return c == u'\\' || c == u'/' || c == u':';
}

} // namespace

QString ExtractFileName(const QString& name) {
    // Scanning from the end: "C:file.txt" gives "file.txt", and "a/b/" gives an empty name.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (IsSeparator(name[i]))
            return name.mid(i + 1);
    }
    return name;
}

QString ExtractFileExt(const QString& name) {
    // Meeting a separator before any dot means the dot lies in a directory: "dir.v2/readme" gives
    // empty, and "a.tar.gz" gives ".gz".
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (IsSeparator(name[i]))
            return {};
        if (name[i] == u'.')
            return name.mid(i);
    }
    return {};
}

bool IsPdfName(const QString& name) {
    QString ext = ExtractFileExt(name);
    // Only ASCII letters are raised, so ".pDf" becomes ".PDF".
    for (QChar& c : ext) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return ext == u".PDF";
}

namespace {

constexpr char16_t FirstEscape = 0xDC80;
constexpr char16_t LastEscape = 0xDCFF;

// name[k] stands for a byte kept by NameFromBytes: a lone surrogate of the range, not the
// second half of a pair.
bool IsEscape(const QString& name, qsizetype k) {
    const char16_t c = name[k].unicode();
    // A low surrogate right after a high surrogate is half of a real character above U+FFFF, not a
    // kept byte.
    return c >= FirstEscape && c <= LastEscape && !(k > 0 && name[k - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[at], 0 when there is none: no overlong
// forms, no surrogates, nothing above U+10FFFF.
int Utf8Length(const QByteArray& bytes, qsizetype at, char32_t& code) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[at + k]); };
    const unsigned char lead = byte(0);
    int length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short at the end is invalid, so its bytes are kept one by one.
    if (at + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // E0 80 80 decodes to 0 with length 3 and is rejected as overlong. ED A0 80 decodes to U+D800
    // and is rejected, so encoded surrogates never pose as kept bytes.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string Utf8(const QString& name) {
    if (!HasForeignBytes(name))
        return name.toUtf8().toStdString();
    QString shown = name;
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (IsEscape(name, k))
            shown[k] = QChar::ReplacementCharacter;
    }
    return shown.toUtf8().toStdString();
}

QString NameFromBytes(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t code = 0;
        const int length = Utf8Length(bytes, at, code);
        if (length == 0) {
            // Byte 0xE9 becomes U+DCE9. Only one byte is consumed, so decoding retries at the next
            // byte.
            name += QChar(char16_t(FirstEscape - 0x80 + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        at += length;
    }
    return name;
}

QByteArray NameBytes(const QString& name) {
    if (!HasForeignBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (IsEscape(name, k)) {
            // Each run of text between kept bytes goes out as UTF-8, and each kept byte as its
            // single byte: U+DCE9 gives 0xE9.
            bytes += QStringView(name).mid(from, k - from).toUtf8();
            bytes += char(name[k].unicode() - FirstEscape + 0x80);
            from = k + 1;
        }
    }
    bytes += QStringView(name).mid(from).toUtf8();
    return bytes;
}

bool HasForeignBytes(const QString& name) {
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (IsEscape(name, k))
            return true;
    }
    return false;
}

int OpenForReading(const QString& name) {
#ifdef _WIN32
    return ::_wopen(reinterpret_cast<const wchar_t*>(name.utf16()), _O_RDONLY | _O_BINARY);
#else
    // O_CLOEXEC keeps the descriptor out of child processes started later.
    return ::open(NameBytes(name).constData(), O_RDONLY | O_CLOEXEC);
#endif
}

} // namespace inkveil
