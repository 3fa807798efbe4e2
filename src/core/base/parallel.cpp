#include "parallel.h"

#include "progress.h"

#include <algorithm>
#include <atomic>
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
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr failure;
    std::exception_ptr cancel;
    const TStopQuery stopping = [&] {
        return failed.load() || (progress && progress->StopRequested());
    };
    const auto work = [&] {
        for (int i = next++; i < count && !stopping(); i = next++) {
            try {
                item(i, stopping);
                ++finished;
            } catch (const TCancelled&) {
                const std::lock_guard<std::mutex> hold(lock);
                if (!cancel)
                    cancel = std::current_exception();
                failed = true;
            } catch (...) {
                const std::lock_guard<std::mutex> hold(lock);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    const int used = std::clamp(threads > 0 ? threads : CoreCount(), 1, count);
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(used - 1));
    for (int t = 1; t < used; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    if (cancel)
        std::rethrow_exception(cancel);
    if (finished < count)
        throw TCancelled();
}

} // namespace inkveil
