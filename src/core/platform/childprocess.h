#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

namespace inkveil {

// What a child process may take: its address space and processor time (0: no limit).
struct TChildLimits {
    std::uint64_t addressSpace = 0;
    int cpuSeconds = 0;
};

// One run of a program as a child process: in a process group of its own, ended with the
// program (on Linux also when the program is killed), and ended at once with its whole group
// when it is stopped; it inherits no open file of the program but its standard input, output
// and error. Its standard output is read through Read; what it writes to standard error is
// kept as it comes. name ("Ghostscript") is what messages call it.
class TChildProcess {
public:
    // input: the file given as its standard input (empty: none). stop (may be empty) is asked
    // while Read and Finish wait: once it answers true, the process is ended and TCancelled
    // thrown. environment: "NAME=value" entries added to the program's own environment.
    // Throws the program's error when the program cannot be started.
    TChildProcess(const QString& name, const QString& program, const QStringList& args,
                  const QString& input, const std::function<bool()>& stop,
                  const TChildLimits& limits = {}, const QStringList& environment = {});
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Reads up to max bytes of the output, waiting for at least one; 0 at the end of the
    // output. Throws TCancelled when asked to stop, and the program's error ("<name> <silent>
    // for N seconds, and was stopped") when nothing marked Progressed came for silenceLimit
    // seconds (0: no limit).
    std::size_t Read(std::uint8_t* out, std::size_t max);
    void SetSilenceLimit(int seconds, const std::string& silent);
    // A unit of work has arrived: the silence limit starts again.
    void Progressed() { FSinceProgress.restart(); }

    // Waits for the process to end; true when it ended with success.
    bool Finish();
    // Ends the process and everything it started, at once.
    void End();
    // The signal that ended the process, 0 when it ended by itself.
    int Signal() const;
    // What it wrote to standard error, its first 64 KB, trimmed.
    std::string Messages() const;

private:
    void TakeMessages();

    QString FName;
    QProcess FProcess;
    std::function<bool()> FStop;
    QElapsedTimer FSinceProgress;
    int FSilenceLimit = 0;
    std::string FSilent;
    QByteArray FMessages;
};

} // namespace inkveil
