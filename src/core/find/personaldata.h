#pragma once

// Personal data beyond the checked identifiers: addresses, birth dates, the numbers of identity
// documents, registration plates and vehicle identification numbers. Each is found by its
// shape and the words that introduce it.

#include "identifiers.h"

#include <QStringView>
#include <vector>

namespace inkveil {

// Addresses: from гр./с./ж.к./кв./ул./бул./пл./бл./вх./ет./ап./№ or a post code to the end of
// the address, across line breaks; a town alone is not an address.
std::vector<TTextSpan> FindAddresses(QStringView text);

// Birth dates: a date after "роден(а) на", "р.", "дата на раждане", and a date that is the
// birth date of a valid ЕГН printed near it.
std::vector<TTextSpan> FindBirthDates(QStringView text);

// Numbers of passports, identity cards and driving licences after the words that name them
// (лична карта, л.к., паспорт, свидетелство за управление, СУМПС, "№"), current and older
// formats. `recognised`: the text was read by OCR.
std::vector<TTextSpan> FindDocumentNumbers(QStringView text, bool recognised = false);

// Bulgarian registration plates: a region's one or two letters, four digits, one or two series
// letters, of the letters plates use, Cyrillic or Latin.
std::vector<TTextSpan> FindPlates(QStringView text, bool recognised = false);

// Vehicle identification numbers: 17 digits and capitals without I, O and Q.
std::vector<TTextSpan> FindVins(QStringView text, bool recognised = false);

} // namespace inkveil
