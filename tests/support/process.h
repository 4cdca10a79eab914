// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real program (or any command) from tests, bounded in time; kills only what it
// started, by process group.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

struct ProcessResult {
    int exitCode = -1;  // -1 when it had to be killed or died from a signal
    bool timedOut = false;
    int signal = 0;      // the signal that ended it, 0 for a normal exit
    std::string output;  // standard output and standard error, interleaved
};

struct ProcessOptions {
    std::vector<std::string> env;  // "NAME=value" entries added to (or replacing) the environment
    std::vector<std::string> unsetEnv;
    std::string workingDirectory;  // empty: the test's own
    // Standard output and error go into a pipe whose reading end is closed before the start,
    // as after `| head -1` has quit: every write fails (nothing is collected).
    bool outputToClosedPipe = false;
};

// Runs to completion or until timeoutSeconds, then kills the process group.
ProcessResult runProcess(const std::vector<std::string>& argv, double timeoutSeconds,
                         const ProcessOptions& options = {});

// A process left running while the test looks at it (window checks, key presses).
class RunningProcess {
  public:
    RunningProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~RunningProcess();  // kills it if still running
    pid_t pid() const { return pid_; }
    // Waits until the output contains `text` or the time is up; true when it appeared.
    bool waitForOutput(const std::string& text, double timeoutSeconds);
    // Waits for the exit; kills it when the time is up. Returns the collected result.
    ProcessResult finish(double timeoutSeconds);
    std::string output();  // what it printed so far

  private:
    void drain(int timeoutMs);
    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string output_;
    ProcessResult result_;
    bool finished_ = false;
};

// Runs a shell command line (for fixtures: sox, lame, xdotool) and returns its output;
// the exit code goes to *exitCode when given.
std::string shellOutput(const std::string& command, int* exitCode = nullptr);
