/*
 * Runs and times child processes for the benchmarks and formats their figures as text. RunProcess
 * has Start launch one child with standard input from /dev/null, standard output to a given file
 * and standard error to a temporary file. It then waits outright or polls against a timeout, and
 * Finish records the exit code, peak memory and the end of standard error, then deletes the
 * temporary file. RunTogether launches several children at once and reaps them in turn against one
 * shared start time. LoadNow and LoadRange sample the one-minute load average, and PrintTable lays
 * Rows out in aligned columns using the texts FormatSeconds and FormatBytes give.
 */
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

// Sorts a copy; an empty list gives 0, and an even count averages the two middle values, so {1, 3,
// 5, 7} gives (3 + 5) / 2 = 4.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

namespace {

// Keeps only the last limit characters behind a "..." prefix, so the result can be limit + 3 long,
// then drops trailing newlines and spaces; a file that cannot be read gives an empty string.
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

// A started child and the file that keeps its standard error.
struct Child {
    pid_t pid = 0;
    std::string errorName;
};

// Starts the program; false, with the reason in result.errorText, when it cannot be.
bool Start(const std::vector<std::string>& args, const std::string& outputFile, Child& child,
           ProcessResult& result) {
    // mkstemp writes the real name over the XXXXXX in place, and the descriptor is closed because
    // the child reopens the file by that name.
    char errorName[] = "/tmp/inkveil-bench-stderr-XXXXXX";
    const int errorFd = ::mkstemp(errorName);
    if (errorFd < 0) {
        result.errorText =
            std::string("cannot make a file for standard error: ") + std::strerror(errno);
        return false;
    }
    ::close(errorFd);

    // posix_spawnp wants non-const char pointers, so the arguments are copied; the copies must
    // live until the spawn returns.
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
    // The file already exists from mkstemp, so no O_CREAT is needed, and O_TRUNC empties it.
    posix_spawn_file_actions_addopen(&actions, 2, errorName, O_WRONLY | O_TRUNC, 0600);
    const int spawned =
        ::posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // On failure the temporary file is removed and result.started stays false.
    if (spawned != 0) {
        result.errorText = args[0] + ": " + std::strerror(spawned);
        ::unlink(errorName);
        return false;
    }
    child.errorName = errorName;
    result.started = true;
    return true;
}

// Blocks until the child has ended.
void Wait(pid_t pid, int& status, rusage& usage) {
    // Retries only when interrupted by a signal; any other error returns with status untouched.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
}

// What the ended child left: its exit code, peak memory and, after a failure, the end of
// its standard error.
void Finish(const Child& child, int status, const rusage& usage, ProcessResult& result) {
    result.maxRssKiB = usage.ru_maxrss;
    // Only a normal exit sets exitCode; a child ended by a signal leaves it as it was.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // A child killed for its timeout gets no standard error text.
    if (result.exitCode != 0 && !result.timedOut) {
        result.errorText = Tail(child.errorName, 600);
        if (WIFSIGNALED(status))
            result.errorText += std::string(result.errorText.empty() ? "" : "\n") +
                                "ended by signal " + std::to_string(WTERMSIG(status));
    }
    ::unlink(child.errorName.c_str());
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& args, const std::string& outputFile,
                         double timeoutSeconds) {
    ProcessResult result;
    Child child;
    const Clock::time_point start = Clock::now();
    if (!Start(args, outputFile, child, result))
        return result;

    int status = 0;
    rusage usage{};
    // A timeout of zero or less means no limit.
    if (timeoutSeconds <= 0.0) {
        Wait(child.pid, status, usage);
    } else {
        // Polled, so that a child past its time can be ended; only used where the child
        // measures itself.
        for (;;) {
            // With WNOHANG, wait4 returns 0 while the child still runs; polling every 5 ms means a
            // timeout can be overrun by about one sleep.
            const pid_t done = ::wait4(child.pid, &status, WNOHANG, &usage);
            if (done == child.pid)
                break;
            if (SecondsSince(start) > timeoutSeconds) {
                ::kill(child.pid, SIGKILL);
                Wait(child.pid, status, usage);
                result.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The time includes the spawn itself as well as the child's run.
    result.seconds = SecondsSince(start);
    Finish(child, status, usage, result);
    return result;
}

// An empty list counts as failure, as does any process that did not start or exited non-zero.
bool TogetherResult::Succeeded() const {
    for (const ProcessResult& p : processes) {
        if (!p.started || p.exitCode != 0)
            return false;
    }
    return !processes.empty();
}

// Gives the text of the first failing process, or an empty string when none failed.
std::string TogetherResult::ErrorText() const {
    for (const ProcessResult& p : processes) {
        if (!p.started || p.exitCode != 0)
            return p.errorText;
    }
    return {};
}

TogetherResult RunTogether(const std::vector<std::vector<std::string>>& commands) {
    TogetherResult together;
    together.processes.resize(commands.size());
    std::vector<Child> children(commands.size());
    const Clock::time_point start = Clock::now();
    // Start's result is not checked here: a failed start leaves started false with its errorText,
    // and the loop below skips it.
    for (std::size_t i = 0; i < commands.size(); ++i)
        Start(commands[i], "/dev/null", children[i], together.processes[i]);
    // Waited for in turn: the last wait returns when the last of them has ended, so the
    // whole is exact while each one's own time may include the wait for those before it.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        ProcessResult& result = together.processes[i];
        if (!result.started)
            continue;
        int status = 0;
        rusage usage{};
        Wait(children[i].pid, status, usage);
        // Each time is measured from the shared start, not from that child's own launch.
        result.seconds = SecondsSince(start);
        Finish(children[i], status, usage, result);
    }
    together.seconds = SecondsSince(start);
    return together;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry is taken as the current directory.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

double LoadNow() {
    std::ifstream in("/proc/loadavg");
    double one = -1.0;
    // -1 marks an unreadable value, which LoadRange::Sample skips.
    if (!(in >> one))
        return -1.0;
    return one;
}

void LoadRange::Sample() {
    const double now = LoadNow();
    if (now < 0)
        return;
    // A negative low_ means nothing has been sampled yet, so the first reading becomes the low.
    low_ = low_ < 0 ? now : std::min(low_, now);
    high_ = std::max(high_, now);
}

std::string LoadRange::Text() const {
    if (low_ < 0)
        return "n/a";
    char text[48];
    // Compares the values rounded to hundredths so that equal printed texts show once: 0.501 and
    // 0.504 both round to 50 and print as "0.50".
    if (std::lround(low_ * 100) == std::lround(high_ * 100))
        std::snprintf(text, sizeof text, "%.2f", low_);
    else
        std::snprintf(text, sizeof text, "%.2f-%.2f", low_, high_);
    return text;
}

std::string FormatSeconds(double seconds) {
    char text[32];
    // Below 10 ms two decimals are shown (0.0042 gives "4.20 ms"), below 1 s whole milliseconds
    // (0.25 gives "250 ms"), otherwise seconds (1.5 gives "1.50 s").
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
    // Decimal units, with kB used for anything under 1 MB, so 1500 gives "1.5 kB".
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
    cells.push_back({"figure", "ours", "reference", "ref.", "ratio", "goal", "", "load"});
    for (const Row& row : rows) {
        char ratio[32] = "n/a";
        // The ratio stays "n/a" when it is absent or not finite; ratioAtLeast puts ">" in front of
        // it.
        if (row.ratio && std::isfinite(*row.ratio))
            std::snprintf(ratio, sizeof ratio, "%s%.3f", row.ratioAtLeast ? ">" : "", *row.ratio);
        // "met" or "MISSED" when met is known, "?" when a goal is given but met is unknown, and
        // blank when there is no goal.
        const char* verdict = row.met ? (*row.met ? "met" : "MISSED") : row.goal.empty() ? "" : "?";
        cells.push_back({row.figure, row.ours, row.reference, row.referenceValue, ratio, row.goal,
                         verdict, row.load});
    }
    std::vector<std::size_t> widths(cells.front().size(), 0);
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    }
    // Numbers are right-aligned, words left-aligned.
    const std::vector<bool> right = {false, true, false, true, true, false, false, true};
    auto print = [&](const std::vector<std::string>& line) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::string pad(widths[c] - line[c].size(), ' ');
            out += right[c] ? pad + line[c] : line[c] + pad;
            if (c + 1 < line.size())
                out += "  ";
        }
        // Trailing padding is dropped so blank last columns leave no spaces at line ends.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        std::puts(out.c_str());
    };
    print(cells.front());
    std::size_t total = 0;
    for (std::size_t w : widths)
        total += w + 2;
    // The rule spans every column plus the two-space gaps between them, less the gap after the
    // last column.
    std::puts(std::string(total - 2, '-').c_str());
    for (std::size_t i = 1; i < cells.size(); ++i)
        print(cells[i]);
    std::fflush(stdout);
}

} // namespace bench
