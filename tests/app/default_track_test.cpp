// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled track's lookup from the program's own location, on small folder layouts.

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options/default_track.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary one, removed with the test.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tavorine-track-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(root_); }
    fs::path root() const { return root_; }
    void addFile(const std::string& relative) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "x";
    }

  private:
    fs::path root_;
};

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
        Scratch scratch;
        for (const std::string& file : c.files) scratch.addFile(file);
        EXPECT_EQ(defaultTrackPath((scratch.root() / c.program).string()),
                  (scratch.root() / c.expected).string())
            << c.layout;
    }
}

TEST(DefaultTrack, UnknownProgramLocationFallsBackToTheCurrentDirectory) {
    EXPECT_EQ(defaultTrackPath(""), "velquor.mp3");
}

TEST(DefaultTrack, ExecutablePathIsThisProgram) {
    const fs::path self = executablePath();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_EQ(self.filename(), "default_track_tests");
}

}  // namespace
