#include "shell.h"

#include <QDesktopServices>

bool TQtShell::Open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
