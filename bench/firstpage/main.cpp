// inkveil_firstpage_bench: for each PDF given, the time from the start of its read to the
// first page handed over (what an open shows first) and to the last, as the window's open
// reads it: pages handed over in order while the Ghostscript processes still render.

#include "magic.h"
#include "session.h"

#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* UsageText = "usage: inkveil_firstpage_bench FILE.pdf...\n"
                                  "prints, for each file, the seconds from the start of its "
                                  "read to its first page and to its last, and whether the "
                                  "first came within the goal of 1 s\n";

// The first page is shown within this of the start, whatever the document's length.
constexpr double FirstPageGoal = 1.0;

// The one-minute load average, read from /proc/loadavg.
double Load() {
    double load = -1;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageText, stderr);
        return 2;
    }
    int status = 0;
    inkveil::TMagickSession session;
    std::printf("%-40s %7s %10s %10s  %-12s %5s\n", "file", "pages", "first (s)", "last (s)",
                "goal", "load");
    for (int i = 1; i < argc; ++i) {
        const QString fileName = QString::fromLocal8Bit(argv[i]);
        std::mutex lock;
        int pages = 0;
        double first = -1;
        double last = -1;
        const Clock::time_point start = Clock::now();
        try {
            inkveil::TMyMagic reading;
            reading.AddFile(fileName, nullptr, {}, [&](std::unique_ptr<inkveil::TMyMagic> run) {
                const double at = SecondsSince(start);
                const std::lock_guard guard(lock);
                if (pages == 0)
                    first = at;
                pages += run->GetPageCount();
                last = at;
            });
            const bool met = first >= 0 && first <= FirstPageGoal;
            std::printf("%-40s %7d %10.3f %10.3f  <= %.0f s %-6s %5.2f\n",
                        QFileInfo(fileName).fileName().toLocal8Bit().constData(), pages, first,
                        last, FirstPageGoal, met ? "met" : "MISSED", Load());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}
