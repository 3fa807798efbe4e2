#include "shell.h"

#include "filenames.h"

#include <QDesktopServices>
#include <QMimeData>

bool TQtShell::Open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QStringList inkveil::LocalFiles(const QMimeData* data) {
    QStringList names;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
#ifdef Q_OS_WIN
        names << url.toLocalFile();
#else
        // From the address's bytes: a name that is not UTF-8 is kept byte for byte.
        names << inkveil::NameFromBytes(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
    }
    return names;
}
