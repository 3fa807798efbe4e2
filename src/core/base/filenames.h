#pragma once

#include <QByteArray>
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

// A name as it goes into a message of the program's error (UTF-8); a byte of the name that
// was not UTF-8 shows as the replacement character.
std::string Utf8(const QString& name);

// A file name as the system gave it, in bytes, made text: UTF-8 decoded, and each byte that
// is not part of valid UTF-8 (a name from an old archive in a one-byte encoding) kept as the
// lone surrogate U+DC80 + byte, so that NameBytes gives the very same bytes back.
QString NameFromBytes(const QByteArray& bytes);
// The bytes of a name for the system: UTF-8, each lone surrogate U+DC80..U+DCFF made the
// byte it stands for.
QByteArray NameBytes(const QString& name);
// True when the name holds a byte kept by NameFromBytes: Qt's own file functions, which
// encode names as UTF-8, would reach another file.
bool HasForeignBytes(const QString& name);

// Opens a user's file for reading by its name's bytes, closed on exec; the descriptor, or -1
// with errno set.
int OpenForReading(const QString& name);

} // namespace inkveil
