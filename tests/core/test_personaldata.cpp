// Personal data found by its shape and the words around it: addresses, birth dates, numbers of
// identity documents, registration plates and VINs. Each table holds what must be found, what
// OCR misreads and must still be found, and look-alikes that must be left.

#include "identifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkveil {
namespace {

std::string ToUtf8(QStringView text) {
    return text.toUtf8().toStdString();
}

struct FindCase {
    std::u16string text;
    std::vector<std::u16string> hits; // each as the text prints it
    bool recognised = false;          // the text was read by OCR
};

// The finders are reached as the search reaches them, by their kind. The hits' texts must come
// in order, with their spans ascending and apart.
void ExpectFinds(TIdentifier kind, const std::vector<FindCase>& cases) {
    for (const FindCase& c : cases) {
        const QStringView text(c.text);
        SCOPED_TRACE((c.recognised ? "recognised \"" : "\"") + ToUtf8(text) + "\"");
        const std::vector<TTextSpan> spans = FindIdentifier(kind, text, c.recognised);
        std::vector<std::string> found;
        qsizetype after = 0;
        for (const TTextSpan& span : spans) {
            EXPECT_GE(span.start, after);
            EXPECT_GT(span.length, 0);
            EXPECT_LE(span.start + span.length, text.size());
            after = span.start + span.length;
            found.push_back(ToUtf8(text.mid(span.start, span.length)));
        }
        std::vector<std::string> expected;
        for (const std::u16string& hit : c.hits)
            expected.push_back(ToUtf8(hit));
        EXPECT_EQ(found, expected);
    }
}

constexpr bool kRecognised = true;

TEST(Addresses, FromTheFirstMarkerToTheLastNumberOrName) {
    ExpectFinds(
        TIdentifier::Address,
        {
            {u"с адрес: гр. София 1000, ж.к. „Младост 1“, бл. 15, вх. А, ет. 3, ап. 7.",
             {u"гр. София 1000, ж.к. „Младост 1“, бл. 15, вх. А, ет. 3, ап. 7"}},
            {u"живущ на ул. „Шипка“ № 12", {u"ул. „Шипка“ № 12"}},
            {u"от с. Бистрица, общ. Столична, обл. София.",
             {u"с. Бистрица, общ. Столична, обл. София"}},
            {u"гр. Пловдив, бул. „Христо Ботев“ 12;", {u"гр. Пловдив, бул. „Христо Ботев“ 12"}},
            // The words written whole, in any case.
            {u"град Варна, улица „Цар Симеон“, блок 3, вход Б, етаж 2, апартамент 5",
             {u"град Варна, улица „Цар Симеон“, блок 3, вход Б, етаж 2, апартамент 5"}},
            {u"село Горна Малина, община Горна Малина, област София",
             {u"село Горна Малина, община Горна Малина, област София"}},
            {u"Гр. Русе, Ул. Борисова 5", {u"Гр. Русе, Ул. Борисова 5"}},
            {u"ГР. СОФИЯ, УЛ. „ШИПКА“ № 12", {u"ГР. СОФИЯ, УЛ. „ШИПКА“ № 12"}},
            {u"гр. Русе, р-н Възраждане", {u"гр. Русе, р-н Възраждане"}},
            {u"гр. София, жилищен комплекс „Люлин“, квартал 5",
             {u"гр. София, жилищен комплекс „Люлин“, квартал 5"}},
            // Quotes of every kind, names without quotes, numbers with a letter.
            {u"ул. \"Раковски\" 12А, ет. 4", {u"ул. \"Раковски\" 12А, ет. 4"}},
            {u"бул. «Витоша» № 5", {u"бул. «Витоша» № 5"}},
            {u"бул. “Витоша” № 5", {u"бул. “Витоша” № 5"}},
            {u"бул. Цариградско шосе 115, ет. 2", {u"бул. Цариградско шосе 115, ет. 2"}},
            {u"ж.к. Младост 1, бл. 15Б, ап. 12", {u"ж.к. Младост 1, бл. 15Б, ап. 12"}},
            {u"ул. Ген. Гурко 5", {u"ул. Ген. Гурко 5"}},
            {u"бул. „6-ти септември“ 167", {u"бул. „6-ти септември“ 167"}},
            {u"ул. 6-ти септември 3, ап. 2", {u"ул. 6-ти септември 3, ап. 2"}},
            {u"ж. к. „Тракия“, бл. 12-14", {u"ж. к. „Тракия“, бл. 12-14"}},
            {u"гр.София, ул.Шипка №12", {u"гр.София, ул.Шипка №12"}},
            // Post codes before or after the town, or after their own words.
            {u"адрес: 1000 София, ул. Шипка 12", {u"1000 София, ул. Шипка 12"}},
            {u"адрес: Велико Търново 5000, ул. „Раковски“ 3",
             {u"Велико Търново 5000, ул. „Раковски“ 3"}},
            {u"п.к. 4000, гр. Пловдив, ул. „Гладстон“ 7",
             {u"п.к. 4000, гр. Пловдив, ул. „Гладстон“ 7"}},
            // Across line breaks.
            {u"гр. София,\nж.к. „Люлин 5“,\nбл. 512", {u"гр. София,\nж.к. „Люлин 5“,\nбл. 512"}},
            // One street-level part with its name or number is an address.
            {u"на ул. „Шипка“ се", {u"ул. „Шипка“"}},
            {u"в кв. „Лозенец“", {u"кв. „Лозенец“"}},
            {u"пред бл. 15", {u"бл. 15"}},
            // Two addresses.
            {u"ул. Шипка 12 и ул. Раковски 5", {u"ул. Шипка 12", u"ул. Раковски 5"}},
        });
}

TEST(Addresses, NumberSignAsTheSearchAndOcrReadIt) {
    ExpectFinds(
        TIdentifier::Address,
        {
            // "№" is "No" in the searched text: the house number stays on the address.
            {u"Ганчева бул. „Никола Вапцаров“ No 135, гр. Стара Загора 6003 Относно:",
             {u"бул. „Никола Вапцаров“ No 135, гр. Стара Загора 6003"}},
            {u"с адрес: гр. Плевен 5803, ул. „Цар Самуил“ No 99. Предявени",
             {u"гр. Плевен 5803, ул. „Цар Самуил“ No 99"}},
            {u"с настоящ адрес: гр. Габрово 5300, ул. „Солунска“ No. 11Б, тел. 0883 990 946",
             {u"гр. Габрово 5300, ул. „Солунска“ No. 11Б"}},
            // OCR's "№", quotes, markers and specks between parts.
            {u"бул. „Никола Вапцаров“ Ne 135, гр. Стара Загора 6003",
             {u"бул. „Никола Вапцаров“ Ne 135, гр. Стара Загора 6003"}},
            {u"ул. ,,Шипка“ Мо 12, ет. 3", {u"ул. ,,Шипка“ Мо 12, ет. 3"}},
            {u"ул. \"Шипка“ Хо 12", {u"ул. \"Шипка“ Хо 12"}},
            {u"с адрес: rp. Плевен 5803, ул. „Цар Самуил“ No 99.",
             {u"rp. Плевен 5803, ул. „Цар Самуил“ No 99"}},
            {u"Адрес: гр. Благоевград 2700, жк. „Струмеко“, „бл. 6, вх.2, ет: 12, ап.19 Тел.:",
             {u"гр. Благоевград 2700, жк. „Струмеко“, „бл. 6, вх.2, ет: 12, ап.19"}},
            {u"с постоянен адрес: гр. Плевен 5803,. ж.к. „Мара Денчева“, бл. 107, вх. 1",
             {u"гр. Плевен 5803,. ж.к. „Мара Денчева“, бл. 107, вх. 1"}},
            {u"гр. Благоевград 2700, ж.к. „Струмско“, бл. 274, вх. b, ет. 4, -an. 28, чрез",
             {u"гр. Благоевград 2700, ж.к. „Струмско“, бл. 274, вх. b, ет. 4, -an. 28"}},
            {u"с адрес: с. „Брестовица, общ. Родопи, обл. Пловдив, ул. „Македония“ Ne 53. Пре",
             {u"с. „Брестовица, общ. Родопи, обл. Пловдив, ул. „Македония“ Ne 53"}},
            {u"Постоянен адрес rp. Ямбол 8600, ж.к. „Каргона“, бл. 359, вх 2. ет. 1, ап. 96 Тел",
             {u"rp. Ямбол 8600, ж.к. „Каргона“, бл. 359, вх 2. ет. 1, ап. 96"}},
            {u"с постоянен адрес: с. Арбанаси, общ. Велико Търново, 0бл. Велико Търново, ул. "
             u"„Оборище“ Ne 41B, тел.",
             {u"с. Арбанаси, общ. Велико Търново, 0бл. Велико Търново, ул. „Оборище“ Ne 41B"}},
            // A field whose value OCR lost; a comma for the opening quote, Latin capitals for
            // Cyrillic; a street's marker without its stop before a quote, "Ме" for "№".
            {u"Постоянен адрес: гр. Ямбол 8600, ж.к. „Каргона“, бл. 359, вх. ет. 1, ап. 96 Тел",
             {u"гр. Ямбол 8600, ж.к. „Каргона“, бл. 359, вх. ет. 1, ап. 96"}},
            {u"Адрес: гр. Благоевград 2700, жк. ,CTPYMCKO\", бл. 6, вх. 2, ет. 12, ап. 19 Тел.:",
             {u"гр. Благоевград 2700, жк. ,CTPYMCKO\", бл. 6, вх. 2, ет. 12, ап. 19"}},
            {u"с адрес: гр. Плевен 5803, ул „Цар Самуил“ Ме 99, да заплати",
             {u"гр. Плевен 5803, ул „Цар Самуил“ Ме 99"}},
            // A speck between a town and its post code, read as a stop and a stray letter; a
            // comma there as printed.
            {u"с постоянен. адрес: гр. Таброво. и 5300, ул. „Солунска“ No 1Б, тел. 0883 990 946",
             {u"гр. Таброво. и 5300, ул. „Солунска“ No 1Б"}},
            {u"с адрес гр. Габрово, 5300, ул. „Солунска“ № 11Б",
             {u"гр. Габрово, 5300, ул. „Солунска“ № 11Б"}},
            // The sign of a decision's or an invoice's number starts no address.
            {u"РЕШЕНИЕ No 25104 гр. Самоков, 12.01.2024 г.", {}},
            {u"Фактура Ne 0000239441 от 17.03.2024 г.", {}},
            {u"ДДС No: BG268410851", {}},
        });
}

TEST(Addresses, EndAtTheNextRoleIdentifierOrSentence) {
    ExpectFinds(
        TIdentifier::Address,
        {
            {u"гр. София, ж.к. „Младост 1“, бл. 15, ап. 7, ЕГН 7501020018",
             {u"гр. София, ж.к. „Младост 1“, бл. 15, ап. 7"}},
            {u"гр. София, ул. „Шипка“ № 12, тел. 0888123456", {u"гр. София, ул. „Шипка“ № 12"}},
            {u"гр. София, ул. „Шипка“ № 12 и ответника Петър Иванов",
             {u"гр. София, ул. „Шипка“ № 12"}},
            {u"гр. София, ул. „Шипка“ 12. Ответникът", {u"гр. София, ул. „Шипка“ 12"}},
            {u"с. Бистрица, общ. Столична, л.к. № 645123456", {u"с. Бистрица, общ. Столична"}},
            // A house number is never the start of a date or a case number.
            {u"гр. София, ул. Шипка, 12.03.2024 г.", {u"гр. София, ул. Шипка"}},
            {u"ул. Шипка № 1234/2023 г.", {u"ул. Шипка"}},
        });
}

TEST(Addresses, TownsAloneAndInstitutionsLeft) {
    ExpectFinds(
        TIdentifier::Address,
        {
            // A town alone, with or without its post code.
            {u"гр. София, 12.03.2024 г.", {}},
            {u"РАЙОНЕН СЪД – ГР. СОФИЯ", {}},
            {u"гр. Пловдив 4000", {}},
            {u"п.к. 4000, гр. Пловдив", {}},
            // "С." is an initial, not a village.
            {u"И. С. Петров, гр. София", {}},
            // Numbers that are no address.
            {u"гр. д. № 1234/2023 г. по описа на СРС", {}},
            {u"Фактура № 0000012345", {}},
            {u"сумата от 1 234,56 лв.", {}},
            {u"имот с идентификатор 68134.905.1234.1.5", {}},
            {u"площ 85 кв.м., ет. 3", {}},
            {u"вх. № 1234/12.03.2024 г.", {}},
            {u"гр. София, вх. № 1234/12.03.2024 г.", {}},
            {u"Изх. Ме CR-152002 / 04.01.2024 г., Вх. Ле 94-00-1034", {}},
            {u"с. 12 от протокола", {}},
            // Institutions' addresses.
            {u"Софийски районен съд, гр. София, бул. „Цар Борис III“ № 54", {}},
            {u"РАЙОНЕН СЪД – ПЛОВДИВ гр. Пловдив, бул. „6-ти септември“ 167", {}},
            {u"„Алфа“ ЕООД, ЕИК 175074752, със седалище и адрес на управление гр. София, "
             u"ул. „Шипка“ № 12, представлявано от управителя",
             {}},
            {u"„Банка ДСК“ ЕАД, гр. София, ул. „Московска“ № 19", {}},
            {u"Министерство на правосъдието, гр. София, ул. „Славянска“ № 1", {}},
            {u"„Бета“ ООД със седалище в гр. Пловдив, ул. „Гладстон“ 7", {}},
            // A person's address beside an institution's.
            {u"Иван Петров, ЕГН 7501020018, с адрес гр. София, ж.к. „Младост 1“, бл. 15, срещу "
             u"„Алфа“ ООД, със седалище и адрес на управление гр. Пловдив, ул. „Гладстон“ 7",
             {u"гр. София, ж.к. „Младост 1“, бл. 15"}},
            {u"„Алфа“ ООД, представлявано от Иван Петров, с адрес гр. София, ул. Шипка 12",
             {u"гр. София, ул. Шипка 12"}},
            {u"Пред съда се яви Иван Петров от гр. София, ул. „Шипка“ 12",
             {u"гр. София, ул. „Шипка“ 12"}},
            {u"Районен съд – Самоков Р Е Ш И: ОСЪЖДА АСЕН КИРИЛОВ СЛАВОВ, ЕГН 8205280009, с "
             u"адрес: гр. Плевен 5803, ул. „Цар Самуил“ No 99, да заплати",
             {u"гр. Плевен 5803, ул. „Цар Самуил“ No 99"}},
            // An institution's address as OCR reads it.
            {u"Районен съд - Самоков, тр. Самоков 2000, ул. „Македония“ Ne 44 РЕШЕНИЕ", {}},
            {u"Име: „Арда Фуудс“ ЕООД EVK: 268410851. „ДДС Мо: BG268410851 Адрес: гр. Петрич "
             u"2850, ул. „Цар Борис HI\" No +8",
             {}},
            {u"Първа инвестиционна банка АД, ЕИК 174430932, седалище и адрес на управле ние: гр "
             u"Петрич 2850, ул. „Цар Борис Ne 18, BIC FINVBGSF",
             {}},
        });
}

TEST(Addresses, InvoiceFieldsOfCompaniesAndPeople) {
    ExpectFinds(
        TIdentifier::Address,
        {
            // Two parties side by side, their lines interleaved: the n-th "Адрес:" is the
            // party's of the n-th identifier.
            {u"ПОЛУЧАТЕЛ ДОСТАВЧИК Име: „Витоша Софт“ ЕООД Име: „Арда Фуудс“ ЕООД ЕИК: 296286161 "
             u"ЕИК: 268410851 ДДС No: BG296286161 ДДС No: BG268410851 Адрес: гр. Самоков 2000, "
             u"ул. „Македония“ No Адрес: гр. Петрич 2850, ул. „Цар Борис III“ No 44 18 МОЛ:",
             {}},
            {u"ПОЛУЧАТЕЛ ДОСТАВЧИК Име: Цветан Трифонов Стефанов Име: „Арда Фуудс“ ЕООД ЕГН: "
             u"9310156507 ЕИК: 268410851 Адрес: гр. Благоевград 2700, ж.к. „Струмско“, ДДС No: "
             u"BG268410851 бл. 6, вх. 2, ет. 12, ап. 19 Адрес: гр. Петрич 2850, ул. „Цар Борис "
             u"III“ No Тел.: 0872328840 18 МОЛ: Жеко Стоянов",
             {u"гр. Благоевград 2700, ж.к. „Струмско“", u"бл. 6, вх. 2, ет. 12, ап. 19"}},
            // One party after the other.
            {u"Име: Иван Петров ЕГН: 7501020018 Адрес: гр. София, ул. Шипка 12 Име: „Алфа“ ООД "
             u"ЕИК: 175074752 Адрес: гр. Пловдив, ул. „Гладстон“ 7",
             {u"гр. София, ул. Шипка 12"}},
            {u"Получател: „Алфа“ ООД, ЕИК: 175074752, Адрес: гр. Пловдив, ул. „Гладстон“ 7", {}},
            // A company's ЕИК in prose leaves the address of the person who acts for it.
            {u"„Алфа“ ООД, ЕИК 175074752, представлявано от Иван Петров, с адрес: гр. София, "
             u"ул. Шипка 12",
             {u"гр. София, ул. Шипка 12"}},
            // Fields far apart belong to different blocks.
            {u"ЕИК: 175074752" + std::u16string(300, u' ') + u"Адрес: гр. София, ул. Шипка 12",
             {u"гр. София, ул. Шипка 12"}},
        });
}

TEST(BirthDates, AfterTheWordsThatIntroduceThem) {
    ExpectFinds(TIdentifier::BirthDate,
                {
                    {u"роден на 12.03.1985 г. в гр. София", {u"12.03.1985 г."}},
                    {u"родена на 1 март 1985 г.", {u"1 март 1985 г."}},
                    {u"Иван Петров, р. 12.03.1985, ЕГН", {u"12.03.1985"}},
                    {u"дата на раждане: 12/03/1985", {u"12/03/1985"}},
                    {u"рождена дата 1985-03-12", {u"1985-03-12"}},
                    {u"роден(а) на 05.11.1990г.", {u"05.11.1990г."}},
                    {u"Роден на 5.11.1990 год., гр. Русе", {u"5.11.1990 год."}},
                    {u"роден в гр. Пловдив на 12.III.1985 г.", {u"12.III.1985 г."}},
                    {u"родена във Велико Търново на 12-03-1985", {u"12-03-1985"}},
                    {u"Дата на раждане (ден, месец, година): 29.02.2004", {u"29.02.2004"}},
                    {u"Дата и място на раждане: гр. Пловдив, 12.03.1985 г.", {u"12.03.1985 г."}},
                    {u"роден на 12. 03. 1985 г.", {u"12. 03. 1985 г."}},
                    {u"родени на 01.01.1950 г. и 02.02.1952 г.", {u"01.01.1950 г."}},
                    // Dates that do not exist, or not introduced.
                    {u"роден на 31.02.1985 г.", {}},
                    {u"роден на 29.02.1985 г.", {}},
                    {u"роден на 12.13.1985 г.", {}},
                    {u"р. 1985 г.", {}},
                    {u"роден на 12.03.19851", {}},
                    {u"роден брат на ищеца, който на 12.03.2024 г. подписа", {}},
                    {u"гр. София, 12.03.2024 г.", {}},
                    {u"Решение от 12.03.2024 г. по гр. д. № 1234/2023 г.", {}},
                    {u"Дата на раждане: 12.03.1985, дата на подаване: 01.02.2024", {u"12.03.1985"}},
                    // A form's digit per box.
                    {u"Дата на раждане: 0 3 . 0 1 . 1 9 4 8 Лична карта No: 628214287",
                     {u"0 3 . 0 1 . 1 9 4 8"}},
                    {u"Дата на раждане: 0 3 / 0 1 / 1 9 4 8", {u"0 3 / 0 1 / 1 9 4 8"}},
                    {u"Дата на раждане: 3 1 . 0 2 . 1 9 8 5", {}},
                    {u"Дата на подаване: 0 3 . 0 1 . 2 0 2 4", {}},
                    // The boxes as OCR reads them: digits, box lines, letters for digits.
                    {u"Дата на раждане: го | з 0 1 а 19 4 8. : : (ден, месец, година) Лична",
                     {u"го | з 0 1 а 19 4 8."}},
                    {u"Дата на раждане (ден, месец, година): |0 |3 0 1 1 9 4 8 Лична карта",
                     {u"|0 |3 0 1 1 9 4 8"}},
                    {u"Дата на раждане: не е посочена", {}},
                    {u"Дата на раждане: 12 г. Адрес", {}},
                    {u"роден на 0 3 0 1 19 4 8", {}},
                });
}

TEST(BirthDates, TheDateThatANearbyEgnHolds) {
    const std::u16string sameSentence =
        u"Иван Петров Георгиев, ЕГН 7501020018, с постоянен адрес гр. София 1000, ж.к. "
        u"„Младост 1“, бл. 15, вх. А, ет. 3, ап. 7, притежаващ лична карта № 645123456 (02.01.1975 "
        u"г.)";
    const std::u16string nextSentence =
        u"Ищецът, ЕГН 7501020018, претендира обезщетение за имуществени вреди. Вещото лице е "
        u"изготвило заключение на 02.01.1975 г.";
    const std::u16string far = u"ЕГН 7501020018" + std::u16string(401, u' ') + u"02.01.1975";
    ExpectFinds(TIdentifier::BirthDate,
                {
                    {u"Иван Петров, ЕГН 7501020018, 02.01.1975 г.", {u"02.01.1975 г."}},
                    {u"02.01.1975 г., ЕГН 7501020018", {u"02.01.1975 г."}},
                    {u"ЕГН 7501020018 / 2 януари 1975", {u"2 януари 1975"}},
                    {u"ЕГН 0550290476 (29.10.2005)", {u"29.10.2005"}}, // month +40: 2000s
                    {u"ЕГН 8032056031, 05.12.1880", {u"05.12.1880"}},  // month +20: 1800s
                    {u"роден на 02.01.1975 г., ЕГН 7501020018", {u"02.01.1975 г."}},
                    // Another date beside the ЕГН, an ЕГН that fails its check, one far away.
                    {u"ЕГН 7501020018, подписан на 12.03.2024 г.", {}},
                    {u"ЕГН 7501020019, 02.01.1975", {}},
                    {u"ЕГН 0550290476, 29.10.1905", {}},
                    // Farther than a few words: in the same sentence only.
                    {sameSentence, {u"02.01.1975 г."}},
                    {nextSentence, {}},
                    {far, {}},
                });
}

TEST(DocumentNumbers, AfterTheWordsThatNameTheDocument) {
    const std::u16string far = u"лична карта" + std::u16string(41, u' ') + u"645123456";
    ExpectFinds(
        TIdentifier::Document,
        {
            {u"лична карта № 645123456, издадена на 12.03.2019 г. от МВР – София", {u"645123456"}},
            {u"л.к. AA1234567", {u"AA1234567"}},
            {u"Л. К. № 645123456", {u"645123456"}},
            {u"ЛК: 645123456", {u"645123456"}},
            {u"л.к. No 645123456", {u"645123456"}},
            {u"л.к. номер: 645123456", {u"645123456"}},
            {u"документ за самоличност 645123456", {u"645123456"}},
            {u"паспорт № 382012345", {u"382012345"}},
            {u"паспорт N AB1234567", {u"AB1234567"}},
            {u"СУМПС № 285123456", {u"285123456"}},
            {u"свидетелство за управление на МПС № 285123456", {u"285123456"}},
            {u"шофьорска книжка 285123456", {u"285123456"}},
            {u"№ 645123456, издадена от МВР", {u"645123456"}},
            {u"л.к. №645123456 и паспорт №382012345", {u"645123456", u"382012345"}},
            // Older passports: one or two capitals and 6 to 8 digits.
            {u"паспорт № E1234567", {u"E1234567"}},
            {u"задграничен паспорт: AB123456", {u"AB123456"}},
            {u"паспорта си № K12345678", {u"K12345678"}},
            {u"л.к. E1234567", {}},
            {u"паспорт № E12345", {}},
            // The letters typed in Cyrillic.
            {u"л.к. АА1234567", {u"АА1234567"}},
            // No word for a document, or one too far or cut off by another number.
            {u"номер 645123456", {}},
            {far, {}},
            {u"645123456 лична карта", {}},
            {u"лична карта, ЕИК 175074752", {}},
            {u"лична карта, издадена на 12.03.2019 г., 645123456", {}},
            // "№" of other papers and identifiers.
            {u"Фактура № 000012345", {}},
            {u"Фактура № 0000012345", {}},
            {u"Договор № 123456789", {}},
            {u"гр. д. № 123456789", {}},
            {u"ЕИК № 175074752", {}},
            // Not a document's shape, or a piece of something longer.
            {u"л.к. 6451234567", {}},
            {u"л.к. 645123456-12", {}},
            {u"л.к. AAA1234567", {}},
            {u"л.к. aa1234567", {}},
            {u"л.к. 64512345б", {}},
        });
}

TEST(DocumentNumbers, MisreadByOcr) {
    ExpectFinds(TIdentifier::Document,
                {
                    {u"л.к. АА1234567", {u"АА1234567"}, kRecognised},
                    {u"лична карта № 64512345б", {u"64512345б"}, kRecognised},
                    {u"паспорт № 38O0l2345", {u"38O0l2345"}, kRecognised},
                    {u"л.к. AA12345б7", {u"AA12345б7"}, kRecognised},
                    {u"л.к. 645|23456", {u"645|23456"}, kRecognised},
                    {u"паспорт № ЕЗ4567В9", {u"ЕЗ4567В9"}, kRecognised},
                    // "№" as OCR reads it.
                    {u"Ne 645123456, издадена от МВР", {u"645123456"}, kRecognised},
                    {u"N° 645123456", {u"645123456"}, kRecognised},
                    {u"Мо 645123456, издадена от МВР", {u"645123456"}, kRecognised},
                    {u"Мо 645123456, издадена от МВР", {}},
                    // Mostly letters is no number, however OCR may misread.
                    {u"л.к. ОООSSОlll", {}, kRecognised},
                    {u"Фактура Ne 000012345", {}, kRecognised},
                    // A number OCR could not read, where the document's number stands; words
                    // there, and the same as printed text, are left.
                    {u"ЛНЧ 6420117739, паспорт Ne ee наричан по-долу", {u"ee"}, kRecognised},
                    {u"лична карта № ее, издадена от МВР", {u"ее"}, kRecognised},
                    {u"паспорт № и лична карта", {}, kRecognised},
                    {u"лична карта № не е издадена", {}, kRecognised},
                    {u"паспорт No ee наричан", {}},
                    {u"Фактура Ne ee", {}, kRecognised},
                });
}

TEST(Plates, RegionDigitsAndSeries) {
    ExpectFinds(TIdentifier::Plate,
                {
                    {u"лек автомобил с рег. № СА 1234 ВК", {u"СА 1234 ВК"}},
                    {u"В 1234 АН", {u"В 1234 АН"}},
                    {u"CB1234KA", {u"CB1234KA"}},
                    {u"РВ 5678 МН.", {u"РВ 5678 МН"}},
                    {u"СА-1234-ВК", {u"СА-1234-ВК"}},
                    {u"(CA 1234 BK)", {u"CA 1234 BK"}},
                    {u"Х 1234 В, ЕН 0001 ТХ", {u"Х 1234 В", u"ЕН 0001 ТХ"}},
                    {u"СА 1234 ВК и РВ 5678 МН", {u"СА 1234 ВК", u"РВ 5678 МН"}},
                    {u"СА1234\nВК", {u"СА1234\nВК"}},
                    // No series, a region that does not exist, letters plates do not use.
                    {u"СА 1234", {}},
                    {u"СА 1234 г.", {}},
                    {u"ВА 1234 ВК", {}},
                    {u"ЗА 1234 АВ", {}},
                    {u"СА 1234 ВГ", {}},
                    {u"са 1234 вк", {}},
                    // Digits other than four, or glued to more.
                    {u"СА 12345 ВК", {}},
                    {u"СА 123 ВК", {}},
                    {u"СА 1234 ВКХ", {}},
                    {u"2СА 1234 ВК", {}},
                    {u"СА 1234 ВК-12", {}},
                    {u"Фактура № 0000012345", {}},
                    {u"ISBN 978-954-1234-56", {}},
                    {u"СА 12З4 ВК", {}},
                    // A model's code of one letter, four digits, one letter, written solid.
                    {u"1 Монитор Dell P2422H 2 Книга", {}},
                    {u"Р 2422 Н", {u"Р 2422 Н"}},
                });
}

TEST(Plates, MisreadByOcr) {
    ExpectFinds(TIdentifier::Plate,
                {
                    {u"СА 12З4 ВК", {u"СА 12З4 ВК"}, kRecognised},
                    {u"СА 1О34 ВК", {u"СА 1О34 ВК"}, kRecognised},
                    {u"CA 5B78 PB", {u"CA 5B78 PB"}, kRecognised},
                    {u"С8 1234 ВК", {u"С8 1234 ВК"}, kRecognised}, // В read as 8
                    {u"СА 1234 0К", {u"СА 1234 0К"}, kRecognised}, // О read as 0
                    {u"С8 1234 ВК", {}},
                    // A series' capitals read as small letters; one small letter is a word.
                    {u"рег; Ne Т 0909 ky, идентификационен", {u"Т 0909 ky"}, kRecognised},
                    {u"СА 1234 вк", {u"СА 1234 вк"}, kRecognised},
                    {u"Т 0909 ky", {}},
                    {u"В 1999 с решение", {}, kRecognised},
                    {u"СА 1234 вкус", {}, kRecognised},
                    // Most of the four must still be digits, a letter in each letter group.
                    {u"СА ОООО ВК", {}, kRecognised},
                    {u"СА ВОSS ВК", {}, kRecognised},
                    {u"80 1234 ВК", {}, kRecognised},
                });
}

TEST(Vins, SeventeenCharactersEndingInFourDigits) {
    ExpectFinds(TIdentifier::Vin,
                {
                    {u"VIN: WVWZZZ1JZXW000001", {u"WVWZZZ1JZXW000001"}},
                    {u"рама № WDB2030461A123456, двигател", {u"WDB2030461A123456"}},
                    {u"(ZFA19900001234567)", {u"ZFA19900001234567"}},
                    {u"VIN-WVWZZZ1JZXW000001.", {u"WVWZZZ1JZXW000001"}},
                    // Digits alone, I, O or Q, no number at the end, lower case.
                    {u"сметка 12345678901234567", {}},
                    {u"WVWZZZ1JZXW00000I", {}},
                    {u"WVWZZZ1JZXW0000O1", {}},
                    {u"WVQZZZ1JZXW000001", {}},
                    {u"WVWZZZ1JZXWABCDEF", {}},
                    {u"WVWZZZ1JZXW00000A", {}},
                    {u"wvwzzz1jzxw000001", {}},
                    // Longer or shorter, or glued to more.
                    {u"XWVWZZZ1JZXW000001", {}},
                    {u"WVWZZZ1JZXW0000012", {}},
                    {u"WVWZZZ1JZXW00001", {}},
                    {u"WVWZZZ1JZXW000001-12", {}},
                    {u"ЖWVWZZZ1JZXW000001", {}},
                });
}

TEST(Vins, MisreadByOcr) {
    ExpectFinds(TIdentifier::Vin,
                {
                    {u"VIN WVWZZZ1JZXWOOOOO1", {u"WVWZZZ1JZXWOOOOO1"}, kRecognised},
                    {u"WVWZZZ1JZXW0000О1", {u"WVWZZZ1JZXW0000О1"}, kRecognised},
                    {u"WВWZZZ1JZXW000001", {u"WВWZZZ1JZXW000001"}, kRecognised},
                    {u"WVWZZZ1JZXW0000О1", {}},
                    // Forgiven only where the result holds: Q and I stay wrong.
                    {u"WVWZZZ1JZXWOOOOQ1", {}, kRecognised},
                    {u"WVWZZZ1JZXWOOOOOI", {}, kRecognised},
                    {u"OOOOOOOOOOOOOOOOO", {}, kRecognised},
                });
}

} // namespace
} // namespace inkveil
