#include "identifiers.h"

#include "names.h"
#include "ocrforgive.h"
#include "personaldata.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>

namespace inkveil {

namespace {

// \w, \d and the letter classes have to know Cyrillic.
constexpr QRegularExpression::PatternOptions kUnicode =
    QRegularExpression::UseUnicodePropertiesOption;

// A number printed in groups: single spaces, line breaks or dashes between them.
const QRegularExpression& DigitRunShape() {
    static const QRegularExpression shape(uR"([0-9]+(?:[ \n\x{2010}-\x{2013}-][0-9]+)*)"_qs,
                                          kUnicode);
    return shape;
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsCapital(QChar c) {
    return c >= u'A' && c <= u'Z';
}

bool IsDigits(QStringView text, qsizetype count) {
    if (text.size() != count)
        return false;
    for (QChar c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

int Digit(QStringView digits, qsizetype i) {
    return digits[i].unicode() - u'0';
}

// The digits from `from` on, times the weights in turn.
int WeightedSum(QStringView digits, qsizetype from, std::initializer_list<int> weights) {
    int sum = 0;
    for (int weight : weights)
        sum += weight * Digit(digits, from++);
    return sum;
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The ЕГН's month carries its century: 1-12 the 1900s, 21-32 the 1800s, 41-52 the 2000s.
bool HoldsBirthDate(QStringView digits) {
    int year = Digit(digits, 0) * 10 + Digit(digits, 1);
    int month = Digit(digits, 2) * 10 + Digit(digits, 3);
    const int day = Digit(digits, 4) * 10 + Digit(digits, 5);
    if (month >= 41 && month <= 52) {
        year += 2000;
        month -= 40;
    } else if (month >= 21 && month <= 32) {
        year += 1800;
        month -= 20;
    } else if (month >= 1 && month <= 12) {
        year += 1900;
    } else {
        return false;
    }
    return day >= 1 && day <= DaysInMonth(year, month);
}

// The 9-digit ЕИК's own check, also the first part of a branch's 13 digits.
bool PassesEik9(QStringView digits) {
    int remainder = WeightedSum(digits, 0, {1, 2, 3, 4, 5, 6, 7, 8}) % 11;
    if (remainder == 10)
        remainder = WeightedSum(digits, 0, {3, 4, 5, 6, 7, 8, 9, 10}) % 11;
    return Digit(digits, 8) == remainder % 10;
}

// A branch's four digits: the entity's check digit and three more, then their own check digit.
bool PassesEikBranch(QStringView digits) {
    int remainder = WeightedSum(digits, 8, {2, 7, 3, 5}) % 11;
    if (remainder == 10)
        remainder = WeightedSum(digits, 8, {4, 9, 5, 7}) % 11;
    return Digit(digits, 12) == remainder % 10;
}

// A VAT number of a person who has neither ЕГН nor ЛНЧ; a check of 10 is never issued.
bool IsValidOtherPersonVat(QStringView digits) {
    const int check = (11 - WeightedSum(digits, 0, {4, 3, 2, 7, 6, 5, 4, 3, 2}) % 11) % 11;
    return check != 10 && Digit(digits, 9) == check;
}

// IBAN lengths of the countries whose IBANs are common here (Europe and its neighbours).
constexpr struct {
    char16_t country[3];
    int length;
} kIbanLengths[] = {
    {u"AD", 24}, {u"AL", 28}, {u"AT", 20}, {u"BA", 20}, {u"BE", 16}, {u"BG", 22}, {u"BY", 28},
    {u"CH", 21}, {u"CY", 28}, {u"CZ", 24}, {u"DE", 22}, {u"DK", 18}, {u"EE", 20}, {u"ES", 24},
    {u"FI", 18}, {u"FO", 18}, {u"FR", 27}, {u"GB", 22}, {u"GI", 23}, {u"GL", 18}, {u"GR", 27},
    {u"HR", 21}, {u"HU", 28}, {u"IE", 22}, {u"IS", 26}, {u"IT", 27}, {u"LI", 21}, {u"LT", 20},
    {u"LU", 20}, {u"LV", 21}, {u"MC", 27}, {u"MD", 24}, {u"ME", 22}, {u"MK", 19}, {u"MT", 31},
    {u"NL", 18}, {u"NO", 15}, {u"PL", 28}, {u"PT", 25}, {u"RO", 24}, {u"RS", 22}, {u"SE", 24},
    {u"SI", 19}, {u"SK", 24}, {u"SM", 27}, {u"TR", 26}, {u"UA", 29}, {u"VA", 22}, {u"XK", 20},
};
constexpr int kShortestIban = 15;
constexpr int kLongestIban = 34;

std::optional<int> IbanLength(QStringView country) {
    for (const auto& entry : kIbanLengths) {
        if (country == QStringView(entry.country))
            return entry.length;
    }
    return std::nullopt;
}

// Bulgaria: 4 capitals of the bank, 4 digits of the branch, 2 of the account type, then 8.
bool HasBulgarianLayout(QStringView iban) {
    for (qsizetype i = 4; i < 8; ++i) {
        if (!IsCapital(iban[i]))
            return false;
    }
    return IsDigits(iban.mid(8, 6), 6);
}

// The number the IBAN stands for, its first four characters moved to its end and each letter
// two digits (A = 10), taken modulo 97 a character at a time so that it never overflows.
int IbanRemainder(QStringView iban) {
    int remainder = 0;
    for (qsizetype k = 0; k < iban.size(); ++k) {
        const QChar c = iban[(k + 4) % iban.size()];
        const int value = IsDigit(c) ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
        remainder = (remainder * (value < 10 ? 10 : 100) + value) % 97;
    }
    return remainder;
}

// Letters, digits and marks of any script: a hit that ends next to one is part of a word.
bool IsWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// The character whose UTF-16 code unit is at i, a surrogate pair read whole.
char32_t CodePointAt(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 1], c);
    return c.unicode();
}

bool Contains(QStringView text, qsizetype i) {
    return i >= 0 && i < text.size();
}

// Marks that join one number's parts: "750102-0018", "12.03.2024", "02/987".
bool IsJoiner(QChar c) {
    return c == u'-' || (c >= u'\x2010' && c <= u'\x2013') || c == u'/' || c == u'.';
}

// True when the joiner at i has a digit on both sides.
bool JoinsDigits(QStringView text, qsizetype i) {
    return Contains(text, i - 1) && Contains(text, i + 1) && IsJoiner(text[i]) &&
           text[i - 1].isDigit() && text[i + 1].isDigit();
}

// What separates the groups an IBAN or a card is printed in.
bool IsGroupBreak(QChar c) {
    return c == u' ' || c == u'\n';
}

// The length, up to `limit`, of the printed group that starts at `from` and reads on in the
// direction `way` (+1 or -1): its letters and digits, a joiner between digits included.
qsizetype GroupLength(QStringView text, qsizetype from, int way, qsizetype limit) {
    qsizetype length = 0;
    for (qsizetype i = from; length < limit && Contains(text, i); i += way, ++length) {
        if (!text[i].isLetterOrNumber() && !(length > 0 && JoinsDigits(text, i)))
            break;
    }
    return length;
}

// True when the group starting at `from` (reading on in `way`) looks like one of the fours an
// IBAN or a card is printed in: four characters with a digit among them, or four Latin
// capitals (a bank code) with such a group beyond them. Capitals alone are a word: "IBAN",
// "VISA" before a number do not make it part of something longer.
bool IsGroupOfFour(QStringView text, qsizetype from, int way, bool capitalsToo = true) {
    if (GroupLength(text, from, way, 5) != 4)
        return false;
    bool digit = false;
    bool capitals = true;
    for (qsizetype k = 0; k < 4; ++k) {
        const QChar c = text[from + way * k];
        digit = digit || c.isDigit();
        capitals = capitals && IsCapital(c);
    }
    if (digit)
        return true;
    const qsizetype gap = from + way * 4;
    return capitals && capitalsToo && Contains(text, gap) && IsGroupBreak(text[gap]) &&
           IsGroupOfFour(text, gap + way, way, false);
}

// One end of a hit: `edge` is the hit's character there, `way` points out of the hit.
bool EndStandsApart(QStringView text, TTextSpan span, qsizetype edge, int way) {
    // A hit that opens or closes with a sign ("+359", "(02)") is apart from what touches it.
    if (!IsWordCharacter(CodePointAt(text, edge)))
        return true;
    const qsizetype outside = edge + way;
    if (!Contains(text, outside))
        return true;
    if (IsWordCharacter(CodePointAt(text, outside)))
        return false;
    const qsizetype beyond = outside + way;
    if (IsJoiner(text[outside]) && Contains(text, beyond) && text[beyond].isDigit())
        return false;
    // A run of fours is one IBAN or card: the four it ends in, next to another, is a piece of it.
    return !IsGroupBreak(text[outside]) ||
           GroupLength(text, edge, -way, std::min<qsizetype>(span.length, 5)) != 4 ||
           !IsGroupOfFour(text, beyond, way);
}

// A hit must not be a piece of something longer printed around it: glued to letters or digits
// ("ABC6101047500"), joined to more digits ("6101047500-12", "978-0-887214-36-9"), or the
// tail of an IBAN printed in fours ("BG80 BNBG 9661 1020 3456 78" can end in a valid ЛНЧ).
bool StandsApart(QStringView text, TTextSpan span) {
    return EndStandsApart(text, span, span.start, -1) &&
           EndStandsApart(text, span, span.start + span.length - 1, +1);
}

// The hits of one search. Each candidate is offered to Take, the one place that holds every
// identifier to the rule above; a finder whose candidate is refused tries its next reading.
class THits {
public:
    explicit THits(QStringView text) : FText(text) {}

    bool Take(TTextSpan span) {
        if (!StandsApart(FText, span))
            return false;
        FSpans.push_back(span);
        return true;
    }

    // Where the last hit taken ends.
    qsizetype End() const { return FSpans.back().start + FSpans.back().length; }

    std::vector<TTextSpan> Spans() && { return std::move(FSpans); }

private:
    QStringView FText;
    std::vector<TTextSpan> FSpans;
};

// Where a printed number's digit groups start and end in the text.
struct TGroup {
    qsizetype start;
    qsizetype end;
    qsizetype size() const { return end - start; }
};
using TGroups = std::vector<TGroup>;

TGroups DigitGroups(QStringView text, qsizetype from, qsizetype to) {
    TGroups groups;
    for (qsizetype i = from; i < to;) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < to && IsDigit(text[i]))
            ++i;
        groups.push_back({start, i});
    }
    return groups;
}

QString DigitsOf(QStringView text, const TGroups& groups, size_t first, size_t last) {
    QString digits;
    for (size_t g = first; g <= last; ++g)
        digits += text.mid(groups[g].start, groups[g].size());
    return digits;
}

// Takes groups first..last of a printed run as a candidate, and gives its span when it is one.
using TAccept = std::function<std::optional<TTextSpan>(size_t first, size_t last)>;

// Groups are never split, so a number inside a longer digit run is never a hit. Every group
// may start one; from there the longest candidate taken wins, and the search goes on after
// it, so that two numbers printed side by side are found as two.
void ScanGroups(const TGroups& groups, qsizetype maxDigits, const TAccept& accept, THits& hits) {
    for (size_t first = 0; first < groups.size();) {
        size_t last = first;
        for (qsizetype count = groups[first].size();
             last + 1 < groups.size() && count + groups[last + 1].size() <= maxDigits;)
            count += groups[++last].size();
        size_t next = first + 1;
        for (size_t end = last + 1; end-- > first;) {
            if (const std::optional<TTextSpan> span = accept(first, end);
                span && hits.Take(*span)) {
                next = end + 1;
                break;
            }
        }
        first = next;
    }
}

TTextSpan Span(qsizetype start, qsizetype end) {
    return {start, end - start};
}

// A digit-only identifier is printed whole or in up to four groups ("7501 02 0018"); one digit
// to a box, as on forms, is read by FindBoxed.
bool IsPlainGrouping(const TGroups&, size_t first, size_t last) {
    return last - first < 4;
}

// Cards are printed whole, in fours with a shorter last group, or 4-6-5 and 4-6-4 (American
// Express, Diners). Anything looser lets Luhn, right one time in ten, join tables of numbers.
bool IsCardGrouping(const TGroups& groups, size_t first, size_t last) {
    if (first == last)
        return true;
    const qsizetype lastSize = groups[last].size();
    if (last - first == 2 && groups[first].size() == 4 && groups[first + 1].size() == 6 &&
        (lastSize == 5 || lastSize == 4))
        return true;
    for (size_t g = first; g < last; ++g) {
        if (groups[g].size() != 4)
            return false;
    }
    return lastSize >= 1 && lastSize <= 4;
}

struct TDigitRule {
    qsizetype minDigits;
    qsizetype maxDigits;
    bool (*grouping)(const TGroups&, size_t, size_t);
    bool (*valid)(QStringView);
};

// True when the character at i is a digit on its own, as a form prints one to a box: nothing
// but a gap, a box line or punctuation on either side of it. In recognised text a letter OCR
// reads for a digit counts too, a box line apart.
bool IsBoxDigit(QStringView text, qsizetype i, bool recognised) {
    const QChar c = text[i];
    if (!IsDigit(c) && (!recognised || IsBoxLine(c) || DigitLookalike(c).isNull()))
        return false;
    for (int way : {-1, +1}) {
        const qsizetype next = i + way;
        if (!Contains(text, next) || IsBoxLine(text[next]))
            continue;
        if (IsWordCharacter(CodePointAt(text, next)))
            return false;
        if (IsJoiner(text[next]) && Contains(text, next + way) &&
            IsWordCharacter(CodePointAt(text, next + way)))
            return false;
    }
    return true;
}

// What lies between two boxes' digits: gaps and box lines, a few characters at most.
constexpr qsizetype kLongestBoxGap = 5;

bool IsBoxGap(QChar c) {
    return c == u' ' || c == u'\n' || IsBoxLine(c);
}

// The numbers printed one digit to a box ("| 7 | 5 | 0 | ... | 8 |", "7 5 0 ... 8"). A run of
// boxes is read whole and never joined to a number beside it, so that a run of eleven is no
// ЕГН, and a table of small numbers with a wider one among them is not one number.
std::vector<TTextSpan> FindBoxed(QStringView text, const TDigitRule& rule, bool recognised) {
    std::vector<TTextSpan> spans;
    std::vector<qsizetype> boxes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsBoxDigit(text, i, recognised))
            continue;
        boxes.assign(1, i);
        for (;;) {
            const qsizetype gap = boxes.back() + 1;
            qsizetype next = gap;
            while (next - gap <= kLongestBoxGap && Contains(text, next) && IsBoxGap(text[next]))
                ++next;
            if (next == gap || next - gap > kLongestBoxGap || !Contains(text, next) ||
                !IsBoxDigit(text, next, recognised))
                break;
            boxes.push_back(next);
        }
        i = boxes.back();
        QString digits;
        qsizetype misread = 0;
        for (qsizetype box : boxes) {
            digits += DigitLookalike(text[box]);
            misread += IsDigit(text[box]) ? 0 : 1;
        }
        if (boxes.size() > 1 && misread * 2 <= digits.size() && digits.size() >= rule.minDigits &&
            digits.size() <= rule.maxDigits && rule.valid(digits))
            spans.push_back(Span(boxes.front(), boxes.back() + 1));
    }
    return spans;
}

// Two searches' hits in one list, in order; a hit that overlaps one before it is left out.
std::vector<TTextSpan> Merged(std::vector<TTextSpan> spans, const std::vector<TTextSpan>& more) {
    spans.insert(spans.end(), more.begin(), more.end());
    std::sort(spans.begin(), spans.end(), [](const TTextSpan& a, const TTextSpan& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    std::vector<TTextSpan> merged;
    for (const TTextSpan& span : spans) {
        if (merged.empty() || span.start >= merged.back().start + merged.back().length)
            merged.push_back(span);
    }
    return merged;
}

// In recognised text the search reads Cyrillic capitals as the Latin ones they look like (an
// IBAN's bank code beside the number keeps it an IBAN's tail) and the words that are mostly
// digits as digits; the boxes are read with their lines as OCR gave them.
std::vector<TTextSpan> FindDigits(QStringView text, const TDigitRule& rule, bool recognised) {
    const QString latin = recognised ? LatinLookalikes(text.toString()) : QString();
    const QString forgiven = recognised ? ForgiveDigits(latin) : QString();
    const QStringView read = recognised ? QStringView(forgiven) : text;
    THits hits(read);
    for (QRegularExpressionMatchIterator it = DigitRunShape().globalMatch(read); it.hasNext();) {
        const QRegularExpressionMatch run = it.next();
        const TGroups groups = DigitGroups(read, run.capturedStart(), run.capturedEnd());
        ScanGroups(
            groups, rule.maxDigits,
            [&](size_t first, size_t last) -> std::optional<TTextSpan> {
                const QString digits = DigitsOf(read, groups, first, last);
                if (digits.size() < rule.minDigits || digits.size() > rule.maxDigits ||
                    !rule.grouping(groups, first, last) || !rule.valid(digits))
                    return std::nullopt;
                return Span(groups[first].start, groups[last].end);
            },
            hits);
    }
    return Merged(std::move(hits).Spans(),
                  FindBoxed(recognised ? QStringView(latin) : text, rule, recognised));
}

// The "BG" of a VAT number as OCR misreads it made "BG" again, and the digits after it
// forgiven as any word that is mostly digits is.
QString ForgiveVat(QStringView text) {
    static const QRegularExpression prefix(uR"((?<![\p{L}\p{N}])BG)"_qs, kUnicode);
    QString forgiven = ForgiveBg(LatinLookalikes(text.toString()));
    std::vector<qsizetype> prefixes;
    for (QRegularExpressionMatchIterator it = prefix.globalMatch(forgiven); it.hasNext();)
        prefixes.push_back(it.next().capturedStart());
    // Its B and G look like digits themselves: the word after them is judged without them.
    for (qsizetype at : prefixes)
        forgiven[at] = forgiven[at + 1] = u'X';
    forgiven = ForgiveDigits(std::move(forgiven));
    for (qsizetype at : prefixes) {
        forgiven[at] = u'B';
        forgiven[at + 1] = u'G';
    }
    return forgiven;
}

// "BG", perhaps a space, then 9 or 10 digits printed as a digit-only identifier is.
std::vector<TTextSpan> FindVat(QStringView given, bool recognised) {
    static const QRegularExpression shape(
        uR"((?<![\p{L}\p{N}])BG ?([0-9]+(?:[ \n\x{2010}-\x{2013}-][0-9]+)*))"_qs, kUnicode);
    const QString forgiven = recognised ? ForgiveVat(given) : QString();
    const QStringView text = recognised ? QStringView(forgiven) : given;
    THits hits(text);
    for (QRegularExpressionMatchIterator it = shape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const TGroups groups = DigitGroups(text, match.capturedStart(1), match.capturedEnd(1));
        for (size_t last = std::min<size_t>(groups.size(), 4); last-- > 0;) {
            const QString digits = DigitsOf(text, groups, 0, last);
            if ((digits.size() == 9 || digits.size() == 10) && IsValidBgVat(digits) &&
                hits.Take(Span(match.capturedStart(), groups[last].end)))
                break;
        }
    }
    return std::move(hits).Spans();
}

// What a character OCR gave in an IBAN may stand for: a digit, a Latin capital, or either
// (a null QChar where it cannot be that). The "!" is the I of a bank code, a 1 among digits.
struct TIbanReading {
    QChar digit;
    QChar capital;
};

TIbanReading IbanReading(QChar c) {
    if (c == u'!')
        return {u'1', u'I'};
    return {DigitLookalike(c), IsCapital(c) ? c : LetterLookalike(c)};
}

// The capitals an account's character as read may be besides its plain reading, each a doubt:
// those OCR reads as the digit that the character is or looks like ("10U5" read "1005",
// "2G02" read "2602"), and the R that a Bulgarian reading gives as К.
QString DoubtfulCapitals(QChar c) {
    if (c == u'K')
        return QStringLiteral("R");
    if (IsCapital(c))
        return {};
    switch (DigitLookalike(c).unicode()) {
    case u'0':
        return QStringLiteral("ODU");
    case u'1':
        return QStringLiteral("I");
    case u'5':
        return QStringLiteral("S");
    case u'6':
        return QStringLiteral("G");
    case u'8':
        return QStringLiteral("B");
    default:
        return {};
    }
}

// Some reading of an IBAN as OCR gave it, its compact characters one for one, is a valid IBAN.
// The layout fixes what most places are: the check digits and a Bulgarian one's branch and
// account type are digits, its bank code capitals. The account itself may hold both: a capital
// there that looks like a digit is tried as both. Beyond that one character of the account may
// be a doubtful reading (a digit read for a capital, "2602 PO" for "2G02 P0"; an R read as К):
// one at most, and only where the account as read holds a capital that looks like no digit,
// since each more would let the check modulo 97 pass by chance far more often. The one doubt
// an account of digits alone is given is a round capital read as 0 ("10U5" read "1005"), and
// only in a Bulgarian IBAN, whose layout fixes ten of its characters. The remainders of all
// readings are followed at once.
bool IsForgivenIban(QStringView compact) {
    const qsizetype size = compact.size();
    if (size < kShortestIban || !IsCapital(compact[0]) || !IsCapital(compact[1]))
        return false;
    const std::optional<int> known = IbanLength(compact.left(2));
    if (!known || size != *known)
        return false;
    const bool bulgarian = compact.startsWith(u"BG");
    const qsizetype account = bulgarian ? 14 : 4;
    bool mixed = false;
    for (qsizetype k = account; k < size; ++k)
        mixed = mixed || (IsCapital(compact[k]) && DigitLookalike(compact[k]).isNull());
    const QChar first = IbanReading(compact[2]).digit;
    const QChar second = IbanReading(compact[3]).digit;
    if (first.isNull() || second.isNull())
        return false;
    const int check = (first.unicode() - u'0') * 10 + second.unicode() - u'0';
    if (check < 2 || check > 98)
        return false;
    // reached[d][r]: some reading so far leaves the remainder r, with d doubtful readings.
    using TReached = std::array<std::array<bool, 97>, 2>;
    TReached reached{};
    reached[0][0] = true;
    for (qsizetype n = 0; n < size; ++n) {
        const qsizetype k = (n + 4) % size;
        const TIbanReading reading = IbanReading(compact[k]);
        QChar digit = reading.digit;
        QString capitals = reading.capital.isNull() ? QString() : QString(reading.capital);
        QString doubtful;
        if (k < 2) {
            digit = QChar();
            capitals = compact[k];
        } else if (k < 4 || (bulgarian && k >= 8 && k < account)) {
            capitals.clear();
        } else if (bulgarian && k < 8) {
            digit = QChar();
        } else {
            if (!IsCapital(compact[k]) && !digit.isNull())
                capitals.clear(); // a digit as read is a capital only in doubt
            if (mixed || (bulgarian && reading.digit == u'0'))
                doubtful = DoubtfulCapitals(compact[k]);
        }
        TReached next{};
        bool any = false;
        const auto add = [&](int d, int remainder) {
            next[d][remainder] = true;
            any = true;
        };
        for (int d = 0; d < 2; ++d) {
            for (int remainder = 0; remainder < 97; ++remainder) {
                if (!reached[d][remainder])
                    continue;
                if (!digit.isNull())
                    add(d, (remainder * 10 + digit.unicode() - u'0') % 97);
                for (QChar capital : capitals)
                    add(d, (remainder * 100 + capital.unicode() - u'A' + 10) % 97);
                if (d == 0) {
                    for (QChar capital : doubtful)
                        add(1, (remainder * 100 + capital.unicode() - u'A' + 10) % 97);
                }
            }
        }
        if (!any)
            return false;
        reached = next;
    }
    return reached[0][1] || reached[1][1];
}

// What OCR reads between two groups of an IBAN besides the gap: a mark of its own ("1611.1541",
// "0058. 7913", "10F2 : 3276" where a line ends).
bool IsStrayMark(QChar c) {
    return c == u'.' || c == u',' || c == u':' || c == u';' || c == u'\'' || c == u'|';
}

// Takes the longest IBAN starting at `at`: compact or a single space or line break after each
// group of four, the country's length where known. False when there is none. In recognised
// text the IBAN of a country whose length is known may hold what OCR reads for its digits and
// capitals, and a mark OCR reads between two groups.
bool TakeIban(QStringView text, qsizetype at, THits& hits, bool recognised) {
    const std::optional<int> known = IbanLength(text.mid(at, 2));
    const bool forgive = recognised && known;
    const auto part = [forgive](QChar c) {
        return IsCapital(c) || IsDigit(c) ||
               (forgive && (!DigitLookalike(c).isNull() || c == u'!'));
    };
    QString compact;
    std::vector<qsizetype> ends; // ends[k - 1]: where the text is after k characters
    for (qsizetype i = at; i < text.size() && compact.size() < (known ? *known : kLongestIban);) {
        const QChar c = text[i];
        if (part(c)) {
            compact += c;
            ends.push_back(++i);
            continue;
        }
        if (compact.size() % 4 != 0)
            break;
        qsizetype next = i;
        if (forgive) {
            if (IsGroupBreak(text[next]) && next + 1 < text.size() && IsStrayMark(text[next + 1]))
                ++next;
            if (IsStrayMark(text[next]))
                ++next;
        }
        if (next < text.size() && IsGroupBreak(text[next]))
            ++next;
        if (next == i || next >= text.size() || !part(text[next]))
            break;
        i = next;
    }
    for (qsizetype k = compact.size(); k >= kShortestIban; --k) {
        const qsizetype end = ends[k - 1];
        if (known && k != *known)
            continue;
        const QStringView candidate = QStringView(compact).left(k);
        const bool valid = forgive ? IsForgivenIban(candidate) : IsValidIban(candidate);
        if (valid && hits.Take(Span(at, end)))
            return true;
    }
    return false;
}

// A character of an IBAN as the comparison of two readings takes it: a digit's lookalike is
// the digit.
QChar IbanKey(QChar c) {
    const QChar digit = DigitLookalike(c);
    return digit.isNull() ? c : digit;
}

// The compact characters of groups printed as an IBAN is, from `at` on, up to `count` of them;
// `end` is set to where the text is after the last.
QString IbanCharacters(QStringView text, qsizetype at, qsizetype count, qsizetype& end) {
    QString compact;
    qsizetype i = at;
    while (i < text.size() && compact.size() < count) {
        if (text[i].isLetterOrNumber() || text[i] == u'|' || text[i] == u'!') {
            compact += IbanKey(text[i++]);
            continue;
        }
        if (compact.size() % 4 != 0 || !IsGroupBreak(text[i]))
            break;
        ++i;
    }
    end = i;
    return compact;
}

// The word that ends right before `end` (a gap after it), or an empty span when there is none:
// its start and length.
TTextSpan WordBefore(QStringView text, qsizetype end) {
    if (end < 2 || !IsGroupBreak(text[end - 1]))
        return {};
    qsizetype start = end - 1;
    while (start > 0 && text[start - 1].isLetterOrNumber())
        --start;
    return Span(start, end - 1);
}

// An IBAN found on a page is often printed on it again, and OCR may read its bank code past
// knowing there ("8586 НММ 7788 0067 8914 99" for "BG86 FINV 7788 0067 8914 99"). The rest of it,
// the same as found after its first two groups, and the two words before it of an IBAN's
// first two groups' size make it whole: the found one's own check stands for it.
std::vector<TTextSpan> FindIbanRepeats(QStringView text, const std::vector<TTextSpan>& found) {
    std::vector<TTextSpan> repeats;
    for (const TTextSpan& span : found) {
        qsizetype end = 0;
        const QString whole = IbanCharacters(text, span.start, kLongestIban, end);
        if (end != span.start + span.length || whole.size() < kShortestIban)
            continue;
        const QString rest = whole.mid(8);
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i - 1] != u' ' || IbanKey(text[i]) != rest[0] ||
                (i >= span.start && i < span.start + span.length))
                continue;
            if (IbanCharacters(text, i, rest.size(), end) != rest ||
                (end < text.size() && IsWordCharacter(CodePointAt(text, end))))
                continue;
            const TTextSpan bank = WordBefore(text, i);
            const TTextSpan head = WordBefore(text, bank.start);
            if (bank.length < 2 || bank.length > 6 || head.length != 4 ||
                DigitLookalike(text[head.start + 2]).isNull() ||
                DigitLookalike(text[head.start + 3]).isNull())
                continue;
            if (head.start > 0 && IsWordCharacter(CodePointAt(text, head.start - 1)))
                continue;
            repeats.push_back(Span(head.start, end));
        }
    }
    return repeats;
}

// In recognised text an IBAN may start with a misread "BG" ("ВС57", "8626") or check digit
// ("BGS9", "BGO9"); one of the check digits must be a digit as read. Before what reads as a
// bank code its "BG" may be read further off ("8586 FINV", "8863 CECB", "В055 UBBS"): the check
// decides.
std::vector<TTextSpan> FindIbans(QStringView given, bool recognised) {
    static const QRegularExpression start(uR"((?<![\p{L}\p{N}])[A-Z]{2}[0-9]{2})"_qs, kUnicode);
    static const QRegularExpression misreadStart(
        uR"((?<![\p{L}\p{N}])[A-Z]{2}(?:[0-9][0-9OoDlI|іЗSЅsбGB]|[OoDlI|іЗSЅsбGB][0-9]))"_qs,
        kUnicode);
    static const QRegularExpression bankBg(
        uR"((?<![\p{L}\p{N}])[B8][GCc6S580O](?=[0-9OoDlI|іЗSЅsбGB]{2}[ \n]?[A-Z][A-Z!|]{3}))"_qs,
        kUnicode);
    QString forgiven = recognised ? ForgiveBg(LatinLookalikes(given.toString())) : QString();
    for (QRegularExpressionMatchIterator it = bankBg.globalMatch(forgiven); it.hasNext();)
        forgiven.replace(it.next().capturedStart(), 2, QStringLiteral("BG"));
    const QStringView text = recognised ? QStringView(forgiven) : given;
    const QRegularExpression& shape = recognised ? misreadStart : start;
    THits hits(text);
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch match = shape.match(text, from);
        if (!match.hasMatch())
            break;
        const qsizetype at = match.capturedStart();
        from = TakeIban(text, at, hits, recognised) ? hits.End() : at + 1;
    }
    std::vector<TTextSpan> spans = std::move(hits).Spans();
    if (!recognised)
        return spans;
    const std::vector<TTextSpan> repeats = FindIbanRepeats(text, spans);
    return Merged(std::move(spans), repeats);
}

// A character of a Latin address's local part before its @.
bool EndsLatinLocalPart(QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'+');
}

// What OCR makes of an address, made the address again: the "@" read as "©" or "ф" between a
// Latin local part and the domain, and Bulgaria's Cyrillic top-level domain ".бг" read as ".6г",
// ".6r" or ".бr".
QString ForgiveEmail(QStringView text) {
    QString forgiven = text.toString();
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        const QChar after = text[i + 1];
        if ((c == u'©' || c == u'ф') && EndsLatinLocalPart(text[i - 1]) &&
            after.isLetterOrNumber()) {
            forgiven[i] = u'@';
        } else if ((c == u'6' || c == u'б') && text[i - 1] == u'.' &&
                   (after == u'г' || after == u'Г' || after == u'r') &&
                   (c == u'6' || after == u'r') &&
                   (i + 2 == text.size() || !IsWordCharacter(CodePointAt(text, i + 2)))) {
            forgiven[i] = after == u'Г' ? u'Б' : u'б';
            forgiven[i + 1] = after == u'Г' ? u'Г' : u'г';
        }
    }
    return forgiven;
}

// Where a local part of one character really starts: OCR splits a local part at the "_" it
// loses ("nioloy k@dir.bg" for "nikolov_k@dir.bg"), and an address's local part is seldom one
// character, so a Latin word of three or more right before it, a space apart, is its head.
qsizetype SplitLocalPartStart(QStringView text, qsizetype start) {
    // A word that ends in a dot ends a sentence.
    if (start < 2 || text[start - 1] != u' ' || text[start - 2] == u'.')
        return start;
    qsizetype head = start - 1;
    while (head > 0 && text[head - 1].unicode() < 128 &&
           (text[head - 1].isLetterOrNumber() || text[head - 1] == u'_' || text[head - 1] == u'.' ||
            text[head - 1] == u'-'))
        --head;
    if (start - 1 - head < 3 || !text[head].isLetterOrNumber())
        return start;
    if (head > 0 && IsWordCharacter(CodePointAt(text, head - 1)))
        return start;
    return head;
}

// A domain as two readings of it compare: in lower case, with the Cyrillic letters OCR gives
// for Latin ones made those ("npumep.6r" and "пример.бг" alike).
QString DomainKey(QStringView domain) {
    static const QString cyrillic = QStringLiteral("абвгеикмнопрстух");
    static const QString latin = QStringLiteral("a6breukmhonpctyx");
    QString key = domain.toString().toLower();
    for (QChar& c : key) {
        const qsizetype k = cyrillic.indexOf(c);
        if (k >= 0)
            c = latin[k];
    }
    key.remove(u' ');
    return key;
}

// An address found on a page is often printed on it again, and OCR may read it there as one
// word, its "@" a letter and its local part in the other script ("пкойпа.рамоуабпример.бг" for
// "nikolina.pavlova@пример.бг"). A word that ends in the domain of an address found, a letter
// OCR reads for "@" right before it and a local part's characters before that, is that
// address again.
std::vector<TTextSpan> FindEmailRepeats(QStringView text, const std::vector<QString>& domains) {
    static const QString opening = QStringLiteral("<([\"„“'");
    static const QString closing = QStringLiteral(">)],;:.\"“”'");
    std::vector<TTextSpan> repeats;
    for (qsizetype i = 0; i < text.size();) {
        if (IsGroupBreak(text[i])) {
            ++i;
            continue;
        }
        qsizetype start = i;
        while (i < text.size() && !IsGroupBreak(text[i]))
            ++i;
        qsizetype end = i;
        while (start < end && opening.contains(text[start]))
            ++start;
        while (end > start && closing.contains(text[end - 1]))
            --end;
        const QStringView word = text.mid(start, end - start);
        if (word.contains(u'@'))
            continue;
        const QString key = DomainKey(word);
        for (const QString& domain : domains) {
            const qsizetype at = word.size() - domain.size() - 1;
            if (at < 2 || !key.endsWith(domain) || !QStringLiteral("бф©6").contains(word[at]))
                continue;
            const QStringView local = word.left(at);
            const bool localPart =
                local[0].isLetterOrNumber() && local.back().isLetterOrNumber() &&
                std::all_of(local.begin(), local.end(), [](QChar c) {
                    return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-';
                });
            if (localPart) {
                repeats.push_back(Span(start, end));
                break;
            }
        }
    }
    return repeats;
}

bool IsAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// A sound shape and nothing more: a dot in the domain, a top-level domain of 2 letters or
// more (or its xn-- form); letters of any script on both sides of the @. In recognised text an
// @ that OCR misread is forgiven only after a local part of Latin letters, digits and signs.
std::vector<TTextSpan> FindEmails(QStringView given, bool recognised) {
    static const QRegularExpression shape(
        uR"((?<![\p{L}\p{N}\p{M}_%+-])[\p{L}\p{N}\p{M}_%+-]+(?:\.[\p{L}\p{N}\p{M}_%+-]+)*)"
        uR"(@(?:[\p{L}\p{N}\p{M}](?:[\p{L}\p{N}\p{M}-]*[\p{L}\p{N}\p{M}])?\.)+)"
        uR"((?:\p{L}[\p{L}\p{M}]+|xn--[a-z0-9-]+)(?![\p{L}\p{N}\p{M}-]))"_qs,
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    // OCR splits an address into words on either side of an underscore, reads it twice
    // ("nikolov _k@", "ivan_ _s@") and splits it after the domain's last dot ("nikolov_
    // k@dir. bg"); the word after that dot must then be a top-level domain in lower case, so
    // that a sentence that starts after an address stays apart from it. The domain's last dot
    // may be lost, or read as a speck of its own ("@gmail com", "@gmail 5 com"): a common
    // top-level domain after the gap keeps it an address.
    static const QRegularExpression recognisedShape(
        uR"((?<![\p{L}\p{N}\p{M}_%+-])[\p{L}\p{N}\p{M}_%+-]+)"
        uR"((?:(?:\.|(?<=_) | (?=_))[\p{L}\p{N}\p{M}_%+-]+)*@)"
        uR"((?:(?:[\p{L}\p{N}\p{M}](?:[\p{L}\p{N}\p{M}-]*[\p{L}\p{N}\p{M}])?\.)*)"
        uR"([\p{L}\p{N}\p{M}](?:[\p{L}\p{N}\p{M}-]*[\p{L}\p{N}\p{M}])? (?:[^\p{L}\s] )?)"
        uR"((?-i:com|net|org|info|eu|bg|бг))"
        uR"(|(?:[\p{L}\p{N}\p{M}](?:[\p{L}\p{N}\p{M}-]*[\p{L}\p{N}\p{M}])?\.)+)"
        uR"((?: (?=(?-i:[a-z]{2,6}|бг)(?![\p{L}\p{N}\p{M}-])))?)"
        uR"((?:\p{L}[\p{L}\p{M}]+|xn--[a-z0-9-]+))(?![\p{L}\p{N}\p{M}-]))"_qs,
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    const QString forgiven = recognised ? ForgiveEmail(given) : QString();
    const QStringView text = recognised ? QStringView(forgiven) : given;
    const QRegularExpression& found = recognised ? recognisedShape : shape;
    // What touches an address is judged as read: a letter before a forgiven @ is a word's.
    THits hits(given);
    std::vector<QString> domains;
    for (QRegularExpressionMatchIterator it = found.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        const qsizetype at = text.indexOf(u'@', start);
        if (given[at] != u'@' && !IsAscii(given.mid(start, at - start)))
            continue;
        if (recognised && at - start == 1)
            start = SplitLocalPartStart(given, start);
        if (hits.Take(Span(start, end)) && recognised)
            domains.push_back(DomainKey(text.mid(at + 1, end - at - 1)));
    }
    std::vector<TTextSpan> spans = std::move(hits).Spans();
    if (domains.empty())
        return spans;
    return Merged(std::move(spans), FindEmailRepeats(given, domains));
}

// The national number after the prefix: 9 digits for mobiles (87, 88, 89), 8 for the rest.
bool IsBulgarianNationalNumber(QStringView number) {
    if (number.isEmpty() || number[0] == u'0')
        return false;
    const bool mobile = number.size() >= 2 && number[0] == u'8' && number[1] >= u'7';
    return number.size() == (mobile ? 9 : 8);
}

// True when the text closes a bracket it did not open: the "(02)" of "(02) 987 65 43".
bool ClosesAnOuterBracket(QStringView text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return true;
    }
    return false;
}

// Where the country code's plus stands before the digits at `start`: right before them, or
// apart by a space when the code follows ("+ 359", as OCR often reads it); -1 when none.
qsizetype PlusBefore(QStringView text, qsizetype start) {
    if (start > 0 && text[start - 1] == u'+')
        return start - 1;
    if (start > 1 && text[start - 1] == u' ' && text[start - 2] == u'+' &&
        text.mid(start).startsWith(u"359"))
        return start - 2;
    return -1;
}

// The phone number's digits in recognised text: words mostly of digits read as digits, and
// the trunk's "(0)" read as "(O)".
QString ForgivePhone(QStringView text) {
    static const QRegularExpression trunk(uR"((?<=[0-9]|[0-9] )\([OoD]\)(?= ?[0-9]))"_qs, kUnicode);
    QString forgiven = ForgiveDigits(LatinLookalikes(text.toString()));
    for (QRegularExpressionMatchIterator it = trunk.globalMatch(forgiven); it.hasNext();)
        forgiven[it.next().capturedStart() + 1] = u'0';
    return forgiven;
}

// +359, 00359 or the trunk 0, then the national number; groups apart by up to three of space,
// line break, dot, dash, slash and brackets ("02/987 65 43", "+359 (0) 88 123 4567").
std::vector<TTextSpan> FindPhones(QStringView given, bool recognised) {
    static const QRegularExpression shape(
        uR"([0-9]+(?:[ \n./()\x{2010}-\x{2013}-]{1,3}[0-9]+)*)"_qs, kUnicode);
    constexpr qsizetype kLongest = 15; // 00359, a bracketed trunk 0, 9 digits
    const QString forgiven = recognised ? ForgivePhone(given) : QString();
    const QStringView text = recognised ? QStringView(forgiven) : given;
    THits hits(text);
    for (QRegularExpressionMatchIterator it = shape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch run = it.next();
        const TGroups groups = DigitGroups(text, run.capturedStart(), run.capturedEnd());
        ScanGroups(
            groups, kLongest,
            [&](size_t first, size_t last) -> std::optional<TTextSpan> {
                const QString digits = DigitsOf(text, groups, first, last);
                qsizetype start = groups[first].start;
                const qsizetype plusAt = PlusBefore(text, start);
                const bool plus = plusAt >= 0;
                QStringView national = digits;
                if (plus && digits.startsWith(u"359"))
                    national = national.mid(3);
                else if (!plus && digits.startsWith(u"00359"))
                    national = national.mid(5);
                else if (!plus && digits.startsWith(u'0') && !digits.startsWith(u"00"))
                    national = national.mid(1);
                else
                    return std::nullopt;
                // The trunk 0 printed after the country code, "(0)" or not.
                const bool international = national.size() < digits.size() - 1;
                if (international && national.startsWith(u'0'))
                    national = national.mid(1);
                if (!IsBulgarianNationalNumber(national))
                    return std::nullopt;
                if (plus)
                    start = plusAt;
                const qsizetype end = groups[last].end;
                if (start > 0 && text[start - 1] == u'(' &&
                    ClosesAnOuterBracket(text.mid(start, end - start)))
                    --start;
                return Span(start, end);
            },
            hits);
    }
    return std::move(hits).Spans();
}

// Identity card numbers carry no public check digit: a word that names the card, within
// this many characters before the number, stands in for it.
constexpr qsizetype kIdCardContextReach = 40;

// The digits of the identity card numbers' shapes in recognised text, where most of them are
// read as digits: 9 of them, or 7 after two capitals (whose B or O stays a letter).
void ForgiveIdCardDigits(QString& text) {
    static const QRegularExpression shape(
        uR"((?<![\p{L}\p{N}|])(?:[A-Z]{2}([0-9OoDlI|іЗSЅsбGB]{7})|([0-9OoDlI|іЗSЅsбGB]{9})))"
        uR"((?![\p{L}\p{N}|]))"_qs,
        kUnicode);
    for (QRegularExpressionMatchIterator it = shape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int part = match.capturedStart(1) >= 0 ? 1 : 2;
        const qsizetype start = match.capturedStart(part);
        const qsizetype end = match.capturedEnd(part);
        const auto digits = std::count_if(text.begin() + start, text.begin() + end, IsDigit);
        if (digits * 2 < end - start)
            continue;
        for (qsizetype i = start; i < end; ++i)
            text[i] = DigitLookalike(text[i]);
    }
}

// The words are matched as read, Cyrillic, whichever script OCR gave the letters Latin shares
// with it ("ЛK", "кaрта"). "№" stands right before the number: the normalised text gives it as
// "No", OCR as "Ne", "N°", "Мо" or "N9" too, glued to the number or not. The number itself is
// read from the recognised text as a digit is.
std::vector<TTextSpan> FindIdCards(QStringView given, bool recognised) {
    static const QRegularExpression shape(
        uR"((?<![\p{L}\p{N}])[A-Z]{2}[0-9]{7}(?![\p{N}])|(?<![\p{N}])[0-9]{9}(?![\p{N}]))"_qs,
        kUnicode);
    static const QRegularExpression context(
        uR"(лич[нh][аa](?:т[аa])?\s+[кk][аa][рp][тt][аa]|)"
        uR"((?<![\p{L}\p{N}])л\.\s?[кk](?:\.|(?![\p{L}]))|(?<![\p{L}\p{N}])л[кk](?![\p{L}]))"_qs,
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression numero(
        uR"((?<![\p{L}\p{N}])(?:№|N[oOо°e]|N9(?![0-9])|[MМ][oо])\.?:? ?(?![\p{Ll}]))"_qs, kUnicode);
    std::vector<qsizetype> contextEnds;
    for (QRegularExpressionMatchIterator it = context.globalMatch(given); it.hasNext();)
        contextEnds.push_back(it.next().capturedEnd());
    // The sign is no part of the number glued to it: "No645123456" stands apart.
    QString text = recognised ? LatinLookalikes(given.toString()) : given.toString();
    std::vector<qsizetype> numberStarts;
    for (QRegularExpressionMatchIterator it = numero.globalMatch(given); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        numberStarts.push_back(match.capturedEnd());
        for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i)
            text[i] = u' ';
    }
    if (recognised)
        ForgiveIdCardDigits(text);
    THits hits(text);
    for (QRegularExpressionMatchIterator it = shape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        const bool named =
            std::find(numberStarts.begin(), numberStarts.end(), start) != numberStarts.end() ||
            std::any_of(contextEnds.begin(), contextEnds.end(), [start](qsizetype end) {
                return end <= start && start - end <= kIdCardContextReach;
            });
        if (named)
            hits.Take({start, match.capturedLength()});
    }
    return std::move(hits).Spans();
}

// Each kind's command-line name and its labels, in the order of kAllIdentifiers.
struct TIdentifierNames {
    TIdentifier identifier;
    const char16_t* name;
    const char16_t* label;
    const char16_t* kind;
    const char16_t* counted;
};

constexpr TIdentifierNames kIdentifierNames[] = {
    {TIdentifier::Egn, u"egn", u"ЕГН", u"ЕГН", u"ЕГН"},
    {TIdentifier::Lnch, u"lnch", u"ЛНЧ", u"ЛНЧ", u"ЛНЧ"},
    {TIdentifier::Eik, u"eik", u"ЕИК/БУЛСТАТ", u"ЕИК", u"ЕИК"},
    {TIdentifier::Vat, u"vat", u"ДДС номер", u"ДДС номер", u"ДДС номера"},
    {TIdentifier::Iban, u"iban", u"IBAN", u"IBAN", u"IBAN"},
    {TIdentifier::Email, u"email", u"Имейл", u"имейл", u"имейли"},
    {TIdentifier::Phone, u"phone", u"Телефон", u"телефон", u"телефони"},
    {TIdentifier::Card, u"card", u"Банкова карта", u"карта", u"банкови карти"},
    {TIdentifier::IdCard, u"idcard", u"Лична карта", u"л.к.", u"лични карти"},
    {TIdentifier::Person, u"person", u"Имена", u"име", u"имена"},
    {TIdentifier::Address, u"address", u"Адреси", u"адрес", u"адреси"},
    {TIdentifier::BirthDate, u"birthdate", u"Дати на раждане", u"дата на раждане",
     u"дати на раждане"},
    {TIdentifier::Document, u"document", u"Документи за самоличност", u"документ", u"документи"},
    {TIdentifier::Plate, u"plate", u"Рег. номера", u"рег. номер", u"рег. номера"},
    {TIdentifier::Vin, u"vin", u"VIN", u"VIN", u"VIN"},
};
static_assert(std::size(kIdentifierNames) == kAllIdentifiers.size());

const TIdentifierNames* NamesOf(TIdentifier identifier) {
    for (const TIdentifierNames& names : kIdentifierNames) {
        if (names.identifier == identifier)
            return &names;
    }
    return nullptr;
}

QString NameField(TIdentifier identifier, const char16_t* TIdentifierNames::*field) {
    const TIdentifierNames* names = NamesOf(identifier);
    return names ? QString::fromUtf16(names->*field) : QString();
}

// Each finder reads recognised text in its own way, so that what OCR misreads is forgiven only
// where the identifier's shape asks for it, and the words around it are read as OCR gave them.
std::vector<TTextSpan> FindIdentifierIn(TIdentifier identifier, QStringView text, bool recognised) {
    switch (identifier) {
    case TIdentifier::Egn:
        return FindDigits(text, {10, 10, IsPlainGrouping, IsValidEgn}, recognised);
    case TIdentifier::Lnch:
        return FindDigits(text, {10, 10, IsPlainGrouping, IsValidLnch}, recognised);
    case TIdentifier::Eik:
        return FindDigits(text, {9, 13, IsPlainGrouping, IsValidEik}, recognised);
    case TIdentifier::Vat:
        return FindVat(text, recognised);
    case TIdentifier::Iban:
        return FindIbans(text, recognised);
    case TIdentifier::Email:
        return FindEmails(text, recognised);
    case TIdentifier::Phone:
        return FindPhones(text, recognised);
    case TIdentifier::Card:
        return FindDigits(text, {13, 19, IsCardGrouping, PassesLuhn}, recognised);
    case TIdentifier::IdCard:
        return FindIdCards(text, recognised);
    default:
        return {};
    }
}

} // namespace

QString IdentifierName(TIdentifier identifier) {
    return NameField(identifier, &TIdentifierNames::name);
}

std::optional<TIdentifier> IdentifierByName(QStringView name) {
    for (TIdentifier identifier : kAllIdentifiers) {
        if (name.compare(IdentifierName(identifier), Qt::CaseInsensitive) == 0)
            return identifier;
    }
    return std::nullopt;
}

QString IdentifierLabel(TIdentifier identifier) {
    return NameField(identifier, &TIdentifierNames::label);
}

QString IdentifierKindLabel(TIdentifier identifier) {
    return NameField(identifier, &TIdentifierNames::kind);
}

QString IdentifierCountLabel(TIdentifier identifier) {
    return NameField(identifier, &TIdentifierNames::counted);
}

std::vector<TTextSpan> FindIdentifier(TIdentifier identifier, QStringView text, bool recognised) {
    switch (identifier) {
    case TIdentifier::Person:
        return FindPersonNames(text);
    case TIdentifier::Address:
        return FindAddresses(text);
    case TIdentifier::BirthDate:
        return FindBirthDates(text);
    case TIdentifier::Document:
        return FindDocumentNumbers(text, recognised);
    case TIdentifier::Plate:
        return FindPlates(text, recognised);
    case TIdentifier::Vin:
        return FindVins(text, recognised);
    default:
        break;
    }
    return FindIdentifierIn(identifier, text, recognised);
}

bool IsValidEgn(QStringView digits) {
    if (!IsDigits(digits, 10) || !HoldsBirthDate(digits))
        return false;
    const int remainder = WeightedSum(digits, 0, {2, 4, 8, 5, 10, 9, 7, 3, 6}) % 11;
    return Digit(digits, 9) == (remainder < 10 ? remainder : 0);
}

bool IsValidLnch(QStringView digits) {
    return IsDigits(digits, 10) &&
           Digit(digits, 9) == WeightedSum(digits, 0, {21, 19, 17, 13, 11, 9, 7, 3, 1}) % 10;
}

bool IsValidEik(QStringView digits) {
    if (IsDigits(digits, 9))
        return PassesEik9(digits);
    return IsDigits(digits, 13) && PassesEik9(digits) && PassesEikBranch(digits);
}

bool IsValidBgVat(QStringView compact) {
    const QStringView digits = compact.startsWith(u"BG") ? compact.mid(2) : compact;
    if (IsDigits(digits, 9))
        return PassesEik9(digits);
    return IsDigits(digits, 10) &&
           (IsValidEgn(digits) || IsValidLnch(digits) || IsValidOtherPersonVat(digits));
}

bool IsValidIban(QStringView compact) {
    if (compact.size() < kShortestIban || compact.size() > kLongestIban)
        return false;
    if (!IsCapital(compact[0]) || !IsCapital(compact[1]) || !IsDigit(compact[2]) ||
        !IsDigit(compact[3]))
        return false;
    for (QChar c : compact) {
        if (!IsCapital(c) && !IsDigit(c))
            return false;
    }
    // Check digits are issued from 02 to 98.
    const int check = Digit(compact, 2) * 10 + Digit(compact, 3);
    if (check < 2 || check > 98)
        return false;
    const QStringView country = compact.left(2);
    if (const std::optional<int> length = IbanLength(country); length && compact.size() != *length)
        return false;
    if (country == u"BG" && !HasBulgarianLayout(compact))
        return false;
    return IbanRemainder(compact) == 1;
}

bool PassesLuhn(QStringView digits) {
    if (digits.isEmpty())
        return false;
    int sum = 0;
    for (qsizetype k = 0; k < digits.size(); ++k) {
        const QChar c = digits[digits.size() - 1 - k];
        if (!IsDigit(c))
            return false;
        int value = c.unicode() - u'0';
        if (k % 2 == 1 && (value *= 2) > 9)
            value -= 9;
        sum += value;
    }
    return sum % 10 == 0;
}

} // namespace inkveil
