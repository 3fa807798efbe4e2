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

// True when the program can be found in PATH.
bool OnPath(const std::string& program);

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
};

// Prints the rows as an aligned table on standard output.
void PrintTable(const std::vector<Row>& rows);

} // namespace bench
