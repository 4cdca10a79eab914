// SPDX-License-Identifier: GPL-3.0-or-later
// How a render answers signals: the first of Ctrl+C, SIGTERM or SIGHUP is noted and the loops
// look at it; a second one removes the unfinished file and ends the program by that signal.

#include "app/render/render_signals.h"

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// ---- State ------------------------------------------------------------------
volatile std::sig_atomic_t interruptedBy = 0;  // the first stopping signal, 0 before one
char fileToRemove[PATH_MAX];                   // what a second signal removes
volatile std::sig_atomic_t fileToRemoveSet = 0;

void setInterruptAction(void (*handler)(int)) {
    for (int signal : kInterruptSignals) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        // One started in the background by a script (or by nohup) ignores them, and keeps
        // doing so.
        if (action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// Only async-signal-safe calls: the signal is re-raised with its default action, so the
// program ends as killed by it once the handler returns.
void abortRender(int signal) {
    if (fileToRemoveSet) unlink(fileToRemove);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void noteInterrupt(int signal) {
    interruptedBy = signal;
    setInterruptAction(abortRender);
}

}  // namespace

void installRenderSignalHandlers() {
    setInterruptAction(noteInterrupt);
}

int renderInterruptSignal() {
    return interruptedBy;
}

const char* renderInterruptName() {
    switch (interruptedBy) {
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "SIGINT";
    }
}

int renderInterruptExitCode() {
    return 128 + (interruptedBy != 0 ? static_cast<int>(interruptedBy) : SIGINT);
}

void setFileToRemoveOnAbort(const std::string& path) {
    fileToRemoveSet = 0;
    if (path.empty() || path.size() >= sizeof fileToRemove) return;
    std::memcpy(fileToRemove, path.c_str(), path.size() + 1);
    fileToRemoveSet = 1;
}
