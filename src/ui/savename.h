#pragma once

#include <QString>

namespace inkveil {

// The name Save As proposes for a document: the name with "_cor" put before the extension
// of its file-name part, or at the end when that part has no extension. Folder, name and
// extension keep their letters and letter case.
QString ProposeSaveName(const QString& fileName);

} // namespace inkveil
