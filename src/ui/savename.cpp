/*
 * Proposes a save name by putting "_cor" between the name and the extension ExtractFileExt finds.
 */
#include "savename.h"

#include "filenames.h"

namespace inkveil {

QString ProposeSaveName(const QString& fileName) {
    const QString ext = ExtractFileExt(fileName);
    return fileName.left(fileName.size() - ext.size()) + QStringLiteral("_cor") + ext;
}

} // namespace inkveil
