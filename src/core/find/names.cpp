#include "names.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace inkveil {

namespace {

// A word of the dictionary in small letters and its affix flags, a bit for each letter.
struct TRoot {
    QStringView word;
    quint64 flags = 0;
};

// A word of the dictionary in small letters, by a binary search; null when it holds none.
const TRoot* FindRoot(const std::vector<TRoot>& roots, QStringView word) {
    const auto found =
        std::lower_bound(roots.begin(), roots.end(), word,
                         [](const TRoot& root, QStringView w) { return root.word < w; });
    return found != roots.end() && found->word == word ? &*found : nullptr;
}

} // namespace

// The dictionary's words in small letters with their affix flags, and the affix file's suffix
// rules, which give every form of those words (hunspell's own reading, suffixes only: the
// Bulgarian dictionary has no prefixes).
struct TNameLexicon::TWords {
    struct TSuffix {
        quint64 flag = 0; // the flags of every rule that adds this ending for `strip`
        QString strip;
    };
    QString text;                            // the dictionary file
    std::vector<TRoot> roots;                // into `text`, in the order of their words
    QHash<QString, QList<TSuffix>> suffixes; // by the ending a rule adds
    qsizetype longestEnding = 0;

    bool Knows(const QString& lower) const {
        if (FindRoot(roots, lower))
            return true;
        for (qsizetype n = 0; n <= longestEnding && n < lower.size(); ++n) {
            const auto rules = suffixes.constFind(lower.right(n));
            if (rules == suffixes.cend())
                continue;
            for (const TSuffix& rule : *rules) {
                const TRoot* root =
                    FindRoot(roots, QString(lower.first(lower.size() - n) + rule.strip));
                if (root && (root->flags & rule.flag))
                    return true;
            }
        }
        return false;
    }
};

namespace {

constexpr QRegularExpression::PatternOptions kUnicodeCaseless =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

// --- Letters and keys -------------------------------------------------------------------

QString Joined(QStringView a, QStringView b) {
    QString joined;
    joined.reserve(a.size() + b.size());
    joined.append(a);
    joined.append(b);
    return joined;
}

bool IsCyrillic(QChar c) {
    return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
}

bool IsLatin(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Latin letters OCR gives inside Cyrillic words for the Cyrillic letters they look like.
QChar CyrillicLookalike(QChar c) {
    switch (c.unicode()) {
    case u'A':
        return u'А';
    case u'B':
        return u'В';
    case u'C':
        return u'С';
    case u'E':
        return u'Е';
    case u'H':
        return u'Н';
    case u'K':
        return u'К';
    case u'M':
        return u'М';
    case u'O':
        return u'О';
    case u'P':
        return u'Р';
    case u'T':
        return u'Т';
    case u'X':
        return u'Х';
    case u'Y':
        return u'У';
    case u'a':
        return u'а';
    case u'c':
        return u'с';
    case u'e':
        return u'е';
    case u'k':
        return u'к';
    case u'o':
        return u'о';
    case u'p':
        return u'р';
    case u'x':
        return u'х';
    case u'y':
        return u'у';
    default:
        return {};
    }
}

// A word is read as Cyrillic when it holds a Cyrillic letter and either every Latin letter in
// it looks like a Cyrillic one ("ИBAH") or most of its letters are Cyrillic.
bool ReadsCyrillic(QStringView word) {
    int cyrillic = 0;
    int latin = 0;
    int lookalikes = 0;
    for (QChar c : word) {
        if (IsCyrillic(c)) {
            ++cyrillic;
        } else if (IsLatin(c)) {
            ++latin;
            if (!CyrillicLookalike(c).isNull())
                ++lookalikes;
        }
    }
    return cyrillic > 0 && (latin == lookalikes || cyrillic > latin);
}

// The small letter of a letter in a word read as Cyrillic: Cyrillic capitals by their place in
// the block (the hot path of every key), lookalikes made Cyrillic, anything else by Unicode.
QChar CyrillicSmall(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x0430 && u <= 0x045F)
        return c;
    if (u >= 0x0410 && u <= 0x042F)
        return QChar(char16_t(u + 0x20));
    if (u >= 0x0400 && u <= 0x040F)
        return QChar(char16_t(u + 0x50));
    const QChar cyrillic = CyrillicLookalike(c);
    return cyrillic.isNull() ? c.toLower() : CyrillicSmall(cyrillic);
}

// The word in small Cyrillic letters, lookalikes made Cyrillic one for one; empty for a word
// read as Latin.
QString CyrillicLower(QStringView word) {
    if (!ReadsCyrillic(word))
        return {};
    QString lower(word.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < word.size(); ++i)
        lower[i] = CyrillicSmall(word[i]);
    return lower;
}

// Bulgarian letters in Latin by the transliteration law of 2009 (а to я), then the other
// Cyrillic letters of the block's first half (ѐ to џ) as their languages write them.
QStringView Transliteration(QChar lower) {
    static constexpr std::array<const char16_t*, 32> bulgarian = {
        u"a",  u"b",  u"v",  u"g",   u"d", u"e", u"zh", u"z", u"i",  u"y", u"k",
        u"l",  u"m",  u"n",  u"o",   u"p", u"r", u"s",  u"t", u"u",  u"f", u"h",
        u"ts", u"ch", u"sh", u"sht", u"a", u"y", u"y",  u"e", u"yu", u"ya"};
    static constexpr std::array<const char16_t*, 16> other = {
        u"e", u"yo", u"dj", u"g", u"ye", u"dz", u"i", u"yi",
        u"j", u"lj", u"nj", u"c", u"k",  u"i",  u"u", u"dz"};
    const char16_t u = lower.unicode();
    if (u >= 0x0430 && u <= 0x044F)
        return bulgarian[u - 0x0430];
    if (u >= 0x0450 && u <= 0x045F)
        return other[u - 0x0450];
    return {};
}

// The key a word is known by: its letters small and in Latin, a Cyrillic word transliterated
// (with "-ия" at a word's end as "-ia"), so that "Мария", "МАРИЯ", "Maria" and an OCR's "Мaрия"
// share one key. Other characters (a hyphen, an initial's dot) are kept.
QString LatinKey(QStringView word) {
    const QString cyrillic = CyrillicLower(word);
    if (cyrillic.isEmpty()) {
        QString lower(word.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar c = word[i];
            lower[i] = c >= u'A' && c <= u'Z' ? QChar(char16_t(c.unicode() + 32)) : c.toLower();
        }
        return lower;
    }
    QString key;
    key.reserve(cyrillic.size() * 2);
    for (qsizetype i = 0; i < cyrillic.size(); ++i) {
        const QChar c = cyrillic[i];
        if (c == u'и' && i + 1 < cyrillic.size() && cyrillic[i + 1] == u'я' &&
            (i + 2 == cyrillic.size() || !cyrillic[i + 2].isLetter())) {
            key += u"ia";
            ++i;
            continue;
        }
        const QStringView latin = Transliteration(c);
        if (latin.isEmpty())
            key += c;
        else
            key += latin;
    }
    return key;
}

// --- The shapes of surnames -------------------------------------------------------------

enum class TShape { None, Weak, Strong };

// A surname's shape by its key's ending: -ов/-ев and -ски/-цки with their feminine and
// plural forms are strong; -ин/-ина/-ини and -ич also end given names and towns, so weak. The
// stem before the ending has three letters at least ("Попов", not "Нов").
TShape ShapeOf(QStringView key) {
    static constexpr std::array<const char16_t*, 8> strong = {u"ov",  u"ova", u"ovi", u"ev",
                                                              u"eva", u"evi", u"ski", u"ska"};
    static constexpr std::array<const char16_t*, 4> weak = {u"in", u"ina", u"ini", u"ich"};
    for (const char16_t* ending : strong) {
        const QStringView e(ending);
        if (key.endsWith(e) && key.size() - e.size() >= 3)
            return TShape::Strong;
    }
    for (const char16_t* ending : weak) {
        const QStringView e(ending);
        if (key.endsWith(e) && key.size() - e.size() >= 3)
            return TShape::Weak;
    }
    return TShape::None;
}

bool EndsWithAny(const QString& word, std::initializer_list<const char16_t*> endings) {
    return std::any_of(endings.begin(), endings.end(),
                       [&](const char16_t* e) { return word.endsWith(QStringView(e)); });
}

bool IsSurnameShaped(const QString& lower) {
    return EndsWithAny(
        lower, {u"ов", u"ев", u"ова", u"ева", u"ови", u"еви", u"ски", u"ска", u"цки", u"цка"});
}

// The forms of a surname by its key: Petrov, Petrova, Petrovi; Popski, Popska; in either
// script, since keys are Latin.
QStringList SurnameKeyForms(const QString& key) {
    QString base = key;
    if (EndsWithAny(key, {u"ova", u"eva", u"ina", u"ovi", u"evi", u"ini"}))
        base = key.chopped(1);
    else if (key.endsWith(u"ska"))
        base = key.chopped(1) + u'i';
    if (base.endsWith(u"ski"))
        return {base, base.chopped(1) + u'a'};
    if (EndsWithAny(base, {u"ov", u"ev", u"in"}))
        return {base, base + u'a', base + u'i'};
    return {key};
}

// --- Sorting the dictionary's capitalised entries ----------------------------------------

bool EndsInVowel(const QString& word) {
    return !word.isEmpty() && QStringView(u"аеиоуъюяйь").contains(word.back());
}

// The given name makes a patronymic or surname the dictionary holds: Иван → Иванов, Георги →
// Георгиев, Петър → Петров, Павел → Павлов, Андрей → Андреев.
bool MakesPatronymic(const QString& name, const QSet<QString>& capitalised) {
    if (IsSurnameShaped(name) || name.size() < 3)
        return false;
    QStringList stems = {name};
    if (EndsInVowel(name))
        stems << name.chopped(1);
    if (name.size() > 4 && EndsWithAny(name, {u"ър", u"ъл", u"ел", u"ен", u"ей"}))
        stems << name.chopped(2) + name.back();
    for (const QString& stem : stems)
        for (const char16_t* ending : {u"ов", u"ев", u"иев"})
            if (capitalised.contains(Joined(stem, ending)))
                return true;
    return false;
}

// Pet forms of a given name: Стоян → Стоянка, Мария → Марийка, Снежана → Снежанка.
QStringList Diminutives(const QString& name) {
    QStringList forms = {Joined(name, u"ка")};
    if (name.endsWith(u'а') || name.endsWith(u'я')) {
        const QString stem = name.chopped(1);
        forms << Joined(stem, u"ка") << Joined(stem, u"йка") << Joined(stem, u"чка");
    }
    return forms;
}

// A Slavic given name's last element after its joining vowel: Владимир, Станислава, Богомил.
bool EndsLikeSlavicGivenName(const QString& name) {
    for (const char16_t* element : {u"слав", u"слава", u"мир", u"мира", u"мил", u"мила"}) {
        const QStringView e(element);
        if (name.endsWith(e) && name.size() - e.size() >= 3 &&
            QStringView(u"аеиоу").contains(name[name.size() - e.size() - 1]))
            return true;
    }
    return false;
}

// The stems of the dictionary's adjectives and names of inhabitants, as places make them:
// Пловдив → пловдивски, София → софийски, Варна → варненски, Бургас → бургаски, Русе →
// русенец, Кърджали → кърджалия, Петрич → петрички, Разлог → разложки.
QSet<QString> PlaceDerivativeStems(const std::vector<TRoot>& roots) {
    QSet<QString> stems;
    for (const auto& root : roots) {
        const QStringView word = root.word;
        for (const char16_t* ending :
             {u"ски", u"ийски", u"енски", u"ец", u"чанин", u"лия", u"анец", u"янин"})
            if (word.endsWith(QStringView(ending)))
                stems << word.chopped(QStringView(ending).size()).toString();
        if (word.endsWith(u"ски"))
            stems << word.chopped(2).toString();
        if (word.endsWith(u"шки") || word.endsWith(u"чки"))
            for (QChar last : QStringView(u"кчц"))
                stems << word.chopped(3).toString() + last;
        if (word.endsWith(u"жки"))
            for (QChar last : QStringView(u"гзж"))
                stems << word.chopped(3).toString() + last;
    }
    return stems;
}

// The dictionary holds an adjective or a name of inhabitants made from the word, as it does for
// places.
bool HasPlaceDerivative(const QString& name, const QSet<QString>& derivativeStems) {
    QStringList stems = {name};
    if (EndsInVowel(name))
        stems << name.chopped(1);
    if (name.endsWith(u"ия"))
        stems << name.chopped(2);
    if (name.endsWith(u'е'))
        stems << name + u'н';
    if (name.endsWith(u'а') || name.endsWith(u'ъ'))
        stems << Joined(name.chopped(1), u"ен");
    if (name.size() > 2 && name[name.size() - 2] == u'ъ')
        stems << name.chopped(2) + name.back();
    return std::any_of(stems.begin(), stems.end(), [&](const QString& stem) {
        return stem.size() >= 4 && derivativeStems.contains(stem);
    });
}

struct TSorted {
    QSet<QString> given;
    QSet<QString> surnames;
    QSet<QString> places;
};

// Sorts the capitalised entries (in small letters) by these rules, in this order:
// 1. a masculine surname form whose feminine the dictionary also holds (Петров/Петрова,
//    Попски/Попска) is a surname, both forms; a pair in -ин/-ина whose -ин makes a patronymic
//    too (Валентин/Валентина, Валентинов) is a pair of given names;
// 2. a given name: the dictionary holds the patronymic it makes (Иван/Иванов, Георги/Георгиев,
//    Петър/Петров), or its feminine (Светослав/Светослава), or its pet form (Стоян/Стоянка,
//    Мария/Марийка), or it ends like a Slavic given name (Владимир, Десислава, Людмила); then
//    the feminine and pet forms of every given name found (Виктор → Виктория, Христо →
//    Христина);
// 3. a place: the dictionary holds an adjective or inhabitants' name made from it, or it ends
//    like a place (-град, -ово, -ево, -ище);
// 4. of the rest, a word shaped like a surname that is no common word is a surname, and
//    everything else is taken for a place.
// A word may be a given name and a place at once (София, Русе).
TSorted SortCapitalised(const QSet<QString>& capitalised, const std::vector<TRoot>& roots) {
    TSorted sorted;
    for (const QString& word : capitalised) {
        if (!EndsWithAny(word, {u"ов", u"ев", u"ски", u"цки", u"ин"}))
            continue;
        const QString feminine =
            EndsWithAny(word, {u"ски", u"цки"}) ? word.chopped(1) + u'а' : word + u'а';
        if (!capitalised.contains(feminine))
            continue;
        QSet<QString>& kind = word.endsWith(u"ин") && capitalised.contains(Joined(word, u"ов"))
                                  ? sorted.given
                                  : sorted.surnames;
        kind << word << feminine;
    }
    const auto addGiven = [&](const QString& word) {
        if (capitalised.contains(word) && !sorted.surnames.contains(word))
            sorted.given << word;
    };
    for (const QString& word : capitalised) {
        if (sorted.surnames.contains(word))
            continue;
        if (MakesPatronymic(word, capitalised) || EndsLikeSlavicGivenName(word))
            addGiven(word);
        if (word.size() >= 4 && !EndsInVowel(word) && !IsSurnameShaped(word) &&
            (capitalised.contains(word + u'а') || capitalised.contains(word + u'я')))
            addGiven(word);
        for (const QString& pet : Diminutives(word)) {
            if (capitalised.contains(pet) && !sorted.surnames.contains(pet)) {
                addGiven(word);
                addGiven(pet);
            }
        }
    }
    for (int round = 0; round < 2; ++round) {
        const QSet<QString> known = sorted.given;
        for (const QString& name : known) {
            QStringList forms = Diminutives(name);
            forms << name + u'а' << name + u'я' << Joined(name, u"ия") << Joined(name, u"ина");
            if (EndsInVowel(name))
                forms << Joined(name.chopped(1), u"ина");
            if (name.endsWith(u"ий"))
                forms << Joined(name.chopped(2), u"ия");
            else if (name.endsWith(u'й'))
                forms << name.chopped(1) + u'я';
            for (const QString& form : forms)
                addGiven(form);
        }
    }
    const QSet<QString> derivativeStems = PlaceDerivativeStems(roots);
    for (const QString& word : capitalised) {
        if (sorted.surnames.contains(word))
            continue;
        if (HasPlaceDerivative(word, derivativeStems) ||
            EndsWithAny(word, {u"град", u"ово", u"ево", u"ище"}))
            sorted.places << word;
    }
    for (const QString& word : capitalised) {
        if (sorted.surnames.contains(word) || sorted.given.contains(word) ||
            sorted.places.contains(word))
            continue;
        if (IsSurnameShaped(word) && !FindRoot(roots, word))
            sorted.surnames << word;
        else
            sorted.places << word;
    }
    return sorted;
}

quint64 FlagBit(QChar flag) {
    const char16_t u = flag.unicode();
    if (u >= u'A' && u <= u'Z')
        return quint64(1) << (u - u'A');
    if (u >= u'a' && u <= u'z')
        return quint64(1) << (26 + u - u'a');
    return 0;
}

quint64 FlagBits(QStringView flags) {
    quint64 bits = 0;
    for (QChar flag : flags)
        bits |= FlagBit(flag);
    return bits;
}

QString DefaultDictionaryFile() {
    const QString chosen = qEnvironmentVariable("INKVEIL_NAME_LEXICON");
    return chosen.isEmpty() ? QStringLiteral("/usr/share/hunspell/bg_BG.dic") : chosen;
}

} // namespace

// --- The lexicon -----------------------------------------------------------------------------

TNameLexicon::TNameLexicon(const QString& dictionaryFile) {
    QFile dictionary(dictionaryFile);
    if (!dictionary.open(QIODevice::ReadOnly))
        return;
    auto words = std::make_shared<TWords>();
    words->text = QString::fromUtf8(dictionary.readAll());
    const QStringView text(words->text);
    words->roots.reserve(std::size_t(text.count(u'\n')));
    QSet<QString> capitalised;
    // The first line holds the number of entries.
    qsizetype line = text.indexOf(u'\n');
    while (line >= 0 && line + 1 < text.size()) {
        const qsizetype start = line + 1;
        line = text.indexOf(u'\n', start);
        const QStringView entry =
            text.mid(start, (line < 0 ? text.size() : line) - start).trimmed();
        const qsizetype slash = entry.indexOf(u'/');
        const QStringView word = slash < 0 ? entry : entry.first(slash);
        if (word.isEmpty())
            continue;
        if (word.front().isUpper())
            capitalised << word.toString().toLower();
        else
            words->roots.push_back({word, slash < 0 ? 0 : FlagBits(entry.mid(slash + 1))});
    }
    // The file is in the order of its words already; another dictionary may not be. A word on
    // two lines has the flags of both.
    std::vector<TRoot>& roots = words->roots;
    const auto byWord = [](const TRoot& a, const TRoot& b) { return a.word < b.word; };
    if (!std::is_sorted(roots.begin(), roots.end(), byWord))
        std::stable_sort(roots.begin(), roots.end(), byWord);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        if (kept > 0 && roots[kept - 1].word == roots[k].word)
            roots[kept - 1].flags |= roots[k].flags;
        else
            roots[kept++] = roots[k];
    }
    roots.resize(kept);

    QString affixFile = dictionaryFile;
    if (affixFile.endsWith(u".dic"))
        affixFile.chop(4);
    QFile affixes(Joined(affixFile, u".aff"));
    if (affixes.open(QIODevice::ReadOnly)) {
        const QString rules = QString::fromUtf8(affixes.readAll());
        for (QStringView line : QStringView(rules).split(u'\n')) {
            // "SFX flag strip add condition"; a rule's header ("SFX flag Y count") has four
            // fields. No Bulgarian rule has a condition other than ".", so none is read.
            const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
            if (fields.size() < 5 || fields[0] != u"SFX" || fields[1].size() != 1)
                continue;
            const QString strip = fields[2] == u"0" ? QString() : fields[2].toString();
            QStringView add = fields[3];
            add = add.first(add.indexOf(u'/') < 0 ? add.size() : add.indexOf(u'/'));
            const QString ending = add == u"0" ? QString() : add.toString();
            // Rules that add the same ending for the same stripped one are one lookup.
            QList<TWords::TSuffix>& same = words->suffixes[ending];
            const auto rule = std::find_if(same.begin(), same.end(), [&](const TWords::TSuffix& s) {
                return s.strip == strip;
            });
            if (rule == same.end())
                same.append({FlagBit(fields[1].front()), strip});
            else
                rule->flag |= FlagBit(fields[1].front());
            words->longestEnding = std::max(words->longestEnding, ending.size());
        }
    }

    const TSorted sorted = SortCapitalised(capitalised, words->roots);
    for (const QString& name : sorted.given)
        FGiven << LatinKey(name);
    for (const QString& name : sorted.surnames)
        for (const QString& form : SurnameKeyForms(LatinKey(name)))
            FSurnames << form;
    for (const QString& name : sorted.places)
        FPlaces << LatinKey(name);
    FWords = std::move(words);
}

const TNameLexicon& TNameLexicon::Shared() {
    static const TNameLexicon lexicon(DefaultDictionaryFile());
    return lexicon;
}

bool TNameLexicon::IsGivenName(QStringView word) const {
    return !FGiven.isEmpty() && FGiven.contains(LatinKey(word));
}

bool TNameLexicon::IsSurname(QStringView word) const {
    return !FSurnames.isEmpty() && FSurnames.contains(LatinKey(word));
}

bool TNameLexicon::IsPlace(QStringView word) const {
    return !FPlaces.isEmpty() && FPlaces.contains(LatinKey(word));
}

bool TNameLexicon::IsCommonWord(QStringView word) const {
    if (!FWords)
        return false;
    const QString lower = CyrillicLower(word);
    return !lower.isEmpty() && FWords->Knows(lower);
}

bool TNameLexicon::IsEmpty() const {
    return FGiven.isEmpty() && FSurnames.isEmpty() && FPlaces.isEmpty() && !FWords;
}

// --- Words of the searched text ----------------------------------------------------------------

namespace {

// What stands between a word and the one before it.
enum class TGap { None, Space, Hyphen, Other };

// A run of letters; an initial or an abbreviation with its dot.
struct TAtom {
    qsizetype start = 0;
    qsizetype end = 0;
    TGap gap = TGap::Other;
    bool initial = false;
    bool abbreviation = false; // any other short capitalised word with a dot: "ИВ.", "Андр."
    bool capital = false;      // begins with a capital letter
    bool upper = false;        // has no small letter
    bool address = false;      // inside an e-mail or web address
    QString key;               // LatinKey of a capitalised word or an initial, with the dot
};

bool IsHyphen(QChar c) {
    return c == u'-' || c == u'\u2010' || c == u'\u2011';
}

// The Latin letters of one Bulgarian letter, which stand for it in an initial: "Zh.".
bool IsLatinDigraph(QStringView letters) {
    for (const char16_t* digraph : {u"Zh", u"Ts", u"Ch", u"Sh", u"Sht", u"Yu", u"Ya"})
        if (letters == QStringView(digraph))
            return true;
    return false;
}

// Letters with a dot that stand for a given name: one capital ("И."), the Latin letters of
// one Bulgarian letter ("Zh."), or a Cyrillic capital and small letter ("Ив.", "Хр.", "Ст.")
// but for the abbreviations a sentence may begin with ("Гр.", "Ул.", "Чл.").
bool IsInitial(QStringView letters) {
    if (letters.size() == 1 || IsLatinDigraph(letters))
        return true;
    static constexpr std::array<const char16_t*, 15> abbreviations = {
        u"Гр", u"Ул", u"Бл", u"Ап", u"Ет", u"Вх", u"Чл", u"Кв",
        u"Пл", u"Св", u"Др", u"Ср", u"Вж", u"Гл", u"Бр"};
    return letters.size() == 2 && IsCyrillic(letters[0]) && IsCyrillic(letters[1]) &&
           letters[1].isLower() &&
           std::none_of(abbreviations.begin(), abbreviations.end(),
                        [&](const char16_t* a) { return letters == QStringView(a); });
}

// A stretch between spaces that is an e-mail or a web address: names inside it are left to the
// e-mail finder.
bool IsAddressChunk(QStringView chunk) {
    return chunk.contains(u'@') || chunk.contains(u"://") ||
           chunk.startsWith(u"www.", Qt::CaseInsensitive);
}

// The words of the text. A short capitalised word with a dot that the lexicon does not know is
// an abbreviation ("ИВ.", "Андр.", "Гр."); a known one ends a sentence ("… срещу Иван.").
std::vector<TAtom> AtomsOf(QStringView text, const TNameLexicon& lexicon) {
    std::vector<TAtom> atoms;
    const qsizetype n = text.size();
    qsizetype chunkEnd = -1;
    bool chunkIsAddress = false;
    for (qsizetype i = 0; i < n;) {
        if (!text[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && (text[j].isLetter() || text[j].isMark()))
            ++j;
        const QStringView letters = text.mid(i, j - i);
        TAtom atom;
        atom.start = i;
        atom.end = j;
        atom.capital = letters.front().isUpper();
        atom.upper =
            std::none_of(letters.begin(), letters.end(), [](QChar c) { return c.isLower(); });
        const bool dotted = j < n && text[j] == u'.' && atom.capital;
        atom.initial = dotted && IsInitial(letters);
        atom.abbreviation = dotted && !atom.initial && letters.size() <= 4 &&
                            !lexicon.IsGivenName(letters) && !lexicon.IsSurname(letters) &&
                            !lexicon.IsPlace(letters);
        if (atom.initial || atom.abbreviation)
            atom.end = j + 1;
        if (!atoms.empty()) {
            const TAtom& before = atoms.back();
            const QStringView gap = text.mid(before.end, i - before.end);
            if (gap.isEmpty())
                atom.gap = TGap::None;
            else if (gap == u" ")
                atom.gap = TGap::Space;
            else if (gap.size() == 1 && IsHyphen(gap.front()) && !before.initial &&
                     !before.abbreviation)
                atom.gap = TGap::Hyphen;
        }
        if (i >= chunkEnd) {
            qsizetype chunkStart = i;
            while (chunkStart > 0 && !text[chunkStart - 1].isSpace())
                --chunkStart;
            chunkEnd = j;
            while (chunkEnd < n && !text[chunkEnd].isSpace())
                ++chunkEnd;
            chunkIsAddress = IsAddressChunk(text.mid(chunkStart, chunkEnd - chunkStart));
        }
        atom.address = chunkIsAddress;
        if (atom.capital)
            atom.key = LatinKey(letters) +
                       (atom.initial || atom.abbreviation ? QStringLiteral(".") : QString());
        i = atom.end;
        atoms.push_back(std::move(atom));
    }
    return atoms;
}

// --- The words around a name ---------------------------------------------------------------

// Words that introduce a person, each a stem and its endings: parties, witnesses, lawyers,
// officials, relatives, forms of address.
struct TRoleWord {
    const char16_t* stem;
    const char16_t* endings; // separated by "|"; an empty one is the stem alone
};

constexpr TRoleWord kRoleWords[] = {
    {u"ищ", u"ец|еца|ецът|ца|цата|ци|ците"},
    {u"ответни", u"к|ка|кът|ца|цата|ци|ците"},
    {u"свидетел", u"|я|ят|ка|ката|и|ите|ки|ките"},
    {u"адвокат", u"|а|ът|ка|ката"},
    {u"граждан", u"ин|ина|инът|ка|ката"},
    {u"подсъдим", u"|ия|ият|ата|и|ите"},
    {u"обвиняем", u"|ия|ият|ата|и|ите"},
    {u"пострадал", u"|ия|ият|ата|и|ите"},
    {u"починал", u"|ия|ият|ата"},
    {u"осъден", u"|ия|ият|ата"},
    {u"управител", u"|я|ят|ка|ката"},
    {u"съди", u"я|ята"},
    {u"прокурор", u"|а|ът|ка|ката"},
    {u"нотариус", u"|а|ът"},
    {u"пълномощни", u"к|ка|кът|чка|чката"},
    {u"представител", u"|я|ят|ка|ката"},
    {u"изпълнител", u"|я|ят"},
    {u"секретар", u"|я|ят|ка|ката"},
    {u"председател", u"|я|ят|ка|ката"},
    {u"заседател", u"|я|ят|и|ите"},
    {u"докладчик", u"|а|ът"},
    {u"жалбоподател", u"|я|ят|ка|ката|и|ите"},
    {u"молител", u"|я|ят|ка|ката"},
    {u"заявител", u"|я|ят|ка|ката"},
    {u"длъжни", u"к|ка|кът|чка|чката"},
    {u"кредитор", u"|а|ът"},
    {u"наследни", u"к|ка|кът|чка|чката|ци|ците"},
    {u"съпруг", u"|а|ът|ата"},
    {u"съдружни", u"к|ка|кът|чка|чката"},
    {u"наемател", u"|я|ят|ка|ката"},
    {u"наемодател", u"|я|ят|ка|ката"},
    {u"купувач", u"|а|ът|ка|ката"},
    {u"продавач", u"|а|ът|ка|ката"},
    {u"дарител", u"|я|ят|ка|ката"},
    {u"служител", u"|я|ят|ка|ката"},
    {u"работни", u"к|ка|кът|чка|чката"},
    {u"пациент", u"|а|ът|ка|ката"},
    {u"експерт", u"|а|ът"},
    {u"семейство", u"|то"},
    {u"дъщеря", u"|та"},
    {u"внук", u"|ът"},
    {u"внучка", u"|та"},
    {u"лицето", u""},
    {u"господин", u"|е"},
    {u"госпож", u"а|о"},
    {u"госпожиц", u"а|е"},
    {u"синът", u""},
    {u"бащата", u""},
    {u"майката", u""},
};

// Every form of the words above, in small letters.
const QStringList& RoleWordForms() {
    static const QStringList forms = [] {
        QStringList list;
        for (const TRoleWord& word : kRoleWords)
            for (QStringView ending : QStringView(word.endings).split(u'|'))
                list << Joined(word.stem, ending);
        return list;
    }();
    return forms;
}

bool IsRoleWord(QStringView word) {
    static const QSet<QString> forms(RoleWordForms().begin(), RoleWordForms().end());
    return forms.contains(word.toString().toLower());
}

// A word or title that introduces a person ends the text before a name: "ищецът", "Ищец:",
// "адв.", "г-жа", "вещото лице".
bool PersonIntroducedBefore(QStringView text, qsizetype start) {
    static const QRegularExpression before(
        u"(?:^|[^\\p{L}\\p{N}])(?:"_qs + RoleWordForms().join(u'|') +
            u"|вещ(?:о|ото) лице|съдебен изпълнител|адв\\.|проф\\.|доц\\.|инж\\.|арх\\."
            "|д-р|г-н|г-не|г-жа|г-жо|г-ца|г-це|mr\\.?|mrs\\.?|ms\\.?|dr\\.?)\\s?[:,]?\\s?$"_qs,
        kUnicodeCaseless);
    const qsizetype from = std::max<qsizetype>(0, start - 40);
    return before.match(text.mid(from, start - from)).hasMatch();
}

// What follows a person's name in court acts and contracts: ", ЕГН", "с ЕГН", "роден",
// "с постоянен адрес".
bool PersonConfirmedAfter(QStringView text, qsizetype end) {
    static const QRegularExpression after(
        uR"(^,?\s?(?:(?:с|със)\s)?)"
        uR"((?:ЕГН|ЛНЧ|л\.\s?к\.|лична\sкарта|роден|родена|родени|постоянен\sадрес)"
        uR"(|настоящ\sадрес|адрес|живущ|живуща|живееща|жител|жителка)(?![\p{L}\p{N}]))"_qs,
        kUnicodeCaseless);
    return after.match(text.mid(end, 40)).hasMatch();
}

// A word before the position that names a street, a place, a saint or a ruler, a school, a
// building or a sole trader, or an abbreviation in capitals before a quotation mark ("ОУ „"):
// "ул. „", "бул.", "гр.", "с.", "общ.", "св.", "цар", "университет „", "стадион", "ЕТ".
bool MarkerBefore(QStringView text, qsizetype position) {
    static const QRegularExpression marker(
        uR"((?:^|[^\p{L}\p{N}]))"
        uR"((?:(?:(?:гр|с|ул|бул|пл|кв|ж\.\s?к|общ|обл|р-н|св)\.|жк|град|село|община|област)"
        uR"(|район|улица|булевард|площад|квартал|местност|свети|света|цар|хан|княз|епископ)"
        uR"(|митрополит|патриарх|ЕТ|училище|читалище|гимназия|университет|академия|институт)"
        uR"(|колеж|библиотека|болница|музей|театър|кино|стадион|зала|парк|дружество)"
        uR"(|сдружение|фондация|фирма|клуб|хотел|храм|църква|манастир|република|кралство)"
        uR"()\s?[„“"«‘']?)"
        uR"(|\p{Lu}{2,5}\s?[„“"«])\s?$)"_qs,
        kUnicodeCaseless);
    const qsizetype from = std::max<qsizetype>(0, position - 24);
    return marker.match(text.mid(from, position - from)).hasMatch();
}

// The name is part of a street's, a place's or a school's name: "ул. „Иван Вазов“",
// "бул. Христо Ботев", "гр. Видин", "с. Петрич", "св. Иван Рилски", "ОУ „Христо Ботев“", and
// the surname in "ул. „Иван Вазов“" as much as the given name.
bool NamesAPlaceBefore(QStringView text, qsizetype start) {
    if (MarkerBefore(text, start))
        return true;
    for (qsizetype k = start - 1; k >= 0 && k >= start - 48; --k) {
        const QChar c = text[k];
        // A label's colon ends a quoted name; a straight quote after a word closes one.
        const bool closingStraight =
            c == u'"' && k > 0 && (text[k - 1].isLetter() || text[k - 1].isDigit());
        if (c == u'“' || c == u'”' || c == u'»' || c == u':' || closingStraight)
            return false;
        if (c == u'„' || c == u'«' || c == u'"')
            return MarkerBefore(text, k + 1);
    }
    return false;
}

// The words after make the name a firm's or an institution's: "Петров ООД", "Иванов и синове
// ЕООД", "„Петров Консулт“ ЕООД", "Софийски районен съд". Between the name and the firm's form
// stand at most a few words of the firm's name; a common word ends the search ("Петров срещу
// „Енерго-Про“ АД" is a person and a firm).
bool NamesAFirmAfter(QStringView text, qsizetype end, const TNameLexicon& lexicon) {
    static const QSet<QString> firms = {u"оод"_qs, u"еоод"_qs, u"ад"_qs,   u"еад"_qs,  u"ет"_qs,
                                        u"сд"_qs,  u"кд"_qs,   u"кда"_qs,  u"дззд"_qs, u"адсиц"_qs,
                                        u"зад"_qs, u"ltd"_qs,  u"gmbh"_qs, u"llc"_qs,  u"inc"_qs,
                                        u"plc"_qs, u"ag"_qs};
    static const QSet<QString> institutions = {
        u"съд"_qs,      u"съда"_qs,      u"съдът"_qs,      u"прокуратура"_qs,  u"прокуратурата"_qs,
        u"банка"_qs,    u"банката"_qs,   u"община"_qs,     u"общината"_qs,     u"университет"_qs,
        u"училище"_qs,  u"гимназия"_qs,  u"болница"_qs,    u"министерство"_qs, u"агенция"_qs,
        u"дирекция"_qs, u"комисия"_qs,   u"читалище"_qs,   u"институт"_qs,     u"академия"_qs,
        u"фондация"_qs, u"сдружение"_qs, u"кооперация"_qs, u"bank"_qs,         u"university"_qs};
    static const QSet<QString> joining = {u"и"_qs,  u"синове"_qs, u"сие"_qs, u"с-ие"_qs,
                                          u"ко"_qs, u"братя"_qs,  u"and"_qs, u"sons"_qs,
                                          u"co"_qs, u"сестри"_qs};
    const qsizetype n = std::min(text.size(), end + 48);
    int words = 0;
    bool adjective = false;
    for (qsizetype i = end; i < n && words < 4;) {
        const QChar c = text[i];
        if (QStringView(u".,;:()!?").contains(c))
            break;
        if (!c.isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n &&
               (text[j].isLetter() || (IsHyphen(text[j]) && j + 1 < n && text[j + 1].isLetter())))
            ++j;
        const QStringView word = text.mid(i, j - i);
        const QString lower = word.toString().toLower();
        if (firms.contains(lower))
            return true;
        const bool institution = institutions.contains(lower);
        if ((words == 0 && institution && word.front().isUpper()) ||
            (words == 1 && institution && adjective))
            return true;
        if (words == 0)
            adjective =
                word.front().isLower() && EndsWithAny(lower, {u"ен", u"на", u"но", u"ни", u"ски",
                                                              u"ска", u"ско", u"ки", u"ка"});
        const bool firmsName = word.front().isUpper() && !lexicon.IsCommonWord(word);
        if (!joining.contains(lower) && !firmsName && !(words == 0 && adjective))
            return false;
        ++words;
        i = j;
    }
    return false;
}

bool NamesAPlaceOrFirm(QStringView text, qsizetype start, qsizetype end,
                       const TNameLexicon& lexicon) {
    return NamesAPlaceBefore(text, start) || NamesAFirmAfter(text, end, lexicon);
}

// Capitalised words that are never a person's name: months, weekdays, forms of firms, the
// small words of English and the Latin abbreviations of bank details and forms ("IBAN", "No",
// which is what "№" becomes in the searched text).
bool IsNeverAName(const QString& key) {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char16_t* word :
             {u"януари",     u"февруари", u"март",      u"април",     u"май",     u"юни",
              u"юли",        u"август",   u"септември", u"октомври",  u"ноември", u"декември",
              u"понеделник", u"вторник",  u"сряда",     u"четвъртък", u"петък",   u"събота",
              u"неделя",     u"оод",      u"еоод",      u"ад",        u"еад",     u"ет",
              u"дззд",       u"адсиц"})
            set << LatinKey(QStringView(word));
        for (const char16_t* word :
             {u"january", u"february",  u"march",    u"april",    u"june",     u"july",
              u"august",  u"september", u"october",  u"november", u"december", u"monday",
              u"tuesday", u"wednesday", u"thursday", u"friday",   u"saturday", u"sunday",
              u"the",     u"a",         u"an",       u"of",       u"and",      u"in",
              u"on",      u"at",        u"to",       u"by",       u"for",      u"with",
              u"from",    u"mr",        u"mrs",      u"ms",       u"dr",       u"dear",
              u"sir",     u"madam",     u"ltd",      u"inc",      u"llc",      u"iban",
              u"bic",     u"swift",     u"no",       u"nr",       u"tel",      u"fax",
              u"vat",     u"eur",       u"bgn",      u"usd",      u"email",    u"id"})
            set << QString::fromUtf16(word);
        return set;
    }();
    return words.contains(key);
}

// The words of a name as printed, hyphenated ones whole ("Петрова-Иванова"), and each initial
// apart ("И.П." gives "И." and "П."), with the atoms each begins and ends at.
struct TNameWord {
    int first = 0;
    int last = 0;
};

std::vector<TNameWord> NameWords(const std::vector<TAtom>& atoms) {
    std::vector<TNameWord> words;
    for (int k = 0; k < int(atoms.size()); ++k) {
        const TAtom& atom = atoms[std::size_t(k)];
        if (!words.empty() && atom.gap == TGap::Hyphen && !atom.initial && !atom.abbreviation)
            words.back().last = k;
        else
            words.push_back({k, k});
    }
    return words;
}

// --- Parts of a name -------------------------------------------------------------------------

// A word of a name (atoms joined by hyphens: "Петрова-Иванова") or an initial, and what it
// can be in a name.
struct TPart {
    int first = 0; // atoms
    int last = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    TGap gap = TGap::Other; // before the part
    bool initial = false;
    bool abbreviation = false;
    bool nameLike = false; // capitalised, not a common word, nor a word names never are
    bool given = false;    // a given name
    bool surname = false;  // a known surname, or shaped like one and no place
    bool weak = false;     // shaped like a surname in -ин/-ина or -ич, and no place
    bool place = false;    // a place and nothing else
    bool placeToo = false; // a place, whatever else it is too ("Русе", "София")
    // Shaped like a surname but a common word too (Орлов, Слънчев, Горски): a surname only
    // after a given name, an initial or a word that introduces a person.
    bool commonSurname = false;
    // A common word in -а/-я (Весела, Светла, Мила): a given name only before a woman's
    // surname or a shortened patronymic.
    bool commonFeminine = false;
    bool feminine = false; // ends in -а/-я, as a woman's names do
    // The script a word is printed in, where a letter that has no lookalike in the other says
    // so: "ГАНЧЕВА" is Cyrillic, "IBAN" Latin, an OCR's "САМСНЕМА" for "GANCHEVA" neither.
    bool cyrillic = false;
    bool latin = false;
};

// The two parts are printed in different scripts: a name's words are printed in one.
bool ScriptsDiffer(const TPart& a, const TPart& b) {
    return (a.cyrillic && b.latin) || (a.latin && b.cyrillic);
}

TPart PartOf(QStringView text, const std::vector<TAtom>& atoms, int first, int last,
             const TNameLexicon& lexicon) {
    TPart part;
    part.first = first;
    part.last = last;
    part.start = atoms[std::size_t(first)].start;
    part.end = atoms[std::size_t(last)].end;
    part.gap = atoms[std::size_t(first)].gap;
    part.initial = atoms[std::size_t(first)].initial;
    part.abbreviation = atoms[std::size_t(first)].abbreviation;
    const QStringView printed = text.mid(part.start, part.end - part.start);
    static const QStringView twins = u"АВСЕНКМОРТХУасекорху";
    part.cyrillic = std::any_of(printed.begin(), printed.end(),
                                [](QChar c) { return IsCyrillic(c) && !twins.contains(c); });
    part.latin = std::none_of(printed.begin(), printed.end(), IsCyrillic) &&
                 std::any_of(printed.begin(), printed.end(),
                             [](QChar c) { return IsLatin(c) && CyrillicLookalike(c).isNull(); });
    if (part.initial || part.abbreviation)
        return part;
    bool given = false;
    bool surname = false;
    bool common = false;
    bool never = false;
    bool allPlaces = true;
    bool anyPlace = false;
    for (int k = first; k <= last; ++k) {
        const TAtom& atom = atoms[std::size_t(k)];
        const QStringView word = text.mid(atom.start, atom.end - atom.start);
        if (!atom.capital || atom.address)
            return part;
        const bool isGiven = lexicon.IsGivenName(word);
        const bool isSurname = lexicon.IsSurname(word);
        const bool isPlace = lexicon.IsPlace(word);
        given = given || isGiven;
        surname = surname || isSurname;
        allPlaces = allPlaces && isPlace && !isGiven && !isSurname;
        anyPlace = anyPlace || isPlace;
        common = common || (!isGiven && !isSurname && !isPlace && lexicon.IsCommonWord(word));
        // Abbreviations in capitals (ЕГН, ДСК, МВР) and single letters are no names.
        never = never || IsNeverAName(atom.key) || IsRoleWord(word) || word.size() == 1 ||
                (atom.upper && word.size() <= 3 && !isGiven && !isSurname);
    }
    const QString& key = atoms[std::size_t(last)].key;
    const TShape shape = ShapeOf(key);
    if (never)
        return part;
    part.feminine = key.endsWith(u'a');
    if (common) {
        part.commonSurname = shape == TShape::Strong;
        // Not with the article: "Самата Петрова", "Същата Иванова".
        part.commonFeminine = part.feminine && !part.commonSurname && !key.endsWith(u"ta");
        return part;
    }
    part.nameLike = true;
    part.given = given;
    part.place = allPlaces;
    part.placeToo = anyPlace && !surname;
    part.surname = surname || (shape == TShape::Strong && !part.place);
    part.weak = shape == TShape::Weak && !part.place;
    return part;
}

std::vector<TPart> PartsOf(QStringView text, const std::vector<TAtom>& atoms,
                           const TNameLexicon& lexicon) {
    std::vector<TPart> parts;
    for (const TNameWord& word : NameWords(atoms))
        parts.push_back(PartOf(text, atoms, word.first, word.last, lexicon));
    return parts;
}

// Initials one after the other from `from` ("И.П.", "И. П."), at most three: how many.
int InitialsFrom(const std::vector<TPart>& parts, std::size_t from) {
    int count = 0;
    while (from + std::size_t(count) < parts.size() && count < 3) {
        const TPart& part = parts[from + std::size_t(count)];
        if (!part.initial || (count > 0 && part.gap != TGap::None && part.gap != TGap::Space))
            break;
        ++count;
    }
    return count;
}

bool Follows(const TPart& part) {
    return part.gap == TGap::Space;
}

// How many parts from `i` on make a person's name; 0 when none does.
int NameAt(QStringView text, const std::vector<TPart>& parts, std::size_t i,
           const TNameLexicon& lexicon) {
    const TPart& part = parts[i];
    const auto introduced = [&] { return PersonIntroducedBefore(text, part.start); };
    const auto confirmed = [&](std::size_t end) {
        return PersonConfirmedAfter(text, parts[end - 1].end);
    };
    // No street, place, firm or institution claims the name.
    const auto apart = [&](std::size_t end) {
        return !NamesAPlaceOrFirm(text, part.start, parts[end - 1].end, lexicon);
    };

    if (part.initial) {
        // A chain of initials is taken whole or not at all.
        if (i > 0 && parts[i - 1].initial && (part.gap == TGap::None || part.gap == TGap::Space))
            return 0;
        const int count = InitialsFrom(parts, i);
        const std::size_t next = i + std::size_t(count);
        if (next < parts.size()) {
            const TPart& surname = parts[next];
            if ((surname.gap == TGap::Space || surname.gap == TGap::None) &&
                ((surname.nameLike && (surname.surname || surname.weak || !surname.place)) ||
                 surname.commonSurname) &&
                apart(next + 1))
                return count + 1;
        }
        if (count >= 2 && (next == parts.size() || !parts[next].initial) && introduced() &&
            apart(next))
            return count;
        return 0;
    }
    // A given name, the patronymic shortened, the surname: "Пламен Н. Маринов", "ДЕСИСЛАВА ИВ.
    // ПОПОВА", "Ирена Андр. Александрова"; how many parts, or 0.
    const auto shortenedPatronymic = [&]() -> int {
        if (i + 1 >= parts.size() || !Follows(parts[i + 1]) ||
            !(parts[i + 1].initial || parts[i + 1].abbreviation))
            return 0;
        const int count = parts[i + 1].initial ? InitialsFrom(parts, i + 1) : 1;
        const std::size_t last = i + 1 + std::size_t(count);
        if (count <= 2 && last < parts.size() &&
            (parts[last].gap == TGap::Space || parts[last].gap == TGap::None) &&
            (parts[last].surname || parts[last].weak || parts[last].commonSurname) &&
            apart(last + 1))
            return count + 2;
        return 0;
    };

    if (part.commonFeminine) {
        // Her patronymic and surname, or her surname alone: "Весела Трифонова Калфова".
        const std::size_t next = i + 1;
        const auto herSurname = [&](std::size_t k) {
            return k < parts.size() && Follows(parts[k]) && parts[k].surname && parts[k].feminine &&
                   !ScriptsDiffer(part, parts[k]);
        };
        if (herSurname(next) && herSurname(next + 1) && apart(next + 2))
            return 3;
        if (herSurname(next) && apart(next + 1))
            return 2;
        return shortenedPatronymic();
    }
    if (!part.nameLike)
        return part.commonSurname && introduced() && apart(i + 1) ? 1 : 0;

    // The words of a name one after the other; a surname that is a common word too ends them,
    // after a given name.
    std::size_t run = 1;
    while (
        run < 3 && i + run < parts.size() && Follows(parts[i + run]) &&
        !ScriptsDiffer(parts[i + run - 1], parts[i + run]) &&
        (parts[i + run].nameLike || (parts[i + run].commonSurname && parts[i + run - 1].given))) {
        ++run;
        if (!parts[i + run - 1].nameLike)
            break;
    }

    if (run == 1) {
        if (const int count = shortenedPatronymic())
            return count;
    }

    // A signatory's name under a signature, closed by a slash ("/Радослава Попова/"): a given
    // name and the word after it, though OCR read that word in the other script
    // ("Радослава Nonosa/").
    if (run == 1 && part.given && !part.place && i + 1 < parts.size() && Follows(parts[i + 1]) &&
        parts[i + 1].nameLike && parts[i + 1].end < text.size() && text[parts[i + 1].end] == u'/' &&
        apart(i + 2))
        return 2;

    // A surname with the initials of the given name and the patronymic: "Георгиев И.П.".
    if (run == 1 && (part.surname || part.weak) && i + 1 < parts.size() && parts[i + 1].initial &&
        Follows(parts[i + 1])) {
        const int count = InitialsFrom(parts, i + 1);
        const std::size_t end = i + 1 + std::size_t(count);
        if ((end == parts.size() || !parts[end].initial) && apart(end))
            return 1 + count;
    }

    for (std::size_t n = run; n >= 2; --n) {
        const TPart& first = parts[i];
        const TPart& last = parts[i + n - 1];
        bool middle = true;
        bool middleGiven = false;
        bool anyPlace = first.place || last.place;
        for (std::size_t k = i + 1; k + 1 < i + n; ++k) {
            middle = middle && (parts[k].surname || parts[k].given || parts[k].weak);
            middleGiven = middleGiven || parts[k].given;
            anyPlace = anyPlace || parts[k].place;
        }
        const bool unknownFirst = !first.given && !first.surname && !first.weak;
        bool name = false;
        // Given name, patronymic, surname; a word not known before them is no given name
        // when a known one follows it.
        if ((last.surname || (last.weak && first.given) || last.commonSurname) && middle &&
            !(unknownFirst && middleGiven))
            name = true;
        // The surname first, as lists print it: "Петров Иван".
        else if (n == 2 && first.surname && last.given)
            name = true;
        // A known given name with a surname that is not Bulgarian: "Мария Уилсън"; a given
        // name after a surname begins the next person's name ("МОЛ: Жеко Стоянов" at a line's
        // end, "Невена Бояджиева" on the next).
        else if (first.given && !anyPlace && !(n >= 3 && last.given && !last.surname))
            name = true;
        // Words the text itself says are a person's name: "ищецът Джон Уилсън", "Джон Уилсън, ЕГН"
        // (the dictionary takes many a foreign name for a place).
        else if (introduced() || confirmed(i + n))
            name = true;
        if (name && apart(i + n))
            return int(n);
    }

    // A single word, where the words around it say it is a person; a place before ", с адрес"
    // is where someone was born or lives, or the town of the office that issued a card ("МВР -
    // Русе, с постоянен адрес"), though a given name be spelt as the place is.
    if ((introduced() || (confirmed(i + 1) && !part.placeToo)) && apart(i + 1))
        return 1;
    return 0;
}

} // namespace

std::vector<TTextSpan> FindPersonNames(QStringView text, const TNameLexicon& lexicon) {
    const std::vector<TAtom> atoms = AtomsOf(text, lexicon);
    const std::vector<TPart> parts = PartsOf(text, atoms, lexicon);
    std::vector<TTextSpan> spans;
    for (std::size_t i = 0; i < parts.size();) {
        const int count = NameAt(text, parts, i, lexicon);
        if (count == 0) {
            ++i;
            continue;
        }
        const TPart& last = parts[i + std::size_t(count) - 1];
        spans.push_back({parts[i].start, last.end - parts[i].start});
        i += std::size_t(count);
    }
    return spans;
}

TPersonName PersonNameOf(QStringView found) {
    TPersonName name;
    const std::vector<TAtom> atoms = AtomsOf(found, TNameLexicon::Shared());
    for (const TNameWord& word : NameWords(atoms)) {
        const qsizetype start = atoms[std::size_t(word.first)].start;
        name.parts << found.mid(start, atoms[std::size_t(word.last)].end - start).toString();
    }
    return name;
}

QString InitialsOf(QStringView name) {
    QString initials;
    for (const QString& part : PersonNameOf(name).parts) {
        // Initials are kept, the Latin ones of one Bulgarian letter whole ("Zh."); a shortened
        // name gives its first letter ("Ив." gives "И.").
        const QStringView letters = QStringView(part).chopped(part.endsWith(u'.') ? 1 : 0);
        if (part.endsWith(u'.') && (letters.size() == 1 || IsLatinDigraph(letters)))
            initials += part;
        else
            initials += part.front().toUpper() + u'.';
    }
    return initials;
}

namespace {

// A written form of a name: the keys of its atoms, initials with their dots.
using TForm = QStringList;

// The key of a word's initial: its first letter, or the Latin letters one Bulgarian letter
// transliterates to ("Zhivko" and "Живко" both give "zh.").
QString InitialKey(const QString& wordKey) {
    for (const char16_t* digraph : {u"sht", u"zh", u"ts", u"ch", u"sh", u"yu", u"ya"})
        if (wordKey.startsWith(QStringView(digraph)))
            return QString::fromUtf16(digraph) + u'.';
    return wordKey.left(1) + u'.';
}

// The keys of a name's word (atoms of a hyphenated word each) or of an initial.
TForm KeysOf(QStringView word) {
    TForm keys;
    for (const TAtom& atom : AtomsOf(word, TNameLexicon::Shared())) {
        const bool dotted = atom.initial || atom.abbreviation;
        keys << LatinKey(word.mid(atom.start, atom.end - atom.start - (dotted ? 1 : 0))) +
                    (dotted ? QStringLiteral(".") : QString());
    }
    return keys;
}

bool LooksLikeSurname(const QString& word, const TForm& keys) {
    return !keys.isEmpty() &&
           (ShapeOf(keys.back()) == TShape::Strong || TNameLexicon::Shared().IsSurname(word));
}

// Every form of a surname a name's word holds: the word as printed, and each of its atoms'
// forms when shaped like a surname or known as one.
std::vector<TForm> SurnameFormsOf(const QString& word) {
    const TForm keys = KeysOf(word);
    std::vector<TForm> forms = {keys};
    const QStringList atoms = word.split(u'-');
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const bool surname = ShapeOf(keys[k]) == TShape::Strong ||
                             (k < atoms.size() && TNameLexicon::Shared().IsSurname(atoms[k]));
        if (!surname)
            continue;
        for (const QString& form : SurnameKeyForms(keys[k]))
            forms.push_back({form});
    }
    return forms;
}

// The forms of the names looked for, found by the first key.
class TNameForms {
public:
    explicit TNameForms(const std::vector<TPersonName>& names) {
        for (const TPersonName& name : names)
            AddName(name);
    }

    const std::vector<int>* StartingWith(const QString& key) const {
        const auto found = FByFirst.constFind(key);
        return found == FByFirst.cend() ? nullptr : &*found;
    }
    const TForm& Form(int k) const { return FForms[std::size_t(k)]; }

private:
    void Add(const TForm& form) {
        if (form.isEmpty() ||
            std::any_of(form.begin(), form.end(), [](const QString& key) { return key.isEmpty(); }))
            return;
        const QString joined = form.join(u'\x1f');
        if (FSeen.contains(joined))
            return;
        FSeen << joined;
        FByFirst[form.front()].push_back(int(FForms.size()));
        FForms.push_back(form);
    }

    void AddName(const TPersonName& name) {
        if (name.parts.isEmpty())
            return;
        QStringList words;
        TForm dotted; // initials and abbreviations, as printed
        TForm printed;
        for (const QString& part : name.parts) {
            const TForm keys = KeysOf(part);
            printed << keys;
            if (part.endsWith(u'.'))
                dotted << keys;
            else
                words << part;
        }
        Add(printed);

        // Which word is which: given name, patronymic, surname. Lists print the surname first
        // ("Петров Иван Георгиев"); initials stand for the given name and the patronymic,
        // before the surname or after it ("И. П. Георгиев", "Георгиев И.П.") or between the
        // given name and the surname ("Пламен Н. Маринов", "Десислава Ив. Попова").
        QString given;
        QString patronymic;
        QString surname;
        TForm middle;
        const auto surnameLike = [](const QString& word) {
            return LooksLikeSurname(word, KeysOf(word));
        };
        const bool dottedFirst = name.parts.front().endsWith(u'.');
        const bool dottedLast = name.parts.back().endsWith(u'.');
        if (!dotted.isEmpty() && !dottedFirst && !dottedLast && words.size() >= 2) {
            given = words.front();
            surname = words.back();
            middle = dotted;
        } else if (!dotted.isEmpty()) {
            if (!words.isEmpty())
                surname = dottedFirst ? words.back() : words.front();
        } else if (words.size() >= 3) {
            const bool surnameFirst = surnameLike(words[0]) && !surnameLike(words[1]);
            given = surnameFirst ? words[1] : words[0];
            patronymic = surnameFirst ? words[2] : words[1];
            surname = surnameFirst ? words[0] : words.back();
        } else if (words.size() == 2) {
            const bool surnameFirst = surnameLike(words[0]) && !surnameLike(words[1]);
            given = surnameFirst ? words[1] : words[0];
            surname = surnameFirst ? words[0] : words[1];
        } else if (words.size() == 1) {
            (surnameLike(words[0]) ? surname : given) = words[0];
        }

        const TForm givenKeys = given.isEmpty() ? TForm() : KeysOf(given);
        const TForm patronymicKeys = patronymic.isEmpty() ? TForm() : KeysOf(patronymic);
        const std::vector<TForm> surnames =
            surname.isEmpty() ? std::vector<TForm>() : SurnameFormsOf(surname);
        const std::vector<TForm> patronymics =
            patronymic.isEmpty() ? std::vector<TForm>() : SurnameFormsOf(patronymic);

        // The patronymic's forms alone too: a court that names "Иван Петров Георгиев" may call
        // him "Петров" where his father's name is the one the reader knows him by.
        Add(givenKeys);
        for (const TForm& form : surnames)
            Add(form);
        for (const TForm& form : patronymics) {
            Add(form);
            Add(givenKeys + form);
            if (!surname.isEmpty())
                Add(form + KeysOf(surname));
        }
        for (const TForm& form : surnames) {
            Add(givenKeys + form);
            Add(form + givenKeys);
            Add(form + givenKeys + patronymicKeys);
            for (const TForm& patronymicForm : patronymics)
                Add(givenKeys + patronymicForm + form);
            if (!middle.isEmpty())
                Add(givenKeys + middle + form);
        }

        // Initials: "И.П.Г.", "И.Г.", "И. П. Георгиев", "И. Георгиев", "Георгиев И.П.", each
        // of one letter ("Ив." is "И." too).
        TForm first;
        if (!givenKeys.isEmpty())
            first << InitialKey(givenKeys.front());
        if (!patronymicKeys.isEmpty())
            first << InitialKey(patronymicKeys.front());
        for (const QString& key : givenKeys.isEmpty() ? dotted : middle)
            first << InitialKey(key.chopped(1));
        if (first.isEmpty() || surnames.empty())
            return;
        const QString surnameInitial = InitialKey(surnames.front().front());
        Add(first + TForm{surnameInitial});
        Add(TForm{first.front(), surnameInitial});
        // As printed, and a Cyrillic given name shortened to two letters: "Ст. Стоянов",
        // "Стоянов Ст.".
        TForm shortened;
        if (given.size() > 3 && ReadsCyrillic(given))
            shortened << Joined(LatinKey(QStringView(given).first(2)), u".");
        else if (given.isEmpty() && middle.isEmpty() && !dotted.isEmpty())
            shortened << dotted.front();
        for (const TForm& form : surnames) {
            Add(first + form);
            Add(TForm{first.front()} + form);
            Add(form + first);
            Add(form + TForm{first.front()});
            if (given.isEmpty() && middle.isEmpty()) {
                Add(dotted + form);
                Add(form + dotted);
            }
            for (const QString& key : shortened) {
                Add(TForm{key} + form);
                Add(form + TForm{key});
            }
        }
    }

    std::vector<TForm> FForms;
    QHash<QString, std::vector<int>> FByFirst;
    QSet<QString> FSeen;
};

// The atoms from `at` on spell the form: capitalised words and initials, one after the other
// as names are printed, no chain of initials cut.
bool Spells(const std::vector<TAtom>& atoms, std::size_t at, const TForm& form) {
    if (at + std::size_t(form.size()) > atoms.size())
        return false;
    for (qsizetype k = 0; k < form.size(); ++k) {
        const TAtom& atom = atoms[at + std::size_t(k)];
        if (atom.address || atom.key != form[k])
            return false;
        if (k > 0 && !(atom.gap == TGap::Space || atom.gap == TGap::Hyphen ||
                       (atom.gap == TGap::None && atoms[at + std::size_t(k) - 1].initial)))
            return false;
    }
    const auto chained = [](const TAtom& atom) {
        return atom.gap == TGap::None || atom.gap == TGap::Space;
    };
    if (atoms[at].initial && at > 0 && atoms[at - 1].initial && chained(atoms[at]))
        return false;
    const std::size_t after = at + std::size_t(form.size());
    if (atoms[after - 1].initial && after < atoms.size() && atoms[after].initial &&
        chained(atoms[after]))
        return false;
    return true;
}

} // namespace

std::vector<TTextSpan> FindNameForms(QStringView text, const std::vector<TPersonName>& names) {
    std::vector<TTextSpan> spans;
    if (names.empty())
        return spans;
    // The search asks page after page with the same names: their forms are made once.
    thread_local std::vector<TPersonName> lastNames;
    thread_local std::unique_ptr<const TNameForms> lastForms;
    if (!lastForms || lastNames != names) {
        lastForms = std::make_unique<const TNameForms>(names);
        lastNames = names;
    }
    const TNameForms& forms = *lastForms;
    const std::vector<TAtom> atoms = AtomsOf(text, TNameLexicon::Shared());
    for (std::size_t i = 0; i < atoms.size();) {
        const std::vector<int>* candidates =
            atoms[i].key.isEmpty() ? nullptr : forms.StartingWith(atoms[i].key);
        qsizetype longest = 0;
        if (candidates) {
            for (int k : *candidates) {
                const TForm& form = forms.Form(k);
                if (form.size() > longest && Spells(atoms, i, form))
                    longest = form.size();
            }
        }
        if (longest == 0) {
            ++i;
            continue;
        }
        // A street's or a firm's name is passed whole: "бул. Иван Петров" holds no "Петров".
        const qsizetype start = atoms[i].start;
        const qsizetype end = atoms[i + std::size_t(longest) - 1].end;
        if (!NamesAPlaceOrFirm(text, start, end, TNameLexicon::Shared()))
            spans.push_back({start, end - start});
        i += std::size_t(longest);
    }
    return spans;
}

} // namespace inkveil
