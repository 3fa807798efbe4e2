#pragma once

#include <atomic>
#include <functional>

namespace inkveil {

class TProgress;

// What an item of ParallelFor asks to learn whether to end early: true once another item
// failed or the progress asked the work to stop. Its flag can be handed to code that polls
// an atomic (a recogniser's cancel hook).
class TStopQuery {
public:
    bool operator()() const { return FFlag.load(); }
    const std::atomic<bool>& Flag() const { return FFlag; }

private:
    friend void ParallelFor(int, TProgress*, const std::function<void(int, const TStopQuery&)>&, int);
    std::atomic<bool> FFlag{false};
};

// Runs item(i, stopping) for every i in 0 .. count-1 on up to `threads` threads (0: one a
// core), handing items out in order as threads come free. With a progress, the calling
// thread watches it meanwhile (its StopRequested is asked on this thread only); without
// one, the calling thread works too. Once an item throws or the progress asks to stop, no
// further item starts and `stopping` answers true; the items under way are awaited, and
// the first failure that is not a cancel is rethrown, else TCancelled. Items report their
// own progress.
void ParallelFor(int count, TProgress* progress, const std::function<void(int, const TStopQuery&)>& item,
                 int threads = 0);

// The threads ParallelFor uses when given none: one a core, at least one.
int CoreCount();

} // namespace inkveil
