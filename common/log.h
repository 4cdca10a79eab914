// SPDX-License-Identifier: GPL-3.0-or-later
// Every line the program prints goes through here, so one switch quiets or widens the
// terminal. The text is printed exactly as given (the caller writes the line end); the
// function picks the level, its stream is the one each message has always used.
#pragma once

#include <cstdarg>
#include <cstdio>

// How much the terminal shows: --quiet, the default, --verbose.
enum class LogLevel { Quiet, Normal, Verbose };

void setLogLevel(LogLevel level);  // any thread; takes effect for the next line
LogLevel logLevel();

// Failures and warnings: shown at every level. Standard error unless `out` says otherwise.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logErrorTo(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWarningTo(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The program's progress and state lines ("Debug: ..." included): the default level.
// Standard output unless `out` says otherwise.
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfoTo(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Developer detail only --verbose shows: standard output.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Set-up details a live run has always shown at the default level (the grid's link status,
// its maze buffers): logInfo there, logDebug where no one watches a window (a render,
// --analyze). Live until setSetupDetailsLive(false).
void setSetupDetailsLive(bool live);
void logSetupDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What the user asked for with a key (the key help, the audio information): standard output
// at every level, as --help is.
void logReply(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line that rewrites itself on a terminal (the render's progress): shown at every level,
// flushed at once.
void logProgress(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
