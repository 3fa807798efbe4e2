#pragma once

// The measuring side of the benchmark: clocks, medians, child processes and the table.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds elapsed since the time point.
double SecondsSince(Clock::time_point start);

// Wall-clock seconds of one call.
double TimeOnce(const std::function<void()>& work);

// The median of the values; 0 for none.
double Median(std::vector<double> values);

// What a finished child process left behind.
struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;     // -1 when it did not exit normally
    double seconds = 0.0;  // wall clock, from start to its end
    long maxRssKiB = 0;    // its peak resident memory
    std::string errorText; // the end of its standard error, when it failed
};

// Runs a program (looked up in PATH) with the arguments, standard input from /dev/null,
// standard output to the file (or /dev/null), standard error kept for a failure report.
// A child still running after timeoutSeconds (0: no limit) is killed.
ProcessResult RunProcess(const std::vector<std::string>& args,
                         const std::string& outputFile = "/dev/null", double timeoutSeconds = 0.0);

// Programs started together, each as RunProcess starts one (standard output to /dev/null),
// and waited for until every one has ended.
struct TogetherResult {
    std::vector<ProcessResult> processes; // in the order given; their seconds are upper bounds
    double seconds = 0.0;                 // wall clock, from the first start to the last end
    bool Succeeded() const;               // every one started and exited with 0
    std::string ErrorText() const;        // the first failure's report
};
TogetherResult RunTogether(const std::vector<std::vector<std::string>>& commands);

// True when the program can be found in PATH.
bool OnPath(const std::string& program);

// The machine's load average over the last minute, from /proc/loadavg (-1 when unreadable).
double LoadNow();

// The lowest and highest load seen over a figure's repetitions.
class LoadRange {
public:
    void Sample();
    std::string Text() const; // "1.93", or "1.93-2.41"; "n/a" before any sample
private:
    double low_ = -1.0;
    double high_ = -1.0;
};

// Human-readable figures.
std::string FormatSeconds(double seconds);
std::string FormatBytes(double bytes);

// One line of the result table. A ratio below 1 beats the reference.
struct Row {
    std::string figure;
    std::string ours;
    std::string reference;      // what the reference is
    std::string referenceValue; // its measured value, or "n/a"
    std::optional<double> ratio;
    std::string goal;
    std::optional<bool> met;   // empty when it could not be decided
    bool ratioAtLeast = false; // ours was given up: the ratio is a lower bound
    std::string load = {};     // the load while it was measured (LoadRange::Text)
};

// Prints the rows as an aligned table on standard output. A row without a goal has no
// verdict.
void PrintTable(const std::vector<Row>& rows);

} // namespace bench
