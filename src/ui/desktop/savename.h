#pragma once

#include <QString>

namespace inkveil {

// The name Save As proposes for a document: the name with "_cor" put before the extension
// of its file-name part, or at the end when that part has no extension. Folder, name and
// extension keep their letters and letter case.
QString ProposeSaveName(const QString& fileName);

// The extension a save dialog's name filter stands for, without its dot: the first pattern
// of the form "*.ext" with only letters and digits after the dot ("PNG (*.png)" gives
// "png"); empty when the filter has none.
QString FilterSuffix(const QString& nameFilter);

// The name Save As writes under: the name chosen in the save dialog, with the extension of
// the chosen filter added when its file-name part has none (or only a final dot). An
// extension typed is kept as typed, whatever the filter.
QString SaveNameForFilter(const QString& fileName, const QString& nameFilter);

} // namespace inkveil
