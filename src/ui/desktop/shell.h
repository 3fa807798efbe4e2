#pragma once

#include "seams.h"

// The desktop's own handlers: web addresses go to the default browser, "mailto:" links to
// the default mail program.
class TQtShell : public inkveil::TShell {
public:
    // Hands the address to the desktop; false when the desktop found no handler for it.
    bool Open(const QUrl& url) override;
};
