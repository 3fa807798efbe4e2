#pragma once

// Names of people in Bulgarian text: the lexicon of given names, surnames and places, the
// names found by their shape and the words around them, and every other form of a name found.

#include "identifiers.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace inkveil {

// The capitalised words of a Bulgarian spelling dictionary, sorted into given names, surnames
// and places by the forms Bulgarian names take.
class TNameLexicon {
public:
    // An empty lexicon: names are then found by their forms and the words around them alone.
    TNameLexicon() = default;
    // The capitalised entries of a hunspell dictionary (.dic, UTF-8); a file that cannot be read
    // gives an empty lexicon.
    explicit TNameLexicon(const QString& dictionaryFile);

    // The lexicon of the system's Bulgarian dictionary (/usr/share/hunspell/bg_BG.dic, or the
    // file INKVEIL_NAME_LEXICON names), read once on first use; safe from several threads.
    static const TNameLexicon& Shared();

    // The word, in any case, is a given name ("Иван", "МАРИЯ", "Ivan").
    bool IsGivenName(QStringView word) const;
    // The word, in any case, is a known surname or one of its forms ("Петрова", "Petrovi").
    bool IsSurname(QStringView word) const;
    // The word, in any case, is the name of a place ("София", "Видин").
    bool IsPlace(QStringView word) const;
    bool IsEmpty() const;

private:
    QSet<QString> FGiven;
    QSet<QString> FSurnames;
    QSet<QString> FPlaces;
};

// A person's name as found: its words in the order printed, initials kept as printed ("И.").
struct TPersonName {
    QStringList parts;
    friend bool operator==(const TPersonName&, const TPersonName&) = default;
};

// Every name of a person in the text, in order and not overlapping: two or three parts
// ("Иван Петров Георгиев", "Мария Иванова"), initials with a surname ("И. П. Георгиев",
// "Георгиев И.П."), Latin transliterations, inflected and plural forms, names in capitals; a
// single surname or given name where the words before it introduce a person ("ищецът Петров").
// Places and institutions ("гр. Видин", "Петров ООД") are not names.
std::vector<TTextSpan> FindPersonNames(QStringView text,
                                       const TNameLexicon& lexicon = TNameLexicon::Shared());

// The name a found stretch of text holds.
TPersonName PersonNameOf(QStringView found);

// Every form of the names in the text, in order and not overlapping: each name whole, its
// surname's other forms (Петров, Петрова, Петрови), its given name alone, its initials
// ("И.П.Г.", "И. Г."), in the cases and scripts names are printed in.
std::vector<TTextSpan> FindNameForms(QStringView text, const std::vector<TPersonName>& names);

// The initials of a name as Bulgarian courts publish them: "Иван Петров Георгиев" gives
// "И.П.Г."; initials already printed are kept.
QString InitialsOf(QStringView name);

} // namespace inkveil
