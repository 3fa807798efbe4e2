#pragma once

#include <functional>

namespace inkveil {

class TProgress;

// What an item of ParallelFor asks to learn whether to end early: true once another item
// failed or the progress asked the work to stop.
using TStopQuery = std::function<bool()>;

// Runs item(i, stopping) for every i in 0 .. count-1 on up to `threads` threads (0: one a
// core), the calling thread among them, handing items out in order as threads come free.
// Once an item throws or progress (may be null) asks to stop, no further item starts; the
// items under way are awaited, and the first failure that is not a cancel is rethrown, else
// TCancelled. Items report their own progress.
void ParallelFor(int count, TProgress* progress, const std::function<void(int, const TStopQuery&)>& item,
                 int threads = 0);

// The threads ParallelFor uses when given none: one a core, at least one.
int CoreCount();

} // namespace inkveil
