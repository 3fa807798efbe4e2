#pragma once

#include "seams.h"

#include <QStringList>

class QMimeData;

// The desktop's own handlers: web addresses go to the default browser, "mailto:" links to
// the default mail program.
class TQtShell : public inkveil::TShell {
public:
    // Hands the address to the desktop; false when the desktop found no handler for it.
    bool Open(const QUrl& url) override;
};

namespace inkveil {

// The files on this machine that a drag from the desktop carries, in the order it gives
// them; none for a drag of text or of remote addresses.
QStringList LocalFiles(const QMimeData* data);

} // namespace inkveil
