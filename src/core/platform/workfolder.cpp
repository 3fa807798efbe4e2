#include "workfolder.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstdlib>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace inkveil {

using namespace Qt::Literals::StringLiterals;

namespace {

QMutex folderLock;
QString folder;     // empty until first use
bool given = false; // the folder of the program that started this process

// The environment variable in which the program gives a child process of its own (the reading
// worker) the private folder to use.
constexpr char GivenFolderVariable[] = "INKVEIL_WORK_FOLDER";

qint64 ProcessId() {
    return QCoreApplication::applicationPid();
}

bool MakePrivate(const QString& path);

// The folders that may hold the folders of every run of this user, the first that can be
// made private taken: on disk, since a run can hold gigabytes of page pixels there, which the
// RAM-backed runtime folder of a desktop session would take from memory. The user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache), else /var/tmp, else the temporary folder.
QStringList RunsFolderCandidates() {
    QStringList candidates;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        const QString home = QDir::homePath();
        cache = home.isEmpty() || home == QDir::rootPath() ? QString() : home + "/.cache"_L1;
    }
    if (!cache.isEmpty())
        candidates << cache + "/inkveil"_L1;
#ifdef Q_OS_UNIX
    const QString own = QStringLiteral("/inkveil-%1").arg(::getuid());
    candidates << "/var/tmp"_L1 + own << QDir::tempPath() + own;
#else
    candidates << QDir::tempPath() + "/inkveil"_L1;
#endif
    return candidates;
}

// The folder that holds the folders of every run of this user: the first candidate that is,
// or can be made, the user's own and private.
QString RunsFolder() {
    const QStringList candidates = RunsFolderCandidates();
    for (const QString& candidate : candidates)
        if (MakePrivate(candidate))
            return candidate;
    return candidates.last();
}

// A run's folder is named by the machine and the process, so that runs on several machines
// sharing one home folder never take each other's folders for abandoned ones.
QString HostPrefix() {
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._]")), QStringLiteral("_"));
    return (host.isEmpty() ? QStringLiteral("host") : host) + u'-';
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
    if (folder.isEmpty() && qEnvironmentVariableIsSet(GivenFolderVariable)) {
        // The starting program's folder, made private by it; it removes the folder, not this
        // process.
        const QString own = qEnvironmentVariable(GivenFolderVariable);
        const QFileInfo info(own);
        if (!QDir::isAbsolutePath(own) || !info.isDir() || info.isSymLink()
#ifdef Q_OS_UNIX
            || info.ownerId() != ::getuid()
#endif
        )
            RaiseError(QFile::encodeName(own).toStdString() +
                       ": not a private folder of the program");
        folder = own;
        given = true;
    }
    if (folder.isEmpty()) {
        const QString runs = RunsFolder();
        const QString own = runs + u'/' + HostPrefix() + QString::number(ProcessId());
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
    if (!given)
        QDir(folder).removeRecursively();
    folder.clear();
    given = false;
}

void RemoveAbandonedWorkFolders() {
    // A child process of the program leaves the folders of other runs to the program.
    if (qEnvironmentVariableIsSet(GivenFolderVariable))
        return;
    const QDir runs(RunsFolder());
    const QFileInfo info(runs.path());
    if (!info.isDir() || info.isSymLink())
        return;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid())
        return;
#endif
    const QString prefix = HostPrefix();
    for (const QString& entry : runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!entry.startsWith(prefix))
            continue;
        bool isNumber = false;
        const qint64 pid = entry.mid(prefix.size()).toLongLong(&isNumber);
        if (isNumber && pid != ProcessId() && !IsRunning(pid))
            QDir(runs.filePath(entry)).removeRecursively();
    }
}

#ifdef Q_OS_UNIX
namespace {

// The write end of the pipe that the end signals' handler writes the signal to; the read end
// is watched by a thread of its own.
int signalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

// Waits for an end signal, removes the private folder, and ends the program as the signal
// would have ended it. Not in the handler itself: removing files is not safe there.
void WatchEndSignals() {
    unsigned char number = 0;
    for (;;) {
        const ssize_t got = ::read(signalPipe[0], &number, 1);
        if (got == 1)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
    RemoveWorkFolder();
    ::signal(number, SIG_DFL);
    ::raise(number);
    ::_exit(128 + number);
}

} // namespace
#endif

void RemoveWorkFolderOnEnd() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // The program ended by exit() (a lost display connection ends the window so) leaves
        // nothing behind either.
        std::atexit([] { RemoveWorkFolder(); });
#ifdef Q_OS_UNIX
        if (::pipe2(signalPipe, O_CLOEXEC) != 0)
            return;
        std::thread(WatchEndSignals).detach();
        struct sigaction action = {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            // A signal the program was started to ignore (nohup) stays ignored.
            struct sigaction previous = {};
            if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
#endif
    });
}

QString WorkFolderVariable() {
    return QString::fromLatin1(GivenFolderVariable);
}

} // namespace inkveil
