#pragma once

// Personal data beyond the checked identifiers: addresses, birth dates, the numbers of identity
// documents, registration plates and vehicle identification numbers. Each is found by its
// shape and the words that introduce it.

#include "identifiers.h"

#include <QStringView>
#include <vector>

namespace inkveil {

// Addresses: from гр./с./ж.к./кв./ул./бул./пл./бл./вх./ет./ап. (or the words whole) or a post
// code to the last name or number, across line breaks; two parts at least, or one street's,
// complex's or block's. A town alone and the addresses of courts, banks and companies are left.
std::vector<TTextSpan> FindAddresses(QStringView text);

// Birth dates: a date that exists after "роден(а) на", "р.", "дата на раждане", and a date that
// is the birth date of a valid ЕГН printed near it. A span covers the date with its "г.". After
// "дата на раждане" with no date, a form's digits per box as OCR misreads them are taken whole.
std::vector<TTextSpan> FindBirthDates(QStringView text);

// Numbers of passports, identity cards and driving licences after the words that name them
// (лична карта, л.к., паспорт, свидетелство за управление, СУМПС, "№"), current and older
// formats. `recognised`: the text was read by OCR; the number's lookalikes are forgiven, and a
// short piece of letters that is no word, right after a document's name and "№", is taken for
// the number OCR could not read.
std::vector<TTextSpan> FindDocumentNumbers(QStringView text, bool recognised = false);

// Bulgarian registration plates: a region's one or two letters, four digits, one or two series
// letters, of the letters plates use, Cyrillic or Latin; a single letter each side only with the
// groups apart. `recognised`: digits read as letters and letters as digits are forgiven, and
// the series' letters read small.
std::vector<TTextSpan> FindPlates(QStringView text, bool recognised = false);

// Vehicle identification numbers: 17 digits and capitals without I, O and Q, a letter among
// them and digits in the last four. `recognised`: an O read for a 0 is forgiven.
std::vector<TTextSpan> FindVins(QStringView text, bool recognised = false);

} // namespace inkveil
