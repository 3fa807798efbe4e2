#pragma once

// What OCR makes of printed identifiers, and the ways back: each mapping is one character for
// one, so that a stretch found in the forgiven text is the same stretch of the text as read.

#include <QChar>
#include <QString>

namespace inkveil {

// Cyrillic letters that OCR of Bulgarian and English gives for the Latin letters they look
// like ("АА1234567", "ВG80"), made Latin.
QString LatinLookalikes(QString text);

// What OCR makes of the "BG" that starts a VAT number or an IBAN ("ВС", "8G", "B6", "BС", "86",
// "8C", "8с", Cyrillic or Latin) made "BG" again where two digits follow, one of them perhaps
// read as a letter ("8626", "ВСS9").
QString ForgiveBg(QString text);

// The digit a character read where a digit must stand stands for (O, О, o, D → 0; l, I, |, і
// → 1; З → 3; S, Ѕ, s → 5; б, G → 6; B, В → 8), the digit itself for a digit, and a null
// QChar for anything else.
QChar DigitLookalike(QChar c);

// The Latin capital a character read where a capital must stand stands for: the capital
// itself, or what a digit or its lookalike is read for (0 → O, 1 → I, 5 → S, 6 → G, 8 → B);
// a null QChar for anything else.
QChar LetterLookalike(QChar c);

// Each word that is mostly digits has the letters among them that OCR reads for digits made
// those digits ("61O1O475OO", "l23", "0S"); a word's leading letters that look like no digit
// stay, so that "AA12345O7" keeps its "AA". Words with other letters, or with more lookalikes
// than digits ("SOS", "BOB", "lOl2"), are left as read. A "|" is a 1 only between two digits
// or their lookalikes; elsewhere it is a table's line.
QString ForgiveDigits(QString text);

// True for what OCR reads for the line between two boxes of a form, each holding one digit:
// "|", "[", "]", "I", "l", "!", "¦".
bool IsBoxLine(QChar c);

} // namespace inkveil
