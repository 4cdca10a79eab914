// SPDX-License-Identifier: GPL-3.0-or-later
// The installation: `cmake --install` into a scratch prefix, the files it lays down, and the
// installed program started from elsewhere.

#include <gtest/gtest.h>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/install_fixture.h"
#include "tests/support/process.h"
#include "tests/support/x_window.h"

namespace fs = std::filesystem;

namespace {

const std::string kPage = "share/man/man1/tavorine.1.gz";
const std::string kEntry = "share/applications/tavorine.desktop";
const std::string kTrack = "share/tavorine/velquor.mp3";
const std::string kMetainfo = "share/metainfo/org.tavorine.tavorine.metainfo.xml";

// Each test installs into its own prefix, as a packager would.
class Installed : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix_ = makeScratchFolder("tavorine-prefix");
        int exitCode = -1;
        const std::string log = installInto(prefix_, &exitCode);
        ASSERT_EQ(exitCode, 0) << log;
    }
    void TearDown() override { fs::remove_all(prefix_); }
    fs::path installed(const std::string& relative) const { return prefix_ / relative; }
    std::string contents(const std::string& relative) const {
        return shellOutput("zcat -f '" + installed(relative).string() + "'");
    }

    fs::path prefix_;
};

// The names in an option's tag: "-h, --help" gives -h and --help, "--render OUT" gives --render.
void addTagNames(const std::string& tag, std::set<std::string>& names) {
    std::istringstream in(tag);
    for (std::string name; std::getline(in >> std::ws, name, ',');)
        names.insert(name.substr(0, name.find(' ')));
}

// Option names in --help's "Positionals:" and "Options:" lists, whose tags end at two spaces.
std::set<std::string> helpOptionNames(const std::string& help) {
    std::set<std::string> names;
    bool inList = false;
    for (const std::string& line : lines(help)) {
        if (line == "Positionals:" || line == "Options:") {
            inList = true;
        } else if (line.empty() || line[0] != ' ') {
            inList = false;
        } else if (inList && line.size() > 2 && line[2] != ' ') {
            addTagNames(line.substr(2, line.find("  ", 2) - 2), names);
        }
    }
    return names;
}

// Option names tagging the rendered page's OPTIONS entries: the lines indented by one step.
std::set<std::string> pageOptionNames(const std::string& page) {
    std::set<std::string> names;
    bool inOptions = false;
    for (const std::string& line : lines(page)) {
        if (!line.empty() && line[0] != ' ') inOptions = line == "OPTIONS";
        if (!inOptions || line.size() < 8 || line.compare(0, 7, std::string(7, ' ')) != 0 ||
            line[7] == ' ')
            continue;
        addTagNames(line.substr(7, line.find("  ", 7) - 7), names);
    }
    return names;
}

// Every "--name" in `text` that starts a word ("self-solving" or "16-ms" are no options).
std::vector<std::string> longOptionsNamed(const std::string& text) {
    // Bytes as unsigned char: the character tests are undefined for negative values.
    const auto lower = [](unsigned char c) { return std::islower(c) != 0; };
    const auto wordPart = [](unsigned char c) { return std::isalnum(c) || c == '-'; };
    std::vector<std::string> names;
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        if (at > 0 && wordPart(text[at - 1])) continue;
        if (at + 2 >= text.size() || !lower(text[at + 2])) continue;
        std::size_t end = at + 2;
        while (end < text.size() && wordPart(text[end])) ++end;
        names.push_back(text.substr(at, end - at));
    }
    return names;
}

// The page's source: installed compressed, as man reads it; groff reads plain text.
fs::path decompressed(const fs::path& page) {
    const fs::path source = page.parent_path() / page.stem();
    int exitCode = -1;
    const std::string error =
        shellOutput("zcat '" + page.string() + "' > '" + source.string() + "' 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0) << error;
    return source;
}

// The page as plain text, one line per paragraph, so no option name is split by a line break.
std::string renderPlain(const fs::path& page) {
    return shellOutput("groff -man -Tascii -P-cbou -rLL=400n -rHY=0 '" +
                       decompressed(page).string() + "' 2>/dev/null");
}

TEST_F(Installed, LaysDownEveryFileUnderThePrefix) {
    for (const std::string& relative :
         {std::string("bin/tavorine"), kTrack, kEntry,
          std::string("share/icons/hicolor/scalable/apps/tavorine.svg"), kPage}) {
        EXPECT_TRUE(fs::is_regular_file(installed(relative))) << relative;
        EXPECT_GT(fs::file_size(installed(relative)), 0u) << relative;
    }
    EXPECT_NE(fs::status(installed("bin/tavorine")).permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(fs::file_size(installed(kTrack)),
              fs::file_size(fs::path(TAVORINE_BUILD_DIR) / "velquor.mp3"));
}

TEST_F(Installed, DesktopEntryIsValidAndStartsTheInstalledProgramOnAFile) {
    int exitCode = -1;
    const std::string report =
        shellOutput("desktop-file-validate '" + installed(kEntry).string() + "' 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(report, "") << "validator's complaints";

    std::string exec, icon;
    for (const std::string& line : lines(shellOutput("cat '" + installed(kEntry).string() + "'"))) {
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
    }
    EXPECT_EQ(exec, "tavorine %f") << "the installed program, given the file a file manager opens";
    EXPECT_TRUE(fs::exists(installed("share/icons/hicolor/scalable/apps/" + icon + ".svg")))
        << icon;
}

TEST_F(Installed, AppStreamEntryIsValidAndLaunchesTheDesktopEntry) {
    // Pedantic, so that hints such as a missing age rating count too. The validators are not
    // ours to check for leaks: the sanitizer run's preload stays out.
    for (const std::string& command :
         {"env -u LD_PRELOAD appstreamcli validate --no-net --pedantic '" +
              installed(kMetainfo).string() + "' 2>&1",
          "env -u LD_PRELOAD appstreamcli validate-tree --no-net --pedantic '" + prefix_.string() +
              "' 2>&1"}) {
        int exitCode = -1;
        const std::string report = shellOutput(command, &exitCode);
        EXPECT_EQ(exitCode, 0) << command << "\n" << report;
        for (const std::string& line : lines(report))  // "E: ", "W: ", "I: ", "P: " findings
            EXPECT_FALSE(line.size() > 2 && std::isupper(line[0]) && line[1] == ':') << line;
    }
    const std::string launchable =
        "<launchable type=\"desktop-id\">" + fs::path(kEntry).filename().string() + "</launchable>";
    EXPECT_NE(contents(kMetainfo).find(launchable), std::string::npos) << launchable;
}

TEST_F(Installed, ReleaseNotesNameTheProgramsVersion) {
    const ProcessResult version = runProcess({installed("bin/tavorine").string(), "--version"}, 20);
    ASSERT_EQ(version.output.rfind("tavorine ", 0), 0u) << version.output;
    const std::string number = version.output.substr(9, version.output.find('\n') - 9);
    struct Case {
        std::string file, entryStart, entryEnd;  // the newest entry comes first in both
    };
    for (const Case& c : {Case{kMetainfo, "<release version=\"", "\""},
                          Case{"share/doc/tavorine/changelog.gz", "tavorine (", ")"}}) {
        const std::string text = contents(c.file);
        const auto at = text.find(c.entryStart);
        ASSERT_NE(at, std::string::npos) << c.file;
        const auto from = at + c.entryStart.size();
        EXPECT_EQ(text.substr(from, text.find(c.entryEnd, from) - from), number)
            << c.file << ": the newest entry";
    }
}

TEST_F(Installed, ManualPageRendersWithoutWarnings) {
    // man sandboxes its helpers, which a leak checker preloaded by the sanitizer run cannot
    // follow: man runs without it.
    for (const std::string& command :
         {"groff -man -Tutf8 -ww -z '" + decompressed(installed(kPage)).string() + "' 2>&1",
          "env -u LD_PRELOAD MANWIDTH=80 man --warnings -l '" + installed(kPage).string() +
              "' 2>&1 >/dev/null"}) {
        int exitCode = -1;
        const std::string warnings = shellOutput(command, &exitCode);
        EXPECT_EQ(exitCode, 0) << command;
        EXPECT_EQ(warnings, "") << command;
    }
}

TEST_F(Installed, ManualPageAndHelpListTheSameOptions) {
    const ProcessResult help = runProcess({installed("bin/tavorine").string(), "--help"}, 20);
    ASSERT_EQ(help.exitCode, 0) << help.output;
    const std::set<std::string> helpNames = helpOptionNames(help.output);
    ASSERT_GE(helpNames.count("--help"), 1u) << help.output;

    const std::string page = renderPlain(installed(kPage));
    EXPECT_EQ(pageOptionNames(page), helpNames) << page;
    // Options named anywhere else in the page (synopsis, examples, cross references) exist.
    for (const std::string& name : longOptionsNamed(page))
        EXPECT_EQ(helpNames.count(name), 1u) << name << " is not an option";
}

// Runs the installed program with no argument from an unrelated folder under the test's
// display, lets it play a moment and quits it with Escape.
ProcessResult runInstalledThenEscape(const fs::path& program) {
    const fs::path elsewhere = makeScratchFolder("tavorine-elsewhere");
    RunningProcess run({program.string()}, {{"SDL_AUDIODRIVER=dummy"}, {}, elsewhere.string()});
    const bool started = run.waitForOutput("ESC   - Exit", 30);
    const std::string window = started ? findProgramWindow(run.pid(), "Tavorine", 10) : "";
    if (!window.empty()) {
        shellOutput("sleep 2");
        shellOutput("xdotool windowfocus --sync " + window + " key Escape");
    }
    ProcessResult result = run.finish(20);
    fs::remove_all(elsewhere);
    return result;
}

TEST_F(Installed, ProgramFromAnotherFolderPlaysTheInstalledTrackOrSaysItIsMissing) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::string track = installed(kTrack).string();
    struct Case {
        bool deleteTrack;
        std::vector<std::string> expectedLines;
    };
    const Case cases[] = {
        {false, {"No MP3 file specified, trying default: " + track, "Loaded MP3: " + track}},
        {true,
         {"No MP3 file specified, trying default: " + track, "Failed to open audio file: " + track,
          "Audio initialization failed, continuing without audio"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleteTrack ? "track deleted" : "track installed");
        if (c.deleteTrack) fs::remove(track);
        const ProcessResult result = runInstalledThenEscape(installed("bin/tavorine"));
        EXPECT_FALSE(result.timedOut) << result.output;
        EXPECT_EQ(result.signal, 0) << "no crash";
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("ESC pressed - exiting program"), std::string::npos)
            << result.output;
        for (const std::string& line : c.expectedLines)
            EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    }
}

}  // namespace
