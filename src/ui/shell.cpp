/*
 * Hands a URL to the desktop's default handler; whether it opened is not reported.
 */
#include "shell.h"

#include <QDesktopServices>

void TQtShell::Open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
