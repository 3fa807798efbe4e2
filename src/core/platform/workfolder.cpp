#include "workfolder.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace inkveil {

namespace {

QMutex folderLock;
QString folder; // empty until first use

qint64 ProcessId() {
    return QCoreApplication::applicationPid();
}

// The folder that holds the folders of every run of this user.
QString RunsFolder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir() || !QFileInfo(base).isWritable())
        base = QDir::tempPath();
#ifdef Q_OS_UNIX
    return base + QStringLiteral("/inkveil-%1").arg(::getuid());
#else
    return base + QStringLiteral("/inkveil");
#endif
}

bool MakePrivate(const QString& path) {
    QDir().mkpath(path);
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
#ifdef Q_OS_UNIX
    // A folder someone else made for us is not ours to use.
    if (info.ownerId() != ::getuid())
        return false;
#endif
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool IsRunning(qint64 pid) {
#ifdef Q_OS_UNIX
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
#else
    Q_UNUSED(pid);
    return true;
#endif
}

} // namespace

QString WorkFolder() {
    QMutexLocker lock(&folderLock);
    if (folder.isEmpty()) {
        const QString runs = RunsFolder();
        const QString own = runs + QStringLiteral("/%1").arg(ProcessId());
        if (!MakePrivate(runs) || !MakePrivate(own))
            RaiseError(QFile::encodeName(own).toStdString() +
                       ": cannot make the program's private folder");
        folder = own;
    }
    return folder;
}

void RemoveWorkFolder() {
    QMutexLocker lock(&folderLock);
    if (folder.isEmpty())
        return;
    QDir(folder).removeRecursively();
    folder.clear();
}

void RemoveAbandonedWorkFolders() {
    const QDir runs(RunsFolder());
    const QFileInfo info(runs.path());
    if (!info.isDir() || info.isSymLink())
        return;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid())
        return;
#endif
    for (const QString& entry : runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber && pid != ProcessId() && !IsRunning(pid))
            QDir(runs.filePath(entry)).removeRecursively();
    }
}

} // namespace inkveil
