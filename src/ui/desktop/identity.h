#pragma once

#include <QString>

// Who made the program and where to reach them: shown in the About box and opened by
// its links and by the online help command. Kept here and nowhere else.

namespace inkveil {

QString AuthorName();
QString AuthorEmail();
// The product's web site, without a trailing slash.
QString WebSite();
// The online user manual: the web site followed by "/home/usermanual".
QString ManualAddress();
// "mailto:" followed by the author's e-mail address.
QString MailAddress();

// Registers the program's pictures (":/icons/<name>.svg"). They are compiled into the
// ui library, which a linker leaves out unless something refers to them, so the
// program calls this once before it builds its first window. Calling it again is harmless.
void InitIcons();

} // namespace inkveil
