// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/log.h"

namespace {

// Everything `print` wrote into a temporary stream.
template <typename Print>
std::string writtenBy(Print print) {
    // std::tmpfile opens the stream for both writing and reading, so the same handle can be
    // rewound and read back after print writes to it.
    std::FILE* out = std::tmpfile();
    print(out);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

// Restores the global log level when the scope ends, even when an assertion returns early, so one
// test's level never leaks into the next.
struct LevelRestorer {
    LogLevel saved = logLevel();
    ~LevelRestorer() { setLogLevel(saved); }
};

}  // namespace

TEST(Log, EachLevelShowsWhatItPromises) {
    LevelRestorer restore;
    struct Case {
        LogLevel level;
        const char* shown;
    };
    // Lower case: the plain forms on standard error.
    for (Case c : {Case{LogLevel::Quiet, "EWewRP"},
                   {LogLevel::Normal, "EWewIRP"},
                   {LogLevel::Verbose, "EWewIDRP"}}) {
        setLogLevel(c.level);
        // Capital letters go straight into the stream, while the captured stderr and stdout text
        // is copied in, so the string follows call order. For example, Quiet gives EWewRP: errors,
        // warnings, replies and progress appear at all three levels, and info and debug are
        // dropped.
        const std::string text = writtenBy([](std::FILE* out) {
            logErrorTo(out, "E");
            logWarningTo(out, "W");
            testing::internal::CaptureStderr();
            logError("e");
            logWarning("w");
            std::fputs(testing::internal::GetCapturedStderr().c_str(), out);
            logInfoTo(out, "I");
            testing::internal::CaptureStdout();
            logDebug("D");
            logReply("R");
            std::fputs(testing::internal::GetCapturedStdout().c_str(), out);
            logProgress(out, "P");
        });
        EXPECT_EQ(text, c.shown) << static_cast<int>(c.level);
    }
}

TEST(Log, PrintsTheTextExactlyOnItsStream) {
    LevelRestorer restore;
    setLogLevel(LogLevel::Normal);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Formatting must pass through unchanged, with no prefix: info goes to stdout and errors go to
    // stderr.
    logInfo("MP3 Duration: %g seconds\n", 12.5);
    logError("Failed to open MP3 file: %s\n", "a b.mp3");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to open MP3 file: a b.mp3\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MP3 Duration: 12.5 seconds\n");
}
