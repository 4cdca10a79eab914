// SPDX-License-Identifier: GPL-3.0-or-later
// An MP3 whose length the decoder cannot tell before it has read it all (a stream without a
// seekable end, a file without a usable header): a warning, then the length counted from the
// samples themselves.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mpg123.h>

#include <atomic>
#include <limits>
#include <string>

#include "tests/audio/mp3_fixtures.h"
#include "tests/audio/player_access.h"

namespace {

std::atomic<bool> lengthUnknown{false};

}  // namespace

// Stands in for the library's length query in this test program only; it answers as the
// library does when it has no length to give and defers to the library otherwise.
extern "C" off_t mpg123_length(mpg123_handle* handle) {
    if (lengthUnknown) return MPG123_ERR;
    using Query = off_t (*)(mpg123_handle*);
    static const Query library = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "mpg123_length"));
    return library(handle);
}

TEST(UnknownLength, WarnsAndTakesTheDurationFromTheDecodedSamples) {
    struct Case {
        int rate, channels;
        double seconds;
    };
    for (Case c : {Case{44100, 1, 1.0}, {22050, 2, 1.5}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        const std::string path = makeMp3("unknown_length_" + std::to_string(c.channels) + ".mp3",
                                         "sine 440", c.seconds, c.rate, c.channels);
        AudioAnalysis::MP3Player player;
        lengthUnknown = true;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool loaded = player.load(path);
        // The closing lines come from the decoder thread when it reaches the end.
        player.wait_until_decoded(std::numeric_limits<size_t>::max());
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        lengthUnknown = false;
        ASSERT_TRUE(loaded) << errors;
        EXPECT_NE(errors.find("Warning: Could not determine MP3 length"), std::string::npos)
            << errors;
        EXPECT_EQ(printed.find("MP3 Duration:"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Estimated duration: "), std::string::npos) << printed;

        const size_t samples = AudioAnalysis::MP3PlayerTestAccess::audioData(player).size();
        EXPECT_DOUBLE_EQ(player.duration, static_cast<double>(samples) / (c.rate * c.channels));
        EXPECT_NEAR(player.duration, c.seconds, 0.01);
    }
}
