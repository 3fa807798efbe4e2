#pragma once

// What OCR makes of printed identifiers, and the ways back: each mapping is one character for
// one, so that a stretch found in the forgiven text is the same stretch of the text as read.

#include <QChar>
#include <QString>

namespace inkveil {

// Cyrillic letters that OCR of Bulgarian and English gives for the Latin letters they look
// like ("АА1234567", "ВG80"), made Latin.
QString LatinLookalikes(QString text);

// What OCR makes of the "BG" that starts a VAT number or an IBAN ("ВС", "8G", "B6", "86", the
// Cyrillic ones made Latin already) made "BG" again where digits follow.
QString ForgiveBg(QString text);

// The digit a character read where a digit must stand stands for (O, О, o, D → 0; l, I, |, і
// → 1; З → 3; S, Ѕ, s → 5; б, G → 6; B, В → 8), the digit itself for a digit, and a null
// QChar for anything else.
QChar DigitLookalike(QChar c);

} // namespace inkveil
