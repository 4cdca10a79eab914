// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled track's lookup from the program's own location, on small folder layouts.

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options/command_line.h"
#include "app/options/default_track.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary one, removed with the test.
class Scratch {
  public:
    // mkdtemp replaces the six X's in the writable buffer from data() and creates the folder, so
    // each Scratch gets its own root.
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tavorine-track-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    // remove_all takes the whole tree, including every file added through addFile.
    ~Scratch() { fs::remove_all(root_); }
    fs::path root() const { return root_; }
    void addFile(const std::string& relative) const {
        // For "usr/share/tavorine/velquor.mp3" this makes usr/share/tavorine first; folders that
        // already exist are no error.
        fs::create_directories((root_ / relative).parent_path());
        // One byte, so the file exists and is not empty; the temporary stream closes at the end of
        // the statement.
        std::ofstream(root_ / relative) << "x";
    }

  private:
    fs::path root_;
};

// The last two cases expect a path whose file is absent, so the answer comes from the layout even
// when no track is there.
TEST(DefaultTrack, FoundFromTheProgramsFolderInEachLayout) {
    struct Case {
        const char* layout;
        std::vector<std::string> files;  // the program is always among them
        const char* program;
        const char* expected;  // the path the program will try and report
    };
    const Case cases[] = {
        {"build folder",
         {"build/tavorine", "build/CMakeCache.txt", "build/velquor.mp3"},
         "build/tavorine",
         "build/velquor.mp3"},
        {"installation",
         {"usr/bin/tavorine", "usr/share/tavorine/velquor.mp3"},
         "usr/bin/tavorine",
         "usr/share/tavorine/velquor.mp3"},
        {"track beside the program and an installed one",
         {"usr/bin/tavorine", "usr/bin/velquor.mp3", "usr/share/tavorine/velquor.mp3"},
         "usr/bin/tavorine",
         "usr/bin/velquor.mp3"},
        {"installation, track deleted",
         {"usr/bin/tavorine"},
         "usr/bin/tavorine",
         "usr/share/tavorine/velquor.mp3"},
        {"build folder, track not composed yet",
         {"build/tavorine", "build/CMakeCache.txt"},
         "build/tavorine",
         "build/velquor.mp3"},
    };
    for (const Case& c : cases) {
        // A fresh Scratch per case, so no file from one layout is seen in the next.
        Scratch scratch;
        for (const std::string& file : c.files) scratch.addFile(file);
        EXPECT_EQ(defaultTrackPath((scratch.root() / c.program).string()),
                  (scratch.root() / c.expected).string())
            << c.layout;
    }
}

TEST(DefaultTrack, UnknownProgramLocationFallsBackToTheCurrentDirectory) {
    // With no known program location the bare name is returned, which resolves against the current
    // directory.
    EXPECT_EQ(defaultTrackPath(""), "velquor.mp3");
}

TEST(DefaultTrack, ExecutablePathIsThisProgram) {
    const fs::path self = executablePath();
    EXPECT_TRUE(self.is_absolute()) << self;
    // The name check ties this test to the test binary's target name.
    EXPECT_EQ(self.filename(), "default_track_tests");
}

}  // namespace

// The line that names a given FILE says what the file holds, not what the program was first
// made for.
TEST(DefaultTrack, AGivenFileIsNamedByWhatItHolds) {
    Scratch scratch;
    struct Case {
        std::string name, bytes, line;
    };
    // The length argument keeps the embedded NUL bytes, which a plain C string would cut off; the
    // empty bytes of "missing.mp3" mean no file is written.
    const Case cases[] = {
        {"wave.mp3", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "WAV file specified: "},
        {"vorbis.mp3", "OggS" + std::string(40, '\0'), "Ogg Vorbis file specified: "},
        {"missing.mp3", "", "MP3 file specified: "},
    };
    for (const Case& c : cases) {
        const fs::path path = scratch.root() / c.name;
        if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
        CommandLine commandLine;
        commandLine.musicPath = path.string();
        // Capture starts before the call, so the line it prints lands in the captured text
        // compared below.
        testing::internal::CaptureStdout();
        EXPECT_EQ(chooseMusicPath(commandLine), path.string());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line + path.string() + "\n");
    }
}
