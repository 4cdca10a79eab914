// SPDX-License-Identifier: GPL-3.0-or-later
// The log's level filter; printing is one vfprintf per call, so lines from several threads
// never interleave within a call.

#include "common/log.h"

#include <atomic>

namespace {

// Relaxed ordering is enough: only the value itself is read, and no other data depends on it.
std::atomic<LogLevel> currentLevel{LogLevel::Normal};
std::atomic<bool> setupDetailsLive{true};

// The levels are ordered Quiet < Normal < Verbose. At Normal, messages needing Quiet or Normal
// print, and messages needing Verbose do not.
bool shows(LogLevel needed) {
    return static_cast<int>(currentLevel.load(std::memory_order_relaxed)) >=
           static_cast<int>(needed);
}

void print(LogLevel needed, std::FILE* out, const char* format, std::va_list arguments) {
    if (shows(needed)) std::vfprintf(out, format, arguments);
}

}  // namespace

void setLogLevel(LogLevel level) {
    currentLevel.store(level, std::memory_order_relaxed);
}

LogLevel logLevel() {
    return currentLevel.load(std::memory_order_relaxed);
}

// va_start names `format`, so each function using this macro must call its last named parameter
// `format`.
#define TAVORINE_LOG_BODY(needed, out)     \
    std::va_list arguments;                \
    va_start(arguments, format);           \
    print(needed, out, format, arguments); \
    va_end(arguments)

void logError(const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Quiet, stderr);
}

void logWarning(const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Quiet, stderr);
}

void logErrorTo(std::FILE* out, const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Quiet, out);
}

void logWarningTo(std::FILE* out, const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Quiet, out);
}

void logInfo(const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Normal, stdout);
}

void logInfoTo(std::FILE* out, const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Normal, out);
}

void logDebug(const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Verbose, stdout);
}

void setSetupDetailsLive(bool live) {
    setupDetailsLive.store(live, std::memory_order_relaxed);
}

// In a live run this prints at the default level. Otherwise only --verbose shows it.
void logSetupDetail(const char* format, ...) {
    const bool live = setupDetailsLive.load(std::memory_order_relaxed);
    TAVORINE_LOG_BODY(live ? LogLevel::Normal : LogLevel::Verbose, stdout);
}

void logReply(const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Quiet, stdout);
}

void logProgress(std::FILE* out, const char* format, ...) {
    TAVORINE_LOG_BODY(LogLevel::Quiet, out);
    // The flush runs after every call, so the rewritten line appears at once even on buffered
    // output.
    std::fflush(out);
}
