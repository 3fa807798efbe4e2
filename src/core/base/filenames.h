#pragma once

#include <QString>
#include <string>

namespace inkveil {

// The text after the last directory separator ('\\' or '/') or drive separator (':');
// the whole name when it has none.
QString ExtractFileName(const QString& name);

// The text from the last '.' to the end, dot included, when no separator follows that
// dot; otherwise empty.
QString ExtractFileExt(const QString& name);

// True when the extension, with only the ASCII letters a-z made capital, is ".PDF".
bool IsPdfName(const QString& name);

// A name as it goes into a message of the program's error (UTF-8).
std::string Utf8(const QString& name);

} // namespace inkveil
