#include "shell.h"

#include <QDesktopServices>
#include <QMimeData>

bool TQtShell::Open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QStringList inkveil::LocalFiles(const QMimeData* data) {
    QStringList names;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            names << url.toLocalFile();
    }
    return names;
}
