#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace inkveil {

// The personal identifiers the text search knows by name. Each is a printed shape and a
// check: the shape alone would find far too much.
enum class TIdentifier { Egn, Lnch, Eik, Vat, Iban, Email, Phone, Card, IdCard };

// Every identifier, in the order a list shows them.
inline constexpr std::array<TIdentifier, 9> kAllIdentifiers = {
    TIdentifier::Egn,   TIdentifier::Lnch, TIdentifier::Eik,
    TIdentifier::Vat,   TIdentifier::Iban, TIdentifier::Email,
    TIdentifier::Phone, TIdentifier::Card, TIdentifier::IdCard};

// The identifier's command-line name: "egn", "lnch", "eik", "vat", "iban", "email", "phone",
// "card" or "idcard".
QString IdentifierName(TIdentifier identifier);

// The identifier of a command-line name, in any ASCII case; std::nullopt for an unknown name.
std::optional<TIdentifier> IdentifierByName(QStringView name);

// The identifier's Bulgarian name as the window's list shows it ("ЕГН", "Лична карта").
QString IdentifierLabel(TIdentifier identifier);

// A stretch of the searched text in UTF-16 code units.
struct TTextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TTextSpan&, const TTextSpan&) = default;
};

// Every valid occurrence of the identifier in the text, in order and not overlapping. A span
// covers the identifier as printed, with the spaces and dashes between its groups, and no
// punctuation around it. The text is expected normalised (NFKC, single spaces).
std::vector<TTextSpan> FindIdentifier(TIdentifier identifier, QStringView text);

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
