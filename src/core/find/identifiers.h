#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace inkveil {

// The kinds of personal data the text search knows by name. The first nine are identifiers:
// a printed shape and a check, since the shape alone would find far too much. The rest are
// found by their shape and the words around them: names of people, addresses, birth dates,
// numbers of identity documents, registration plates and vehicle identification numbers.
enum class TIdentifier {
    Egn, Lnch, Eik, Vat, Iban, Email, Phone, Card, IdCard,
    Person, Address, BirthDate, Document, Plate, Vin
};

// Every kind, in the order a list shows them: all the personal data a document may hold.
inline constexpr std::array<TIdentifier, 15> kAllIdentifiers = {
    TIdentifier::Egn,    TIdentifier::Lnch,    TIdentifier::Eik,       TIdentifier::Vat,
    TIdentifier::Iban,   TIdentifier::Email,   TIdentifier::Phone,     TIdentifier::Card,
    TIdentifier::IdCard, TIdentifier::Person,  TIdentifier::Address,   TIdentifier::BirthDate,
    TIdentifier::Document, TIdentifier::Plate, TIdentifier::Vin};

// The command-line name of the preset that stands for every kind above.
inline constexpr char16_t kPersonalPreset[] = u"personal";

// The kind's command-line name: "egn", "lnch", "eik", "vat", "iban", "email", "phone",
// "card", "idcard", "person", "address", "birthdate", "document", "plate" or "vin".
QString IdentifierName(TIdentifier identifier);

// The kind of a command-line name, in any ASCII case; std::nullopt for an unknown name.
std::optional<TIdentifier> IdentifierByName(QStringView name);

// The kind's Bulgarian name as the window's list shows it ("ЕГН", "Лична карта", "Имена").
QString IdentifierLabel(TIdentifier identifier);

// The kind as a label burned into a box names it, without brackets ("ЕГН", "адрес", "име").
QString IdentifierKindLabel(TIdentifier identifier);

// The kind as a count names it ("ЕГН 4, имена 12"): the plural, in lower case but for
// abbreviations.
QString IdentifierCountLabel(TIdentifier identifier);

// A stretch of the searched text in UTF-16 code units.
struct TTextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TTextSpan&, const TTextSpan&) = default;
};

// Every valid occurrence of the kind in the text, in order and not overlapping. A span covers
// it as printed, with the spaces and dashes between its groups, and no punctuation around it.
// The text is expected normalised (NFKC, single spaces). `recognised`: the text was read by
// OCR, whose usual misreads are forgiven where the kind's shape needs a digit or a Latin
// letter, always followed by the kind's own check; words around it are read as recognised.
std::vector<TTextSpan> FindIdentifier(TIdentifier identifier, QStringView text,
                                      bool recognised = false);

// ЕГН: 10 ASCII digits holding a date that exists and the right check digit.
bool IsValidEgn(QStringView digits);

// ЛНЧ: 10 ASCII digits with the right check digit.
bool IsValidLnch(QStringView digits);

// ЕИК/БУЛСТАТ: 9 ASCII digits, or 13 (a branch: its entity's 9, then 4 ending in a check digit
// of their own).
bool IsValidEik(QStringView digits);

// Bulgarian VAT number, "BG" optional, no spaces: 9 digits of an ЕИК, or 10 of an ЕГН, an ЛНЧ
// or another person's number.
bool IsValidBgVat(QStringView compact);

// IBAN without spaces: capital letters and digits, the country's length where it is known
// (Bulgaria's layout too), remainder 1 modulo 97.
bool IsValidIban(QStringView compact);

// True when 1 or more ASCII digits pass the Luhn check of payment cards.
bool PassesLuhn(QStringView digits);

} // namespace inkveil
