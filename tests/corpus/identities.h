#pragma once

// Made-up people and companies of the corpus with their identifiers. Every identifier is valid
// by the rule real ones follow (a birth date and check digit in an ЕГН, mod 97 in an IBAN, Luhn
// on a card), computed here; the numbers that stand beside them as decoys (invoice, case and
// cadastral numbers) are drawn until no identifier rule accepts their digits.

#include "random.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace inkveil::corpus {

// ---- Identifiers, compact unless said otherwise ----

// ЕГН of a person born on the date (1800-2099): YYMMDD with the century in the month, a
// region number whose last digit is even for men and odd for women, the check digit.
QString MakeEgn(TRandom& random, const QDate& birth, bool male);
// ЛНЧ: nine digits and its check digit; never also a valid ЕГН.
QString MakeLnch(TRandom& random);
// ЕИК of a legal entity: nine digits, the last its check digit.
QString MakeEik(TRandom& random);
// A Bulgarian IBAN at the bank (four capitals, "STSA"), with its check digits.
QString MakeIban(TRandom& random, const QString& bank);
// A payment card of 16 digits (Visa or Mastercard prefixes) passing Luhn.
QString MakeCard(TRandom& random);
// An identity card's number: nine digits on older cards, two Latin capitals and seven digits
// on those issued since June 2024.
QString MakeIdCardNumber(TRandom& random, bool newStyle);
// A passport's or driving licence's number: nine digits.
QString MakeDocumentNumber(TRandom& random);
// A Bulgarian mobile number as people print it: by chance, or in the form asked for (0:
// "0888 123 456", 1: "+359 88 765 4321", 2: "0888/123 456", 3: "+359 888 123 456", 4:
// "0888123456", 5: "00359 888 123 456").
QString MakeMobile(TRandom& random, int form = -1);
// A landline number as printed ("02 987 6543", "(032) 62 41 87").
QString MakeLandline(TRandom& random);
// A registration plate with spaces ("СА 1234 ВК"), in Cyrillic or in Latin letters.
QString MakePlate(TRandom& random, bool latin);
// A vehicle identification number: 17 capitals and digits without I, O and Q.
QString MakeVin(TRandom& random);

// "BG80 BNBG 9661 1020 3456 78": groups of four.
QString GroupByFour(const QString& compact);

// count digits, the first zeros of them 0, that no identifier of that many digits accepts
// (ЕГН, ЛНЧ, ЕИК, a VAT person number, a card, an ЕИК branch, a phone number): an invoice,
// order or file number beside the real ones.
QString DecoyDigits(TRandom& random, int count, int zeros = 0);
// An ISBN-13 of a Bulgarian publisher, with its check digit and hyphens, whose digits pass
// neither Luhn nor the ЕИК branch rule.
QString MakeIsbn(TRandom& random);
// A cadastral identifier ("68134.4082.1234").
QString MakeCadastralId(TRandom& random);

// The corpus's own checks, written from the published rules.
bool EgnValid(QStringView digits);
bool LnchValid(QStringView digits);
bool EikValid(QStringView digits); // 9 or 13 digits
bool LuhnValid(QStringView digits);
bool IbanValid(QStringView compact);
// True when the digits could be read as some identifier: what a decoy must never be.
bool AnyIdentifierAccepts(QStringView digits);

// ---- Places ----

// A person's address as printed in one run: "гр. София 1113, ж.к. „Младост 1“, бл. 15, вх. А,
// ет. 3, ап. 7". Towns that are also surnames are never used.
QString MakeAddress(TRandom& random);
// The same as two lines of a letter's address block: street first, then the town.
QStringList MakeAddressLines(TRandom& random);
// The registered address of a company or an institution in one of the towns that look like
// surnames (Видин, Петрич, Самоков) or in the capital.
QString MakeRegisteredAddress(TRandom& random);
// A town with "гр." ("гр. Пловдив").
QString MakeTown(TRandom& random);

// ---- People ----

struct TPerson {
    bool male = true;
    QString given;
    QString patronymic;
    QString family;
    QString familyPlural; // "Петрови": the family as a whole
    QDate birth;
    QString egn;

    // "Иван Петров Георгиев".
    QString FullName() const { return given + u' ' + patronymic + u' ' + family; }
    // "Иван Георгиев".
    QString ShortName() const { return given + u' ' + family; }
    // "И. П. Георгиев".
    QString InitialsAndFamily() const;
    // "Георгиев И.П.".
    QString FamilyAndInitials() const;
    // "ivan.georgiev", for e-mail addresses.
    QString MailLocal(TRandom& random) const;
};

// A person with names from common and some rarer Bulgarian ones, born between 1940 and 2004;
// a man or a woman as asked, or by chance. Their given name and family name (masculine form)
// are none of the names in avoid.
TPerson MakePerson(TRandom& random, int sex = -1, const QStringList& avoid = {});

// The family name's masculine form, for telling names apart.
QString MasculineFamily(const TPerson& person);

// Streamlined transliteration of Bulgarian into Latin letters ("Щерю Цонев" -> "Shteryu Tsonev").
QString Latin(const QString& cyrillic);

// "12.03.1985".
QString NumericDate(const QDate& date);
// "12 март 1985".
QString WordDate(const QDate& date);
// "март" for 3.
QString MonthName(int month);
// "двадесет и първи февруари две хиляди двадесет и четвърта година" (years 2000-2099).
QString SpelledDate(const QDate& date);
// "1 234,56": a space between thousands and a decimal comma.
QString Amount(double value);

// ---- Companies ----

struct TBank {
    QString name; // "Банка ДСК"
    QString code; // "STSA": the bank's four letters in an IBAN
    QString bic;  // "STSABGSF"
};

TBank MakeBank(TRandom& random);

struct TCompany {
    QString name;    // „Техносвят“ ЕООД
    QString eik;     // 9 digits
    QString seat;    // registered address: not personal data
    TPerson manager; // its manager (управител, МОЛ)
    QString bank;    // "Банка ДСК"
    QString iban;    // compact
    QString bic;     // "STSABGSF"
};

TCompany MakeCompany(TRandom& random, const QStringList& avoid = {});

} // namespace inkveil::corpus
