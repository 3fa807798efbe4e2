#pragma once

// The reading worker: the parses of untrusted files run in a child process of the program
// (inkveil-reader, installed beside it), so that a crash, a fatal library error or a limit
// reached there ends one operation with the program's message, never the program.

#include "frames.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace inkveil {

// Where the reading worker is: beside the running executable (the build folder), else in
// ../libexec/inkveil/ (installed).
QString ReaderProgram();

// The processor time, in seconds, a worker operation with that silence limit may take (0: no
// limit, as for no silence limit).
int ReaderCpuSeconds(int silenceLimit);

// One operation of the reading worker on a file given as its standard input. Its frames are
// read through Next; a "FAIL" frame, a crash, a limit reached or silence beyond the limit end
// the operation with the program's error about fileName.
class TReaderRun {
public:
    // args: the operation and its arguments; work: what the operation is called in messages
    // ("the check of the PDF"). stop (may be empty): once it answers true, the worker is ended
    // and TCancelled thrown. silenceLimit: seconds the worker may work without a frame (0:
    // none). maxPayload: the longest frame expected.
    TReaderRun(const QString& fileName, const QStringList& args, const QString& work,
               const std::function<bool()>& stop, int silenceLimit,
               std::uint64_t maxPayload = std::uint64_t(1) << 20);
    ~TReaderRun();
    TReaderRun(const TReaderRun&) = delete;
    TReaderRun& operator=(const TReaderRun&) = delete;

    // The next frame but "FAIL" into frame; false once the worker ended with success.
    bool Next(TFrame& frame);

private:
    [[noreturn]] void Failed(const std::string& reason);

    QString FFileName;
    struct TState;
    TState* FState;
};

// The worker's side: writes a frame to standard output at once.
void SendFrame(const char* tag, const QByteArray& payload);

} // namespace inkveil
