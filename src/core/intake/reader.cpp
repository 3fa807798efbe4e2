#include "reader.h"

#include "childprocess.h"
#include "errors.h"
#include "filenames.h"
#include "resources.h"
#include "session.h"
#include "workfolder.h"

#include <QFileInfo>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace inkveil {

namespace {
constexpr char ReaderName[] = "inkveil-reader";
} // namespace

int ReaderCpuSeconds(int silenceLimit) {
    // Ten times the silence limit, and ten minutes at least: a long but honest operation
    // answers as it goes, and ends well before.
    return silenceLimit > 0 ? std::max(600, 10 * silenceLimit) : 0;
}

QString ReaderProgram() {
    const QString folder = ProgramFolder();
    const QString beside = folder + QLatin1String(ReaderName);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QFileInfo(folder + QStringLiteral("../libexec/inkveil/") + QLatin1String(ReaderName))
        .absoluteFilePath();
}

struct TReaderRun::TState {
    std::unique_ptr<TChildProcess> process;
    TFrameReader frames;
    std::array<std::uint8_t, 65536> buffer{};
    std::string name;
    explicit TState(std::uint64_t maxPayload) : frames(maxPayload) {}
};

TReaderRun::TReaderRun(const QString& fileName, const QStringList& args, const QString& work,
                       const std::function<bool()>& stop, int silenceLimit,
                       std::uint64_t maxPayload)
    : FFileName(fileName), FState(new TState(maxPayload)) {
    FState->name = work.toStdString();
    // The worker may take the memory the image library may take, and no more; its processor
    // time is bounded too, for a file that keeps it busy while it still answers.
    TChildLimits limits;
    limits.addressSpace =
        std::max<std::uint64_t>(MemoryLimit(), std::uint64_t(2) << 30) + (std::uint64_t(1) << 30);
    limits.cpuSeconds = ReaderCpuSeconds(silenceLimit);
    // The file reaches the worker as opened here by its name's bytes: Qt would open a name
    // that is not UTF-8 as another name.
    QString input = fileName;
#ifdef Q_OS_LINUX
    const int fd = fileName.isEmpty() ? -1 : OpenForReading(fileName);
    if (fd < 0 && !fileName.isEmpty()) {
        const int error = errno;
        delete FState;
        RaiseError(Utf8(fileName) + ": " + Utf8(qt_error_string(error)));
    }
    if (fd >= 0)
        input = QStringLiteral("/proc/self/fd/%1").arg(fd);
#endif
    try {
        // It writes in the program's private folder and nowhere else.
        const QStringList environment{WorkFolderVariable() + u'=' + WorkFolder()};
        FState->process = std::make_unique<TChildProcess>(work, ReaderProgram(), args, input, stop,
                                                          limits, environment);
#ifdef Q_OS_LINUX
        if (fd >= 0)
            ::close(fd);
#endif
    } catch (const TError& e) {
#ifdef Q_OS_LINUX
        if (fd >= 0)
            ::close(fd);
#endif
        delete FState;
        RaiseError(Utf8(fileName) + ": " + e.Description());
    }
    FState->process->SetSilenceLimit(silenceLimit, "went on");
}

TReaderRun::~TReaderRun() {
    delete FState;
}

bool TReaderRun::Next(TFrame& frame) {
    TChildProcess& process = *FState->process;
    for (;;) {
        if (FState->frames.Next(frame)) {
            process.Progressed();
            if (frame.tag == "FAIL")
                Failed(frame.payload.toStdString());
            return true;
        }
        std::size_t got = 0;
        try {
            got = process.Read(FState->buffer.data(), FState->buffer.size());
        } catch (const TError& e) {
            Failed(e.Description());
        }
        if (got > 0) {
            FState->frames.Append(reinterpret_cast<const char*>(FState->buffer.data()), got);
            continue;
        }
        const bool success = process.Finish();
        if (FState->frames.Partial())
            Failed(FState->name + " stopped in the middle of its answer");
        if (success)
            return false;
        if (const int signal = process.Signal())
            Failed(FState->name + " stopped with signal " + std::to_string(signal) + " (" +
                   ::strsignal(signal) + ")" +
                   (signal == SIGKILL || signal == SIGXCPU ? ", at its memory or time limit" : ""));
        const std::string said = process.Messages();
        Failed(FState->name + " failed" +
               (said.empty() ? std::string() : ": " + LibraryWords(said)));
    }
}

void TReaderRun::Failed(const std::string& reason) {
    // The worker's own messages may name the file already.
    const std::string name = Utf8(FFileName);
    RaiseError(reason.rfind(name + ": ", 0) == 0 ? reason : name + ": " + reason);
}

void SendFrame(const char* tag, const QByteArray& payload) {
    const QByteArray frame = EncodeFrame(tag, payload);
    if (std::fwrite(frame.constData(), 1, std::size_t(frame.size()), stdout) !=
            std::size_t(frame.size()) ||
        std::fflush(stdout) != 0)
        std::_Exit(3); // the program is gone
}

} // namespace inkveil
