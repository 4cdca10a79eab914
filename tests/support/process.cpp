// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for tests: fork, exec, collect output, and a hard time bound.

#include "tests/support/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the child pid with the pipe's read end in outputFd, or -1 when the pipe or the fork
// failed. In the child, stdout and stderr go to the pipe, stdin comes from /dev/null, the
// environment and directory options are applied, then the child execs.
pid_t spawn(const std::vector<std::string>& argv, const ProcessOptions& options, int& outputFd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    int closedPipe[2] = {-1, -1};
    // Closing the read end at once leaves a pipe nobody reads, so the child's writes fail. If this
    // pipe cannot be made, output falls back to the normal pipe.
    if (options.outputToClosedPipe && pipe(closedPipe) == 0) close(closedPipe[0]);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // own group: a kill reaches its children too, and nothing else
        // The program starts as from a terminal, even when the test runner ignores Ctrl+C,
        // hang-ups or broken pipes.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
        const int output = closedPipe[1] >= 0 ? closedPipe[1] : fds[1];
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (closedPipe[1] >= 0) close(closedPipe[1]);
        close(fds[0]);
        close(fds[1]);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        for (const auto& name : options.unsetEnv) unsetenv(name.c_str());
        // putenv keeps the pointer it is given rather than copying it, so each entry gets its own
        // strdup copy.
        for (const auto& entry : options.env) putenv(strdup(entry.c_str()));
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    // The parent closes its copy of the write end; otherwise the pipe would never report end of
    // file after the child exits.
    close(fds[1]);
    if (closedPipe[1] >= 0) close(closedPipe[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    // Also set from the parent, so the group exists before any kill(-pid), even if the child has
    // not run setpgid yet.
    setpgid(pid, pid);
    // Non-blocking, so drain's read loop ends once the pipe is empty instead of blocking.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    outputFd = fds[0];
    return pid;
}

// A process ended by a signal has no exit code, so exitCode keeps its -1 and only signal is set.
void recordStatus(int status, ProcessResult& result) {
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

}  // namespace

RunningProcess::RunningProcess(const std::vector<std::string>& argv,
                               const ProcessOptions& options) {
    pid_ = spawn(argv, options, outputFd_);
}

RunningProcess::~RunningProcess() {
    if (!finished_ && pid_ > 0) {
        // A negative pid sends the kill to the whole group, which also ends any children it
        // started; waitpid then reaps the leader.
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outputFd_ >= 0) close(outputFd_);
}

void RunningProcess::drain(int timeoutMs) {
    if (outputFd_ < 0) return;
    // Waits up to timeoutMs for the first bytes, then reads all that is currently available. A
    // timeout of 0 takes only what is already there.
    pollfd pfd{outputFd_, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(outputFd_, buffer, sizeof buffer)) > 0) output_.append(buffer, n);
}

std::string RunningProcess::output() {
    drain(0);
    return output_;
}

bool RunningProcess::waitForOutput(const std::string& text, double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        drain(50);
        if (output_.find(text) != std::string::npos) return true;
        int status = 0;
        // Checked after each drain of up to 50 ms, so a program that exits without printing the
        // text ends the wait early instead of running out the clock.
        if (!finished_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            // Exited early; collect the rest and stop waiting.
            recordStatus(status, result_);
            drain(0);
            finished_ = true;
            return output_.find(text) != std::string::npos;
        }
    }
    return false;
}

ProcessResult RunningProcess::finish(double timeoutSeconds) {
    // When waitForOutput already saw the exit, the status is recorded; only the output is
    // refreshed.
    if (finished_) {
        result_.output = output();
        return result_;
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    while (true) {
        // Draining while waiting keeps the pipe from filling up, since a full pipe would block a
        // talkative child and keep it from exiting.
        drain(20);
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            recordStatus(status, result_);
            break;
        }
        // On timeout the group is killed. exitCode is forced to -1 even if recordStatus found a
        // normal exit, and timedOut marks the case.
        if (Clock::now() >= deadline) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            result_.timedOut = true;
            recordStatus(status, result_);
            result_.exitCode = -1;
            break;
        }
    }
    finished_ = true;
    // A last non-blocking drain picks up what was written between the final poll and the exit.
    drain(0);
    result_.output = output_;
    return result_;
}

ProcessResult runProcess(const std::vector<std::string>& argv, double timeoutSeconds,
                         const ProcessOptions& options) {
    RunningProcess process(argv, options);
    return process.finish(timeoutSeconds);
}

std::string shellOutput(const std::string& command, int* exitCode) {
    // Running through /bin/sh -c lets pipes and redirections in the command work; the run is
    // bounded at 300 seconds.
    ProcessResult result = runProcess({"/bin/sh", "-c", command}, 300.0);
    if (exitCode) *exitCode = result.exitCode;
    return result.output;
}
