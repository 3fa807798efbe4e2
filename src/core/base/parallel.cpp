/*
 * Runs numbered items on a pool of threads that take the next index from a shared atomic counter.
 * A shared stop flag is set on the first exception or stop request and ends every thread's loop.
 * The first failure and the first cancel are kept under the mutex. The caller either watches the
 * progress or works beside the pool, then joins and rethrows.
 */
#include "parallel.h"

#include "progress.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace inkveil {

int CoreCount() {
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void ParallelFor(int count, TProgress* progress, const std::function<void(int, const TStopQuery&)>& item,
                 int threads) {
    if (count <= 0)
        return;
    CheckStop(progress);
    TStopQuery stopping;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    std::exception_ptr failure;
    std::exception_ptr cancel;
    const auto work = [&] {
        for (int i = next++; i < count && !stopping(); i = next++) {
            try {
                item(i, stopping);
                ++finished;
            } catch (const TCancelled&) {
                const std::lock_guard<std::mutex> hold(lock);
                if (!cancel)
                    cancel = std::current_exception();
                stopping.FFlag = true;
            } catch (...) {
                const std::lock_guard<std::mutex> hold(lock);
                if (!failure)
                    failure = std::current_exception();
                stopping.FFlag = true;
            }
        }
        const std::lock_guard<std::mutex> hold(lock);
        --running;
        ended.notify_all();
    };
    // Never more threads than items: threads 8 with count 3 gives 3, and without a progress the
    // caller is one of them.
    const int used = std::clamp(threads > 0 ? threads : CoreCount(), 1, count);
    const int spawned = progress ? used : used - 1;
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(spawned));
    {
        const std::lock_guard<std::mutex> hold(lock);
        running = spawned;
    }
    for (int t = 0; t < spawned; ++t)
        pool.emplace_back(work);
    if (progress) {
        std::unique_lock<std::mutex> hold(lock);
        while (running > 0) {
            // The 20 ms timeout makes the watcher poll StopRequested even while no worker has
            // ended; the mutex is released around that call so workers can finish and decrement
            // running meanwhile.
            ended.wait_for(hold, std::chrono::milliseconds(20));
            if (!stopping() && running > 0) {
                hold.unlock();
                const bool stop = progress->StopRequested();
                hold.lock();
                if (stop)
                    stopping.FFlag = true;
            }
        }
    } else {
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++running;
        }
        work();
    }
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    if (cancel)
        std::rethrow_exception(cancel);
    // Items skipped after a stop without any exception leave finished short of count, and that is
    // reported as a cancel.
    if (finished < count)
        throw TCancelled();
}

} // namespace inkveil
