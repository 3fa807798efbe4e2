#pragma once

// Names of people in Bulgarian text: the lexicon of given names, surnames and places, the
// names found by their shape and the words around them, and every other form of a name found.

#include "identifiers.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

namespace inkveil {

// The capitalised words of a Bulgarian spelling dictionary, sorted into given names, surnames
// and places by the forms Bulgarian names take, and its words in small letters, which tell a
// common word at a sentence's start or in a heading from a name.
class TNameLexicon {
public:
    // An empty lexicon: names are then found by their forms and the words around them alone.
    TNameLexicon() = default;
    // The entries of a hunspell dictionary (.dic, UTF-8), its affix file (.aff) beside it giving
    // the forms of the words in small letters; a file that cannot be read gives an empty lexicon.
    explicit TNameLexicon(const QString& dictionaryFile);

    // The lexicon of the system's Bulgarian dictionary (/usr/share/hunspell/bg_BG.dic, or the
    // file INKVEIL_NAME_LEXICON names), read once on first use; safe from several threads.
    static const TNameLexicon& Shared();

    // The word, in any case and either script, is a given name ("Иван", "МАРИЯ", "Ivan"); a
    // Latin letter OCR gives for its Cyrillic lookalike counts as that letter ("Ивaн").
    bool IsGivenName(QStringView word) const;
    // The word, as above, is a known surname or one of its forms ("Петрова", "Petrovi").
    bool IsSurname(QStringView word) const;
    // The word, as above, is taken for the name of a place ("София", "Видин"): a capitalised
    // word of the dictionary that an adjective is made from or that ends like a place, or that
    // is neither a given name nor a surname.
    bool IsPlace(QStringView word) const;
    // The word, in any case and form, is one of the dictionary's words in small letters
    // ("Съдът", "ИСКОВА", "Решението"): a common word rather than a name.
    bool IsCommonWord(QStringView word) const;
    // No dictionary was read.
    bool IsEmpty() const;

private:
    struct TWords;

    // The words in small Latin letters, Cyrillic ones as the transliteration law spells them,
    // so that a name printed in either script finds them.
    QSet<QString> FGiven;
    QSet<QString> FSurnames;
    QSet<QString> FPlaces;
    std::shared_ptr<const TWords> FWords;
};

// A person's name as found: its words in the order printed, initials kept as printed ("И.").
struct TPersonName {
    QStringList parts;
    friend bool operator==(const TPersonName&, const TPersonName&) = default;
};

// Every name of a person in the text, in order and not overlapping: two or three parts
// ("Иван Петров Георгиев", "Мария Иванова"), initials with a surname ("И. П. Георгиев",
// "Георгиев И.П."), Latin transliterations, inflected and plural forms, names in capitals; a
// single surname or given name where the words before it introduce a person ("ищецът Петров")
// or the words after confirm one ("Иванов, ЕГН"); a given name and the word after it closed
// by a signature's slash ("Радослава Nonosa/"), whatever script OCR read. Places, streets,
// firms and institutions ("гр. Видин", "ул. „Иван Вазов“", "Петров ООД") are not names, nor is
// a name inside an e-mail address. Words OCR gave with Latin lookalikes inside are read as
// Cyrillic; spans are of the text as given.
std::vector<TTextSpan> FindPersonNames(QStringView text,
                                       const TNameLexicon& lexicon = TNameLexicon::Shared());

// The name a found stretch of text holds: its words as printed, a hyphenated one whole
// ("Петрова-Иванова"), each initial apart ("И.П." gives "И." and "П.").
TPersonName PersonNameOf(QStringView found);

// Every form of the names in the text, in order and not overlapping: each name whole, its
// surname's and patronymic's forms (Петров, Петрова, Петрови), its given name alone, its
// initials ("И.П.Г.", "И. Г.", "И. П. Георгиев", "Георгиев И.П."), in title case and capitals,
// Cyrillic and Latin. Only capitalised words, and whole words: the given name "Слава" finds no
// "слава", "Петров" no "Петровски". Streets, places and firms are left as FindPersonNames
// leaves them.
std::vector<TTextSpan> FindNameForms(QStringView text, const std::vector<TPersonName>& names);

// The initials of a name as Bulgarian courts publish them: "Иван Петров Георгиев" gives
// "И.П.Г."; initials already printed are kept.
QString InitialsOf(QStringView name);

} // namespace inkveil
