#include "personaldata.h"

namespace inkveil {

std::vector<TTextSpan> FindAddresses(QStringView) { return {}; }
std::vector<TTextSpan> FindBirthDates(QStringView) { return {}; }
std::vector<TTextSpan> FindDocumentNumbers(QStringView, bool) { return {}; }
std::vector<TTextSpan> FindPlates(QStringView, bool) { return {}; }
std::vector<TTextSpan> FindVins(QStringView, bool) { return {}; }

} // namespace inkveil
