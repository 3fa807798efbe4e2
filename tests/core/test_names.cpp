// Names of people in Bulgarian text: the lexicon sorted from a spelling dictionary, the names
// found by their forms and the words around them, the decoys left alone, and every other form
// of a name found once.

#include "names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace inkveil {
namespace {

std::string ToUtf8(QStringView text) {
    return text.toUtf8().toStdString();
}

// A span as "text@start", so that a wrong span shows both what and where.
std::string Shown(QStringView text, const TTextSpan& span) {
    return ToUtf8(text.mid(span.start, span.length)) + "@" + std::to_string(span.start);
}

std::vector<std::string> ShownAll(QStringView text, const std::vector<TTextSpan>& spans) {
    std::vector<std::string> shown;
    for (const TTextSpan& span : spans)
        shown.push_back(Shown(text, span));
    return shown;
}

// The spans the pieces stand at, each looked for after the one before: the exact spans a finder
// must give.
std::vector<std::string> Expected(QStringView text, const std::vector<const char16_t*>& pieces) {
    std::vector<std::string> shown;
    qsizetype from = 0;
    for (const char16_t* piece : pieces) {
        const QStringView p(piece);
        const qsizetype at = text.indexOf(p, from);
        EXPECT_GE(at, 0) << ToUtf8(p) << " is not in the text";
        if (at < 0)
            continue;
        shown.push_back(Shown(text, {at, p.size()}));
        from = at + p.size();
    }
    return shown;
}

bool HasDictionary() {
    return !TNameLexicon::Shared().IsEmpty();
}

struct NameCase {
    const char16_t* text;
    std::vector<const char16_t*> names; // each as the text prints it
};

void ExpectNames(const std::vector<NameCase>& cases,
                 const TNameLexicon& lexicon = TNameLexicon::Shared()) {
    for (const NameCase& c : cases) {
        const QStringView text(c.text);
        SCOPED_TRACE(ToUtf8(text));
        EXPECT_EQ(ShownAll(text, FindPersonNames(text, lexicon)), Expected(text, c.names));
    }
}

struct FormsCase {
    std::vector<const char16_t*> found; // the names found elsewhere in the document
    const char16_t* text;
    std::vector<const char16_t*> forms;
};

void ExpectForms(const std::vector<FormsCase>& cases) {
    for (const FormsCase& c : cases) {
        std::vector<TPersonName> names;
        std::string shownNames;
        for (const char16_t* name : c.found) {
            names.push_back(PersonNameOf(QStringView(name)));
            shownNames += ToUtf8(QStringView(name)) + "; ";
        }
        const QStringView text(c.text);
        SCOPED_TRACE(shownNames + "in \"" + ToUtf8(text) + "\"");
        EXPECT_EQ(ShownAll(text, FindNameForms(text, names)), Expected(text, c.forms));
    }
}

// A dictionary of a few entries in hunspell's format, with an affix file beside it.
class SmallDictionary {
public:
    SmallDictionary(const QStringList& entries, const QString& affixes) {
        FFile = FDir.filePath(QStringLiteral("small.dic"));
        Write(FFile, QString::number(entries.size()) + u'\n' + entries.join(u'\n') + u'\n');
        Write(FDir.filePath(QStringLiteral("small.aff")), affixes);
    }
    const QString& File() const { return FFile; }

private:
    static void Write(const QString& name, const QString& text) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QTemporaryDir FDir;
    QString FFile;
};

TEST(NamesFound, EachWrittenForm) {
    ExpectNames({
        {u"Ищецът Иван Петров Георгиев предявява иск.", {u"Иван Петров Георгиев"}},
        {u"Искът е срещу Мария Иванова от София.", {u"Мария Иванова"}},
        {u"Подписал: И. П. Георгиев", {u"И. П. Георгиев"}},
        {u"И.П. Георгиев и И.П.Георгиев", {u"И.П. Георгиев", u"И.П.Георгиев"}},
        {u"Съгласно показанията на Георгиев И.П., срокът е изтекъл.", {u"Георгиев И.П."}},
        {u"Георгиев И. П. и Петрова М. подписаха.", {u"Георгиев И. П.", u"Петрова М."}},
        {u"Signed by Ivan Petrov Georgiev and Maria Ivanova.",
         {u"Ivan Petrov Georgiev", u"Maria Ivanova"}},
        {u"Zhivko Zhelev, Tsvetan Tsvetanov, Yulia Yamova",
         {u"Zhivko Zhelev", u"Tsvetan Tsvetanov", u"Yulia Yamova"}},
        {u"ИСКОВА МОЛБА ОТ ИВАН ПЕТРОВ ГЕОРГИЕВ СРЕЩУ „ЕНЕРГО-ПРО“ АД", {u"ИВАН ПЕТРОВ ГЕОРГИЕВ"}},
        {u"съдия: И. П. ГЕОРГИЕВ", {u"И. П. ГЕОРГИЕВ"}},
        {u"Калина Петрова-Иванова подаде жалба.", {u"Калина Петрова-Иванова"}},
        {u"Иван-Асен Петров", {u"Иван-Асен Петров"}},
        {u"Иван Петров, Мария Иванова и Георги Стоянов",
         {u"Иван Петров", u"Мария Иванова", u"Георги Стоянов"}},
        {u"Съдът приема, че Мария Иванова е знаела.", {u"Мария Иванова"}},
        {u"проф. д-р Иван Петров и доц. Мария Иванова", {u"Иван Петров", u"Мария Иванова"}},
        {u"Данните за лицето Пламен Н. Маринов са заличени.", {u"Пламен Н. Маринов"}},
        {u"Подписи: /Ст. Стоянов/ /Е. Петкова/", {u"Ст. Стоянов", u"Е. Петкова"}},
        // The patronymic shortened, as court acts print the panel.
        {u"Председател:ВЕЛИНА Н. СТАНКОВА при участието на секретаря ДЕСИСЛАВА ИВ. ПЕТКОВА",
         {u"ВЕЛИНА Н. СТАНКОВА", u"ДЕСИСЛАВА ИВ. ПЕТКОВА"}},
        {u"секретар Ирена Андр. Колева", {u"Ирена Андр. Колева"}},
        {u"докладваното от съдията Колева Гр. дело № 156", {u"Колева"}},
        {u"Стефан Тодоров, с адрес гр. Пловдив, ул. „Васил Левски“ № 15", {u"Стефан Тодоров"}},
        // The given name is a common word too; the role word before is no part of the name.
        {u"Ищцата Слава Тодорова не се яви.", {u"Слава Тодорова"}},
    });
}

TEST(NamesFound, FormsTheDictionaryTells) {
    if (!HasDictionary())
        GTEST_SKIP() << "no Bulgarian dictionary at /usr/share/hunspell/bg_BG.dic";
    ExpectNames({
        // The surname first, as lists print it: known by the given name after it.
        {u"Петров Иван Георгиев, роден на 1.1.1975 г.", {u"Петров Иван Георгиев"}},
        {u"1. Петров Иван 2. Иванова Мария", {u"Петров Иван", u"Иванова Мария"}},
        // A short known name before a sentence's full stop is no abbreviation.
        {u"Искът е на ищеца Иван. Мая Петрова отказа.", {u"Иван", u"Мая Петрова"}},
        // Surnames that are adjectives too: after a given name, an initial or a role word.
        {u"Иван Орлов, ищецът Слънчев и И. Горски", {u"Иван Орлов", u"Слънчев", u"И. Горски"}},
        {u"Полски граждани и Горски пожари. Орлов връх.", {}},
        // Given names that are common words too, before a woman's surname.
        {u"секретар ВЕСЕЛА Б. ДАНЧЕВА, Светла Иванова и Мила Петрова",
         {u"ВЕСЕЛА Б. ДАНЧЕВА", u"Светла Иванова", u"Мила Петрова"}},
        {u"Същата Петрова каза. Самата Иванова подписа.", {}},
        // Her patronymic too, in a table's row between its number and the next cell.
        {u"6 Весела Трифонова Калфова 5010254819 BG21", {u"Весела Трифонова Калфова"}},
        // Lines joined: a name at one line's end, the next one's at the next line's start.
        {u"МОЛ: Жеко Стоянов Невена Бояджиева", {u"Жеко Стоянов", u"Невена Бояджиева"}},
        // A town spelt as a given name is, before the words that follow a person's name: the
        // office that issued a card; said to be a person by the words before it, it is one.
        {u"лична карта № 611562013, издадена на 08.03.2022 г. от МВР - Русе, с постоянен адрес: "
         u"с. Арбанаси",
         {}},
        {u"свидетелката София, с адрес гр. Пловдив", {u"София"}},
        // A signatory's surname read in Latin letters, closed by the signature's slash; the
        // same words without it are two scripts, no name.
        {u"Управител: /Ралица Павлова/ Радослава Nonosa/",
         {u"Ралица Павлова", u"Радослава Nonosa"}},
        {u"Радослава Nonosa е", {}},
    });
}

TEST(NamesFound, SingleWordsThatTheWordsAroundCallAPerson) {
    ExpectNames({
        {u"ищецът Петров, свидетелката Иванова, адв. Стоянов и управител Георгиев",
         {u"Петров", u"Иванова", u"Стоянов", u"Георгиев"}},
        {u"Ищец: Петров", {u"Петров"}},
        {u"Ответникът Петров не се яви.", {u"Петров"}},
        {u"Г-жа Драганова каза: „Уважаеми г-н Петров, уважаема госпожо Иванова“",
         {u"Драганова", u"Петров", u"Иванова"}},
        {u"Семейство Петрови живее тук.", {u"Петрови"}},
        {u"Вещото лице Стоянов даде заключение.", {u"Стоянов"}},
        {u"Свидетелката Мария даде показания.", {u"Мария"}},
        {u"Иванов, ЕГН 7501020018, живее тук.", {u"Иванов"}},
        // A pair no dictionary knows, said to be a person by what follows it.
        {u"Джон Уилсън, ЕГН 7501020018, и Ана Лий с ЕГН 6101047500", {u"Джон Уилсън", u"Ана Лий"}},
        {u"Петров срещу Иванов", {}},
    });
}

TEST(NamesFound, WithoutADictionaryByFormsAndContext) {
    const TNameLexicon none(QStringLiteral("/nonexistent/bg_BG.dic"));
    ASSERT_TRUE(none.IsEmpty());
    ExpectNames(
        {
            {u"Ищецът Иван Петров Георгиев, ЕГН 7501020018", {u"Иван Петров Георгиев"}},
            {u"срещу Мария Иванова", {u"Мария Иванова"}},
            {u"Георгиев И.П.", {u"Георгиев И.П."}},
            {u"свидетелката Иванова", {u"Иванова"}},
            {u"гр. Видин и Петров ООД", {}},
            {u"ИСКОВА МОЛБА", {}},
        },
        none);
}

TEST(NamesDecoys, NothingThatIsNoPerson) {
    ExpectNames({
        {u"РЕШЕНИЕ № 260123 гр. Пловдив, 12.03.2021 г. В ИМЕТО НА НАРОДА", {}},
        {u"ИСКОВА МОЛБА", {}},
        {u"Съдът прие. Ответникът не се яви. Решението подлежи на обжалване.", {}},
        {u"Софийски районен съд, Върховен касационен съд и Министерство на вътрешните работи", {}},
        {u"СОФИЙСКИ РАЙОНЕН СЪД, Софийска градска прокуратура", {}},
        {u"Договорът с Петров ООД и Иванов и синове ЕООД, сметка в Банка ДСК.", {}},
        {u"„Петров Консулт“ ЕООД", {}},
        {u"Живее в гр. Видин, а после в с. Петрич, общ. Самоков, обл. Видин.", {}},
        {u"Самоков и Ботевград, Стара Загора и Велико Търново", {}},
        {u"Адрес: ул. „Иван Вазов“ № 5, бул. „Христо Ботев“ 12, бул. Христо Ботев 14", {}},
        {u"ОУ „Христо Ботев“, читалище „Васил Левски“ и храм „Св. Иван Рилски“", {}},
        {u"Шуменски университет „Епископ Константин Преславски“ и стадион Васил Левски", {}},
        {u"На 5 Май, в Понеделник. ПЕТЪК, 12 ЮНИ", {}},
        {u"Пишете на ivan.petrov@abv.bg или Ivan.Petrov@gmail.com", {}},
        // A word that introduces a person does not make a firm or a court one.
        {u"ответник Петров ООД, ответник Софийски районен съд", {}},
        // "№" is "No" in the searched text; Latin abbreviations are no part of a Cyrillic name.
        {u"Фактура No 0000012345 от 5.5.2024, No: 7", {}},
        {u"Титуляр: МИЛЕНА ГАНЧЕВА IBAN BG80 BNBG 9661 1020 3456 78", {u"МИЛЕНА ГАНЧЕВА"}},
        {u"МОЛ: Жеко Стоянов No 5, IBAN: BG80 BNBG 9661 1020 3456 78", {u"Жеко Стоянов"}},
        // A country's name, though a person's identifier follows it.
        {u"гражданин на Република Северна Македония, ЛНЧ 1001234567", {}},
        // A street's name in straight quotes; one OCR left open ends at the next label.
        {u"ул. \"Иван Вазов\" 5", {}},
        {u"ул. „Цар Борис III\" No 18 МОЛ: Жеко Стоянов", {u"Жеко Стоянов"}},
    });
}

TEST(NamesOcr, MixedScriptWordsReadAsCyrillic) {
    ExpectNames({
        {u"Свидетелят П\u0065тров дойде.", {u"П\u0065тров"}},             // Latin e
        {u"ИВАН П\u0045ТРОВ", {u"ИВАН П\u0045ТРОВ"}},                     // Latin E
        {u"И\u0042\u0041\u0048 ПЕТРОВ", {u"И\u0042\u0041\u0048 ПЕТРОВ"}}, // "ИBAH"
        {u"\u004dария Ив\u0061нова", {u"\u004dария Ив\u0061нова"}},       // Latin M and a
        // A Latin name in capitals whose surname OCR read in Cyrillic lookalikes.
        {u"изписано на картата така: MILENA САМСНЕМА.", {u"MILENA САМСНЕМА"}},
    });
    if (HasDictionary()) {
        const TNameLexicon& lexicon = TNameLexicon::Shared();
        EXPECT_TRUE(lexicon.IsSurname(u"П\u0065трова"));
        EXPECT_TRUE(lexicon.IsGivenName(u"И\u0042\u0041\u0048"));
    }
}

TEST(NamesForms, EveryFormOfAFoundName) {
    ExpectForms({
        {{u"Иван Петров"},
         u"Петрова, Петрови и ПЕТРОВ, но не Петровски, петров или Петровград.",
         {u"Петрова", u"Петрови", u"ПЕТРОВ"}},
        {{u"Иван Петров Георгиев"},
         u"И.П.Г. и И. П. Г. и И.Г. и И. Г., не А.И.П.Г. или И.П.Г.А.",
         {u"И.П.Г.", u"И. П. Г.", u"И.Г.", u"И. Г."}},
        {{u"Иван Петров Георгиев"},
         u"И. П. Георгиев, И.П.Георгиев, И. Георгиев, Георгиев И.П., Георгиев И.",
         {u"И. П. Георгиев", u"И.П.Георгиев", u"И. Георгиев", u"Георгиев И.П.", u"Георгиев И."}},
        {{u"Иван Петров Георгиев"},
         u"Иван, ИВАН и Ivan, но не Иванка, иван, Иванов.",
         {u"Иван", u"ИВАН", u"Ivan"}},
        {{u"Иван Петров Георгиев"},
         u"Ivan Petrov Georgiev; Georgieva; GEORGIEVA; I.P.G.",
         {u"Ivan Petrov Georgiev", u"Georgieva", u"GEORGIEVA", u"I.P.G."}},
        {{u"Иван Петров Георгиев"},
         u"Иван Петров дойде; Георгиев Иван Петров; Петров-Иванов",
         {u"Иван Петров", u"Георгиев Иван Петров", u"Петров"}},
        {{u"Ivan Petrov"}, u"Иван Петров и Петрова", {u"Иван Петров", u"Петрова"}},
        {{u"И. П. Георгиев"}, u"Георгиева и И.П.Г.", {u"Георгиева", u"И.П.Г."}},
        {{u"Георгиев И.П."}, u"И. П. Георгиев", {u"И. П. Георгиев"}},
        {{u"Стоян Стоянов"}, u"Ст. Стоянов и Стоянов Ст.", {u"Ст. Стоянов", u"Стоянов Ст."}},
        {{u"Ст. Стоянов"}, u"С. Стоянов и С.С.", {u"С. Стоянов", u"С.С."}},
        {{u"ДЕСИСЛАВА ИВ. ПЕТКОВА"},
         u"Десислава Ив. Петкова, Д.И.П., Д. И. Петкова и Петков",
         {u"Десислава Ив. Петкова", u"Д.И.П.", u"Д. И. Петкова", u"Петков"}},
        {{u"Живко Желев"}, u"Zh. Zhelev", {u"Zh. Zhelev"}},
        {{u"Мария Петрова-Иванова"}, u"Петрова и Иванова", {u"Петрова", u"Иванова"}},
        // A given name is looked for capitalised only.
        {{u"Слава Тодорова"}, u"Слава богу, слава и Тодорова", {u"Слава", u"Тодорова"}},
        {{u"Иван Петров", u"Мария Иванова"},
         u"Петрова и Иванова се срещнаха с Мария.",
         {u"Петрова", u"Иванова", u"Мария"}},
    });
}

TEST(NamesForms, LeftAloneWhereTheyNameSomethingElse) {
    ExpectForms({
        {{u"Иван Петров"}, u"ул. „Иван Вазов“ № 5 и бул. Иван Петров 3", {}},
        {{u"Иван Петров"}, u"Петров ООД и „Петров и синове“ ЕООД", {}},
        {{u"Иван Петров"}, u"ivan.petrov@abv.bg и Ivan.Petrov@abv.bg", {}},
        {{u"Иван Петров"}, u"гр. Петров Дол", {}},
        {{}, u"Иван Петров", {}},
    });
}

TEST(NamesForms, MixedScriptWords) {
    ExpectForms({
        {{u"Иван Петров"}, u"Пeтрова и ИBAH ПETPOB", {u"Пeтрова", u"ИBAH ПETPOB"}},
    });
}

TEST(NamesParts, PersonNameAndInitials) {
    struct Case {
        const char16_t* found;
        QStringList parts;
        const char16_t* initials;
    };
    const std::vector<Case> cases = {
        {u"Иван Петров Георгиев", {u"Иван"_qs, u"Петров"_qs, u"Георгиев"_qs}, u"И.П.Г."},
        {u"Мария Петрова-Иванова", {u"Мария"_qs, u"Петрова-Иванова"_qs}, u"М.П."},
        {u"И. П. Георгиев", {u"И."_qs, u"П."_qs, u"Георгиев"_qs}, u"И.П.Г."},
        {u"Георгиев И.П.", {u"Георгиев"_qs, u"И."_qs, u"П."_qs}, u"Г.И.П."},
        {u"ИВАН ПЕТРОВ", {u"ИВАН"_qs, u"ПЕТРОВ"_qs}, u"И.П."},
        {u"Ivan Petrov", {u"Ivan"_qs, u"Petrov"_qs}, u"I.P."},
        {u"Петров", {u"Петров"_qs}, u"П."},
        {u"ДЕСИСЛАВА ИВ. ПЕТКОВА", {u"ДЕСИСЛАВА"_qs, u"ИВ."_qs, u"ПЕТКОВА"_qs}, u"Д.И.П."},
        {u"Zh. Zhelev", {u"Zh."_qs, u"Zhelev"_qs}, u"Zh.Z."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QStringView(c.found)));
        EXPECT_EQ(PersonNameOf(QStringView(c.found)).parts, c.parts);
        EXPECT_EQ(InitialsOf(QStringView(c.found)), QStringView(c.initials));
    }
}

TEST(NamesLexicon, SortsTheSystemDictionary) {
    if (!HasDictionary())
        GTEST_SKIP() << "no Bulgarian dictionary at /usr/share/hunspell/bg_BG.dic";
    const TNameLexicon& lexicon = TNameLexicon::Shared();
    struct Case {
        const char16_t* word;
        bool given;
        bool surname;
        bool place;
    };
    const std::vector<Case> cases = {
        {u"Иван", true, false, false},      {u"Георги", true, false, false},
        {u"Петър", true, false, false},     {u"Мария", true, false, false},
        {u"Десислава", true, false, false}, {u"Стоянка", true, false, false},
        {u"Велислав", true, false, false},  {u"МАРИЯ", true, false, false},
        {u"Ivan", true, false, false},      {u"Петров", false, true, false},
        {u"Петрова", false, true, false},   {u"Петрови", false, true, false},
        {u"ПЕТРОВА", false, true, false},   {u"Petrova", false, true, false},
        {u"Драганова", false, true, false}, {u"Георгиев", false, true, false},
        {u"София", false, false, true},     {u"Пловдив", false, false, true},
        {u"Видин", false, false, true},     {u"Кюстендил", false, false, true},
        {u"Ботевград", false, false, true}, {u"Бордо", false, false, true},
        {u"Съдът", false, false, false},    {u"Словесност", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QStringView(c.word)));
        EXPECT_EQ(lexicon.IsGivenName(c.word), c.given);
        EXPECT_EQ(lexicon.IsSurname(c.word), c.surname);
        EXPECT_EQ(lexicon.IsPlace(c.word), c.place);
    }
    for (const char16_t* common :
         {u"Съдът", u"Ответникът", u"Решението", u"ИСКОВА", u"МОЛБА", u"Софийски", u"Според"})
        EXPECT_TRUE(lexicon.IsCommonWord(common)) << ToUtf8(QStringView(common));
    for (const char16_t* name : {u"Петров", u"Иван", u"Видин", u"Petrov"})
        EXPECT_FALSE(lexicon.IsCommonWord(name)) << ToUtf8(QStringView(name));
}

// Each sorting rule on a dictionary small enough to hold one case of it.
TEST(NamesLexicon, SortingRules) {
    const SmallDictionary dictionary(
        {u"Видин"_qs, u"Валентин"_qs, u"Валентина"_qs, u"Валентинов"_qs, u"Георги"_qs,
         u"Георгиев"_qs, u"Десислава"_qs, u"Калфин"_qs, u"Калфина"_qs, u"Петров"_qs, u"Петрова"_qs,
         u"Пловдив"_qs, u"Смит"_qs, u"Стоян"_qs, u"Стоянка"_qs, u"Хасково"_qs, u"пловдивски/A"_qs,
         u"съд/C"_qs, u"чест"_qs},
        u"SET UTF-8\n\nSFX A Y 1\nSFX A   и   а   .\n\nSFX C Y 2\nSFX C   0   ът   .\n"
        "SFX C   0   а    .\n"_qs);
    const TNameLexicon lexicon(dictionary.File());
    ASSERT_FALSE(lexicon.IsEmpty());
    struct Case {
        const char16_t* word;
        bool given;
        bool surname;
        bool place;
        const char* rule;
    };
    const std::vector<Case> cases = {
        {u"Петров", false, true, false, "a pair of surname forms"},
        {u"Петрови", false, true, false, "the plural of a surname"},
        {u"Калфина", false, true, false, "a pair in -ин/-ина"},
        {u"Валентина", true, false, false, "a pair in -ин/-ина whose -ин makes a patronymic"},
        {u"Георги", true, false, false, "makes a patronymic"},
        {u"Георгиев", false, true, false, "shaped like a surname, no common word"},
        {u"Стоян", true, false, false, "has a pet form"},
        {u"Стоянка", true, false, false, "a pet form"},
        {u"Десислава", true, false, false, "ends like a Slavic given name"},
        {u"Пловдив", false, false, true, "an adjective is made from it"},
        {u"Хасково", false, false, true, "ends like a place"},
        {u"Смит", false, false, true, "what is left is a place"},
        {u"Видин", false, false, true, "what is left is a place"},
        {u"Петрович", false, false, false, "not in the dictionary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(QStringView(c.word)) + ": " + c.rule);
        EXPECT_EQ(lexicon.IsGivenName(c.word), c.given);
        EXPECT_EQ(lexicon.IsSurname(c.word), c.surname);
        EXPECT_EQ(lexicon.IsPlace(c.word), c.place);
    }
    // Words in small letters in every form their affix flags give, in any case.
    for (const char16_t* common : {u"Съдът", u"СЪДА", u"съд", u"Пловдивска", u"Чест"})
        EXPECT_TRUE(lexicon.IsCommonWord(common)) << ToUtf8(QStringView(common));
    for (const char16_t* other : {u"Честта", u"Съдове", u"Петров", u"Пловдивско"})
        EXPECT_FALSE(lexicon.IsCommonWord(other)) << ToUtf8(QStringView(other));
}

TEST(NamesLexicon, AFileThatCannotBeReadGivesAnEmptyLexicon) {
    const TNameLexicon lexicon(QStringLiteral("/nonexistent/bg_BG.dic"));
    EXPECT_TRUE(lexicon.IsEmpty());
    EXPECT_FALSE(lexicon.IsGivenName(u"Иван"));
    EXPECT_FALSE(lexicon.IsCommonWord(u"Съдът"));
    EXPECT_TRUE(TNameLexicon().IsEmpty());
}

// The people of a court act's paragraph, found once each over a hundred pages of it, and found
// again in their other forms (their speed is measured by bench/personal/run).
TEST(NamesForms, EveryPersonOfACourtParagraph) {
    if (!HasDictionary())
        GTEST_SKIP() << "no Bulgarian dictionary at /usr/share/hunspell/bg_BG.dic";
    const TNameLexicon lexicon(QStringLiteral("/usr/share/hunspell/bg_BG.dic"));

    const QString paragraph = QStringLiteral(
        "Производството е образувано по искова молба на Стефан Николов Тодоров, ЕГН 7501020018, "
        "с адрес гр. Пловдив, ул. „Васил Левски“ № 15, чрез адв. Петя Стоянова от АК – Пловдив, "
        "срещу „Енерго-Про Продажби“ АД. Ищецът твърди, че на 15.05.2019 г. в гр. Асеновград "
        "служител на ответника – Димитър Колев, е съставил констативен протокол. Свидетелят "
        "Колев заявява, че проверката е извършена в присъствието на Росица Тодорова. Съгласно "
        "чл. 124 от ГПК съдът намира иска за основателен. Видно от заключението на вещото лице "
        "инж. Пламен Ганчев, уредът е бил изправен. РЕШИ: ОСЪЖДА ответника да заплати. ");
    QString page;
    while (page.size() < 3000)
        page += paragraph;
    std::vector<TPersonName> names;
    std::size_t found = 0;
    for (int k = 0; k < 100; ++k) {
        for (const TTextSpan& span : FindPersonNames(page, lexicon)) {
            const TPersonName name = PersonNameOf(QStringView(page).mid(span.start, span.length));
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    for (int k = 0; k < 100; ++k)
        found += FindNameForms(page, names).size();
    EXPECT_EQ(names.size(), 6u);
    EXPECT_GT(found, 0u);
}

} // namespace
} // namespace inkveil
