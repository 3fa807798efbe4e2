/*
 * Builds the two file names Save As uses: the proposed one with "_cor" inserted before the
 * extension, and the final one with the chosen filter's extension added.
 */
#include "savename.h"

#include "filenames.h"

#include <QRegularExpression>

namespace inkveil {

QString ProposeSaveName(const QString& fileName) {
    const QString ext = ExtractFileExt(fileName);
    return fileName.left(fileName.size() - ext.size()) + QStringLiteral("_cor") + ext;
}

QString FilterSuffix(const QString& nameFilter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)(?=[\\s;)]|$)"));
    return pattern.match(nameFilter).captured(1);
}

QString SaveNameForFilter(const QString& fileName, const QString& nameFilter) {
    const QString suffix = FilterSuffix(nameFilter);
    const QString ext = ExtractFileExt(fileName);
    if (suffix.isEmpty() || ExtractFileName(fileName).isEmpty() || ext.size() > 1)
        return fileName;
    // Here ext is empty or a lone dot, so with "*.png" both "scan" and "scan." become "scan.png".
    return ext.isEmpty() ? fileName + u'.' + suffix : fileName + suffix;
}

} // namespace inkveil
