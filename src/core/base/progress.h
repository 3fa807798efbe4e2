#pragma once

#include <exception>

namespace inkveil {

// How long work of the page document says how far it is and learns that it is to stop.
// The window shows it as a progress dialog with a cancel button; the command-line tool
// passes none. Work may call both from several threads at once.
class TProgress {
public:
    virtual ~TProgress() = default;
    // done of total steps (pages) are complete.
    virtual void Report(int done, int total) = 0;
    // True once the work is to stop; it then ends as soon as it can with TCancelled.
    virtual bool StopRequested() = 0;
};

// Work that stopped because it was asked to. Whatever it was changing is as it was before
// the work began: nothing of a read is appended, nothing of a save is written.
class TCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Throws TCancelled when progress (may be null) asks the work to stop.
inline void CheckStop(TProgress* progress) {
    if (progress && progress->StopRequested())
        throw TCancelled();
}

} // namespace inkveil
