#include "personaldata.h"

#include "names.h"
#include "ocrforgive.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

namespace inkveil {

namespace {

// \w, \d and the letter classes have to know Cyrillic.
constexpr QRegularExpression::PatternOptions kUnicode =
    QRegularExpression::UseUnicodePropertiesOption;

constexpr QRegularExpression::PatternOptions kUnicodeAnyCase =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

// A match made in a stretch of the text, and where that stretch starts.
struct TStretchMatch {
    QRegularExpressionMatch match;
    qsizetype offset = 0;
    bool HasMatch() const { return match.hasMatch(); }
    qsizetype End() const { return offset + match.capturedEnd(); }
};

// How much of the text around `at` an anchored match sees: more than any part of an address
// holds. A match checks the whole subject it is given for valid UTF-16, so a page's parts
// would cost a page's length each.
constexpr qsizetype kMatchWindow = 256;

// The match of `shape` that starts exactly at `at`, or one without a match.
TStretchMatch MatchAt(const QRegularExpression& shape, QStringView text, qsizetype at) {
    qsizetype from = std::max<qsizetype>(0, at - 8);
    qsizetype to = std::min(text.size(), at + kMatchWindow);
    // A surrogate pair is never cut: half of one would make the stretch invalid.
    if (from > 0 && text[from].isLowSurrogate())
        --from;
    if (to < text.size() && text[to].isLowSurrogate())
        ++to;
    return {shape.match(text.sliced(from, to - from), at - from, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption),
            from};
}

bool Contains(QStringView text, qsizetype i) {
    return i >= 0 && i < text.size();
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A letter, digit or mark of any script at i, a surrogate pair read whole.
bool IsWordCharacterAt(QStringView text, qsizetype i) {
    const QChar c = text[i];
    char32_t point = c.unicode();
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        point = QChar::surrogateToUcs4(c, text[i + 1]);
    else if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
        point = QChar::surrogateToUcs4(text[i - 1], c);
    return QChar::isLetterOrNumber(point) || QChar::isMark(point);
}

// Marks that join one number's parts: "750102-0018", "12.03.2024", "02/987".
bool IsJoiner(QChar c) {
    return c == u'-' || (c >= u'\x2010' && c <= u'\x2013') || c == u'/' || c == u'.';
}

// The character just outside a hit (`way` points out of it) leaves the hit apart: no letter or
// digit touches it, and no joiner leads on to more digits ("645123456-12", "12.CA1234BK").
bool EndStandsApart(QStringView text, qsizetype outside, int way) {
    if (!Contains(text, outside))
        return true;
    if (IsWordCharacterAt(text, outside))
        return false;
    const qsizetype beyond = outside + way;
    return !(IsJoiner(text[outside]) && Contains(text, beyond) && text[beyond].isDigit());
}

bool StandsApart(QStringView text, qsizetype start, qsizetype end) {
    return EndStandsApart(text, start - 1, -1) && EndStandsApart(text, end, +1);
}

TTextSpan Span(qsizetype start, qsizetype end) {
    return {start, end - start};
}

// Spans in order; of two that overlap the one that starts first is kept.
std::vector<TTextSpan> InOrderApart(std::vector<TTextSpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const TTextSpan& a, const TTextSpan& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    std::vector<TTextSpan> kept;
    for (const TTextSpan& span : spans) {
        if (kept.empty() || span.start >= kept.back().start + kept.back().length)
            kept.push_back(span);
    }
    return kept;
}

// ---- Dates

struct TDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const TDate&, const TDate&) = default;
};

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The years an ЕГН can hold; a birth date outside them is a misreading or another number.
bool Exists(const TDate& date) {
    return date.year >= 1800 && date.year <= 2099 && date.month >= 1 && date.month <= 12 &&
           date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

// A date as printed: 12.03.1985, 12/03/1985, 12-03-1985, 1985-03-12, 1 март 1985, 12.III.1985,
// a form's digit per box "1 2 . 0 3 . 1 9 8 5"; with its "г." or "год." when one follows.
const QRegularExpression& DateShape() {
    static const QRegularExpression shape(
        uR"((?<![\p{L}\p{N}])(?<![0-9][./-])(?:)"
        uR"((?<d1>[0-9]{1,2})(?<s1>[./-])\s?(?<m1>[0-9]{1,2})\k<s1>\s?(?<y1>[0-9]{4}))"
        uR"(|(?<y2>[0-9]{4})-(?<m2>[0-9]{2})-(?<d2>[0-9]{2}))"
        uR"(|(?<d3>[0-9]{1,2})\s(?<m3>(?i:януари|февруари|март|април|май|юни|юли|август)"
        uR"(|септември|октомври|ноември|декември))\s(?<y3>[0-9]{4}))"
        uR"(|(?<d4>[0-9]{1,2})\.\s?(?<m4>XII|XI|X|IX|VIII|VII|VI|V|IV|III|II|I)\.\s?(?<y4>[0-9]{4}))"
        uR"(|(?<d5>[0-9]\s[0-9])\s?(?<s5>[./-])\s?(?<m5>[0-9]\s[0-9])\s?\k<s5>\s?)"
        uR"((?<y5>[0-9]\s[0-9]\s[0-9]\s[0-9]))"
        uR"()(?![0-9]|[./-][0-9])(?:\s?(?:год\.|г\.|г(?![\p{L}\p{N}])))?)"_qs,
        kUnicode);
    return shape;
}

int MonthOfName(QStringView name) {
    static const std::array<QString, 12> names = {u"януари"_qs,   u"февруари"_qs, u"март"_qs,
                                                  u"април"_qs,    u"май"_qs,      u"юни"_qs,
                                                  u"юли"_qs,      u"август"_qs,   u"септември"_qs,
                                                  u"октомври"_qs, u"ноември"_qs,  u"декември"_qs};
    for (size_t k = 0; k < names.size(); ++k) {
        if (name.compare(names[k], Qt::CaseInsensitive) == 0)
            return int(k) + 1;
    }
    return 0;
}

int MonthOfRoman(QStringView roman) {
    static const std::array<QString, 12> numerals = {u"I"_qs,  u"II"_qs, u"III"_qs, u"IV"_qs,
                                                     u"V"_qs,  u"VI"_qs, u"VII"_qs, u"VIII"_qs,
                                                     u"IX"_qs, u"X"_qs,  u"XI"_qs,  u"XII"_qs};
    for (size_t k = 0; k < numerals.size(); ++k) {
        if (roman == numerals[k])
            return int(k) + 1;
    }
    return 0;
}

// A number printed a digit per box: "1 9 8 5".
int BoxedNumber(QStringView boxed) {
    int number = 0;
    for (QChar c : boxed) {
        if (IsAsciiDigit(c))
            number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

struct TPrintedDate {
    TTextSpan span;
    TDate date;
};

// Every date printed in the text that exists, in order.
std::vector<TPrintedDate> PrintedDates(QStringView text) {
    std::vector<TPrintedDate> dates;
    for (QRegularExpressionMatchIterator it = DateShape().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TDate date;
        if (m.hasCaptured(u"y1"))
            date = {m.captured(u"y1").toInt(), m.captured(u"m1").toInt(),
                    m.captured(u"d1").toInt()};
        else if (m.hasCaptured(u"y2"))
            date = {m.captured(u"y2").toInt(), m.captured(u"m2").toInt(),
                    m.captured(u"d2").toInt()};
        else if (m.hasCaptured(u"y3"))
            date = {m.captured(u"y3").toInt(), MonthOfName(m.capturedView(u"m3")),
                    m.captured(u"d3").toInt()};
        else if (m.hasCaptured(u"y5"))
            date = {BoxedNumber(m.capturedView(u"y5")), BoxedNumber(m.capturedView(u"m5")),
                    BoxedNumber(m.capturedView(u"d5"))};
        else
            date = {m.captured(u"y4").toInt(), MonthOfRoman(m.capturedView(u"m4")),
                    m.captured(u"d4").toInt()};
        if (Exists(date))
            dates.push_back({{m.capturedStart(), m.capturedLength()}, date});
    }
    return dates;
}

// The birth date an ЕГН holds: YYMMDD, the month +20 for the 1800s and +40 for the 2000s.
std::optional<TDate> BirthDateOfEgn(QStringView printed) {
    QString digits;
    for (QChar c : printed) {
        if (IsAsciiDigit(c))
            digits += c;
    }
    if (!IsValidEgn(digits))
        return std::nullopt;
    const auto number = [&](qsizetype at) { return digits.mid(at, 2).toInt(); };
    TDate date{1900 + number(0), number(2), number(4)};
    if (date.month > 40) {
        date.year += 100;
        date.month -= 40;
    } else if (date.month > 20) {
        date.year -= 100;
        date.month -= 20;
    }
    return date;
}

// How near an ЕГН a date printed beside it stands, as in "ЕГН 8503124567, роден на 12.03.1985":
// this near, or farther in the same sentence.
constexpr qsizetype kEgnDateReach = 80;
constexpr qsizetype kEgnSentenceReach = 400;

// True when a sentence ends in the text: a full stop after a word of four letters or more or
// after a number, then a capital. Abbreviations ("гр.", "ул.", "бул.", "г.") end none.
bool EndsSentence(QStringView text) {
    static const QRegularExpression end(uR"((?:\p{L}{4}|[0-9]|[“”"»)])[.!?]\s+[\p{Lu}„"«])"_qs,
                                        kUnicode);
    return end.match(text).hasMatch();
}

// What may stand between the words that introduce a birth date and the date.
enum class TBirthContext { Born, Short, Field, FieldWithPlace };

bool GapLeadsToBirthDate(TBirthContext context, QStringView gap) {
    // "роден на", "роден в гр. Пловдив на", "родена във Велико Търново на".
    static const QRegularExpression born(
        uR"(^\s+(?:(?:в|във)\s+(?:(?:гр\.|с\.|град|село)\s*)?\p{Lu}[\p{L}\p{M}-]*)"
        uR"((?:\s\p{Lu}[\p{L}\p{M}-]*)?,?\s+)?на\s+$)"_qs,
        kUnicode);
    // "р. 12.03.1985": nothing but a space.
    static const QRegularExpression shortForm(uR"(^\s?$)"_qs, kUnicode);
    // "дата на раждане: 12/03/1985", "Дата на раждане (ден, месец, година): ...".
    static const QRegularExpression field(
        uR"(^[\s:\x{2013}\x{2014}-]*(?:\([^()0-9]{0,40}\)[\s:\x{2013}\x{2014}-]*)?$)"_qs, kUnicode);
    // "Дата и място на раждане: гр. Пловдив, 12.03.1985 г.".
    static const QRegularExpression withPlace(uR"(^[^0-9;]{0,50}$)"_qs, kUnicode);
    switch (context) {
    case TBirthContext::Born:
        return born.match(gap).hasMatch();
    case TBirthContext::Short:
        return shortForm.match(gap).hasMatch();
    case TBirthContext::Field:
        return field.match(gap).hasMatch();
    case TBirthContext::FieldWithPlace:
        return withPlace.match(gap).hasMatch();
    }
    return false;
}

// A form's birth date printed a digit per box, as OCR reads it when it cannot make a date of
// it: after the field's label (and its hint, "(ден, месец, година)"), short pieces of digits,
// box lines and the letters OCR gives for digits ("го | з 0 1 а 19 4 8."). Half the pieces at
// least hold a digit, four digits at least in all; the span runs from the first piece to the
// last.
std::optional<TTextSpan> BoxedDigitsAfter(QStringView text, qsizetype end) {
    static const QRegularExpression lead(
        uR"(^[\s:\x{2013}\x{2014}-]*(?:\([^()0-9]{0,40}\)[\s:\x{2013}\x{2014}-]*)?)"_qs, kUnicode);
    static const QRegularExpression piece(uR"(\G([\p{L}0-9|]{1,3}[.,/-]?)(?:\s|$))"_qs, kUnicode);
    constexpr int kMostPieces = 16;
    const QStringView after = text.sliced(end, std::min<qsizetype>(text.size() - end, 120));
    const QRegularExpressionMatch skipped = lead.match(after);
    qsizetype at = skipped.capturedEnd();
    const qsizetype first = at;
    qsizetype last = at;
    int pieces = 0;
    int withDigit = 0;
    int digits = 0;
    while (pieces < kMostPieces) {
        const QRegularExpressionMatch m =
            piece.match(after, at, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            break;
        const QStringView token = m.capturedView(1);
        const auto count = std::count_if(token.begin(), token.end(), IsAsciiDigit);
        ++pieces;
        withDigit += count > 0 ? 1 : 0;
        digits += int(count);
        last = m.capturedEnd(1);
        at = m.capturedEnd();
    }
    if (digits < 4 || withDigit * 2 < pieces)
        return std::nullopt;
    return TTextSpan{end + first, last - first};
}

// ---- Addresses

enum class TPartKind { Town, Region, Street, Block, Entrance, Unit, PostCode };

struct TAddressPart {
    TPartKind kind;
    qsizetype end;
};

// A pattern made of pieces, so that the pieces an address is made of are written once.
QString Pattern(std::initializer_list<QStringView> pieces) {
    QString pattern;
    for (QStringView piece : pieces)
        pattern += piece;
    return pattern;
}

// A name in quotes: „Шипка“, "Шипка", «Шипка», “Шипка”; as OCR reads them too, the opening
// quote as ",,", a comma against the name's first letter or '"', and either closing one for the
// other ("Шипка“, ,,Шипка", ,СТРУМСКО").
constexpr QStringView kQuoted =
    uR"((?:(?:„|,,|,(?=\p{L})|")[^„“”"]{1,60}[“”"]|«[^«»]{1,60}»|“[^“”]{1,60}”))";
// A capitalised word, hyphenated parts too ("София-град"); the first of a name has two letters
// at least, so that an initial ("гр. Д.") is none.
constexpr QStringView kWord = uR"((?:\p{Lu}[\p{L}\p{M}]*(?:-\p{L}+)*))";
constexpr QStringView kFirstWord = uR"((?:\p{Lu}[\p{L}\p{M}]+(?:-\p{L}+)*))";
// A house, block, floor or flat number: "12", "12А", "12-14"; never the first part of a longer
// number, a case number or an amount ("1234/2023", "12,50").
constexpr QStringView kNumber =
    uR"((?:[0-9]{1,4}(?:\s?[\x{2013}-]\s?[0-9]{1,4})?(?:\p{L}(?!\p{L}))?(?![0-9]|[.,/:][0-9])))";
constexpr QStringView kPostCode = uR"((?:[1-9][0-9]{3}(?![0-9]|[.,/:-][0-9])))";
// A single letter: "вх. А", and as OCR may read it, "вх. b".
constexpr QStringView kLetter = uR"((?:\p{L}(?![\p{L}\p{N}])))";

// The name of a place or street: capitalised words ("Велико Търново", "Христо Ботев", "ЦАР
// БОРИС III"), an abbreviated title first ("Св. Георги", "Ген. Гурко"), "шосе" among them; or
// an ordinal and a month ("6-ти септември"). An opening quote OCR left without its closing one
// goes with it ("с. „Брестовица, общ. Родопи").
const QString& PlaceName() {
    static const QString name =
        Pattern({uR"((?:(?:„|,,)?(?:\p{Lu}\p{Ll}{0,2}\.\s?)?)", kFirstWord, uR"((?:\s(?:)", kWord,
                 uR"(|шосе)){0,3}|[0-9]{1,2}-(?:ти|ви|ри|ми)\s\p{Ll}+))"});
    return name;
}

// The words that introduce a part, abbreviated or whole, then the spaces after them. "с." is
// a village only in lower case: "С." is an initial ("И. С. Петров"). "№" is read as "No" in
// the searched text (NFKC), and OCR gives "Ne", "Мо", "Хо", "Ме", "Ле" or "N°" for it; "гр."
// comes as "rp." or "тр.", "ап." as "an.", "обл." as "0бл.", an abbreviation's full stop as a
// colon or none before its number ("вх 2") or a street's quoted name ("ул „Шипка“").
const QRegularExpression& PartMarker() {
    static const QRegularExpression shape(
        uR"((?<![\p{L}\p{N}])(?:)"
        uR"((?<town>(?i:гр\.|град(?!\p{L})|село(?!\p{L}))|с\.|rp\.|тр\.))"
        uR"(|(?<region>(?i:[о0]бщ\.|община(?!\p{L})|[о0]бл\.|област(?!\p{L})|р-н|район(?!\p{L}))))"
        uR"(|(?<street>(?i:(?:ул|бул)(?:\.|(?=\s?(?:„|,,|"|«)))|улица(?!\p{L})|булевард(?!\p{L}))"
        uR"(|пл\.|площад(?!\p{L}))"
        uR"(|ж\.\s?к\.?|жк(?:\.|(?!\p{L}))|жилищен\s+комплекс(?!\p{L})|кв\.|квартал(?!\p{L}))"
        uR"(|к-с|комплекс(?!\p{L}))))"
        uR"(|(?<block>(?i:бл(?:[.:]|(?=\s?[0-9]))|блок(?!\p{L}))))"
        uR"(|(?<entrance>(?i:вх(?:[.:]|(?=\s?[0-9]))|вход(?!\p{L}))))"
        uR"(|(?<unit>(?i:ет(?:[.:]|(?=\s?[0-9]))|етаж(?!\p{L})|ап(?:[.:]|(?=\s?[0-9])))"
        uR"(|апартамент(?!\p{L}))|an\.))"
        uR"(|(?<sign>№|(?:No|NO|Ne|N°|Мо|МО|Хо|Ме|Ле)(?![\p{L}])\.?))"
        uR"(|(?<post>(?i:п\.\s?к\.|пк(?!\p{L})|пощенски\s+код(?!\p{L}))))"
        uR"()\s*)"_qs,
        kUnicode);
    return shape;
}

// What follows each kind of marker: a town's or region's name (a town's post code after it),
// a street's name and house number or its number alone, a block's, entrance's, floor's or
// flat's number or letter, a post code and perhaps its town.
const QRegularExpression& PartValue(TPartKind kind) {
    const QString& name = PlaceName();
    // A town's post code after its name, a comma or full stop between them too ("Габрово,
    // 5300"), and what OCR makes of a speck there: a stray small letter after the stop
    // ("Габрово. и 5300"). A year is no post code ("гр. Пловдив, 2023 г.").
    static const QRegularExpression town(
        Pattern({u"(?:", kQuoted, u"|", name, u")(?:(?:\\s|[.,]\\s(?:\\p{Ll}\\s)?)", kPostCode,
                 u"(?!\\s?г(?:\\.|од)))?"}),
        kUnicode);
    static const QRegularExpression region(Pattern({u"(?:", kQuoted, u"|", name, u")"}), kUnicode);
    static const QRegularExpression street(
        Pattern({u"(?:(?:", kQuoted, u"|", name, u")(?:\\s", kNumber, u")?|", kNumber, u")"}),
        kUnicode);
    static const QRegularExpression block(
        Pattern({u"(?:", kNumber, u"|", kLetter, u"|", kQuoted, u")"}), kUnicode);
    static const QRegularExpression entrance(Pattern({u"(?:", kNumber, u"|", kLetter, u")"}),
                                             kUnicode);
    static const QRegularExpression unit(kNumber.toString(), kUnicode);
    static const QRegularExpression post(Pattern({kPostCode, u"(?:\\s", name, u")?"}), kUnicode);
    switch (kind) {
    case TPartKind::Town:
        return town;
    case TPartKind::Region:
        return region;
    case TPartKind::Street:
        return street;
    case TPartKind::Block:
        return block;
    case TPartKind::Entrance:
        return entrance;
    case TPartKind::Unit:
        return unit;
    case TPartKind::PostCode:
        break;
    }
    return post;
}

// A town given by its post code and no marker: "1000 София", "Велико Търново 5000". Its name
// is written as names are, not in capitals, which are as often an abbreviation ("КА 1234").
const QRegularExpression& PostCodeTown() {
    static constexpr QStringView townWord = uR"((?:\p{Lu}\p{Ll}[\p{L}\p{M}]*(?:-\p{L}+)*))";
    static const QRegularExpression shape(
        Pattern({u"(?<![\\p{L}\\p{N}])(?:", kPostCode, u"\\s", townWord, u"|", townWord, u"(?:\\s",
                 townWord, u")?\\s", kPostCode, u")"}),
        kUnicode);
    return shape;
}

// Where an address may start: a marker, or a post code beside a town's name.
const QRegularExpression& AddressStart() {
    static const QRegularExpression shape(
        PartMarker().pattern() + u"|"_qs + PostCodeTown().pattern(), kUnicode);
    return shape;
}

std::optional<TAddressPart> PartAt(QStringView text, qsizetype at) {
    if (const TStretchMatch marker = MatchAt(PartMarker(), text, at); marker.HasMatch()) {
        const QRegularExpressionMatch& m = marker.match;
        TPartKind kind = TPartKind::PostCode;
        if (m.hasCaptured(u"town"))
            kind = TPartKind::Town;
        else if (m.hasCaptured(u"region"))
            kind = TPartKind::Region;
        else if (m.hasCaptured(u"street"))
            kind = TPartKind::Street;
        else if (m.hasCaptured(u"block"))
            kind = TPartKind::Block;
        else if (m.hasCaptured(u"entrance"))
            kind = TPartKind::Entrance;
        else if (m.hasCaptured(u"unit") || m.hasCaptured(u"sign"))
            kind = TPartKind::Unit;
        const TStretchMatch value = MatchAt(PartValue(kind), text, marker.End());
        if (!value.HasMatch())
            return std::nullopt;
        return TAddressPart{kind, value.End()};
    }
    if (const TStretchMatch town = MatchAt(PostCodeTown(), text, at); town.HasMatch())
        return TAddressPart{TPartKind::Town, town.End()};
    return std::nullopt;
}

bool IsSpaceAt(QStringView text, qsizetype i) {
    return Contains(text, i) && text[i].isSpace();
}

// Parts follow one another with a comma, a space or a line break between them.
qsizetype NextPartStart(QStringView text, qsizetype end) {
    qsizetype i = end;
    while (IsSpaceAt(text, i))
        ++i;
    if (Contains(text, i) && text[i] == u',') {
        ++i;
        while (IsSpaceAt(text, i))
            ++i;
    }
    return i;
}

// OCR leaves specks between parts: "5803,. ж.к.", "„бл. 6", "-ап. 28". A single one of them is
// passed over when a part follows it.
std::optional<TAddressPart> PartAfterSpeck(QStringView text, qsizetype at) {
    static const QString specks = u".,-–„\"'‘’‚|"_qs;
    if (!Contains(text, at) || !specks.contains(text[at]))
        return std::nullopt;
    qsizetype i = at + 1;
    while (IsSpaceAt(text, i))
        ++i;
    return PartAt(text, i);
}

// A block's, entrance's, floor's or flat's field whose value OCR lost, or a form left blank
// ("бл. 359, вх. ет. 1"), is passed over when a part follows it.
std::optional<TAddressPart> PartAfterBlank(QStringView text, qsizetype at) {
    const TStretchMatch marker = MatchAt(PartMarker(), text, at);
    if (!marker.HasMatch())
        return std::nullopt;
    const QRegularExpressionMatch& m = marker.match;
    if (!m.hasCaptured(u"block") && !m.hasCaptured(u"entrance") && !m.hasCaptured(u"unit"))
        return std::nullopt;
    return PartAt(text, NextPartStart(text, marker.End()));
}

// How far before an address the words naming its owner are looked for.
constexpr qsizetype kOwnerReach = 150;

// True when the address at `start` is an institution's: a court, a bank, a ministry or a
// company ("ООД", "ЕАД") names its owner just before it, with nothing between but its name,
// its ЕИК and the words that introduce a seat ("със седалище и адрес на управление"). An ЕГН or
// ЛНЧ among them names a person, whose address it is ("Районен съд ... ОСЪЖДА ИВАН ПЕТРОВ,
// ЕГН ..., с адрес: ...").
bool BelongsToInstitution(QStringView text, qsizetype start) {
    // "управление" as OCR may break it at a syllable ("управле ние").
    static const QRegularExpression owner(
        uR"((?i:седалище(?:то)?(?:\s+и\s+адрес\s+на\s+управ\s?ле\s?ние(?:то)?)?)"
        uR"(|адрес\s+на\s+управ\s?ле\s?ние(?:то)?)"
        uR"(|(?<![\p{L}])съд(?:а|ът)?(?![\p{L}]))"
        uR"(|(?<![\p{L}])банк(?:а|ата)(?![\p{L}]))"
        uR"(|(?<![\p{L}])министерство(?:то)?(?:\s+на(?:\s+\p{Ll}+){1,3})?))"
        uR"(|(?<![\p{L}])(?:ЕООД|ООД|ЕАД|АД)(?![\p{L}]))"_qs,
        kUnicode);
    // Each piece is taken whole (atomic), so that a gap that does not fit fails at once.
    static const QRegularExpression between(
        uR"(^(?>[\s,:;|\x{2013}\x{2014}„“”"«»()-]|\p{Lu}[\p{L}\p{M}.-]*+|[0-9]++\.?|№)"
        uR"(|(?:със|с)\s+седалище(?:то)?(?![\p{L}]))"
        uR"(|(?:с\s+)?адрес(?:ът)?(?:\s+на\s+управление|\s+за\s+кореспонденция)?(?![\p{L}]))"
        uR"(|(?:в|във|клон|офис|гр|град)(?![\p{L}])\.?)*+$)"_qs,
        kUnicode);
    // A few characters more before the reach, for the cues' look behind.
    qsizetype from = std::max<qsizetype>(0, start - kOwnerReach - 8);
    if (from > 0 && text[from].isLowSurrogate())
        --from;
    const QStringView before = text.sliced(from, start - from);
    const qsizetype reach = std::max<qsizetype>(0, start - kOwnerReach) - from;
    static const QRegularExpression person(uR"((?<![\p{L}])(?:ЕГН|ЛНЧ)(?![\p{L}]))"_qs, kUnicode);
    for (QRegularExpressionMatchIterator it = owner.globalMatch(before, reach); it.hasNext();) {
        const QStringView gap = before.sliced(it.next().capturedEnd());
        if (between.match(gap).hasMatch())
            return !person.match(gap).hasMatch();
    }
    return false;
}

// How far apart the fields of one party's block stand at most.
constexpr qsizetype kFieldReach = 250;

// An "Адрес:" field whose owner is known: where the label ends, and whether a company's.
struct TAddressField {
    qsizetype end;
    bool company;
};

// The "Адрес:" fields whose owners are known, in order. Invoices and forms give each party as
// fields ("Име:", "ЕИК:" or "ЕГН:", "Адрес:"), and two parties side by side come as their
// lines interleaved ("ЕГН: ... ЕИК: ... Адрес: ... Адрес: ..."): the n-th address of a block
// belongs to the party of its n-th identifier, a company's by ЕИК or БУЛСТАТ, a person's by
// ЕГН or ЛНЧ. OCR reads "ЕИК" as "EVK" or "EИK" too.
std::vector<TAddressField> AddressFields(QStringView text) {
    static const QRegularExpression field(
        uR"((?<![\p{L}\p{N}])(?:(?<company>[ЕE][ИVNI][КK]|БУЛСТАТ)|(?<person>ЕГН|ЛНЧ))"
        uR"(|(?<address>Адрес))\s?:)"_qs,
        kUnicode);
    std::vector<TAddressField> fields;
    std::vector<bool> owners; // true for a company, in the order their identifiers come
    size_t taken = 0;
    qsizetype last = -kFieldReach - 1;
    for (QRegularExpressionMatchIterator it = field.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() - last > kFieldReach) {
            owners.clear();
            taken = 0;
        }
        last = m.capturedEnd();
        if (!m.hasCaptured(u"address"))
            owners.push_back(m.hasCaptured(u"company"));
        else if (taken < owners.size())
            fields.push_back({m.capturedEnd(), owners[taken++]});
    }
    return fields;
}

// The field whose value the address at `start` is, if its owner is known.
const TAddressField* FieldOf(const std::vector<TAddressField>& fields, QStringView text,
                             qsizetype start) {
    const auto after =
        std::upper_bound(fields.begin(), fields.end(), start,
                         [](qsizetype at, const TAddressField& field) { return at < field.end; });
    if (after == fields.begin())
        return nullptr;
    const TAddressField& field = *(after - 1);
    const bool value = std::all_of(text.begin() + field.end, text.begin() + start,
                                   [](QChar c) { return c.isSpace(); });
    return value ? &field : nullptr;
}

// True when the address at `start` is a company's or an institution's: its field's owner when
// that is known, else the words before it.
bool OwnedByInstitution(const std::vector<TAddressField>& fields, QStringView text,
                        qsizetype start) {
    if (const TAddressField* field = FieldOf(fields, text, start))
        return field->company;
    return BelongsToInstitution(text, start);
}

// ---- Identity documents

enum TDocumentKind : unsigned {
    kIdentityCard = 1,
    kPassport = 2,
    kDrivingLicence = 4,
    kNumberSign = 8,
};

// How far before a document's number the words naming the document may end.
constexpr qsizetype kDocumentContextReach = 40;

struct TDocumentContext {
    unsigned kind;
    qsizetype end;
};

// "№" stands for a document's number unless the word before it names another paper or
// another identifier ("Фактура № ...", "гр. д. № ...", "ЕИК № ...").
bool NumberSignOfAnotherPaper(QStringView text, qsizetype sign) {
    static const QRegularExpression other(
        uR"((?<![\p{L}])(?:(?:фактур|договор|дел|протокол|решени|определени|разпореждан|присъд)"
        uR"(|постановлени|заповед|акт|сметк|квитанци|разписк|поръчк|писм|преписк|партид|бележк)"
        uR"(|нареждан|удостоверени|споразумени|анекс|приложени|покан|уведомлени|разрешени)"
        uR"(|заявлени|молб|жалб|искан|полиц|товарителниц|пратк|кредит|телефон|факс)\p{L}*)"
        uR"(|д|т|ал|чл|пр|ч|стр|том|вх|изх|рег|тел|еик|булстат|егн|лнч|ддс|isbn|iban)\.?\s*$)"_qs,
        kUnicodeAnyCase);
    const qsizetype from = std::max<qsizetype>(0, sign - 30);
    return other.match(text.sliced(from, sign - from)).hasMatch();
}

std::vector<TDocumentContext> DocumentContexts(QStringView text, bool recognised) {
    static const QRegularExpression words(
        uR"((?<card>лична(?:та)?\s+карта|(?<![\p{L}\p{N}])л\.\s?к(?:\.|(?![\p{L}])))"
        uR"(|(?<![\p{L}\p{N}])лк(?![\p{L}])|документ(?:а|ът)?\s+за\s+самоличност))"
        uR"(|(?<passport>(?<![\p{L}])(?:паспорт|passport)\p{L}*))"
        uR"(|(?<licence>свидетелство(?:то)?\s+за\s+управление(?:\s+на\s+(?:мпс|моторно)"
        uR"(\s+превозно\s+средство))?|(?<![\p{L}])сумпс(?![\p{L}]))"
        uR"(|шофьорска(?:та)?\s+книжка))"_qs,
        kUnicodeAnyCase);
    static const QRegularExpression printedSign(uR"(№|(?<![\p{L}\p{N}])No\.?(?![\p{L}]))"_qs,
                                                kUnicode);
    // What OCR makes of "№".
    static const QRegularExpression readSign(
        uR"(№|(?<![\p{L}\p{N}])(?:No\.?|Ne|N°|Мо|Mo)(?![\p{L}]))"_qs, kUnicode);
    std::vector<TDocumentContext> contexts;
    for (QRegularExpressionMatchIterator it = words.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const unsigned kind = m.hasCaptured(u"card")       ? kIdentityCard
                              : m.hasCaptured(u"passport") ? kPassport
                                                           : kDrivingLicence;
        contexts.push_back({kind, m.capturedEnd()});
    }
    const QRegularExpression& sign = recognised ? readSign : printedSign;
    for (QRegularExpressionMatchIterator it = sign.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!NumberSignOfAnotherPaper(text, m.capturedStart()))
            contexts.push_back({kNumberSign, m.capturedEnd()});
    }
    return contexts;
}

// The kinds of document named before the number at `start`: words ending within reach, with
// no digits between them and the number, nor the label of another identifier ("л.к., ЕИК
// 175074752" is a company's number).
unsigned DocumentContextsBefore(QStringView text, qsizetype start,
                                const std::vector<TDocumentContext>& contexts) {
    static const QRegularExpression otherLabel(
        uR"((?<![\p{L}])(?:ЕГН|ЛНЧ|ЕИК|БУЛСТАТ|ДДС|IBAN|тел|факс|GSM)(?![\p{L}]))"_qs,
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    unsigned kinds = 0;
    for (const TDocumentContext& context : contexts) {
        if (context.end > start || start - context.end > kDocumentContextReach)
            continue;
        const QStringView gap = text.sliced(context.end, start - context.end);
        if (std::any_of(gap.begin(), gap.end(), [](QChar c) { return c.isDigit(); }) ||
            otherLabel.match(gap).hasMatch())
            continue;
        kinds |= context.kind;
    }
    return kinds;
}

// True when the printed token fits a document number of the kinds named before it: 9 digits
// or two Latin capitals and 7 digits for any of them, one or two capitals and 6 to 8 digits
// for an older passport. Letters may come in Cyrillic lookalikes; with `recognised`, digits
// as OCR's lookalikes too, while most of them are read as digits.
bool FitsDocumentNumber(QStringView token, unsigned kinds, bool recognised) {
    const QString latin = LatinLookalikes(token.toString());
    for (qsizetype letters = 0; letters <= 2 && letters < latin.size(); ++letters) {
        bool fits = true;
        for (qsizetype k = 0; k < letters; ++k)
            fits = fits && latin[k] >= u'A' && latin[k] <= u'Z';
        qsizetype read = 0;
        for (qsizetype k = letters; k < token.size() && fits; ++k) {
            if (IsAsciiDigit(token[k]))
                ++read;
            else
                fits = recognised && !DigitLookalike(token[k]).isNull();
        }
        const qsizetype digits = token.size() - letters;
        if (!fits || read * 2 < digits)
            continue;
        const bool current = (letters == 0 && digits == 9) || (letters == 2 && digits == 7);
        const bool olderPassport = letters > 0 && digits >= 6 && digits <= 8;
        if ((current && kinds != 0) || (olderPassport && (kinds & kPassport)))
            return true;
    }
    return false;
}

// What OCR made of a number it could not read where a document's number stands: right after
// the words naming the document and its number sign ("паспорт № ee,"), a piece of one to four
// small letters that is no word. The number is printed there, whatever OCR read of it.
std::optional<TTextSpan> UnreadNumberAfter(QStringView text, qsizetype end) {
    static const QRegularExpression piece(
        uR"(^\s?,?\s?(?:№|No\.?|Ne|N°|Мо|Mo|Хо)\s?(\p{Ll}{1,4})(?![\p{L}\p{N}]))"_qs, kUnicode);
    const QRegularExpressionMatch m =
        piece.match(text.sliced(end, std::min<qsizetype>(text.size() - end, 24)));
    if (!m.hasMatch() || TNameLexicon::Shared().IsCommonWord(m.capturedView(1)))
        return std::nullopt;
    return TTextSpan{end + m.capturedStart(1), m.capturedLength(1)};
}

// ---- Plates

// How a plate letter may be printed: as a capital, or, read by OCR, as a small letter too.
enum class TPlateCase { Capital, AnyCase };

// The twelve letters Cyrillic and Latin share, as plates are written in either script, made
// Latin; with `recognised`, also the digits OCR gives for two of them, and with `AnyCase` the
// small letters OCR gives for the capitals that look the same but for their size (КУ read as
// "ky", ВК as "вк"). A null QChar for anything else.
QChar PlateLetter(QChar c, bool recognised, TPlateCase letterCase = TPlateCase::Capital) {
    static const QString latin = u"ABEKMHOPCTYX"_qs;
    static const QString cyrillic = u"АВЕКМНОРСТУХ"_qs;
    static const QString smallLatin = u"kopcyx"_qs;
    static const QString smallCyrillic = u"вкмнорстух"_qs;
    if (latin.contains(c))
        return c;
    if (const qsizetype k = cyrillic.indexOf(c); k >= 0)
        return latin[k];
    if (recognised && c == u'0')
        return u'O';
    if (recognised && c == u'8')
        return u'B';
    if (recognised && letterCase == TPlateCase::AnyCase) {
        if (smallLatin.contains(c))
            return c.toUpper();
        if (const qsizetype k = smallCyrillic.indexOf(c); k >= 0)
            return u"BKMHOPCTYX"_qs[k];
    }
    return {};
}

// The regions' codes, Latin.
bool IsRegionCode(QStringView code) {
    static const std::array<QString, 30> codes = {
        u"A"_qs,  u"B"_qs,  u"BH"_qs, u"BP"_qs, u"BT"_qs, u"E"_qs,  u"EB"_qs, u"EH"_qs,
        u"K"_qs,  u"KH"_qs, u"M"_qs,  u"H"_qs,  u"OB"_qs, u"P"_qs,  u"PA"_qs, u"PB"_qs,
        u"PK"_qs, u"PP"_qs, u"C"_qs,  u"CA"_qs, u"CB"_qs, u"CH"_qs, u"CM"_qs, u"CO"_qs,
        u"CC"_qs, u"CT"_qs, u"T"_qs,  u"X"_qs,  u"TX"_qs, u"Y"_qs};
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsPlateGap(QChar c) {
    return c == u' ' || c == u'\n' || c == u'-' || (c >= u'\x2010' && c <= u'\x2013');
}

// `count` plate letters from `at`, made Latin into `letters`; at least one read as a letter.
bool ReadPlateLetters(QStringView text, qsizetype at, qsizetype count, bool recognised,
                      QString& letters, TPlateCase letterCase = TPlateCase::Capital) {
    letters.clear();
    bool anyLetter = false;
    for (qsizetype k = at; k < at + count; ++k) {
        if (!Contains(text, k))
            return false;
        const QChar letter = PlateLetter(text[k], recognised, letterCase);
        if (letter.isNull())
            return false;
        anyLetter = anyLetter || text[k].isLetter();
        letters += letter;
    }
    return anyLetter;
}

// Where a plate starting at `at` ends, if one does: the region's code, four digits, the series'
// one or two letters, with a single space, line break or dash between the groups, or none.
std::optional<qsizetype> PlateEnd(QStringView text, qsizetype at, bool recognised) {
    QString letters;
    for (qsizetype regionLength = 2; regionLength >= 1; --regionLength) {
        if (!ReadPlateLetters(text, at, regionLength, recognised, letters) ||
            !IsRegionCode(letters))
            continue;
        qsizetype i = at + regionLength;
        if (Contains(text, i) && IsPlateGap(text[i]))
            ++i;
        // OCR may read a digit as a letter; most of the four must still be read as digits.
        int read = 0;
        bool digits = true;
        for (qsizetype k = i; k < i + 4 && digits; ++k) {
            if (!Contains(text, k))
                digits = false;
            else if (IsAsciiDigit(text[k]))
                ++read;
            else
                digits = recognised && !DigitLookalike(text[k]).isNull();
        }
        if (!digits || read < 2)
            continue;
        i += 4;
        if (Contains(text, i) && IsPlateGap(text[i]))
            ++i;
        for (qsizetype seriesLength = 2; seriesLength >= 1; --seriesLength) {
            // A letter, four digits and a letter written solid is a model's or part's code
            // ("Dell P2422H"); plates of single letters are written with their groups apart.
            const bool solid = i - at == regionLength + 4;
            if (regionLength == 1 && seriesLength == 1 && solid)
                continue;
            // OCR gives a series' two capitals as small letters at times ("Т 0909 ky"); a
            // single small letter is as often a word ("В 1999 с решение").
            const TPlateCase letterCase =
                seriesLength == 2 ? TPlateCase::AnyCase : TPlateCase::Capital;
            if (ReadPlateLetters(text, i, seriesLength, recognised, letters, letterCase) &&
                StandsApart(text, at, i + seriesLength))
                return i + seriesLength;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<TTextSpan> FindAddresses(QStringView text) {
    std::vector<TTextSpan> spans;
    qsizetype from = 0; // where the last run of parts ends, taken or not
    const std::vector<TAddressField> fields = AddressFields(text);
    for (QRegularExpressionMatchIterator it = AddressStart().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch start = it.next();
        const qsizetype begin = start.capturedStart();
        // "№" numbers decisions, invoices and cases too: it goes on an address, never starts one.
        if (begin < from || start.hasCaptured(u"sign"))
            continue;
        int parts = 0;
        bool streetLevel = false;
        qsizetype end = begin;
        for (qsizetype at = begin;;) {
            std::optional<TAddressPart> part = PartAt(text, at);
            if (!part && at != begin)
                part = PartAfterSpeck(text, at);
            if (!part && at != begin)
                part = PartAfterBlank(text, at);
            if (!part)
                break;
            // A post code locates a town; it does not make the town an address.
            if (part->kind != TPartKind::PostCode)
                ++parts;
            streetLevel =
                streetLevel || part->kind == TPartKind::Street || part->kind == TPartKind::Block;
            end = part->end;
            at = NextPartStart(text, end);
        }
        if (end == begin)
            continue;
        if ((parts >= 2 || streetLevel) && !OwnedByInstitution(fields, text, begin))
            spans.push_back(Span(begin, end));
        from = end;
    }
    return spans;
}

std::vector<TTextSpan> FindBirthDates(QStringView text) {
    static const QRegularExpression context(
        uR"((?<born>(?<![\p{L}])роден(?:а|о|и|\(а\)|/а)?(?![\p{L}])))"
        uR"(|(?<short>(?<![\p{L}])(?-i:р)\.))"
        uR"(|(?<place>дата\s+и\s+място\s+на\s+раждане(?:то)?))"
        uR"(|(?<field>дата\s+на\s+раждане(?:то)?|рождена(?:та)?\s+дата))"_qs,
        kUnicodeAnyCase);
    const std::vector<TPrintedDate> dates = PrintedDates(text);
    std::vector<TTextSpan> spans;
    for (QRegularExpressionMatchIterator it = context.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const TBirthContext kind = m.hasCaptured(u"born")    ? TBirthContext::Born
                                   : m.hasCaptured(u"short") ? TBirthContext::Short
                                   : m.hasCaptured(u"place") ? TBirthContext::FieldWithPlace
                                                             : TBirthContext::Field;
        const qsizetype end = m.capturedEnd();
        const auto next = std::find_if(dates.begin(), dates.end(),
                                       [&](const TPrintedDate& d) { return d.span.start >= end; });
        if (next != dates.end() &&
            GapLeadsToBirthDate(kind, text.sliced(end, next->span.start - end)))
            spans.push_back(next->span);
        else if (kind == TBirthContext::Field)
            if (const std::optional<TTextSpan> boxed = BoxedDigitsAfter(text, end))
                spans.push_back(*boxed);
    }
    for (const TTextSpan& egn : FindIdentifier(TIdentifier::Egn, text)) {
        const std::optional<TDate> born = BirthDateOfEgn(text.sliced(egn.start, egn.length));
        if (!born)
            continue;
        const qsizetype egnEnd = egn.start + egn.length;
        for (const TPrintedDate& printed : dates) {
            const qsizetype printedEnd = printed.span.start + printed.span.length;
            if (printed.date != *born)
                continue;
            const qsizetype gapStart = std::min(egnEnd, printedEnd);
            const qsizetype gap = std::max(egn.start, printed.span.start) - gapStart;
            const bool near = gap <= kEgnDateReach || (gap <= kEgnSentenceReach &&
                                                       !EndsSentence(text.sliced(gapStart, gap)));
            if (near)
                spans.push_back(printed.span);
        }
    }
    return InOrderApart(std::move(spans));
}

std::vector<TTextSpan> FindDocumentNumbers(QStringView text, bool recognised) {
    static const QRegularExpression printedToken(
        uR"((?<![\p{L}\p{N}])[\p{L}\p{N}]{7,10}(?![\p{L}\p{N}]))"_qs, kUnicode);
    // OCR reads a 1 as "|" too.
    static const QRegularExpression readToken(
        uR"((?<![\p{L}\p{N}|])[\p{L}\p{N}|]{7,10}(?![\p{L}\p{N}|]))"_qs, kUnicode);
    const std::vector<TDocumentContext> contexts = DocumentContexts(text, recognised);
    if (contexts.empty())
        return {};
    std::vector<TTextSpan> spans;
    const QRegularExpression& token = recognised ? readToken : printedToken;
    for (QRegularExpressionMatchIterator it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        if (!StandsApart(text, start, m.capturedEnd()))
            continue;
        const unsigned kinds = DocumentContextsBefore(text, start, contexts);
        if (kinds != 0 && FitsDocumentNumber(m.capturedView(), kinds, recognised))
            spans.push_back({start, m.capturedLength()});
    }
    if (recognised) {
        for (const TDocumentContext& context : contexts)
            if (context.kind != kNumberSign)
                if (const std::optional<TTextSpan> unread = UnreadNumberAfter(text, context.end))
                    spans.push_back(*unread);
        spans = InOrderApart(std::move(spans));
    }
    return spans;
}

std::vector<TTextSpan> FindPlates(QStringView text, bool recognised) {
    std::vector<TTextSpan> spans;
    for (qsizetype at = 0; at < text.size();) {
        if (!PlateLetter(text[at], recognised).isNull() && EndStandsApart(text, at - 1, -1)) {
            if (const std::optional<qsizetype> end = PlateEnd(text, at, recognised)) {
                spans.push_back(Span(at, *end));
                at = *end;
                continue;
            }
        }
        ++at;
    }
    return spans;
}

std::vector<TTextSpan> FindVins(QStringView text, bool recognised) {
    static const QRegularExpression shape(
        uR"((?<![\p{L}\p{N}])[A-HJ-NPR-Z0-9]{17}(?![\p{L}\p{N}]))"_qs, kUnicode);
    // OCR's letters for Latin ones made Latin, and its O made the 0 a VIN must hold there.
    QString forgiven;
    if (recognised)
        forgiven = LatinLookalikes(text.toString()).replace(u'O', u'0');
    const QStringView searched = recognised ? QStringView(forgiven) : text;
    std::vector<TTextSpan> spans;
    for (QRegularExpressionMatchIterator it = shape.globalMatch(searched); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringView vin = m.capturedView();
        // Makers of 500 vehicles a year or more number them in the last four positions.
        const bool hasLetter =
            std::any_of(vin.begin(), vin.end(), [](QChar c) { return !IsAsciiDigit(c); });
        const bool numbered = std::all_of(vin.end() - 4, vin.end(), IsAsciiDigit);
        if (hasLetter && numbered && StandsApart(searched, m.capturedStart(), m.capturedEnd()))
            spans.push_back({m.capturedStart(), m.capturedLength()});
    }
    return spans;
}

} // namespace inkveil
