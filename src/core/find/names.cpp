#include "names.h"

namespace inkveil {

TNameLexicon::TNameLexicon(const QString&) {}

const TNameLexicon& TNameLexicon::Shared() {
    static const TNameLexicon lexicon;
    return lexicon;
}

bool TNameLexicon::IsGivenName(QStringView) const { return false; }
bool TNameLexicon::IsSurname(QStringView) const { return false; }
bool TNameLexicon::IsPlace(QStringView) const { return false; }
bool TNameLexicon::IsEmpty() const { return true; }

std::vector<TTextSpan> FindPersonNames(QStringView, const TNameLexicon&) { return {}; }
TPersonName PersonNameOf(QStringView) { return {}; }
std::vector<TTextSpan> FindNameForms(QStringView, const std::vector<TPersonName>&) { return {}; }
QString InitialsOf(QStringView) { return {}; }

} // namespace inkveil
