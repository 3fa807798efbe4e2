#pragma once

#include <QString>

namespace inkveil {

// Confines this process's writes to the folder: from now on it can create, write, rename or
// remove files below it only, wherever else it could before; reading and the files it has open
// stay as they were. For the reading worker, which parses untrusted files. False, with nothing
// changed, where the system cannot confine a process so (Linux before 5.13, a kernel built
// without it, other systems) or the folder cannot be opened.
bool ConfineWritesTo(const QString& folder);

} // namespace inkveil
