// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package `cpack -G DEB` makes from this build folder (the test fixture builds it
// once into package/): its name, computed dependencies, files, control scripts, what lintian
// says of it, and the program unpacked from it.

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/install_fixture.h"
#include "tests/app/render_fixture.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Runs a command that must succeed and returns what it printed.
std::string checkedOutput(const std::string& command) {
    int exitCode = -1;
    const std::string output = shellOutput(command, &exitCode);
    EXPECT_EQ(exitCode, 0) << command << "\n" << output;
    return output;
}

// The package file, named the way Debian tools expect, and unpacked into a scratch folder.
class Package : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string architecture = trimmed(checkedOutput("dpkg --print-architecture"));
        deb_ = fs::path(TAVORINE_BUILD_DIR) / "package" /
               ("tavorine_" + std::string(TAVORINE_VERSION) + "_" + architecture + ".deb");
        ASSERT_TRUE(fs::is_regular_file(deb_)) << deb_ << " (made by the debian_package test)";
        unpacked_ = makeScratchFolder("tavorine-unpacked");
        checkedOutput("dpkg-deb -x " + quoted(deb_) + " " + quoted(unpacked_));
    }
    void TearDown() override { fs::remove_all(unpacked_); }
    std::string field(const std::string& name) const {
        return trimmed(checkedOutput("dpkg-deb --field " + quoted(deb_) + " " + name));
    }

    fs::path deb_;
    fs::path unpacked_;
};

// For each library name prefix, the package that owns the file the program loads for it
// (e.g. libSDL2-2.0.so -> libsdl2-2.0-0); none when the program does not load it.
std::map<std::string, std::string> owningPackages(const fs::path& program,
                                                  const std::vector<std::string>& prefixes) {
    std::map<std::string, std::string> fileOf;  // prefix -> the real file
    for (const std::string& line : lines(checkedOutput("ldd " + quoted(program)))) {
        const std::string entry = trimmed(line);  // "libX.so.1 => /lib/.../libX.so.1 (0x...)"
        const auto arrow = entry.find(" => ");
        if (arrow == std::string::npos) continue;
        for (const std::string& prefix : prefixes) {
            if (entry.rfind(prefix, 0) != 0) continue;
            // The real file: on a merged /usr the loader's /lib path is not the one dpkg records.
            const std::string path = entry.substr(arrow + 4, entry.find(" (") - arrow - 4);
            fileOf[prefix] = fs::canonical(path).string();
        }
    }
    std::string query = "dpkg -S";
    for (const auto& [prefix, file] : fileOf) query += " '" + file + "'";
    std::map<std::string, std::string> packageOf;                  // file -> package
    for (const std::string& line : lines(checkedOutput(query))) {  // "pkg:arch: /usr/lib/..."
        const auto separator = line.find(": ");
        if (separator == std::string::npos) continue;
        packageOf[line.substr(separator + 2)] = line.substr(0, line.find_first_of(":,"));
    }
    std::map<std::string, std::string> owners;
    for (const auto& [prefix, file] : fileOf) owners[prefix] = packageOf[file];
    return owners;
}

TEST_F(Package, DependsOnThePackagesOfTheLibrariesTheProgramLoads) {
    EXPECT_EQ(field("Package"), "tavorine");
    EXPECT_EQ(field("Version"), TAVORINE_VERSION);
    const std::string section = field("Section");
    EXPECT_TRUE(section == "sound" || section == "graphics") << section;
    const std::string description = field("Description");
    EXPECT_GT(lines(description).size(), 2u) << "a synopsis and a long description\n"
                                             << description;

    // Each with the lowest version its symbols need, as dpkg-shlibdeps writes it.
    const std::string depends = field("Depends");
    const std::vector<std::string> libraries = {
        "libSDL2-2.0.so", "libmpg123.so",     "libsndfile.so", "libavcodec.so", "libavformat.so",
        "libavutil.so",   "libswresample.so", "libswscale.so", "libglut.so",    "libGLEW.so"};
    const auto owners = owningPackages(unpacked_ / "usr/bin/tavorine", libraries);
    for (const std::string& library : libraries) {
        const auto owner = owners.find(library);
        ASSERT_NE(owner, owners.end()) << "the program does not load " << library;
        ASSERT_FALSE(owner->second.empty()) << "no package owns the file of " << library;
        EXPECT_NE(depends.find(owner->second + " (>= "), std::string::npos)
            << library << " comes from " << owner->second << "; Depends: " << depends;
    }
}

// Regular files and links below a folder, relative to it.
std::set<std::string> filesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

TEST_F(Package, HoldsWhatTheInstallationLaysDownUnderUsrOwnedByRoot) {
    const fs::path prefix = makeScratchFolder("tavorine-prefix");
    int exitCode = -1;
    const std::string log = installInto(prefix, &exitCode);
    ASSERT_EQ(exitCode, 0) << log;
    const std::set<std::string> installed = filesBelow(prefix);
    fs::remove_all(prefix);
    EXPECT_GE(installed.count("bin/tavorine"), 1u);
    EXPECT_GE(installed.count("share/metainfo/org.tavorine.tavorine.metainfo.xml"), 1u);

    // "-rw-r--r-- root/root  1234 2026-12-16 08:00 ./usr/bin/tavorine"
    std::set<std::string> packaged;
    for (const std::string& line : lines(checkedOutput("dpkg-deb --contents " + quoted(deb_)))) {
        std::istringstream columns(line);
        std::string mode, owner, size, day, time, path;
        columns >> mode >> owner >> size >> day >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        if (mode[0] == 'd') continue;
        ASSERT_EQ(path.rfind("./usr/", 0), 0u) << line;
        packaged.insert(path.substr(6));
        if (path == "./usr/bin/tavorine") {
            EXPECT_EQ(mode, "-rwxr-xr-x");
        }
    }
    EXPECT_EQ(packaged, installed);
    EXPECT_EQ(filesBelow(unpacked_ / "usr"), installed);
}

TEST_F(Package, HasNoMaintainerScripts) {
    const fs::path control = makeScratchFolder("tavorine-control");
    checkedOutput("dpkg-deb --control " + quoted(deb_) + " " + quoted(control));
    std::set<std::string> files = filesBelow(control);
    fs::remove_all(control);
    files.erase("md5sums");
    EXPECT_EQ(files, std::set<std::string>{"control"});
}

TEST_F(Package, LintianReportsNoErrors) {
    // Lintian's own exit code also counts the packaging's style hints; the errors are the
    // lines it starts with "E:".
    const std::string report =
        shellOutput("lintian --no-tag-display-limit " + quoted(deb_) + " 2>&1");
    for (const std::string& line : lines(report)) EXPECT_NE(line.rfind("E:", 0), 0u) << line;
    std::printf("lintian:\n%s", report.c_str());
}

TEST_F(Package, UnpackedProgramRunsOnTheTrackBesideItself) {
    const fs::path program = unpacked_ / "usr/bin/tavorine";
    const ProcessResult version = runProcess({program.string(), "--version"}, 20, headless());
    EXPECT_EQ(version.exitCode, 0) << version.output;
    EXPECT_NE(version.output.find(TAVORINE_VERSION), std::string::npos) << version.output;
    const ProcessResult help = runProcess({program.string(), "--help"}, 20, headless());
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("--render"), std::string::npos) << help.output;

    // From an unrelated folder, so only the program's own location leads to the track.
    const fs::path elsewhere = makeScratchFolder("tavorine-elsewhere");
    const std::string video = (elsewhere / "one-second.mp4").string();
    ProcessOptions options = headless();
    options.workingDirectory = elsewhere.string();
    const ProcessResult rendered = runProcess(
        {program.string(), "--render", video, "--size", "160x100", "--seconds", "1"}, 120, options);
    EXPECT_EQ(rendered.exitCode, 0) << rendered.output;
    const std::string track = (unpacked_ / "usr/share/tavorine/velquor.mp3").string();
    EXPECT_NE(rendered.output.find("Loaded MP3: " + track), std::string::npos) << rendered.output;
    const auto stream = probe(video, "v:0");
    EXPECT_EQ(stream.count("width") ? stream.at("width") : "", "160");
    ASSERT_EQ(stream.count("duration"), 1u) << "not a playable video";
    EXPECT_NEAR(std::stod(stream.at("duration")), 1.0, 0.1);
    fs::remove_all(elsewhere);
}

}  // namespace
