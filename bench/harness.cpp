#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench {

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double TimeOnce(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return SecondsSince(start);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

namespace {

std::string Tail(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (s.size() > limit)
        s = "..." + s.substr(s.size() - limit);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& outputFile,
                         double timeoutSeconds) {
    ProcessResult result;
    char errorName[] = "/tmp/inkveil-bench-stderr-XXXXXX";
    const int errorFd = ::mkstemp(errorName);
    if (errorFd < 0) {
        result.errorText =
            std::string("cannot make a file for standard error: ") + std::strerror(errno);
        return result;
    }
    ::close(errorFd);

    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorName, O_WRONLY | O_TRUNC, 0600);

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.errorText = args[0] + ": " + std::strerror(spawned);
        ::unlink(errorName);
        return result;
    }
    result.started = true;

    int status = 0;
    rusage usage{};
    if (timeoutSeconds <= 0.0) {
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
    } else {
        // Polled, so that a child past its time can be ended; only used where the child
        // measures itself.
        for (;;) {
            const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
            if (done == pid)
                break;
            if (SecondsSince(start) > timeoutSeconds) {
                ::kill(pid, SIGKILL);
                while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
                }
                result.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    result.seconds = SecondsSince(start);
    result.maxRssKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (result.exitCode != 0 && !result.timedOut) {
        result.errorText = Tail(errorName, 600);
        if (WIFSIGNALED(status))
            result.errorText += std::string(result.errorText.empty() ? "" : "\n") +
                                "ended by signal " + std::to_string(WTERMSIG(status));
    }
    ::unlink(errorName);
    return result;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::string FormatSeconds(double seconds) {
    char text[32];
    if (seconds < 0.01)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else if (seconds < 1.0)
        std::snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string FormatBytes(double bytes) {
    char text[32];
    if (bytes < 1e6)
        std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
    else if (bytes < 1e9)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    return text;
}

void PrintTable(const std::vector<Row>& rows) {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"figure", "ours", "reference", "ref.", "ratio", "goal", ""});
    for (const Row& row : rows) {
        char ratio[32] = "n/a";
        if (row.ratio && std::isfinite(*row.ratio))
            std::snprintf(ratio, sizeof ratio, "%s%.3f", row.ratioAtLeast ? ">" : "", *row.ratio);
        const char* verdict = !row.met ? "?" : *row.met ? "met" : "MISSED";
        cells.push_back(
            {row.figure, row.ours, row.reference, row.referenceValue, ratio, row.goal, verdict});
    }
    std::vector<std::size_t> widths(cells.front().size(), 0);
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    }
    // Numbers are right-aligned, words left-aligned.
    const std::vector<bool> right = {false, true, false, true, true, false, false};
    auto print = [&](const std::vector<std::string>& line) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::string pad(widths[c] - line[c].size(), ' ');
            out += right[c] ? pad + line[c] : line[c] + pad;
            if (c + 1 < line.size())
                out += "  ";
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        std::puts(out.c_str());
    };
    print(cells.front());
    std::size_t total = 0;
    for (std::size_t w : widths)
        total += w + 2;
    std::puts(std::string(total - 2, '-').c_str());
    for (std::size_t i = 1; i < cells.size(); ++i)
        print(cells[i]);
    std::fflush(stdout);
}

} // namespace bench
