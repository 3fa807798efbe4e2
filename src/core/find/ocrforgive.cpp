#include "ocrforgive.h"

#include <QRegularExpression>

namespace inkveil {

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsDigitOrLookalike(QChar c) {
    return c != u'|' && !DigitLookalike(c).isNull();
}

// A character of a word as OCR gives it: letters, digits, marks, and the "|" it reads for a 1
// between two digits; beside anything else a "|" is a table's line ("|ЕГН|6101047500|").
bool IsWordPart(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c == u'|')
        return i > 0 && i + 1 < text.size() && IsDigitOrLookalike(text[i - 1]) &&
               IsDigitOrLookalike(text[i + 1]);
    return c.isLetterOrNumber() || c.isMark();
}

// The word from `start` to `end` made digits, when it is mostly digits; see ForgiveDigits.
void ForgiveWord(QString& text, qsizetype start, qsizetype end) {
    qsizetype from = start;
    while (from < end && text[from].isLetter() && DigitLookalike(text[from]).isNull())
        ++from;
    int digits = 0;
    int lookalikes = 0;
    for (qsizetype i = from; i < end; ++i) {
        if (IsAsciiDigit(text[i]))
            ++digits;
        else if (!DigitLookalike(text[i]).isNull())
            ++lookalikes;
        else
            return;
    }
    if (lookalikes == 0 || lookalikes > digits)
        return;
    for (qsizetype i = from; i < end; ++i)
        text[i] = DigitLookalike(text[i]);
}

} // namespace

QString LatinLookalikes(QString text) {
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТХУаеорсух");
    static const QString latin = QStringLiteral("ABEKMHOPCTXYaeopcyx");
    for (QChar& c : text) {
        const qsizetype k = cyrillic.indexOf(c);
        if (k >= 0)
            c = latin[k];
    }
    return text;
}

QString ForgiveBg(QString text) {
    // Two digits, or a digit and a letter read for one, as an IBAN's check digits or a VAT
    // number's first two are.
    static const QRegularExpression misread(
        QStringLiteral("(?<![\\p{L}\\p{N}])[BВ8][GCСcс6](?= ?(?:[0-9][0-9OОoDlI|іЗSЅsбGBВ]|"
                       "[OОoDlI|іЗSЅsбGBВ][0-9]))"),
        QRegularExpression::UseUnicodePropertiesOption);
    for (QRegularExpressionMatchIterator it = misread.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text.replace(match.capturedStart(), 2, QStringLiteral("BG"));
    }
    return text;
}

QChar DigitLookalike(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c;
    static const QString misread = QStringLiteral("OОoDlI|іЗSЅsбGBВ");
    static const QString digits = QStringLiteral("0000111135556688");
    const qsizetype k = misread.indexOf(c);
    return k >= 0 ? digits[k] : QChar();
}

QChar LetterLookalike(QChar c) {
    if (c >= u'A' && c <= u'Z')
        return c;
    static const QString digits = QStringLiteral("01568");
    static const QString capitals = QStringLiteral("OISGB");
    const qsizetype k = digits.indexOf(DigitLookalike(c));
    return k >= 0 ? capitals[k] : QChar();
}

QString ForgiveDigits(QString text) {
    for (qsizetype i = 0; i < text.size();) {
        if (!IsWordPart(text, i)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && IsWordPart(text, i))
            ++i;
        ForgiveWord(text, start, i);
    }
    return text;
}

bool IsBoxLine(QChar c) {
    return c == u'|' || c == u'[' || c == u']' || c == u'I' || c == u'l' || c == u'!' ||
           c == u'\x00A6';
}

} // namespace inkveil
