// The personal identifiers the search finds: their names, their checks, and where they are
// found in running text. Check digits not given by hand were worked out apart from this code.

#include "identifiers.h"
#include "ocrforgive.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace inkveil {
namespace {

// Converts to a UTF-8 std::string so names, labels and found hits can go into std::set and
// std::vector comparisons and into SCOPED_TRACE messages. On a failure, gtest then prints the text
// itself.
std::string ToUtf8(QStringView text) {
    return text.toUtf8().toStdString();
}

// Every entry of kAllIdentifiers must round-trip through its name, and its three labels must not
// be empty. The names together must be exactly the fifteen listed, and no two identifiers may
// share a label.
TEST(IdentifierNames, EveryNameLeadsBackToItsIdentifier) {
    // Sets collapse duplicates, so comparing their sizes with kAllIdentifiers.size() exposes two
    // identifiers with the same name or label.
    std::set<std::string> names;
    std::set<std::string> labels;
    for (TIdentifier identifier : kAllIdentifiers) {
        const QString name = IdentifierName(identifier);
        // Puts the name being checked into any failure message inside this loop iteration.
        SCOPED_TRACE(ToUtf8(name));
        EXPECT_EQ(IdentifierByName(name), identifier);
        // The lookup must also accept the name in capitals, so "EGN" finds the same identifier as
        // "egn".
        EXPECT_EQ(IdentifierByName(name.toUpper()), identifier);
        // Each identifier needs all three of its labels non-empty.
        EXPECT_FALSE(IdentifierLabel(identifier).isEmpty());
        EXPECT_FALSE(IdentifierKindLabel(identifier).isEmpty());
        EXPECT_FALSE(IdentifierCountLabel(identifier).isEmpty());
        names.insert(ToUtf8(name));
        labels.insert(ToUtf8(IdentifierLabel(identifier)));
    }
    // The exact set of machine names. An identifier added to kAllIdentifiers fails here until its
    // name is listed.
    EXPECT_EQ(names, (std::set<std::string>{"egn", "lnch", "eik", "vat", "iban", "email", "phone",
                                            "card", "idcard", "person", "address", "birthdate",
                                            "document", "plate", "vin"}));
    // If two identifiers shared a display label, the set would be smaller than the identifier
    // list, and this check would fail.
    EXPECT_EQ(labels.size(), kAllIdentifiers.size());
    // Display labels are Cyrillic and differ from the Latin machine names: "egn" is named, "ЕГН"
    // is shown.
    EXPECT_EQ(IdentifierLabel(TIdentifier::Egn), u"ЕГН");
    EXPECT_EQ(IdentifierLabel(TIdentifier::Eik), u"ЕИК/БУЛСТАТ");

    // Strings that must map to no identifier: empty, a name with a trailing space (no trimming), a
    // display label, a hyphenated spelling and unrelated words. Each must give std::nullopt.
    for (const char16_t* unknown : {u"", u"egn ", u"ssn", u"ЕГН", u"id-card", u"personal"}) {
        SCOPED_TRACE(ToUtf8(QStringView(unknown)));
        EXPECT_EQ(IdentifierByName(QStringView(unknown)), std::nullopt);
    }
}

// Runs each validator on whole strings. No separators or lower case are accepted anywhere, and an
// empty string is always invalid. From the EGN cases, month 21 to 32 means 1800s and month 41 to
// 52 means 2000s. So "8032056031" has month 32 (32 − 20 = 12), December 1880, and "0550290476" has
// month 50 (50 − 40 = 10), October 2005. Days are checked per month and leap year: 1900 and 1800
// are not leap years, while 1804, 2000 and 2004 are.
TEST(IdentifierValidators, CheckDigitsDatesAndLengths) {
    // One row of the table. valid points at the validator, so validators of different identifiers
    // share the one loop.
    struct Case {
        const char* validator;
        bool (*valid)(QStringView);
        const char16_t* input;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"egn", IsValidEgn, u"7501020018", true},
        {"egn", IsValidEgn, u"7501020019", false},
        {"egn", IsValidEgn, u"6101047500", true},  // S = 121, remainder 0
        {"egn", IsValidEgn, u"8032056031", true},  // month 32: December 1880; S = 155
        {"egn", IsValidEgn, u"0550290476", true},  // month 50: October 2005
        {"egn", IsValidEgn, u"0452290018", true},  // month 52: December 2004
        {"egn", IsValidEgn, u"0032290019", true},  // December 1800
        {"egn", IsValidEgn, u"8031010015", true},  // November 1880
        {"egn", IsValidEgn, u"7501310017", true},  // 31 January
        {"egn", IsValidEgn, u"7501320015", false}, // 32 January
        {"egn", IsValidEgn, u"7504310010", false}, // 31 April
        {"egn", IsValidEgn, u"7501000011", false}, // day 0
        {"egn", IsValidEgn, u"8002300017", false}, // 30 February
        {"egn", IsValidEgn, u"0042290016", true},  // 29 February 2000
        {"egn", IsValidEgn, u"0442290010", true},  // 29 February 2004
        {"egn", IsValidEgn, u"0142290010", false}, // 29 February 2001
        {"egn", IsValidEgn, u"0002290017", false}, // 29 February 1900
        {"egn", IsValidEgn, u"0422290016", true},  // 29 February 1804
        {"egn", IsValidEgn, u"0022290011", false}, // 29 February 1800
        {"egn", IsValidEgn, u"8013010010", false}, // month 13
        {"egn", IsValidEgn, u"8020010013", false}, // month 20
        {"egn", IsValidEgn, u"8033010014", false}, // month 33
        {"egn", IsValidEgn, u"8040010018", false}, // month 40
        {"egn", IsValidEgn, u"0053290018", false}, // month 53
        {"egn", IsValidEgn, u"750102001", false},
        {"egn", IsValidEgn, u"75010200180", false},
        {"egn", IsValidEgn, u"750102001A", false},
        {"egn", IsValidEgn, u"1234567893", false}, // an ЛНЧ
        {"lnch", IsValidLnch, u"1234567893", true},
        {"lnch", IsValidLnch, u"1001000004", true},
        {"lnch", IsValidLnch, u"1234567894", false},
        {"lnch", IsValidLnch, u"7501020018", false}, // an ЕГН
        {"lnch", IsValidLnch, u"123456789", false},
        {"eik", IsValidEik, u"175074752", true},
        {"eik", IsValidEik, u"175074751", false},
        {"eik", IsValidEik, u"100000086", true}, // first remainder 10, second 6
        {"eik", IsValidEik, u"100000085", false},
        {"eik", IsValidEik, u"100000550", true},     // both remainders 10: check digit 0
        {"eik", IsValidEik, u"1213961230342", true}, // a branch, published as valid
        {"eik", IsValidEik, u"1213961230343", false},
        {"eik", IsValidEik, u"1750747520004", true},
        {"eik", IsValidEik, u"1750747520154", true},  // the branch's first remainder is 10
        {"eik", IsValidEik, u"1750747510002", false}, // its branch digits fit, its entity not
        {"eik", IsValidEik, u"17507475200", false},
        {"vat", IsValidBgVat, u"BG175074752", true},
        {"vat", IsValidBgVat, u"175074752", true},
        {"vat", IsValidBgVat, u"BG175074751", false},
        {"vat", IsValidBgVat, u"BG7501020018", true},  // ЕГН
        {"vat", IsValidBgVat, u"BG1234567893", true},  // ЛНЧ
        {"vat", IsValidBgVat, u"BG1234567892", true},  // neither: the third weighting
        {"vat", IsValidBgVat, u"BG1234567850", false}, // the third weighting's check is 10
        {"vat", IsValidBgVat, u"BG1750747521", false},
        {"vat", IsValidBgVat, u"BG1213961230342", false}, // a branch has no VAT number
        {"vat", IsValidBgVat, u"BG 175074752", false},
        {"vat", IsValidBgVat, u"bg175074752", false},
        {"iban", IsValidIban, u"BG80BNBG96611020345678", true},
        {"iban", IsValidIban, u"BG80BNBG96611020345679", false},
        {"iban", IsValidIban, u"BG15UNCR70001522604629", true},
        {"iban", IsValidIban, u"DE89370400440532013000", true},
        {"iban", IsValidIban, u"GB82WEST12345698765432", true},
        {"iban", IsValidIban, u"SA0380000000608010167519", true}, // no length on record
        {"iban", IsValidIban, u"DE8937040044053201300", false},   // one short for Germany
        {"iban", IsValidIban, u"BG13BNB196611020345678", false},  // a digit in the bank code
        {"iban", IsValidIban, u"DE98370400440000000042", true},
        {"iban", IsValidIban, u"DE01370400440000000042", false}, // 01 is never issued
        {"iban", IsValidIban, u"BG80 BNBG 9661 1020 3456 78", false},
        {"iban", IsValidIban, u"bg80bnbg96611020345678", false},
        {"iban", IsValidIban, u"", false},
        {"luhn", PassesLuhn, u"4111111111111111", true},
        {"luhn", PassesLuhn, u"4111111111111112", false},
        {"luhn", PassesLuhn, u"378282246310005", true},
        {"luhn", PassesLuhn, u"4111111111111111110", true},
        {"luhn", PassesLuhn, u"4111 1111 1111 1111", false},
        {"luhn", PassesLuhn, u"", false},
    };
    // Each row calls its validator on the input and compares the result with the expected flag.
    for (const Case& c : cases) {
        // The trace names the validator and input, because several validators see the same digits
        // with opposite results. For example, "1234567893" is a valid ЛНЧ but not a valid ЕГН.
        SCOPED_TRACE(std::string(c.validator) + " " + ToUtf8(QStringView(c.input)));
        EXPECT_EQ(c.valid(QStringView(c.input)), c.expected);
    }
}

// One search text and the hits expected in it. An empty hits list asserts that the identifier is
// not found anywhere in the text.
struct SearchCase {
    const char16_t* text;
    // Each hit is the exact substring of text, including any spaces, newlines, box marks or
    // lookalike letters it spans.
    std::vector<const char16_t*> hits; // each as the text prints it
};

// The hits' texts in order, and the spans ascending and apart.
void ExpectHits(TIdentifier identifier, const std::vector<SearchCase>& cases,
                bool recognised = false) {
    // Runs FindIdentifier once per case. It requires every span to be non-empty, to start at or
    // after the end of the span before it, and to follow in ascending order. It then compares the
    // substrings in order with the expected hits.
    for (const SearchCase& c : cases) {
        const QStringView text(c.text);
        // The trace shows the identifier, the text and whether OCR forgiveness was on, since the
        // same text can pass in one mode and fail in the other.
        SCOPED_TRACE(ToUtf8(IdentifierName(identifier)) + " in \"" + ToUtf8(text) + "\"" +
                     (recognised ? " as recognised" : ""));
        // With recognised set, the search forgives OCR misreads, such as letters that look like
        // digits. Without it, the text is taken as a text layer.
        const std::vector<TTextSpan> spans = FindIdentifier(identifier, text, recognised);
        std::vector<std::string> found;
        // after holds the end of the previous span. For example, spans (0, 10) and (11, 10) pass,
        // but (0, 10) followed by (5, 10) fails, because 5 < 10 means the two overlap.
        qsizetype after = 0;
        for (const TTextSpan& span : spans) {
            EXPECT_GE(span.start, after);
            EXPECT_GT(span.length, 0);
            after = span.start + span.length;
            // The hit is cut from the original text, not from any normalised form. Expected hits
            // must therefore be written as printed, e.g. "7501 02 0018" with its spaces.
            found.push_back(ToUtf8(text.mid(span.start, span.length)));
        }
        std::vector<std::string> expected;
        for (const char16_t* hit : c.hits)
            expected.push_back(ToUtf8(QStringView(hit)));
        // Comparing vectors checks the count, the order and each substring. An extra or missing
        // hit fails the case.
        EXPECT_EQ(found, expected);
    }
}

// An ЕГН may be printed in groups, across a line break or one digit per box. It is refused when it
// is part of a longer digit run, or when its groups are mixed with boxes or number eleven.
// Trailing punctuation is left out of the hit. "7501010004" is both an ЕГН and an ЛНЧ, so the ЕГН
// search reports it as well.
TEST(IdentifierSearch, PersonalNumbers) {
    ExpectHits(TIdentifier::Egn,
               {
                   {u"ЕГН 7501020018, роден", {u"7501020018"}},
                   {u"ЕГН:6101047500", {u"6101047500"}},
                   {u"8032056031", {u"8032056031"}},
                   {u"ЕГН 7501020019", {}},
                   {u"ЕГН 8002300017", {}}, // 30 February
                   {u"ЕГН 7501 02 0018", {u"7501 02 0018"}},
                   {u"ЕГН 750102-0018.", {u"750102-0018"}},
                   {u"ЕГН 750102\n0018", {u"750102\n0018"}},
                   {u"ЕГН 7 5 0 1 0 2 0 0 1 8", {u"7 5 0 1 0 2 0 0 1 8"}},
                   {u"75 0 1 0 2 0 0 1 8", {}},    // too many groups, not all boxes
                   {u"4 7 5 0 1 0 2 0 0 1 8", {}}, // eleven boxes
                   {u"127501020018", {}},          // inside a 12-digit run
                   {u"75010200181", {}},
                   {u"7501020018 6101047500", {u"7501020018", u"6101047500"}},
                   {u"7501020018, 6101047500", {u"7501020018", u"6101047500"}},
                   {u"ЕГН 7501020018 и на съпругата 6101047500", {u"7501020018", u"6101047500"}},
                   {u"ЛНЧ 1234567893", {}},
                   {u"7501010004", {u"7501010004"}}, // an ЛНЧ as well
               });
    // The ЛНЧ search runs on the same kinds of text. A valid ЕГН is not reported, and a valid ЛНЧ
    // after a further digit is refused.
    ExpectHits(TIdentifier::Lnch, {
                                      {u"ЛНЧ 1234567893", {u"1234567893"}},
                                      {u"ЛНЧ 1234 567 893", {u"1234 567 893"}},
                                      {u"ЛНЧ 1234567894", {}},
                                      {u"ЕГН 7501020018", {}},
                                      {u"7501010004", {u"7501010004"}}, // an ЕГН as well
                                      {u"91234567893", {}},
                                  });
}

TEST(IdentifierSearch, CompanyAndVatNumbers) {
    // An ЕИК is nine digits, or thirteen with the four branch digits after a space.
    // "1213961230343" gives nothing, because when the whole thirteen fail, the search does not
    // fall back to the valid first nine. Ten digits are refused.
    ExpectHits(TIdentifier::Eik,
               {
                   {u"ЕИК 175074752", {u"175074752"}},
                   {u"ЕИК: 175 074 752;", {u"175 074 752"}},
                   {u"ЕИК 175074751", {}},
                   {u"БУЛСТАТ 1213961230342", {u"1213961230342"}},
                   {u"клон 175074752 0004", {u"175074752 0004"}},
                   {u"1213961230343", {}}, // a valid entity inside an invalid branch
                   {u"1750747520", {}},
                   {u"ЕИК 175074752, ЕИК 121396123", {u"175074752", u"121396123"}},
               });
    // A VAT number needs the BG prefix. The search accepts "BG 175 074 752" with spaces, which
    // IsValidBgVat alone refuses. A letter glued before BG, or thirteen digits after it, gives no
    // hit.
    ExpectHits(TIdentifier::Vat, {
                                     {u"ДДС № BG175074752", {u"BG175074752"}},
                                     {u"ИН по ДДС: BG 175 074 752.", {u"BG 175 074 752"}},
                                     {u"BG7501020018", {u"BG7501020018"}},
                                     {u"BG1234567893", {u"BG1234567893"}},
                                     {u"BG1234567892", {u"BG1234567892"}},
                                     {u"BG175074751", {}},
                                     {u"BG1234567850", {}},
                                     {u"XBG175074752", {}},
                                     {u"BG1750747522024", {}},
                                     {u"175074752", {}}, // an ЕИК, but no BG
                                 });
}

TEST(IdentifierSearch, BankAccountsAndCards) {
    // IBANs are found unbroken or in groups of four, also across a newline. A following word such
    // as a currency code is left out. A letter glued on either side, or groups not in fours, gives
    // no hit. Two IBANs separated by a comma give two hits.
    ExpectHits(TIdentifier::Iban,
               {
                   {u"IBAN: BG80 BNBG 9661 1020 3456 78, банка", {u"BG80 BNBG 9661 1020 3456 78"}},
                   {u"BG80BNBG96611020345678", {u"BG80BNBG96611020345678"}},
                   {u"BG80 BNBG 9661\n1020 3456 78", {u"BG80 BNBG 9661\n1020 3456 78"}},
                   {u"BG80 BNBG 9661 1020 3456 78 BGN", {u"BG80 BNBG 9661 1020 3456 78"}},
                   {u"BG80 BNBG 9661 1020 3456 79", {}},
                   {u"DE89 3704 0044 0532 0130 00", {u"DE89 3704 0044 0532 0130 00"}},
                   {u"SA03 8000 0000 6080 1016 7519 BGN", {u"SA03 8000 0000 6080 1016 7519"}},
                   {u"XBG80BNBG96611020345678", {}},
                   {u"BG80BNBG96611020345678X", {}},
                   {u"BG80 BN BG96 6110 2034 5678", {}}, // not in fours
                   {u"BG80BNBG96611020345678, DE89370400440532013000",
                    {u"BG80BNBG96611020345678", u"DE89370400440532013000"}},
               });
    // Card numbers must pass the Luhn check. Grouping may be 4-4-4-4 by spaces or hyphens, with a
    // final group of three (nineteen digits), or the 4-6-5 grouping of "3782 822463 10005".
    // Irregular groups, a seventeen-digit run and an IBAN are refused.
    ExpectHits(TIdentifier::Card, {
                                      {u"Карта 4111 1111 1111 1111.", {u"4111 1111 1111 1111"}},
                                      {u"4111-1111-1111-1111", {u"4111-1111-1111-1111"}},
                                      {u"4111111111111111", {u"4111111111111111"}},
                                      {u"4111 1111 1111 1111 110", {u"4111 1111 1111 1111 110"}},
                                      {u"Amex 3782 822463 10005", {u"3782 822463 10005"}},
                                      {u"4111 1111 1111 1112", {}},
                                      {u"4111 111 1111 1111 1", {}}, // not grouped as cards are
                                      {u"24111111111111111", {}},
                                      {u"BG80 BNBG 9661 1020 3456 78", {}},
                                  });
}

TEST(IdentifierSearch, PhoneNumbers) {
    // Only Bulgarian numbers count, with +359, 00359 or a leading 0, optional parentheses, a
    // slash, or a (0) after the country code. A mobile such as 0888 has nine national digits and
    // Sofia's 02 has eight, so one digit more or fewer is refused. Enclosing parentheses are not
    // part of the hit.
    ExpectHits(TIdentifier::Phone,
               {
                   {u"тел. +359 88 123 4567", {u"+359 88 123 4567"}},
                   {u"0888 123 456", {u"0888 123 456"}},
                   {u"00359 2 987 6543", {u"00359 2 987 6543"}},
                   {u"(02) 987 65 43", {u"(02) 987 65 43"}},
                   {u"тел.: 02/987 65 43;", {u"02/987 65 43"}},
                   {u"+359 (0) 88 123 4567", {u"+359 (0) 88 123 4567"}},
                   {u"(0888 123 456)", {u"0888 123 456"}},
                   {u"+359888123456", {u"+359888123456"}},
                   {u"032 123\n456", {u"032 123\n456"}},
                   {u"0888-123-456 или 0899.123.456", {u"0888-123-456", u"0899.123.456"}},
                   {u"0888 123 45", {}}, // a mobile needs nine digits
                   {u"0888 123 4567", {}},
                   {u"02 987 654", {}}, // a line needs eight
                   {u"02 987 65 432", {}},
                   {u"359 88 123 4567", {}}, // no prefix
                   {u"+44 20 7946 0958", {}},
                   {u"10888 123 456", {}},
               });
}

TEST(IdentifierSearch, EmailAddresses) {
    // Local parts and domains may be Cyrillic or punycode. Trailing periods and leading dots are
    // left out of the hit. A domain without a dot, a one-letter top-level label, an empty label or
    // an empty local part gives nothing.
    ExpectHits(
        TIdentifier::Email,
        {
            {u"пишете на иван@пример.бг.", {u"иван@пример.бг"}},
            {u"(ivan.petrov@mail.example.com)", {u"ivan.petrov@mail.example.com"}},
            {u"office@firm.bg, ivan_p+bills@abv.bg", {u"office@firm.bg", u"ivan_p+bills@abv.bg"}},
            {u"...ivan@abv.bg", {u"ivan@abv.bg"}},
            {u"ivan@xn--e1afmkfd.xn--90ae", {u"ivan@xn--e1afmkfd.xn--90ae"}},
            {u"ivan@localhost", {}},
            {u"ivan@пример.б", {}},
            {u"ivan@.bg", {}},
            {u"@abv.bg", {}},
        });
}

TEST(IdentifierSearch, IdentityCardsOnlyWithAWordForThem) {
    // Puts 41 spaces between the keyword and the number. This gap is beyond the reach the keyword
    // has, so the number is not taken.
    const std::u16string far = u"лична карта" + std::u16string(41, u' ') + u"645123456";
    // A number counts as an identity card only after a keyword ("лична карта", "Л.К.", "л. к.",
    // "ЛК", in any case) or directly after "№". It is nine digits, or two letters and seven
    // digits. Other words, a keyword after the number, ten digits and three letters are refused.
    ExpectHits(TIdentifier::IdCard, {
                                        {u"лична карта № 645123456, издадена", {u"645123456"}},
                                        {u"Л.К. AA1234567", {u"AA1234567"}},
                                        {u"л. к. 645123456", {u"645123456"}},
                                        {u"ЛК 645123456", {u"645123456"}},
                                        {u"ЛИЧНА КАРТА 645123456", {u"645123456"}},
                                        {u"№645123456 и №AB1234567", {u"645123456", u"AB1234567"}},
                                        {u"номер 645123456", {}},
                                        {u"полк 645123456", {}},
                                        {far.c_str(), {}},
                                        {u"645123456 лична карта", {}},
                                        {u"№ 6451234567", {}},
                                        {u"л.к. AAA1234567", {}},
                                    });
}

// A search for one identifier in one text.
struct KindCase {
    // The identifier searched for. Each row below may differ in kind, unlike the single-kind
    // ExpectHits calls above.
    TIdentifier identifier;
    SearchCase search;
};

// Runs each row as its own one-case search, without OCR forgiveness.
void ExpectHits(const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases)
        ExpectHits(c.identifier, {c.search});
}

// The IBANs below were made for these tests, each a valid IBAN whose last groups hold another
// identifier that passes its own check: BG73 ... 6101 0475 00 an ЕГН, BG83 ... 1234 5678 93 an
// ЛНЧ, BG30 ... 0887 2143 69 a mobile number, BG21 ... 9661 1020 3456 73 a card number (Luhn),
// CH63 ... 1750 7475 2 an ЕИК.
TEST(IdentifierSearch, NoHitIsAPieceOfALongerWordOrNumber) {
    // Every row must give no hit at all. The rows cover the tail of an IBAN that alone passes
    // another identifier's check, digits glued to letters, and digits joined to more digits by
    // ".", "-", "/" or an en dash. "\U00010400" is a letter stored as two UTF-16 units, so the
    // glued-letter test must look past single char16_t values.
    ExpectHits({
        // The tail of an IBAN printed in fours.
        {TIdentifier::Egn, {u"BG73 BNBG 9661 6101 0475 00", {}}},
        {TIdentifier::Egn, {u"BG73 BNBG 9661\n6101 0475 00", {}}},
        {TIdentifier::Lnch, {u"IBAN BG83 BNBG 9661 1234 5678 93", {}}},
        {TIdentifier::Eik, {u"CH63 0076 2011 1750 7475 2", {}}},
        {TIdentifier::Phone, {u"BG30 BNBG 9661 0887 2143 69", {}}},
        {TIdentifier::Card, {u"BG21 BNBG 9661 1020 3456 73", {}}}, // after the bank code
        {TIdentifier::Card, {u"4111 1111 1111 1111 2025", {}}},    // twenty digits in fours
        // Glued to letters or digits.
        {TIdentifier::Egn, {u"ABC6101047500", {}}},
        {TIdentifier::Egn, {u"6101047500XY", {}}},
        {TIdentifier::Egn, {u"\U000104006101047500", {}}}, // a letter beyond 16 bits
        {TIdentifier::Lnch, {u"ABC1234567893", {}}},
        {TIdentifier::Eik, {u"ABC175074752", {}}},
        {TIdentifier::Vat, {u"BG175074752X", {}}},
        {TIdentifier::Phone, {u"ABC0887214369", {}}},
        {TIdentifier::Phone, {u"0887214369XY", {}}},
        {TIdentifier::Card, {u"4111111111111111X", {}}},
        {TIdentifier::IdCard, {u"л.к. AA1234567X", {}}},
        // Joined to more digits.
        {TIdentifier::Egn, {u"6101047500.5", {}}},
        {TIdentifier::Egn, {u"6101047500-12", {}}},
        {TIdentifier::Egn, {u"6101047500/12", {}}},
        {TIdentifier::Egn, {u"6101047500\u201312", {}}},
        {TIdentifier::Egn, {u"12-6101047500", {}}},
        {TIdentifier::Egn, {u"INV-2024-6101047500", {}}},
        {TIdentifier::Lnch, {u"1234567893.5", {}}},
        {TIdentifier::Eik, {u"175074752-2024", {}}},
        {TIdentifier::Vat, {u"BG175074752.5", {}}},
        {TIdentifier::Vat, {u"BG7501020018-12", {}}},
        {TIdentifier::Iban, {u"BG80 BNBG 9661 1020 3456 78-12", {}}},
        {TIdentifier::Iban, {u"BG80BNBG96611020345678.5", {}}},
        {TIdentifier::Phone, {u"ISBN 978-0-887214-36-9", {}}},
        {TIdentifier::Phone, {u"ISBN 978-0887214369", {}}},
        {TIdentifier::Phone, {u"INV-2024-0887214369", {}}},
        {TIdentifier::Phone, {u"0887214369.5", {}}},
        {TIdentifier::Card, {u"4111 1111 1111 1111.5", {}}},
        {TIdentifier::Email, {u"ivan@abv.bg.5", {}}},
        {TIdentifier::IdCard, {u"л.к. 645123456-12", {}}},
    });
}

TEST(IdentifierSearch, HitsBesidePunctuationWordsAndOtherNumbers) {
    // The positive counterparts. Punctuation, quotes, brackets, a hyphen after a word and another
    // number after a space do not block a hit. After a refused piece the scan goes on and still
    // finds the next number. The IBAN search reports the whole IBAN even where its tail holds
    // another identifier.
    ExpectHits({
        {TIdentifier::Egn, {u"ЕГН 6101047500.", {u"6101047500"}}},
        {TIdentifier::Egn, {u"(6101047500)", {u"6101047500"}}},
        {TIdentifier::Egn, {u"ЕГН 6101047500; ЕИК", {u"6101047500"}}},
        {TIdentifier::Egn, {u"„6101047500“", {u"6101047500"}}},
        {TIdentifier::Egn, {u"ЕГН-6101047500", {u"6101047500"}}},
        {TIdentifier::Egn, {u"6101047500 8032056031", {u"6101047500", u"8032056031"}}},
        {TIdentifier::Egn, {u"ЕГН 7501020018 2 бр.", {u"7501020018"}}},
        {TIdentifier::Egn, {u"ЕГН 6101 04 7500 от 2024 г.", {u"6101 04 7500"}}},
        // A piece refused, the search goes on past it.
        {TIdentifier::Egn, {u"6101047500-12 8032056031", {u"8032056031"}}},
        {TIdentifier::Egn, {u"ABC6101047500 8032056031", {u"8032056031"}}},
        {TIdentifier::Phone, {u"ISBN 978-0-887214-36-9, тел. 0887214369", {u"0887214369"}}},
        {TIdentifier::Lnch, {u"ЛНЧ 1234567893, ЕГН", {u"1234567893"}}},
        {TIdentifier::Eik, {u"ЕИК 175074752.", {u"175074752"}}},
        {TIdentifier::Vat, {u"(BG 175 074 752)", {u"BG 175 074 752"}}},
        // An IBAN is found whole, whatever its tail holds.
        {TIdentifier::Iban,
         {u"IBAN BG80 BNBG 9661 1020 3456 78.", {u"BG80 BNBG 9661 1020 3456 78"}}},
        {TIdentifier::Iban, {u"IBAN:BG80BNBG96611020345678", {u"BG80BNBG96611020345678"}}},
        {TIdentifier::Iban, {u"(BG73 BNBG 9661 6101 0475 00)", {u"BG73 BNBG 9661 6101 0475 00"}}},
        {TIdentifier::Iban, {u"BG83 BNBG 9661 1234 5678 93", {u"BG83 BNBG 9661 1234 5678 93"}}},
        {TIdentifier::Iban, {u"BG30 BNBG 9661 0887 2143 69", {u"BG30 BNBG 9661 0887 2143 69"}}},
        {TIdentifier::Iban, {u"BG21 BNBG 9661 1020 3456 73", {u"BG21 BNBG 9661 1020 3456 73"}}},
        {TIdentifier::Iban, {u"CH63 0076 2011 1750 7475 2", {u"CH63 0076 2011 1750 7475 2"}}},
        {TIdentifier::Phone, {u"тел.0887214369", {u"0887214369"}}},
        {TIdentifier::Phone, {u"тел. 0887 214 369, факс", {u"0887 214 369"}}},
        {TIdentifier::Phone, {u"GSM 0887214369.", {u"0887214369"}}},
        // Capitals before a number are a word, not a bank code.
        {TIdentifier::Card, {u"VISA 4111 1111 1111 1111", {u"4111 1111 1111 1111"}}},
        {TIdentifier::Card, {u"AMEX 3782 822463 10005", {u"3782 822463 10005"}}},
        {TIdentifier::Card, {u"4111 1111 1111 1111, 12/25", {u"4111 1111 1111 1111"}}},
        {TIdentifier::IdCard, {u"л.к.123456789", {u"123456789"}}},
        {TIdentifier::IdCard, {u"л.к.AA1234567.", {u"AA1234567"}}},
        {TIdentifier::Email, {u"ivan@abv.bg, 0887214369", {u"ivan@abv.bg"}}},
        {TIdentifier::Email, {u"📧ivan@abv.bg", {u"ivan@abv.bg"}}},
    });
}

// A text as OCR may read it, and its hits when the search forgives OCR's misreads and when
// it takes the text as a text layer's.
struct OcrCase {
    // The identifier searched for in both modes.
    TIdentifier identifier;
    const char16_t* text;
    // Hits expected with OCR forgiveness on.
    std::vector<const char16_t*> recognised;
    // Hits expected for the same text taken as a text layer. These are often empty, because the
    // lookalikes then stay letters.
    std::vector<const char16_t*> asLayer;
};

// Runs every row twice on the same text, so each row pins down exactly what forgiveness adds over
// a text layer.
void ExpectOcrHits(const std::vector<OcrCase>& cases) {
    for (const OcrCase& c : cases) {
        ExpectHits(c.identifier, {{c.text, c.recognised}}, true);
        ExpectHits(c.identifier, {{c.text, c.asLayer}}, false);
    }
}

TEST(OcrLookalikes, WordsMostlyOfDigitsAreReadAsDigits) {
    // The text as OCR read it, and the text ForgiveDigits must return for it.
    const struct {
        const char16_t* read;
        const char16_t* forgiven;
    } cases[] = {
        {u"61O1O475OO", u"6101047500"},
        {u"б1О1О475ОО", u"6101047500"}, // Cyrillic б and О
        {u"l2З4S67893", u"1234567893"},
        {u"тел. O888 l23 456", u"тел. 0888 123 456"},
        {u"AA12345O7", u"AA1234507"},       // leading letters no digit looks like stay
        {u"O2", u"02"},                     // as many lookalikes as digits
        {u"|61O1O475OO|", u"|6101047500|"}, // a table's lines beside it
        {u"SOS 112, BOSS, lOl2, B2B", u"SOS 112, BOSS, lOl2, B2B"},
        {u"ISBN 978-954, Bl0ck, 5Sx", u"ISBN 978-954, Bl0ck, 5Sx"},
    };
    // Each read text must come back exactly as its forgiven form. Words that are mostly letters,
    // such as "BOSS" or "Bl0ck", must come back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(QStringView(c.read)));
        EXPECT_EQ(ForgiveDigits(QString::fromUtf16(c.read)), QStringView(c.forgiven));
    }
    // ForgiveBg rewrites lookalikes of the BG prefix ("ВС" in Cyrillic, "86", "8G", "B6", "BС") as
    // "BG". "86" after "BG ", "Sofia" and "8С-12" are left as read.
    EXPECT_EQ(ForgiveBg(QStringLiteral("ВС57 8626 8GS9 B6 17 BС175 BG 86 Sofia 8С-12")),
              QStringLiteral("BG57 BG26 BGS9 BG 17 BG175 BG 86 Sofia 8С-12"));
    // LetterLookalike gives the capital letter a character may stand for: 6 gives G, a small o
    // gives O, and a capital letter gives itself. A digit with no letter lookalike, such as 3,
    // gives a null QChar.
    EXPECT_EQ(LetterLookalike(u'6'), u'G');
    EXPECT_EQ(LetterLookalike(u'o'), u'O');
    EXPECT_EQ(LetterLookalike(u'N'), u'N');
    EXPECT_TRUE(LetterLookalike(u'3').isNull());
}

TEST(RecognisedIdentifierSearch, MisreadDigitsAreForgivenThenChecked) {
    // Lookalikes are first turned into digits, and the check digits are then applied to the
    // result. With forgiveness off, the same texts give nothing. Eleven digits, more lookalikes
    // than digits, or a failing check give no hit. In "GB82 WEST…" the bank's S stays a letter. ©
    // or ф stands for @ only when recognised, while a Cyrillic local part keeps its ф as a letter.
    // "+ 359" with a space is accepted in both modes, and a "+" after another digit is no prefix.
    ExpectOcrHits({
        {TIdentifier::Egn, u"ЕГН 61O1O475OO, роден", {u"61O1O475OO"}, {}},
        {TIdentifier::Egn, u"ЕГН: 75Ol 02 OO18", {u"75Ol 02 OO18"}, {}},
        {TIdentifier::Egn, u"ЕГН б1О1О475ОО", {u"б1О1О475ОО"}, {}},
        {TIdentifier::Egn, u"ЕГН 6101047500", {u"6101047500"}, {u"6101047500"}},
        {TIdentifier::Egn, u"|ЕГН|6101047500|", {u"6101047500"}, {u"6101047500"}},
        {TIdentifier::Egn, u"ЕГН 75O1O2OO19", {}, {}},  // its check digit is wrong
        {TIdentifier::Egn, u"ЕГН 61O1O475OOS", {}, {}}, // eleven digits
        {TIdentifier::Egn, u"ЕГН 8O32O5бОЗl", {}, {}},  // more lookalikes than digits
        {TIdentifier::Egn, u"ЕГН 8604150005", {u"8604150005"}, {u"8604150005"}}, // no BG
        {TIdentifier::Lnch, u"ЛНЧ l2З4S67893", {u"l2З4S67893"}, {}},
        {TIdentifier::Eik, u"ЕИК l75O74752;", {u"l75O74752"}, {}},
        {TIdentifier::Eik, u"БУЛСТАТ l2l396l23O342", {u"l2l396l23O342"}, {}},
        {TIdentifier::Card, u"Карта 4111 1l11 1111 111l", {u"4111 1l11 1111 111l"}, {}},
        {TIdentifier::Card, u"Карта 4111 1111 1111 111S", {}, {}}, // Luhn
        {TIdentifier::Vat, u"ДДС № BGl75O74752", {u"BGl75O74752"}, {}},
        {TIdentifier::Vat, u"ИН по ДДС: ВС 175 074 752.", {u"ВС 175 074 752"}, {}},
        {TIdentifier::Vat, u"8G175074752", {u"8G175074752"}, {}},
        {TIdentifier::Vat, u"B6 7501020018", {u"B6 7501020018"}, {}},
        {TIdentifier::Vat, u"BС175074752", {u"BС175074752"}, {}},
        {TIdentifier::Vat, u"86175074752", {u"86175074752"}, {}},
        {TIdentifier::Vat, u"8C175074752", {u"8C175074752"}, {}},
        {TIdentifier::Vat, u"ВС175074751", {}, {}},                       // check digit
        {TIdentifier::Vat, u"ДДС No: 8с175074752", {u"8с175074752"}, {}}, // a small Cyrillic с
        {TIdentifier::Vat, u"8c175074752 и 8с175074751", {u"8c175074752"}, {}},
        {TIdentifier::Vat, u"BG175074752", {u"BG175074752"}, {u"BG175074752"}},
        {TIdentifier::Iban,
         u"IBAN: BGS9 BNBG 9661 1020 3457 65",
         {u"BGS9 BNBG 9661 1020 3457 65"},
         {}},
        {TIdentifier::Iban, u"BGO9 BNBG 9661 1020 3456 95", {u"BGO9 BNBG 9661 1020 3456 95"}, {}},
        {TIdentifier::Iban, u"ВС57 BNBG 9661 1020 3457 04", {u"ВС57 BNBG 9661 1020 3457 04"}, {}},
        {TIdentifier::Iban, u"ВС57 ВNВG 9661 1020 3457 04", {u"ВС57 ВNВG 9661 1020 3457 04"}, {}},
        {TIdentifier::Iban, u"8626 BNBG 9661 1020 3456 80", {u"8626 BNBG 9661 1020 3456 80"}, {}},
        {TIdentifier::Iban, u"BG80 BNBG 966l lO2O 3456 78", {u"BG80 BNBG 966l lO2O 3456 78"}, {}},
        {TIdentifier::Iban, u"BG80 BNB6 9661 1020 3456 78", {u"BG80 BNB6 9661 1020 3456 78"}, {}},
        {TIdentifier::Iban, u"BG80 BNBG 9661 1020 34S6 7B", {u"BG80 BNBG 9661 1020 34S6 7B"}, {}},
        {TIdentifier::Iban, u"DE89 37O4 OO44 O532 O13O OO", {u"DE89 37O4 OO44 O532 O13O OO"}, {}},
        {TIdentifier::Iban,
         u"GB82 WEST 1234 5698 7654 32",
         {u"GB82 WEST 1234 5698 7654 32"},
         {u"GB82 WEST 1234 5698 7654 32"}},                          // the bank's S stays a letter
        {TIdentifier::Iban, u"BGS9 BNBG 9661 1020 3457 66", {}, {}}, // mod 97
        {TIdentifier::Iban, u"SA03 8OOO 0000 6080 1016 7519", {}, {}}, // no length on record
        {TIdentifier::Email, u"пишете на ivan©abv.bg.", {u"ivan©abv.bg"}, {}},
        {TIdentifier::Email,
         u"ivan.petrovфmail.example.com",
         {u"ivan.petrovфmail.example.com"},
         {}},
        {TIdentifier::Email,
         u"иван@пример.6г, ivan@abv.6г",
         {u"иван@пример.6г", u"ivan@abv.6г"},
         {}},
        {TIdentifier::Email, u"иванфабв.бг", {}, {}}, // a Cyrillic local part: a word's ф
        {TIdentifier::Email, u"ivanф.bg, ivan© abv.bg", {}, {}},
        {TIdentifier::Email, u"ivan@пример.6гр", {}, {}},
        {TIdentifier::Phone,
         u"тел. + 359 87 123 4567",
         {u"+ 359 87 123 4567"},
         {u"+ 359 87 123 4567"}},
        {TIdentifier::Phone,
         u"+ 359 (0) 88 123 4567",
         {u"+ 359 (0) 88 123 4567"},
         {u"+ 359 (0) 88 123 4567"}},
        {TIdentifier::Phone, u"+359 (O) 88 l23 4567", {u"+359 (O) 88 l23 4567"}, {}},
        {TIdentifier::Phone, u"GSM O888 l23 456", {u"O888 l23 456"}, {}},
        {TIdentifier::Phone, u"+З59 88 1234 S67", {u"+З59 88 1234 S67"}, {}},
        {TIdentifier::Phone,
         u"+35 9 8 8123 45 67",
         {u"+35 9 8 8123 45 67"},
         {u"+35 9 8 8123 45 67"}},
        {TIdentifier::Phone, u"5 + 0888 123 456", {u"0888 123 456"}, {u"0888 123 456"}},
        {TIdentifier::Phone, u"+ 44 20 7946 0958", {}, {}},
    });
}

// An account part holds letters and digits alike: what OCR reads for either is tried as
// both once a letter is read there. The IBANs were made for these tests.
TEST(RecognisedIdentifierSearch, IbansAndAddressesAsOcrReadsThem) {
    // The account part may mix letters and digits, so a letter read for a digit is tried both
    // ways, but at most one doubtful character per IBAN. An account of digits alone is read only
    // as digits. One stray mark between groups is allowed, but two marks or a hyphen are refused.
    // Once an IBAN is found, a later copy with an unreadable bank code but the same account is
    // reported in either order. Other near copies are not.
    ExpectOcrHits({
        // BG58 BNBG 9661 1020 G0P5 67 and BG69 BNBG 9661 1020 2XO1 34 with G, O and S read
        // as digits.
        {TIdentifier::Iban,
         u"IBAN: BG58 BNBG 9661 1020 60P5 67",
         {u"BG58 BNBG 9661 1020 60P5 67"},
         {}},
        {TIdentifier::Iban, u"BG58 BNBG 9661 1020 60PS 67", {u"BG58 BNBG 9661 1020 60PS 67"}, {}},
        {TIdentifier::Iban, u"BG69 BNBG 9661 1020 2X01 34", {u"BG69 BNBG 9661 1020 2X01 34"}, {}},
        {TIdentifier::Iban,
         u"BG58 BNBG 9661 1020 G0P5 67",
         {u"BG58 BNBG 9661 1020 G0P5 67"},
         {u"BG58 BNBG 9661 1020 G0P5 67"}},
        {TIdentifier::Iban, u"BG58 BNBG 9661 1020 60P6 67", {}, {}}, // mod 97
        // An account of digits alone is read as digits: the G of G0P5 is not read into it.
        {TIdentifier::Iban, u"BG58 BNBG 9661 1020 6005 67", {}, {}},
        // "BG" read further off before a bank code, and what is read between groups.
        {TIdentifier::Iban, u"8582 IORT 7390 1500 218Y T5", {u"8582 IORT 7390 1500 218Y T5"}, {}},
        {TIdentifier::Iban, u"8882 IORT 7390 1500 218Y T5", {u"8882 IORT 7390 1500 218Y T5"}, {}},
        {TIdentifier::Iban, u"8583 IORT 7390 1500 218Y T5", {}, {}}, // mod 97
        {TIdentifier::Iban, u"BG82 IORT 7390.1500 218Y T5", {u"BG82 IORT 7390.1500 218Y T5"}, {}},
        {TIdentifier::Iban, u"BG82 IORT 7390 1500. 218Y T5", {u"BG82 IORT 7390 1500. 218Y T5"}, {}},
        {TIdentifier::Iban,
         u"BG82 IORT 7390 1500 218Y T5. Следва",
         {u"BG82 IORT 7390 1500 218Y T5"},
         {u"BG82 IORT 7390 1500 218Y T5"}},
        {TIdentifier::Iban, u"BG82 !ORT7390 1500 218Y T5", {u"BG82 !ORT7390 1500 218Y T5"}, {}},
        {TIdentifier::Iban, u"BG82 ВРВ!7390 1500 218Y T6", {}, {}}, // mod 97
        // A mark OCR reads on its own between two groups, as where a line ends; one at most.
        {TIdentifier::Iban,
         u"BG82 IORT 7390 1500 : 218Y T5",
         {u"BG82 IORT 7390 1500 : 218Y T5"},
         {}},
        {TIdentifier::Iban, u"BG82 IORT 7390 ,1500 218Y T5", {u"BG82 IORT 7390 ,1500 218Y T5"}, {}},
        {TIdentifier::Iban, u"BG82 IORT 7390 1500 : : 218Y T5", {}, {}},
        {TIdentifier::Iban, u"BG82 IORT 7390 1500 - 218Y T5", {}, {}},
        // The G of "BG" read as 0 before a bank code.
        {TIdentifier::Iban,
         u"IBAN В082 IORT 7390 1500 218Y T5.",
         {u"В082 IORT 7390 1500 218Y T5"},
         {}},
        {TIdentifier::Iban, u"В083 IORT 7390 1500 218Y T5", {}, {}}, // mod 97
        {TIdentifier::Iban, u"В082 7390 1500 218Y T5", {}, {}},      // no bank code
        // Doubts in the account: BG42 BNBG 9661 1020 10U5 67, BG38 BNBG 9661 1020 10D5 67,
        // DE34 3704 0044 0532 U100 00 and BG78 BNBG 9661 1020 1S05 67 as read with their letter
        // a digit; BG53 BNBG 9661 1020 3456 7R, BG79 BNBG 9661 1020 345R 67 and BG04 BNBG 9661
        // 1020 U45R 67 with their R read as К.
        {TIdentifier::Iban, u"BG42 BNBG 9661 1020 1005 67", {u"BG42 BNBG 9661 1020 1005 67"}, {}},
        {TIdentifier::Iban, u"BG38 BNBG 9661 1020 1005 67", {u"BG38 BNBG 9661 1020 1005 67"}, {}},
        {TIdentifier::Iban, u"DE34 3704 0044 0532 0100 00", {}, {}}, // Bulgaria's alone
        {TIdentifier::Iban, u"BG78 BNBG 9661 1020 1505 67", {}, {}}, // only a 0, in digits alone
        {TIdentifier::Iban, u"BG53 BNBG 9661 1020 3456 7К", {u"BG53 BNBG 9661 1020 3456 7К"}, {}},
        {TIdentifier::Iban, u"BG79 BNBG 9661 1020 345K 67", {u"BG79 BNBG 9661 1020 345K 67"}, {}},
        {TIdentifier::Iban, u"BG04 BNBG 9661 1020 045К 67", {}, {}}, // two doubts
        // An IBAN found on the page, read again with its bank code past knowing.
        {TIdentifier::Iban,
         u"IBAN: BG82 IORT 7390 1500 218Y T5; сметка с IBAN 8582 НММ 7390 1500 218Y T5, от",
         {u"BG82 IORT 7390 1500 218Y T5", u"8582 НММ 7390 1500 218Y T5"},
         {u"BG82 IORT 7390 1500 218Y T5"}},
        {TIdentifier::Iban,
         u"8582 НММ 7390 1500 218Y T5 и BG82 IORT 7390 1500 218Y T5",
         {u"8582 НММ 7390 1500 218Y T5", u"BG82 IORT 7390 1500 218Y T5"},
         {u"BG82 IORT 7390 1500 218Y T5"}},
        {TIdentifier::Iban,
         u"BG82 IORT 7390 1500 218Y T5; 8582 НММ 7390 1500 218Y T6; 7390 1500 218Y T5; "
         u"НММ 7390 1500 218Y T5; 8582 НММ 7390 1500 218Y T57; А8582 НММ 7390 1500 218Y T5",
         {u"BG82 IORT 7390 1500 218Y T5"},
         {u"BG82 IORT 7390 1500 218Y T5"}},
        // Bulgaria's ".бг" read in Latin letters, and addresses OCR splits into words.
        {TIdentifier::Email, u"<ivan.petrov@npumep.6r>", {u"ivan.petrov@npumep.6r"}, {}},
        {TIdentifier::Email, u"ivan@пример.бr", {u"ivan@пример.бr"}, {u"ivan@пример.бr"}},
        {TIdentifier::Email, u"e-mail: ivan_p@abv. bg, наричан", {u"ivan_p@abv. bg"}, {}},
        {TIdentifier::Email, u"ivan_ p@dir.bg за", {u"ivan_ p@dir.bg"}, {u"p@dir.bg"}},
        {TIdentifier::Email, u"ivan_ p@dir. bg за", {u"ivan_ p@dir. bg"}, {}},
        {TIdentifier::Email, u"пише на ivan@abv. Той", {}, {}},
        {TIdentifier::Email, u"ivan@abv. The end, ivan @abv.bg", {}, {}},
        {TIdentifier::Email, u"ivan. p@abv.bg", {u"p@abv.bg"}, {u"p@abv.bg"}},
        // A local part of one character after a Latin word: OCR split it where it lost a "_".
        {TIdentifier::Email, u"e-mail: nioloy k@dir. bg, наричан", {u"nioloy k@dir. bg"}, {}},
        {TIdentifier::Email, u"e-mail: k@dir.bg", {u"k@dir.bg"}, {u"k@dir.bg"}},
        {TIdentifier::Email, u"пише на k@dir.bg", {u"k@dir.bg"}, {u"k@dir.bg"}},
        {TIdentifier::Email, u"write to ab@dir.bg", {u"ab@dir.bg"}, {u"ab@dir.bg"}},
        {TIdentifier::Email, u"Иванov k@dir.bg", {u"k@dir.bg"}, {u"k@dir.bg"}},
        // The underscore with a gap before it, or read twice.
        {TIdentifier::Email,
         u"e-mail: nikolov _k@yahoo. com, чрез",
         {u"nikolov _k@yahoo. com"},
         {}},
        {TIdentifier::Email,
         u"поща: ivan_ _s@gmail.com Моля",
         {u"ivan_ _s@gmail.com"},
         {u"_s@gmail.com"}},
        // The domain's last dot lost, or read as a speck: a common top-level domain follows.
        {TIdentifier::Email, u"поща: ivan_ _s@gmail 5 com Моля", {u"ivan_ _s@gmail 5 com"}, {}},
        {TIdentifier::Email,
         u"ivan@abv bg, ivan@mail.abv com.",
         {u"ivan@abv bg", u"ivan@mail.abv com"},
         {u"ivan@mail.abv"}},
        {TIdentifier::Email, u"ivan@abv и той, ivan@host is down, ivan@abv 12 com", {}, {}},
        {TIdentifier::Email, u"ivan@abv, com; ivan@abv Com; ivan@abv comment", {}, {}},
        // An address found on the page, read again as one word in the other script.
        {TIdentifier::Email,
         u"От: <ivan.petrov@npumep.6r> До: иван.реtrovбпример.бг, <ivanфпример.бг>",
         {u"ivan.petrov@npumep.6r", u"иван.реtrovбпример.бг", u"ivanфпример.бг"},
         {}},
        {TIdentifier::Email,
         u"пкойпа.рамоуабпример.бг и ivan.petrov@пример.бг",
         {u"пкойпа.рамоуабпример.бг", u"ivan.petrov@пример.бг"},
         {u"ivan.petrov@пример.бг"}},
        {TIdentifier::Email,
         u"ivan@пример.бг; www.пример.бг, бпример.бг, а.бпример.бг, а-бпример.бг, "
         u"иванпример.бг, иванбпример.бгр, иванбабв.бг",
         {u"ivan@пример.бг"},
         {u"ivan@пример.бг"}},
    });
}

TEST(RecognisedIdentifierSearch, IdentityCardWordsAreMatchedAsRead) {
    // The keywords are matched whatever script their letters were read in, such as "кaрта" with a
    // Latin a or "ЛK" with a Latin K. "№" may be read as No, No., Ne, N°, Мо or N9, and must be
    // right before the number. A word between, "Nokia" or a small "no" gives nothing.
    ExpectOcrHits({
        // Its words, in both scripts' letters, whatever the number's reading.
        {TIdentifier::IdCard, u"лична карта 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"ЛИЧНА КАРТА 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"личната кaрта: 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"ЛK 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"л.k. AA1234567", {u"AA1234567"}, {u"AA1234567"}},
        {TIdentifier::IdCard, u"лична карта 645l2З456", {u"645l2З456"}, {}},
        {TIdentifier::IdCard, u"л.к. АА12345O7", {u"АА12345O7"}, {}}, // Cyrillic АА
        // "№" as the normalised text gives it and as OCR reads it: right before the number.
        {TIdentifier::IdCard, u"лична карта No 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"No 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard,
         u"No645123456 и NoAB1234567",
         {u"645123456", u"AB1234567"},
         {u"645123456", u"AB1234567"}},
        {TIdentifier::IdCard, u"No. 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"Ne 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"N° 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"Мо 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"N9 645123456", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"No 64SlZ3456", {}, {}},
        {TIdentifier::IdCard, u"No 645123456 лична карта", {u"645123456"}, {u"645123456"}},
        {TIdentifier::IdCard, u"No за 645123456", {}, {}}, // "№" reaches only the next word
        {TIdentifier::IdCard, u"Nokia 645123456", {}, {}},
        {TIdentifier::IdCard, u"no 645123456", {}, {}},
    });
}

TEST(RecognisedIdentifierSearch, DigitsPrintedOnePerBox) {
    // Digits printed one per box are read through separators such as |, ][, ¦, I, l and !. The
    // outer box marks are left out of the hit. A box holding two digits, a comma, "8.5", eleven
    // boxes or mostly lookalikes refuses the run. A run of boxes is never joined to a number
    // beside it.
    ExpectOcrHits({
        {TIdentifier::Egn,
         u"ЕГН | 7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8 |",
         {u"7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8"},
         {u"7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8"}},
        {TIdentifier::Egn,
         u"ЕГН [7][5][0][1][0][2][0][0][1][8]",
         {u"7][5][0][1][0][2][0][0][1][8"},
         {u"7][5][0][1][0][2][0][0][1][8"}},
        {TIdentifier::Egn,
         u"ЕГН:7|5|0|1|0|2|0|0|1|8",
         {u"7|5|0|1|0|2|0|0|1|8"},
         {u"7|5|0|1|0|2|0|0|1|8"}},
        {TIdentifier::Egn,
         u"ЕГН I 6 I 1 I 0 I 1 I 0 I 4 I 7 I 5 I 0 I 0 I",
         {u"6 I 1 I 0 I 1 I 0 I 4 I 7 I 5 I 0 I 0"},
         {u"6 I 1 I 0 I 1 I 0 I 4 I 7 I 5 I 0 I 0"}},
        {TIdentifier::Egn,
         u"| 7 | 5 | O | 1 | O | 2 | O | O | 1 | 8 |",
         {u"7 | 5 | O | 1 | O | 2 | O | O | 1 | 8"},
         {}},
        {TIdentifier::Egn,
         u"| 7 | S | O | 1 | O | 2 | O | O | 1 | B |",
         {},
         {}}, // mostly lookalikes
        {TIdentifier::Lnch,
         u"ЛНЧ 1 ¦ 2 ¦ 3 ¦ 4 ¦ 5 ¦ 6 ¦ 7 ¦ 8 ¦ 9 ¦ 3",
         {u"1 ¦ 2 ¦ 3 ¦ 4 ¦ 5 ¦ 6 ¦ 7 ¦ 8 ¦ 9 ¦ 3"},
         {u"1 ¦ 2 ¦ 3 ¦ 4 ¦ 5 ¦ 6 ¦ 7 ¦ 8 ¦ 9 ¦ 3"}},
        {TIdentifier::Eik,
         u"ЕИК 1 l 7 l 5 l 0 l 7 l 4 l 7 l 5 l 2 l",
         {u"1 l 7 l 5 l 0 l 7 l 4 l 7 l 5 l 2"},
         {u"1 l 7 l 5 l 0 l 7 l 4 l 7 l 5 l 2"}},
        {TIdentifier::Card,
         u"!4!1!1!1!1!1!1!1!1!1!1!1!1!1!1!1!",
         {u"4!1!1!1!1!1!1!1!1!1!1!1!1!1!1!1"},
         {u"4!1!1!1!1!1!1!1!1!1!1!1!1!1!1!1"}},
        // A run of boxes is read whole, and never joined to a number beside it.
        {TIdentifier::Egn,
         u"2024 | 7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8 | 15",
         {u"7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8"},
         {u"7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8"}},
        {TIdentifier::Egn, u"| 3 | 7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8 |", {}, {}}, // eleven
        {TIdentifier::Egn, u"| 7 | 5 | 0 | 1 | 02 | 0 | 0 | 1 | 8 |", {}, {}},
        {TIdentifier::Egn, u"7 | 5 | 0 | 1 | 0, 2 | 0 | 0 | 1 | 8", {}, {}},
        {TIdentifier::Egn, u"| 7 | 5 | 0 | 1 | 0 | 2 | 0 | 0 | 1 | 8.5 |", {}, {}},
        {TIdentifier::Card,
         u"| 4 | 1 | 1 | 1 | 11 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 | 1 |",
         {},
         {}},
        // A table of small numbers.
        {TIdentifier::Eik, u"Брой: | 1 | 7 | 5 | 0 | 7 | 4 | 75 | 2 | общо 32", {}, {}},
        {TIdentifier::Egn, u"Оценки 7 5 0 1 0 2 0 0 18", {}, {}},
    });
}

// Text as OCR reads it that holds no identifier, its letters like O, S, B and l among digits:
// none of the kinds is found in it.
TEST(RecognisedIdentifierSearch, LookalikeLettersDoNotMakeRandomNumbersHits) {
    // Texts shaped like identifiers, with lookalike letters among digits, none of which may give
    // any hit even with forgiveness on. "75O1O2OO19" fails its check, "6lOlO47SOO" has more
    // lookalikes than digits, and "8583 IORT…" fails mod 97.
    const char16_t* decoys[] = {
        u"SOS 112, BOSS, lOl, B2B, ISO 9OO1",
        u"ISBN 978-954-O1-2345-6; ISBN 978-O-887214-36-9",
        u"Поръчка № 75O1O2OO19 от 12.O3.2O24 г.",
        u"Фактура No OOOOO12345, поръчка SO-2O24-OO17, арт. B45-lO1",
        u"6lOlO47SOO, lB3SO4S6O, 4lll llll llll llll",
        u"ЕГН 6lOlO47SOO", // an ЕГН 6101047500 with more lookalikes than digits
        u"заявка SO6101047500, INV-2O24-61O1O475OO",
        u"BOSS 1234 5678 9O12 3456 78, ВС 2000, BG 2O24",
        u"Copyright © 2024 Firm.bg, офис ф abv.bg, Wordфирма",
        u"Лот l2 | 3 | 4 | S | 6 | 7 | 8 | 9 | l0 | ll",
        u"Nokia 6300, No 12, NoSOS, ЛК-сектор 12",
        u"8588 BOSS 1234 5678 9O12 34, 8583 IORT 7390 1500 218Y T5",
        u"сметка 1611.1541 2G02 P0, код 85 12 ABCD, пише на ivan. The end",
        u"Сметка B055 UBBS 9914 1046 D162 3C; B0 12 ABCD 1234; код 7390 : 1500 : 218Y",
        u"www.пример.бг, пример.бг, info abv bg, сайт.бизнесбюро.бг, 8с 12, ДДС 8с",
    };
    // The nine kinds with checks tested above. Person, address, birthdate, document, plate and
    // vin, which the names test lists, are not run against these decoys.
    const TIdentifier identifiers[] = {TIdentifier::Egn,   TIdentifier::Lnch, TIdentifier::Eik,
                                       TIdentifier::Vat,   TIdentifier::Iban, TIdentifier::Email,
                                       TIdentifier::Phone, TIdentifier::Card, TIdentifier::IdCard};
    for (const char16_t* decoy : decoys) {
        for (TIdentifier identifier : identifiers) {
            SCOPED_TRACE(ToUtf8(IdentifierName(identifier)) + " in \"" +
                         ToUtf8(QStringView(decoy)) + "\"");
            // Searches with forgiveness on, the more lenient mode, so a decoy refused here also
            // gives nothing as a text layer.
            EXPECT_TRUE(FindIdentifier(identifier, QStringView(decoy), true).empty());
        }
    }
}

} // namespace
} // namespace inkveil
