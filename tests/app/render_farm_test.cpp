// SPDX-License-Identifier: GPL-3.0-or-later
// Render farms as a user runs one: segments rendered side by side by GNU parallel and joined,
// held against a whole render of the same options; joins that must refuse; Ctrl+C in a join.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/render_fixture.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/process.h"

namespace {

const std::string kBinary = TAVORINE_BINARY;

std::string caseDirectory(const std::string& name) {
    const std::string dir = fixtureDirectory() + "/" + name;
    shellOutput("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
    return dir;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += " '" + word + "'";
    return line;
}

// Segments 1..count of a render, `jobs` at a time, as docs/render-farm.md runs them:
// DIR/seg-K.mkv. GNU parallel stops the others when one fails.
ProcessResult renderSegmentsInParallel(const std::string& dir, int count, int jobs,
                                       const std::vector<std::string>& options,
                                       const std::string& track) {
    const std::string command =
        "parallel --halt now,fail=1 -j " + std::to_string(jobs) + " '" + kBinary +
        "' --quiet -y --render '" + dir + "/seg-{}.mkv' --segment {}/" + std::to_string(count) +
        joinWords(options) + " '" + track + "' ::: $(seq 1 " + std::to_string(count) + ")";
    return runProcess({"bash", "-c", command}, 1800, headless());
}

std::vector<std::string> segmentFiles(const std::string& dir, int count) {
    std::vector<std::string> files;
    for (int k = 1; k <= count; ++k) files.push_back(dir + "/seg-" + std::to_string(k) + ".mkv");
    return files;
}

ProcessResult join(const std::string& track, const std::string& out,
                   const std::vector<std::string>& segments) {
    std::vector<std::string> arguments = {track, "--join", out};
    arguments.insert(arguments.end(), segments.begin(), segments.end());
    return render(arguments);
}

// ffmpeg's per-frame hashes of every decoded picture and sound frame, with their stamps.
std::string frameHashes(const std::string& path) {
    const std::string out = path + ".framemd5";
    shellOutput("ffmpeg -v error -y -i '" + path + "' -f framemd5 '" + out + "'");
    return readFile(out);
}

// The first line in which two hash lists differ, with its number; empty when they are equal.
std::string firstDifference(const std::string& got, const std::string& expected) {
    std::istringstream gotLines(got), expectedLines(expected);
    std::string gotLine, expectedLine;
    for (int number = 1;; ++number) {
        const bool more = static_cast<bool>(std::getline(gotLines, gotLine));
        const bool expectedMore = static_cast<bool>(std::getline(expectedLines, expectedLine));
        if (!more && !expectedMore) return "";
        if (more != expectedMore || gotLine != expectedLine)
            return "line " + std::to_string(number) + ": '" + (more ? gotLine : "(none)") +
                   "', not '" + (expectedMore ? expectedLine : "(none)") + "'";
    }
}

// The pictures' presentation stamps, in the order they decode.
std::vector<long> pictureStamps(const std::string& hashes) {
    std::istringstream lines(hashes);
    std::vector<long> stamps;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("0,", 0) != 0) continue;
        std::istringstream fields(line.substr(2));
        long dts = 0, pts = 0;
        char comma = 0;
        fields >> dts >> comma >> pts;
        stamps.push_back(pts);
    }
    return stamps;
}

// A segment holds pictures only, and the first is a key frame so that a join need not decode.
void expectSegmentShape(const std::string& segment) {
    EXPECT_EQ(shellOutput("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" +
                          segment + "'"),
              "video\n")
        << segment;
    EXPECT_EQ(shellOutput("ffprobe -v error -select_streams v -read_intervals '%+#1' "
                          "-show_entries packet=flags -of csv=p=0 '" +
                          segment + "'")
                  .substr(0, 1),
              "K")
        << segment;
}

// Cuts a render into `count` segments run by GNU parallel, joins them, and holds the joined
// movie against a whole render with the same options, frame for frame and sample for sample.
void expectJoinEqualsWholeRender(const std::string& name, const std::string& track, int count,
                                 const std::vector<std::string>& options, long frames) {
    const std::string dir = caseDirectory(name);
    const std::string whole = dir + "/whole.mp4";
    std::vector<std::string> arguments = {"--quiet", "--render", whole};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(track);
    const ProcessResult wholeRender = render(arguments, 1800);
    ASSERT_EQ(wholeRender.exitCode, 0) << wholeRender.output;

    const ProcessResult farm = renderSegmentsInParallel(dir, count, 2, options, track);
    ASSERT_EQ(farm.exitCode, 0) << farm.output;
    for (const std::string& segment : segmentFiles(dir, count)) expectSegmentShape(segment);
    const std::string joined = dir + "/joined.mp4";
    const ProcessResult joining = join(track, joined, segmentFiles(dir, count));
    ASSERT_EQ(joining.exitCode, 0) << joining.output;
    EXPECT_NE(joining.output.find("Joined " + std::to_string(count) + " segments into " + joined),
              std::string::npos)
        << joining.output;

    const std::string hashes = frameHashes(joined);
    EXPECT_EQ(firstDifference(hashes, frameHashes(whole)), "")
        << "pictures and sound as the whole render's";
    const std::vector<long> stamps = pictureStamps(hashes);
    ASSERT_EQ(static_cast<long>(stamps.size()), frames) << "no picture missing or doubled";
    for (long frame = 0; frame < frames; ++frame)
        ASSERT_EQ(stamps[frame], frame) << "time stamps run on across the joins";
    EXPECT_TRUE(partFiles(dir).empty());
}

TEST(RenderFarm, SegmentsRunByParallelJoinToTheWholeRenderAcrossThePhaseSwitch) {
    // 22 s of music: from 60 s the video crosses both the switch at 65 s and the music's loop.
    const std::string track = makeMp3("farm_pulse.mp3", "sine 60 tremolo 3 90", 22.0, 44100, 2);
    expectJoinEqualsWholeRender(
        "farm_switch", track, 4,
        {"--size", "320x200", "--seconds", "12", "--start", "60", "--crf", "0"}, 720);
}

TEST(RenderFarm, SegmentsThatDoNotDivideTheFramesLeaveNoGap) {
    const std::string track = makeMp3("farm_tone.mp3", "sine 220 sine 3000", 4.0, 44100, 2);
    // 12.02 s at 50 fps: 601 frames in 7 segments of 85 or 86.
    expectJoinEqualsWholeRender(
        "farm_uneven", track, 7,
        {"--size", "64x40", "--fps", "50", "--seconds", "12.02", "--crf", "0", "--seed", "3"}, 601);
}

// Three segments of a short render, and segment 2 made otherwise, for the refusals.
struct RefusalFixture {
    std::string dir, track, otherTrack;
    std::vector<std::string> segments;  // 1, 2, 3
    std::string wider, reseeded, fromOtherTrack, cutShort;
};

const RefusalFixture& refusalFixture() {
    static RefusalFixture fixture;
    if (!fixture.dir.empty()) return fixture;
    fixture.dir = caseDirectory("farm_refusals");
    fixture.track = makeMp3("farm_a.mp3", "sine 220 sine 3000", 3.0, 44100, 2);
    fixture.otherTrack = makeMp3("farm_b.mp3", "sine 330 sine 2000", 3.0, 44100, 2);
    const std::vector<std::string> options = {"--size", "64x40", "--seconds", "2", "--fps", "30"};
    EXPECT_EQ(renderSegmentsInParallel(fixture.dir, 3, 2, options, fixture.track).exitCode, 0);
    fixture.segments = segmentFiles(fixture.dir, 3);
    auto segmentTwo = [&](const std::string& name, std::vector<std::string> changed,
                          const std::string& track) {
        const std::string out = fixture.dir + "/" + name + ".mkv";
        std::vector<std::string> arguments = {"--quiet", "--render", out, "--segment", "2/3"};
        arguments.insert(arguments.end(), changed.begin(), changed.end());
        arguments.push_back(track);
        const ProcessResult made = render(arguments);
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return out;
    };
    std::vector<std::string> wider = options, reseeded = options;
    wider[1] = "96x40";
    reseeded.insert(reseeded.end(), {"--seed", "9"});
    fixture.wider = segmentTwo("wider", wider, fixture.track);
    fixture.reseeded = segmentTwo("reseeded", reseeded, fixture.track);
    fixture.fromOtherTrack = segmentTwo("other_track", options, fixture.otherTrack);
    fixture.cutShort = fixture.dir + "/cut_short.mkv";
    const std::string whole = readFile(fixture.segments[1]);
    std::ofstream(fixture.cutShort, std::ios::binary) << whole.substr(0, whole.size() / 2);
    return fixture;
}

TEST(RenderFarm, JoinRefusesSegmentsThatDoNotMakeOneRender) {
    const RefusalFixture& f = refusalFixture();
    const std::string& one = f.segments[0];
    const std::string& two = f.segments[1];
    const std::string& three = f.segments[2];
    struct Case {
        const char* name;
        std::vector<std::string> segments;
        std::string track;
        std::string message;
        std::string out = "";  // OUT when it is not a fresh name
    };
    for (const Case& c : {
             Case{"missing", {one, three}, f.track, "segment 2 of 3 (frames 20 to 39) is missing"},
             Case{"doubled", {one, two, two, three}, f.track, "segment 2 of 3 is given twice"},
             Case{"wider", {one, f.wider, three}, f.track, "size 96x40, not 64x40"},
             Case{"reseeded", {one, f.reseeded, three}, f.track, "seed 9, not "},
             Case{"other track", {one, f.fromOtherTrack, three}, f.track, ": music "},
             Case{"other music",
                  {one, two, three},
                  f.otherTrack,
                  "rendered from another music file than " + f.otherTrack},
             Case{"cut short", {one, f.cutShort, three}, f.track, "it is cut short or damaged"},
             Case{"not a segment", {one, f.track, three}, f.track, "is not a segment"},
             // Even with -y, the join does not write over what it reads.
             Case{"out is a segment",
                  {one, two, three, "-y"},
                  f.track,
                  "is one of the segments",
                  two},
         }) {
        const std::string out = c.out.empty() ? f.dir + "/refused.mp4" : c.out;
        const std::string before = readFile(out);
        const ProcessResult result = join(c.track, out, c.segments);
        EXPECT_EQ(result.exitCode, 1) << c.name << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.name << "\n"
                                                                    << result.output;
        EXPECT_EQ(readFile(out), before) << c.name;
        EXPECT_EQ(exists(out), !c.out.empty()) << c.name;
        EXPECT_TRUE(partFiles(f.dir).empty()) << c.name;
    }
}

// Writes `bytes` into a named pipe each time a reader opens it, until told to stop.
void feedPipe(const std::string& pipe, const std::string& bytes, const std::atomic<bool>& stop) {
    while (!stop) {
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {  // no reader yet
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        fcntl(fd, F_SETFL, 0);
        // A reader that has what it wants closes early; the rest is not needed.
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t written = write(fd, bytes.data() + at, bytes.size() - at);
            if (written <= 0) break;
            at += static_cast<std::size_t>(written);
        }
        close(fd);
    }
}

TEST(RenderFarm, CtrlCDuringAJoinLeavesNoMovieAndNoPartFile) {
    const RefusalFixture& f = refusalFixture();
    const std::string dir = caseDirectory("farm_interrupted");
    // Segment 2 arrives through a pipe, which holds the join inside its copy, part file
    // open, until the signal has come.
    const std::string pipe = dir + "/seg-2.mkv";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> stopFeeding{false}, signalled{false};
    const std::string bytes = readFile(f.segments[1]);
    std::thread feeder([&] {
        // Once for reading its record; the second time only after the signal.
        feedPipe(pipe, bytes, signalled);
        feedPipe(pipe, bytes, stopFeeding);
    });
    const std::string out = dir + "/joined.mp4";
    RunningProcess joining({kBinary, f.track, "--join", out, f.segments[0], pipe, f.segments[2]},
                           headless());
    bool partFileSeen = false;
    for (int wait = 0; wait < 6000 && !partFileSeen; ++wait) {
        partFileSeen = !partFiles(dir).empty();
        if (!partFileSeen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(partFileSeen) << joining.output();
    kill(joining.pid(), SIGINT);
    signalled = true;
    const ProcessResult result = joining.finish(120);
    stopFeeding = true;
    feeder.join();
    EXPECT_EQ(result.exitCode, 130) << result.output;
    EXPECT_NE(result.output.find("Join stopped by SIGINT: " + out + " was not written"),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(exists(out));
    EXPECT_TRUE(partFiles(dir).empty());
}

TEST(RenderFarm, ASegmentCutShortLeavesNoFile) {
    const std::string dir = caseDirectory("farm_cut_segment");
    const std::string out = dir + "/seg-1.mkv";
    RunningProcess rendering({kBinary, "--render", out, "--segment", "1/2", "--size", "64x40",
                              "--seconds", "120", refusalFixture().track},
                             headless());
    // Frames are being written once the part file has grown past the writer's first buffer.
    bool framesWritten = false;
    for (int wait = 0; wait < 12000 && !framesWritten; ++wait) {
        for (const std::string& part : partFiles(dir)) {
            struct stat info {};
            framesWritten |= stat((dir + "/" + part).c_str(), &info) == 0 && info.st_size > 65536;
        }
        if (!framesWritten) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(framesWritten) << rendering.output();
    kill(rendering.pid(), SIGTERM);
    const ProcessResult result = rendering.finish(120);
    EXPECT_EQ(result.exitCode, 143) << result.output;
    EXPECT_NE(result.output.find("Segment cut short by SIGTERM: " + out + " was not written"),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(exists(out));
    EXPECT_TRUE(partFiles(dir).empty());
}

}  // namespace
