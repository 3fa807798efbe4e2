#include "ocrforgive.h"

#include <QRegularExpression>

namespace inkveil {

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
    static const QRegularExpression misread(
        QStringLiteral("(?<![\\p{L}\\p{N}])(?:BC|8G|B6|86|8C)(?= ?[0-9]{2})"),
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

} // namespace inkveil
