#include "childprocess.h"

#include "errors.h"
#include "progress.h"

#include <mutex>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/close_range.h>
#include <sys/prctl.h>
#endif

namespace inkveil {

namespace {

// A build with a sanitizer reserves terabytes of address space in every process it starts:
// an address-space limit would end the child before its first line.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// What the child wrote to standard error, kept for the error text.
constexpr qsizetype MessageLimit = 65536;

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.size() > 2000)
        text = text.substr(0, 2000) + "...";
    return text;
}

} // namespace

TChildProcess::TChildProcess(const QString& name, const QString& program, const QStringList& args,
                             const QString& input, const std::function<bool()>& stop,
                             const TChildLimits& limits, const QStringList& environment)
    : FName(name), FStop(stop) {
    FProcess.setStandardInputFile(input.isEmpty() ? QProcess::nullDevice() : input);
    if (!environment.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            const qsizetype equals = entry.indexOf(u'=');
            if (equals > 0)
                variables.insert(entry.left(equals), entry.mid(equals + 1));
        }
        FProcess.setProcessEnvironment(variables);
    }
    FProcess.setProgram(program);
    FProcess.setArguments(args);
#ifdef Q_OS_UNIX
    FProcess.setChildProcessModifier([parent = ::getpid(), limits] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // the program died before this line
        // Every other file the program has open is closed at the exec; Qt's own pipe that
        // tells it whether the exec worked is marked so already.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
        if (limits.addressSpace > 0 && !Sanitized) {
            const rlimit room{rlim_t(limits.addressSpace), rlim_t(limits.addressSpace)};
            ::setrlimit(RLIMIT_AS, &room);
        }
        if (limits.cpuSeconds > 0) {
            const rlimit time{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 5};
            ::setrlimit(RLIMIT_CPU, &time);
        }
#ifdef F_SETPIPE_SZ
        // A larger pipe lets the child run ahead while a page is being taken in.
        ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
    });
#endif
    bool started = false;
    {
        // One start at a time: the child shares the starting thread's memory until it runs the
        // program, and a second start on another thread meanwhile would make descriptors of its
        // own while the first child moves its pipes into place.
        static std::mutex starting;
        const std::lock_guard<std::mutex> one(starting);
        FProcess.start(QIODevice::ReadOnly);
        started = FProcess.waitForStarted(30000);
    }
    if (!started)
        RaiseError("cannot start " + FName.toStdString() + " (" + program.toStdString() +
                   "): " + FProcess.errorString().toStdString());
    FSinceProgress.start();
}

TChildProcess::~TChildProcess() {
    End();
}

void TChildProcess::SetSilenceLimit(int seconds, const std::string& silent) {
    FSilenceLimit = seconds;
    FSilent = silent;
}

std::size_t TChildProcess::Read(std::uint8_t* out, std::size_t max) {
    for (;;) {
        const qint64 got = FProcess.read(reinterpret_cast<char*>(out), qint64(max));
        TakeMessages();
        if (got > 0)
            return std::size_t(got);
        if (got < 0 || (FProcess.state() == QProcess::NotRunning && !FProcess.bytesAvailable()))
            return 0;
        if (FStop && FStop()) {
            End();
            throw TCancelled();
        }
        if (FSilenceLimit > 0 && FSinceProgress.elapsed() > qint64(FSilenceLimit) * 1000) {
            End();
            RaiseError(FName.toStdString() + " " + FSilent + " for " +
                       std::to_string(FSilenceLimit) + " seconds, and was stopped" +
                       (FMessages.isEmpty() ? "" : ": " + Messages()));
        }
        FProcess.waitForReadyRead(50);
    }
}

bool TChildProcess::Finish() {
    FProcess.closeReadChannel(QProcess::StandardOutput);
    while (FProcess.state() != QProcess::NotRunning) {
        if (FStop && FStop()) {
            End();
            throw TCancelled();
        }
        FProcess.waitForFinished(50);
        TakeMessages();
    }
    TakeMessages();
    return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
}

void TChildProcess::End() {
    if (FProcess.state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_UNIX
    const qint64 pid = FProcess.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    FProcess.kill();
    FProcess.waitForFinished(5000);
}

int TChildProcess::Signal() const {
    return FProcess.state() == QProcess::NotRunning && FProcess.exitStatus() == QProcess::CrashExit
               ? FProcess.exitCode()
               : 0;
}

std::string TChildProcess::Messages() const {
    return Trimmed(FMessages.toStdString());
}

void TChildProcess::TakeMessages() {
    const QByteArray said = FProcess.readAllStandardError();
    if (FMessages.size() < MessageLimit)
        FMessages += said.left(MessageLimit - FMessages.size());
}

} // namespace inkveil
