#pragma once

#include <QString>

namespace inkveil {

// The text after the last directory separator ('\\' or '/') or drive separator (':');
// the whole name when it has none.
QString ExtractFileName(const QString& name);

// The text from the last '.' to the end, dot included, when no separator follows that
// dot; otherwise empty.
QString ExtractFileExt(const QString& name);

// True when the extension, with only the ASCII letters a-z made capital, is ".PDF".
bool IsPdfName(const QString& name);

} // namespace inkveil
