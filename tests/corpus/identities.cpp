/*
 * Generates plausible Bulgarian test data from a caller's TRandom. The data includes identifiers
 * with correct check digits, people with patronymics and feminine forms, addresses, phone numbers,
 * plates, VINs, dates in words and money amounts. The validators share their check-digit helpers
 * with the generators, so the numbers from MakeEgn, MakeEik, MakeIban and MakeCard are the ones
 * EgnValid, EikValid, IbanValid and LuhnValid accept. AnyIdentifierAccepts combines the validators
 * with phone-number shapes. MakeLnch, DecoyDigits, MakeIsbn and MakeCadastralId redraw until their
 * number is not taken for some other identifier. Every value is drawn from the TRandom passed in,
 * so the order of calls decides which draws each value gets.
 */
#include "identities.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace inkveil::corpus {

namespace {

// No range or digit check is made here. Callers pass text that AllDigits has passed, or text they
// built from digits themselves.
int DigitAt(QStringView digits, qsizetype index) {
    return digits[index].unicode() - u'0';
}

// Length and digits are checked together, so for a count of 4 both "12a4" and a five-digit string
// fail.
bool AllDigits(QStringView text, qsizetype count) {
    if (text.size() != count)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Multiplies the digits from index from onward by the weights, in order. Weights {2, 4} on "13"
// give 2*1 + 4*3 = 14. The text must hold at least as many digits past from as there are weights.
int Weighted(QStringView digits, qsizetype from, std::initializer_list<int> weights) {
    int sum = 0;
    for (int weight : weights)
        sum += weight * DigitAt(digits, from++);
    return sum;
}

// A remainder of 10 becomes check digit 0. For 750101000 the products are 14, 20, 0, 5, 0, 9, 0,
// 0, 0, which sum to 48, and 48 % 11 gives check digit 4.
int EgnCheck(QStringView nine) {
    const int remainder = Weighted(nine, 0, {2, 4, 8, 5, 10, 9, 7, 3, 6}) % 11;
    return remainder < 10 ? remainder : 0;
}

// Unlike EgnCheck, the sum is reduced modulo 10 directly, so every remainder is already a digit.
int LnchCheck(QStringView nine) {
    return Weighted(nine, 0, {21, 19, 17, 13, 11, 9, 7, 3, 1}) % 10;
}

int EikCheck(QStringView eight) {
    // A first remainder of 10 is retried with the second weights. If that is also 10, the final %
    // 10 turns it into 0.
    int remainder = Weighted(eight, 0, {1, 2, 3, 4, 5, 6, 7, 8}) % 11;
    if (remainder == 10)
        remainder = Weighted(eight, 0, {3, 4, 5, 6, 7, 8, 9, 10}) % 11;
    return remainder % 10;
}

// The check digit of a branch's four: weights on digits 9 to 12 of the thirteen.
int EikBranchCheck(QStringView twelve) {
    // As in EikCheck, the second weights are tried when the first remainder is 10, and a second 10
    // ends as 0.
    int remainder = Weighted(twelve, 8, {2, 7, 3, 5}) % 11;
    if (remainder == 10)
        remainder = Weighted(twelve, 8, {4, 9, 5, 7}) % 11;
    return remainder % 10;
}

// The VAT number of a person with neither ЕГН nor ЛНЧ: 10 digits, its own weights.
bool OtherPersonVatValid(QStringView digits) {
    // The expected digit is 11 minus the sum's remainder, with 11 folded to 0. A sum of 24 leaves
    // 2 and wants 9. A sum of 100 leaves 1 and wants 10, which no digit can match, so such a
    // number is rejected.
    const int check = (11 - Weighted(digits, 0, {4, 3, 2, 7, 6, 5, 4, 3, 2}) % 11) % 11;
    return check != 10 && DigitAt(digits, 9) == check;
}

// The Luhn sum of the digits, the last counted as the check digit.
int LuhnSum(QStringView digits) {
    // k counts from the right, so the last digit sits at k = 0 and is not doubled, and doubled
    // digits over 9 lose 9. For "79" the 9 stays 9 and the 7 becomes 14, then 5, for a sum of 14.
    int sum = 0;
    for (qsizetype k = 0; k < digits.size(); ++k) {
        int d = DigitAt(digits, digits.size() - 1 - k);
        if (k % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum;
}

// The IBAN's number (letters as 10-35) modulo 97, read with its first four characters moved
// to the end.
int IbanRemainder(const QString& compact) {
    // The remainder is reduced after each character, so it stays below 97 however long the text
    // is. A letter stands for two decimal digits, hence the shift by 100 rather than 10. Only
    // digits and capital Latin letters give values in the intended ranges.
    const QString moved = compact.mid(4) + compact.left(4);
    int remainder = 0;
    for (QChar c : moved) {
        if (c >= u'0' && c <= u'9') {
            remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
        } else {
            const int value = c.unicode() - u'A' + 10;
            remainder = (remainder * 100 + value) % 97;
        }
    }
    return remainder;
}

// Pads to at least two digits: 5 gives "05", while 123 stays "123".
QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// ---- Names ----

struct TGivenMale {
    const char16_t* name;
    const char16_t* patronymic; // the son's: the father's name + -ов/-ев
};

// Common names first, some rarer ones after.
const TGivenMale kMaleNames[] = {
    {u"Иван", u"Иванов"},         {u"Петър", u"Петров"},        {u"Георги", u"Георгиев"},
    {u"Димитър", u"Димитров"},    {u"Никола", u"Николов"},      {u"Стоян", u"Стоянов"},
    {u"Христо", u"Христов"},      {u"Тодор", u"Тодоров"},       {u"Илия", u"Илиев"},
    {u"Атанас", u"Атанасов"},     {u"Васил", u"Василев"},       {u"Ангел", u"Ангелов"},
    {u"Йордан", u"Йорданов"},     {u"Стефан", u"Стефанов"},     {u"Михаил", u"Михайлов"},
    {u"Костадин", u"Костадинов"}, {u"Красимир", u"Красимиров"}, {u"Любомир", u"Любомиров"},
    {u"Пламен", u"Пламенов"},     {u"Цветан", u"Цветанов"},     {u"Борислав", u"Бориславов"},
    {u"Веселин", u"Веселинов"},   {u"Николай", u"Николаев"},    {u"Емил", u"Емилов"},
    {u"Калоян", u"Калоянов"},     {u"Кирил", u"Кирилов"},       {u"Павел", u"Павлов"},
    {u"Асен", u"Асенов"},         {u"Румен", u"Руменов"},       {u"Симеон", u"Симеонов"},
    {u"Велизар", u"Велизаров"},   {u"Огнян", u"Огнянов"},       {u"Чавдар", u"Чавдаров"},
    {u"Жеко", u"Жеков"},          {u"Ставри", u"Ставрев"},      {u"Благой", u"Благоев"},
    {u"Добромир", u"Добромиров"}, {u"Трифон", u"Трифонов"},     {u"Щерьо", u"Щерев"},
    {u"Радослав", u"Радославов"},
};

// MakePerson treats the last ten of these names as the rarer ones.
const char16_t* const kFemaleNames[] = {
    u"Мария",     u"Елена",     u"Иванка",  u"Йорданка", u"Петя",      u"Десислава",
    u"Гергана",   u"Николина",  u"Даниела", u"Силвия",   u"Радослава", u"Снежана",
    u"Цветелина", u"Виолета",   u"Милена",  u"Теодора",  u"Невена",    u"Анелия",
    u"Весела",    u"Галина",    u"Боряна",  u"Здравка",  u"Величка",   u"Стоянка",
    u"Евдокия",   u"Златомира", u"Ралица",  u"Добринка", u"Мирослава", u"Юлияна",
};

// Family names in the masculine form: -ов/-ев, some -ски/-цки, one that is not declined.
const char16_t* const kFamilies[] = {
    u"Петров",   u"Иванов",   u"Георгиев",  u"Димитров",  u"Николов",  u"Стоянов",    u"Христов",
    u"Тодоров",  u"Илиев",    u"Атанасов",  u"Василев",   u"Петков",   u"Ангелов",    u"Маринов",
    u"Колев",    u"Йорданов", u"Стефанов",  u"Попов",     u"Михайлов", u"Костадинов", u"Кирилов",
    u"Павлов",   u"Янев",     u"Славов",    u"Вълчанов",  u"Цонев",    u"Гърдев",     u"Шопов",
    u"Бахнев",   u"Мечкаров", u"Джамбазов", u"Калфов",    u"Ганчев",   u"Делчев",     u"Лазаров",
    u"Бояджиев", u"Каменски", u"Загорски",  u"Смилевски", u"Радевски", u"Белодушки",  u"Шишман",
};

// Returns true as soon as the word ends with any one of the endings, and false for an empty list.
bool EndsWithAny(const QString& word, std::initializer_list<const char16_t*> endings) {
    for (const char16_t* ending : endings)
        if (word.endsWith(QStringView(ending)))
            return true;
    return false;
}

// The woman's form of a masculine family name or patronymic.
QString Feminine(const QString& masculine) {
    // "Каменски" loses its last letter and gains -а, and "Петров" gains -а. A name with none of
    // these endings, such as "Шишман", comes back unchanged.
    if (EndsWithAny(masculine, {u"ски", u"цки"}))
        return masculine.chopped(1) + u'а';
    if (EndsWithAny(masculine, {u"ов", u"ев", u"ин"}))
        return masculine + u'а';
    return masculine;
}

// The family as a whole ("семейство Петрови").
QString Plural(const QString& masculine) {
    // Only names ending in -ов, -ев or -ин take -и; -ски names and all others are returned as
    // given.
    if (EndsWithAny(masculine, {u"ов", u"ев", u"ин"}))
        return masculine + u'и';
    return masculine;
}

// ---- Places ----

struct TCity {
    const char16_t* name;
    std::array<const char16_t*, 3> postcodes;
    std::array<const char16_t*, 3> complexes; // empty where none is used
};

// Some cities repeat a postcode across their three slots, so that code comes up more often. Each
// slot is picked by an index from 0 to 2.
const TCity kCities[] = {
    {u"София", {u"1000", u"1113", u"1712"}, {u"Младост 1", u"Люлин 5", u"Надежда 2"}},
    {u"Пловдив", {u"4000", u"4003", u"4023"}, {u"Тракия", u"Смирненски", u"Кючук Париж"}},
    {u"Варна", {u"9000", u"9002", u"9010"}, {u"Владислав Варненчик", u"Чайка", u"Възраждане"}},
    {u"Бургас", {u"8000", u"8001", u"8010"}, {u"Изгрев", u"Славейков", u"Меден рудник"}},
    {u"Русе", {u"7000", u"7002", u"7005"}, {u"Дружба 3", u"Здравец", u"Чародейка"}},
    {u"Стара Загора", {u"6000", u"6003", u"6010"}, {u"Три чучура", u"Казански", u"Железник"}},
    {u"Плевен", {u"5800", u"5803", u"5806"}, {u"Дружба", u"Сторгозия", u"Мара Денчева"}},
    {u"Велико Търново", {u"5000", u"5002", u"5003"}, {u"Бузлуджа", u"Картала", u"Зона Б"}},
    {u"Благоевград", {u"2700", u"2700", u"2700"}, {u"Еленово", u"Струмско", u"Освобождение"}},
    {u"Шумен", {u"9700", u"9701", u"9704"}, {u"Тракия", u"Боян Българанов", u"Добруджански"}},
    {u"Хасково", {u"6300", u"6300", u"6303"}, {u"Орфей", u"Бадема", u"Куба"}},
    {u"Кюстендил", {u"2500", u"2500", u"2500"}, {u"Запад", u"Изток", u"Колуша"}},
    {u"Габрово", {u"5300", u"5300", u"5304"}, {u"Трендафил", u"Младост", u"Русевци"}},
    {u"Ямбол", {u"8600", u"8600", u"8600"}, {u"Хале", u"Каргона", u"Райна Княгиня"}},
    {u"Пазарджик", {u"4400", u"4400", u"4400"}, {u"Запад", u"Изток", u"Ябълките"}},
};

const char16_t* const kStreets[] = {
    u"ул. „Шипка“",          u"ул. „Граф Игнатиев“",
    u"ул. „Г. С. Раковски“", u"ул. „Цар Самуил“",
    u"ул. „Оборище“",        u"ул. „Хан Аспарух“",
    u"ул. „Гурко“",          u"ул. „Кракра“",
    u"ул. „Стара планина“",  u"ул. „Дунав“",
    u"ул. „Родопи“",         u"ул. „Опълченска“",
    u"ул. „Пиротска“",       u"ул. „Солунска“",
    u"ул. „Преспа“",         u"ул. „Вежен“",
    u"ул. „Драгоман“",       u"ул. „Княз Борис I“",
    u"бул. „България“",      u"бул. „Македония“",
    u"бул. „Христо Ботев“",  u"бул. „Никола Вапцаров“",
    u"ул. „Иван Вазов“",     u"ул. „Тинтява“",
};

struct TVillage {
    const char16_t* name;
    const char16_t* municipality;
    const char16_t* region;
};

const TVillage kVillages[] = {
    {u"Бистрица", u"Столична", u"София"},   {u"Марково", u"Родопи", u"Пловдив"},
    {u"Кранево", u"Балчик", u"Добрич"},     {u"Равда", u"Несебър", u"Бургас"},
    {u"Лозен", u"Столична", u"София"},      {u"Арбанаси", u"Велико Търново", u"Велико Търново"},
    {u"Брестовица", u"Родопи", u"Пловдив"}, {u"Ягодово", u"Родопи", u"Пловдив"},
};

// Towns whose names are also family names, or look like them.
const char16_t* const kSurnameTowns[][3] = {
    {u"Видин", u"3700", u"ул. „Цар Симеон Велики“ № 20"},
    {u"Петрич", u"2850", u"ул. „Цар Борис III“ № 18"},
    {u"Самоков", u"2000", u"ул. „Македония“ № 44"},
};

// The index range comes from the array's own size, so adding a city needs no other change.
const TCity& PickCity(TRandom& random) {
    return kCities[random.Below(int(std::size(kCities)))];
}

QString PickStreet(TRandom& random) {
    return QString::fromUtf16(kStreets[random.Below(int(std::size(kStreets)))]);
}

// A letter suffix is added at Chance(0.12).
QString StreetNumber(TRandom& random) {
    QString number = QString::number(random.Between(1, 148));
    if (random.Chance(0.12))
        number += random.Pick({u"А", u"Б", u"В"});
    return QStringLiteral("№ ") + number;
}

// The floor and the flat are independent draws.
QString Floor(TRandom& random) {
    return QStringLiteral("ет. %1, ап. %2").arg(random.Between(1, 12)).arg(random.Between(1, 96));
}

// The block text ends with Floor's text, so one call makes four draws.
QString Block(TRandom& random) {
    return QStringLiteral("бл. %1, вх. %2, %3")
        .arg(random.Between(1, 420))
        .arg(random.Pick({u"А", u"Б", u"В", u"Г", u"1", u"2"}))
        .arg(Floor(random));
}

// The address's street part and its town part.
struct TAddressParts {
    QString street;
    QString town;
};

// Below(10) picks the shape. Values 0 to 2 give a housing complex with block, entrance, floor and
// flat. Values 3 to 7 give a city street, with floor and flat added at Chance(0.6). Values 8 and 9
// give a village. The postcode and the complex are drawn separately, from the same city.
TAddressParts MakeAddressParts(TRandom& random) {
    const int form = random.Below(10);
    if (form < 3) {
        const TCity& city = PickCity(random);
        const QString complex = QString::fromUtf16(city.complexes[std::size_t(random.Below(3))]);
        return {QStringLiteral("ж.к. „%1“, %2").arg(complex, Block(random)),
                QStringLiteral("гр. %1 %2")
                    .arg(QString::fromUtf16(city.name),
                         QString::fromUtf16(city.postcodes[std::size_t(random.Below(3))]))};
    }
    if (form < 8) {
        const TCity& city = PickCity(random);
        QString street = PickStreet(random) + u' ' + StreetNumber(random);
        if (random.Chance(0.6))
            street += QStringLiteral(", ") + Floor(random);
        return {street, QStringLiteral("гр. %1 %2")
                            .arg(QString::fromUtf16(city.name),
                                 QString::fromUtf16(city.postcodes[std::size_t(random.Below(3))]))};
    }
    // Any "бул." in a village street is turned into "ул.".
    const TVillage& village = kVillages[random.Below(int(std::size(kVillages)))];
    return {PickStreet(random).replace(QStringLiteral("бул."), QStringLiteral("ул.")) + u' ' +
                StreetNumber(random),
            QStringLiteral("с. %1, общ. %2, обл. %3")
                .arg(QString::fromUtf16(village.name), QString::fromUtf16(village.municipality),
                     QString::fromUtf16(village.region))};
}

// ---- Words for dates ----

const char16_t* const kMonths[] = {u"януари",    u"февруари", u"март",    u"април",
                                   u"май",       u"юни",      u"юли",     u"август",
                                   u"септември", u"октомври", u"ноември", u"декември"};

const char16_t* const kDayOrdinals[] = {
    u"първи",        u"втори",         u"трети",        u"четвърти",       u"пети",
    u"шести",        u"седми",         u"осми",         u"девети",         u"десети",
    u"единадесети",  u"дванадесети",   u"тринадесети",  u"четиринадесети", u"петнадесети",
    u"шестнадесети", u"седемнадесети", u"осемнадесети", u"деветнадесети",  u"двадесети"};

const char16_t* const kFeminineOrdinals[] = {u"първа", u"втора", u"трета", u"четвърта", u"пета",
                                             u"шеста", u"седма", u"осма",  u"девета"};

// Days 1 to 20 come straight from the table. Days 21 to 29 prefix "двадесет и " to the entry for
// the day minus 20, so 24 gives "двадесет и четвърти". Days 30 and 31 are spelled out. The day
// must be from 1 to 31.
QString DayOrdinal(int day) {
    if (day <= 20)
        return QString::fromUtf16(kDayOrdinals[day - 1]);
    if (day < 30)
        return QStringLiteral("двадесет и ") + QString::fromUtf16(kDayOrdinals[day - 21]);
    return day == 30 ? QStringLiteral("тридесети") : QStringLiteral("тридесет и първи");
}

// "двадесет и четвърта" for 24, "двадесета" for 20, "десета" ... the year's last two digits.
QString YearOrdinal(int rest) {
    static const char16_t* const teens[] = {
        u"десета",      u"единадесета",  u"дванадесета",   u"тринадесета",  u"четиринадесета",
        u"петнадесета", u"шестнадесета", u"седемнадесета", u"осемнадесета", u"деветнадесета"};
    if (rest >= 10 && rest < 20)
        return QString::fromUtf16(teens[rest - 10]);
    if (rest == 20)
        return QStringLiteral("двадесета");
    if (rest > 20 && rest < 30)
        return QStringLiteral("двадесет и ") + QString::fromUtf16(kFeminineOrdinals[rest - 21]);
    return QString::fromUtf16(kFeminineOrdinals[std::max(rest, 1) - 1]);
}

} // namespace

// ---- Identifiers ----

QString MakeEgn(TRandom& random, const QDate& birth, bool male) {
    // The month of a birth before 1900 is stored with 20 added, and after 1999 with 40 added;
    // EgnValid reads these offsets back.
    int month = birth.month();
    if (birth.year() < 1900)
        month += 20;
    else if (birth.year() >= 2000)
        month += 40;
    QString nine = TwoDigits(birth.year() % 100) + TwoDigits(month) + TwoDigits(birth.day());
    // Below(500) is doubled and one is added for women, so the parity of the three-digit region
    // carries the sex.
    const int region = random.Below(500) * 2 + (male ? 0 : 1);
    nine += QStringLiteral("%1").arg(region, 3, 10, QLatin1Char('0'));
    // The nine digits 750101000 take check digit 4, giving 7501010004.
    return nine + QChar(u'0' + EgnCheck(nine));
}

QString MakeLnch(TRandom& random) {
    for (;;) {
        // The first digit is 1 to 9, so there is never a leading zero. A number that also passes
        // EgnValid is dropped and drawn again, so a returned ЛНЧ always fails EgnValid.
        const QString nine = QChar(u'1' + random.Below(9)) + random.Digits(8);
        const QString lnch = nine + QChar(u'0' + LnchCheck(nine));
        if (!EgnValid(lnch))
            return lnch;
    }
}

QString MakeEik(TRandom& random) {
    // Nine digits in all: the first is 1 or 2, and the last is the EikCheck digit of the first
    // eight.
    const QString eight = QChar(u'1' + random.Below(2)) + random.Digits(7);
    return eight + QChar(u'0' + EikCheck(eight));
}

QString MakeIban(TRandom& random, const QString& bank) {
    // Branch, account type, then the account: mostly digits, sometimes a letter in it.
    QString account = random.Digits(4) + random.Pick({u"10", u"15", u"20", u"00"});
    // Eight account characters follow, each a capital Latin letter at Chance(0.08) and otherwise a
    // digit.
    for (int k = 0; k < 8; ++k)
        account += random.Chance(0.08) ? QChar(u'A' + random.Below(26)) : random.Digit();
    const QString body = bank + account;
    // The check is computed with 00 in its place. 98 minus the remainder makes the finished
    // number's remainder 1, which IbanValid requires. The result is BG, two check digits, the bank
    // code and fourteen account characters.
    const int check = 98 - IbanRemainder(QStringLiteral("BG00") + body);
    return QStringLiteral("BG") + TwoDigits(check) + body;
}

QString MakeCard(TRandom& random) {
    // The fifteen digits start either with 4 or with 5 followed by a digit from 1 to 5.
    QString fifteen = random.Chance(0.6)
                          ? QStringLiteral("4") + random.Digits(14)
                          : QStringLiteral("5") + QChar(u'1' + random.Below(5)) + random.Digits(13);
    // A 0 is appended before summing so that the fifteen digits sit where they will in the
    // sixteen-digit number and get the same doubling. The check digit then brings the sum up to a
    // multiple of 10, so a sum of 67 gives 3.
    const int sum = LuhnSum(fifteen + u'0');
    return fifteen + QChar(u'0' + (10 - sum % 10) % 10);
}

QString MakeIdCardNumber(TRandom& random, bool newStyle) {
    // The old style is 6 followed by eight digits. The new style is two letters from letters
    // followed by seven digits.
    if (!newStyle)
        return QChar(u'6') + random.Digits(8);
    static const QString letters = QStringLiteral("ABCEHKMPTX");
    return QString(letters[random.Below(int(letters.size()))]) +
           letters[random.Below(int(letters.size()))] + random.Digits(7);
}

QString MakeDocumentNumber(TRandom& random) {
    // Nine digits, the first never 0.
    return QChar(u'1' + random.Below(9)) + random.Digits(8);
}

QString MakeMobile(TRandom& random, int form) {
    // n is nine digits starting 87, 88 or 89. A negative form draws one of the six layouts.
    // Layouts 0, 2, 3 and the default split n into groups of three, layout 1 splits after two
    // digits, and layout 4 is the bare ten digits that AnyIdentifierAccepts treats as a mobile
    // number.
    const QString n = QStringLiteral("8") + QChar(u'7' + random.Below(3)) + random.Digits(7);
    switch (form >= 0 ? form : random.Below(6)) {
    case 0:
        return QStringLiteral("0%1 %2 %3").arg(n.left(3), n.mid(3, 3), n.mid(6));
    case 1:
        return QStringLiteral("+359 %1 %2 %3").arg(n.left(2), n.mid(2, 3), n.mid(5));
    case 2:
        return QStringLiteral("0%1/%2 %3").arg(n.left(3), n.mid(3, 3), n.mid(6));
    case 3:
        return QStringLiteral("+359 %1 %2 %3").arg(n.left(3), n.mid(3, 3), n.mid(6));
    case 4:
        return QStringLiteral("0") + n;
    default:
        return QStringLiteral("00359 %1 %2 %3").arg(n.left(3), n.mid(3, 3), n.mid(6));
    }
}

QString MakeLandline(TRandom& random) {
    // At Chance(0.6) the number has seven digits starting with 9 and an 02 code, grouped in one of
    // three ways. Otherwise it carries the 032 code with six digits, the first from 2 to 8.
    if (random.Chance(0.6)) {
        const QString n = QStringLiteral("9") + random.Digits(6);
        switch (random.Below(3)) {
        case 0:
            return QStringLiteral("02 %1 %2").arg(n.left(3), n.mid(3));
        case 1:
            return QStringLiteral("(02) %1 %2 %3").arg(n.left(3), n.mid(3, 2), n.mid(5));
        default:
            return QStringLiteral("+359 2 %1 %2").arg(n.left(3), n.mid(3));
        }
    }
    const QString n = QChar(u'2' + random.Below(7)) + random.Digits(5);
    return random.Chance(0.5) ? QStringLiteral("032 %1 %2 %3").arg(n.left(2), n.mid(2, 2), n.mid(4))
                              : QStringLiteral("(032) %1 %2").arg(n.left(3), n.mid(3));
}

QString MakePlate(TRandom& random, bool latin) {
    static const QString regions[] = {
        QStringLiteral("СА"), QStringLiteral("СВ"), QStringLiteral("С"),  QStringLiteral("СН"),
        QStringLiteral("РВ"), QStringLiteral("В"),  QStringLiteral("А"),  QStringLiteral("ВТ"),
        QStringLiteral("Е"),  QStringLiteral("ЕВ"), QStringLiteral("К"),  QStringLiteral("КН"),
        QStringLiteral("М"),  QStringLiteral("Н"),  QStringLiteral("ОВ"), QStringLiteral("Р"),
        QStringLiteral("РА"), QStringLiteral("РК"), QStringLiteral("СО"), QStringLiteral("СТ"),
        QStringLiteral("Т"),  QStringLiteral("ТХ"), QStringLiteral("Х"),  QStringLiteral("У"),
        QStringLiteral("ЕН"), QStringLiteral("ВР"), QStringLiteral("СМ")};
    static const QString series = QStringLiteral("АВЕКМНОРСТУХ");
    // The plate is a region code, four digits, then two series letters.
    QString plate = regions[random.Below(int(std::size(regions)))] + u' ' + random.Digits(4) +
                    u' ' + series[random.Below(12)] + series[random.Below(12)];
    // Every character of the plate found in series, region letters included, is swapped for the
    // character at the same index in latinSeries. Spaces, digits and any other characters stay.
    if (latin) {
        static const QString latinSeries = QStringLiteral("ABEKMHOPCTYX");
        for (QChar& c : plate) {
            const qsizetype at = series.indexOf(c);
            if (at >= 0)
                c = latinSeries[at];
        }
    }
    return plate;
}

QString MakeVin(TRandom& random) {
    static const QString makers[] = {
        QStringLiteral("WVW"), QStringLiteral("WBA"), QStringLiteral("VF1"), QStringLiteral("TMB"),
        QStringLiteral("ZFA"), QStringLiteral("WDD"), QStringLiteral("JTD"), QStringLiteral("VF3"),
        QStringLiteral("WAU"), QStringLiteral("UU1")};
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ0123456789");
    // Seventeen characters in all: three from makers, five from alphabet, a digit at Chance(0.9)
    // or else X, one from the first thirty of alphabet, one more from alphabet, then six digits.
    // alphabet has no I, O or Q.
    QString vin = makers[random.Below(int(std::size(makers)))];
    for (int k = 0; k < 5; ++k)
        vin += alphabet[random.Below(int(alphabet.size()))];
    vin += random.Chance(0.9) ? random.Digit() : QChar(u'X');
    vin += alphabet[random.Below(30)]; // the model year: letters and digits 1-9
    vin += alphabet[random.Below(int(alphabet.size()))];
    return vin + random.Digits(6);
}

// Splits the text into blocks of four separated by single spaces, with the last block holding
// whatever remains. Twenty-two characters give five blocks of four and one of two, and empty input
// gives an empty string.
QString GroupByFour(const QString& compact) {
    QString grouped;
    for (qsizetype k = 0; k < compact.size(); k += 4) {
        if (k > 0)
            grouped += u' ';
        grouped += compact.mid(k, 4);
    }
    return grouped;
}

// Builds zeros leading zeros, then a nonzero digit, then random digits up to count in all, so
// count must exceed zeros. The result is redrawn until AnyIdentifierAccepts rejects it, so no
// validator or phone shape here accepts the decoy.
QString DecoyDigits(TRandom& random, int count, int zeros) {
    for (;;) {
        const QString digits =
            QString(zeros, u'0') + QChar(u'1' + random.Below(9)) + random.Digits(count - zeros - 1);
        if (!AnyIdentifierAccepts(digits))
            return digits;
    }
}

QString MakeIsbn(TRandom& random) {
    for (;;) {
        // 978, 954, a two-digit publisher part and five title digits make twelve digits. The check
        // digit weights them 1 and 3 in turn and brings the sum up to a multiple of 10.
        const QString publisher = QStringLiteral("954") + QString::number(random.Between(10, 99));
        const QString title = random.Digits(5);
        const QString twelve = QStringLiteral("978") + publisher + title;
        int sum = 0;
        for (int k = 0; k < 12; ++k)
            sum += DigitAt(twelve, k) * (k % 2 == 0 ? 1 : 3);
        const QString digits = twelve + QChar(u'0' + (10 - sum % 10) % 10);
        // A thirteen-digit number can pass EikValid or LuhnValid, so such an ISBN is drawn again.
        if (AnyIdentifierAccepts(digits))
            continue;
        // publisher.mid(3) drops the 954 that the pattern already writes.
        return QStringLiteral("978-954-%1-%2-%3").arg(publisher.mid(3), title, digits.right(1));
    }
}

QString MakeCadastralId(TRandom& random) {
    for (;;) {
        const QString id = QStringLiteral("%1.%2.%3")
                               .arg(random.Between(10000, 99999))
                               .arg(random.Between(100, 9999))
                               .arg(random.Between(1, 999));
        // The check runs on the digits with the dots removed, as the number would read without
        // them.
        if (!AnyIdentifierAccepts(QString(id).remove(u'.')))
            return id;
    }
}

bool EgnValid(QStringView digits) {
    if (!AllDigits(digits, 10))
        return false;
    int year = DigitAt(digits, 0) * 10 + DigitAt(digits, 1);
    int month = DigitAt(digits, 2) * 10 + DigitAt(digits, 3);
    const int day = DigitAt(digits, 4) * 10 + DigitAt(digits, 5);
    // A month field of 41 to 52 means a 20xx year, and 21 to 32 an 18xx year, reversing MakeEgn.
    // QDate::isValid then rejects a month over 12 or a day the month lacks, so a month field of 13
    // fails before the check digit is compared.
    if (month > 40) {
        year += 2000;
        month -= 40;
    } else if (month > 20) {
        year += 1800;
        month -= 20;
    } else {
        year += 1900;
    }
    return QDate::isValid(year, month, day) && DigitAt(digits, 9) == EgnCheck(digits.left(9));
}

bool LnchValid(QStringView digits) {
    // Only length, digits and the check digit are tested; no date is read.
    return AllDigits(digits, 10) && DigitAt(digits, 9) == LnchCheck(digits.left(9));
}

bool EikValid(QStringView digits) {
    // Nine digits are checked by EikCheck alone. Thirteen digits must pass that same check on the
    // ninth digit and then EikBranchCheck on the last. Every other length fails.
    if (AllDigits(digits, 9))
        return DigitAt(digits, 8) == EikCheck(digits.left(8));
    return AllDigits(digits, 13) && DigitAt(digits, 8) == EikCheck(digits.left(8)) &&
           DigitAt(digits, 12) == EikBranchCheck(digits.left(12));
}

bool LuhnValid(QStringView digits) {
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    // Empty text fails even though its sum, 0, is a multiple of 10.
    return !digits.isEmpty() && LuhnSum(digits) % 10 == 0;
}

bool IbanValid(QStringView compact) {
    // Text shorter than 15 characters fails before any remainder is computed. Otherwise the
    // remainder must be exactly 1.
    return compact.size() >= 15 && IbanRemainder(compact.toString()) == 1;
}

bool AnyIdentifierAccepts(QStringView digits) {
    // Order matters here. A nine-digit string starting with 0 counts as a phone number before EIK
    // is tried. Every ten-digit string returns after the ЕГН, ЛНЧ and other-VAT checks without
    // reaching Luhn. Lengths 13 to 19 go to Luhn, and 13 digits are tried as an EIK first.
    const qsizetype n = digits.size();
    // A phone number's shape: 0 and a landline's 8 digits, or 0 and a mobile's 9.
    if (n == 9 && digits[0] == u'0')
        return true;
    if (n == 10 &&
        (digits.startsWith(u"087") || digits.startsWith(u"088") || digits.startsWith(u"089")))
        return true;
    if (n == 9 || n == 13)
        if (EikValid(digits))
            return true;
    if (n == 10)
        return EgnValid(digits) || LnchValid(digits) || OtherPersonVatValid(digits);
    return n >= 13 && n <= 19 && LuhnValid(digits);
}

// ---- Places ----

QString MakeAddress(TRandom& random) {
    // The town comes first and the street second, on one line; MakeAddressLines returns the same
    // parts the other way round, as two lines.
    const TAddressParts parts = MakeAddressParts(random);
    return parts.town + QStringLiteral(", ") + parts.street;
}

QStringList MakeAddressLines(TRandom& random) {
    const TAddressParts parts = MakeAddressParts(random);
    return {parts.street, parts.town};
}

QString MakeRegisteredAddress(TRandom& random) {
    // A quarter of seats share one fixed Sofia address with a house number from 2 to 80; the rest
    // come from kSurnameTowns.
    if (random.Chance(0.25))
        return QStringLiteral("гр. София 1407, бул. „Черни връх“ № %1").arg(random.Between(2, 80));
    const auto& town = kSurnameTowns[random.Below(int(std::size(kSurnameTowns)))];
    return QStringLiteral("гр. %1 %2, %3")
        .arg(QString::fromUtf16(town[0]), QString::fromUtf16(town[1]), QString::fromUtf16(town[2]));
}

QString MakeTown(TRandom& random) {
    // Only the city's name is used, with no postcode.
    return QStringLiteral("гр. ") + QString::fromUtf16(PickCity(random).name);
}

// ---- People ----

QString TPerson::InitialsAndFamily() const {
    // Puts the given name and patronymic as initials before the family name, as in "И. П. Петров";
    // FamilyAndInitials puts the family first and leaves no space between the initials.
    return QStringLiteral("%1. %2. %3").arg(given.left(1), patronymic.left(1), family);
}

QString TPerson::FamilyAndInitials() const {
    return QStringLiteral("%1 %2.%3.").arg(family, given.left(1), patronymic.left(1));
}

// Both names go through Latin and are lowercased. Form 2 appends the birth year modulo 100 without
// padding, so 2004 adds "4", not "04".
QString TPerson::MailLocal(TRandom& random) const {
    const QString first = Latin(given).toLower();
    const QString last = Latin(family).toLower();
    switch (random.Below(5)) {
    case 0:
        return first + u'.' + last;
    case 1:
        return first.left(1) + u'.' + last;
    case 2:
        return first + last + QString::number(birth.year() % 100);
    case 3:
        return last + u'_' + first.left(1);
    default:
        return first + u'_' + last.left(1);
    }
}

TPerson MakePerson(TRandom& random, int sex, const QStringList& avoid) {
    TPerson person;
    // A negative sex draws the sex at random, 1 means male and any other value means female.
    person.male = sex < 0 ? random.Chance(0.5) : sex == 1;
    // The father is drawn for either sex; only his patronymic is used.
    const TGivenMale& father = kMaleNames[random.Below(int(std::size(kMaleNames)))];
    if (person.male) {
        // Rarer names are the later ones: a quarter of people have one of them.
        const int common = int(std::size(kMaleNames)) - 12;
        const int at = random.Chance(0.25) ? common + random.Below(12) : random.Below(common);
        person.given = QString::fromUtf16(kMaleNames[at].name);
    } else {
        const int common = int(std::size(kFemaleNames)) - 10;
        const int at = random.Chance(0.25) ? common + random.Below(10) : random.Below(common);
        person.given = QString::fromUtf16(kFemaleNames[at]);
    }
    // A given name already taken is drawn again, like a family name.
    for (int tries = 0; avoid.contains(person.given) && tries < 50; ++tries)
        person.given =
            person.male
                ? QString::fromUtf16(kMaleNames[random.Below(int(std::size(kMaleNames)))].name)
                : QString::fromUtf16(kFemaleNames[random.Below(int(std::size(kFemaleNames)))]);
    // The given name is redrawn at most 50 times against avoid, after which a taken name can
    // remain. The family name is redrawn with no limit until it is neither in avoid nor the same
    // as the father's patronymic, which would repeat the same word twice in the full name.
    QString masculine;
    do {
        masculine = QString::fromUtf16(kFamilies[random.Below(int(std::size(kFamilies)))]);
    } while (avoid.contains(masculine) || masculine == QString::fromUtf16(father.patronymic));
    const QString patronymic = QString::fromUtf16(father.patronymic);
    // Women take the feminine forms of both names, while familyPlural is always built from the
    // masculine form.
    person.patronymic = person.male ? patronymic : Feminine(patronymic);
    person.family = person.male ? masculine : Feminine(masculine);
    person.familyPlural = Plural(masculine);
    // Days stop at 28 so the date exists in every month.
    person.birth = QDate(random.Between(1940, 2004), random.Between(1, 12), random.Between(1, 28));
    person.egn = MakeEgn(random, person.birth, person.male);
    return person;
}

QString MasculineFamily(const TPerson& person) {
    // For a woman, the masculine form is found by looking for the family whose Feminine form
    // matches hers. A name outside kFamilies is returned as it stands.
    if (person.male)
        return person.family;
    for (const char16_t* family : kFamilies)
        if (Feminine(QString::fromUtf16(family)) == person.family)
            return QString::fromUtf16(family);
    return person.family;
}

QString Latin(const QString& cyrillic) {
    // The table is indexed by a letter's offset from а and covers the 32 letters from а to я in
    // order.
    static const char* const table[] = {
        "a", "b", "v", "g", "d", "e", "zh", "z",  "i",  "y",   "k", "l", "m", "n", "o",  "p",
        "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sht", "a", "",  "y", "e", "yu", "ya"};
    QString latin;
    for (qsizetype k = 0; k < cyrillic.size(); ++k) {
        const QChar c = cyrillic[k];
        const QChar lower = c.toLower();
        // Characters outside а to я after lowering, such as Latin letters, digits and spaces, are
        // copied unchanged.
        if (lower < u'а' || lower > u'я') {
            latin += c;
            continue;
        }
        // "-ия" at the end of a word is "-ia".
        const bool endOfWord = k + 1 >= cyrillic.size() || !cyrillic[k + 1].isLetter();
        // By this rule "Мария" becomes "Maria" instead of ending in "ya".
        QString part = lower == u'я' && endOfWord && k > 0 && cyrillic[k - 1].toLower() == u'и'
                           ? QStringLiteral("a")
                           : QString::fromLatin1(table[lower.unicode() - u'а']);
        // A capital followed by another capital is taken as part of a word in capitals, and the
        // whole part is upper-cased. Otherwise only the part's first letter is capital, so Ж gives
        // ZH in ЖЕКО but Zh in Жеко.
        if (c.isUpper()) {
            const bool wordInCapitals = k + 1 < cyrillic.size() && cyrillic[k + 1].isUpper();
            part = wordInCapitals ? part.toUpper() : part.left(1).toUpper() + part.mid(1);
        }
        latin += part;
    }
    return latin;
}

QString NumericDate(const QDate& date) {
    // Day and month are padded to two digits and the year is written as it stands, joined by dots:
    // day 5 of month 3 gives 05.03. followed by the year.
    return QStringLiteral("%1.%2.%3")
        .arg(TwoDigits(date.day()), TwoDigits(date.month()))
        .arg(date.year());
}

QString WordDate(const QDate& date) {
    // The day is not padded, and the month is written as its word.
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(QString::fromUtf16(kMonths[date.month() - 1]))
        .arg(date.year());
}

QString SpelledDate(const QDate& date) {
    // The words "две хиляди" are fixed, and only the year's last two digits go to YearOrdinal.
    return QStringLiteral("%1 %2 две хиляди %3 година")
        .arg(DayOrdinal(date.day()), QString::fromUtf16(kMonths[date.month() - 1]),
             YearOrdinal(date.year() % 100));
}

QString MonthName(int month) {
    // The month must be from 1 to 12.
    return QString::fromUtf16(kMonths[month - 1]);
}

QString Amount(double value) {
    // Rounds to whole cents first, so 1234567.891 becomes 123456789 cents and is written 1 234
    // 567,89. The thousands groups are split by no-break spaces, and the cents follow a comma.
    const qint64 cents = qint64(std::llround(value * 100));
    QString whole = QString::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QChar(0x00A0));
    return whole + u',' + TwoDigits(int(cents % 100));
}

// ---- Companies ----

TBank MakeBank(TRandom& random) {
    // Each row holds the bank's name, the four-letter code that MakeIban places after the check
    // digits, and the BIC, so the three always belong to the same bank.
    static const char16_t* const banks[][3] = {
        {u"Банка ДСК", u"STSA", u"STSABGSF"},
        {u"УниКредит Булбанк", u"UNCR", u"UNCRBGSF"},
        {u"Обединена българска банка", u"UBBS", u"UBBSBGSF"},
        {u"Първа инвестиционна банка", u"FINV", u"FINVBGSF"},
        {u"Пощенска банка", u"BPBI", u"BPBIBGSF"},
        {u"Централна кооперативна банка", u"CECB", u"CECBBGSF"}};
    const auto& bank = banks[random.Below(int(std::size(banks)))];
    return {QString::fromUtf16(bank[0]), QString::fromUtf16(bank[1]), QString::fromUtf16(bank[2])};
}

TCompany MakeCompany(TRandom& random, const QStringList& avoid) {
    static const char16_t* const names[] = {u"„Техносвят“ ЕООД",    u"„Балкан Консулт“ ООД",
                                            u"„Родопа Трейд“ ЕООД", u"„Дунав Логистик“ ООД",
                                            u"„Витоша Софт“ ЕООД",  u"„Странджа Агро“ ООД",
                                            u"„Пирин Строй“ АД",    u"„Искър Инженеринг“ ООД",
                                            u"„Арда Фуудс“ ЕООД",   u"„Марица Електрик“ ООД"};
    TCompany company;
    // The name is redrawn until it is not in avoid, and the manager is drawn against the same
    // list.
    do {
        company.name = QString::fromUtf16(names[random.Below(int(std::size(names)))]);
    } while (avoid.contains(company.name));
    company.eik = MakeEik(random);
    company.seat = MakeRegisteredAddress(random);
    company.manager = MakePerson(random, -1, avoid);
    const TBank bank = MakeBank(random);
    company.bank = bank.name;
    // The IBAN is built from the drawn bank's code, so it matches company.bank and company.bic.
    company.iban = MakeIban(random, bank.code);
    company.bic = bank.bic;
    return company;
}

} // namespace inkveil::corpus
