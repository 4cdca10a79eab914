// SPDX-License-Identifier: GPL-3.0-or-later
// The video writer against real files: what ffprobe and ffmpeg read back is what a player sees.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "tests/support/process.h"
#include "video/video.h"

namespace {

constexpr double kTickSeconds = 0.016;

struct TemporaryDirectory {
    std::string path;
    TemporaryDirectory() {
        char pattern[] = "/tmp/tavorine-video-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~TemporaryDirectory() { shellOutput("rm -rf '" + path + "'"); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Bottom-up RGBA as glReadPixels gives it: red across, green up (GL row 0 is the darkest),
// blue moving with the frame number.
std::vector<std::uint8_t> gradientFrame(int width, int height, int frame) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &rgba[(std::size_t(y) * width + x) * 4];
            pixel[0] = std::uint8_t(x * 255 / (width - 1));
            pixel[1] = std::uint8_t(y * 255 / (height - 1));
            pixel[2] = std::uint8_t((frame * 16 + x) & 255);
            pixel[3] = 255;
        }
    return rgba;
}

std::vector<std::uint8_t> noiseFrame(int width, int height, std::mt19937& random) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::uint8_t& byte : rgba) byte = std::uint8_t(random());
    return rgba;
}

// Writes `frames` ticks the way the render loop does: a frame, then that tick's samples of a
// 440 Hz sine (cumulative rounding, so the total matches frames * 16 ms).
void recordTicks(VideoWriter& writer, const VideoSettings& settings, int frames) {
    std::vector<float> samples;
    long written = 0;
    for (int frame = 0; frame < frames; ++frame) {
        ASSERT_TRUE(
            writeVideoFrame(writer, gradientFrame(settings.width, settings.height, frame).data()));
        const long due = std::lround((frame + 1) * kTickSeconds * settings.sampleRate);
        samples.clear();
        for (; written < due; ++written)
            for (int channel = 0; channel < settings.channels; ++channel)
                samples.push_back(0.5f *
                                  std::sin(written * 2.0 * M_PI * 440.0 / settings.sampleRate));
        ASSERT_TRUE(writeVideoAudio(writer, samples.data(), samples.size() / settings.channels));
    }
}

// Opens, records `frames` ticks and closes, failing the test on any refusal.
void recordFilm(const VideoSettings& settings, int frames) {
    std::string error;
    VideoWriterPtr writer = openVideoWriter(settings, &error);
    ASSERT_TRUE(writer) << error;
    recordTicks(*writer, settings, frames);
    ASSERT_TRUE(closeVideoWriter(*writer, &error)) << error;
}

// Picture `index` of a film or image file, decoded to top-down rgb24 by ffmpeg.
std::string decodedPicture(const std::string& path, int index) {
    return shellOutput("ffmpeg -v error -i '" + path + "' -vf 'select=eq(n\\," +
                       std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// Mean absolute difference per channel value between a decoded top-down rgb24 picture and the
// bottom-up RGBA frame that was sent.
double uprightDifference(const std::string& rgb, const std::vector<std::uint8_t>& sent, int width,
                         int height) {
    double total = 0;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                total += std::abs(int(std::uint8_t(rgb[(row * width + x) * 3 + channel])) -
                                  int(sent[((height - 1 - row) * width + x) * 4 + channel]));
    return total / (double(width) * height * 3);
}

// "key=value|key=value" lines from ffprobe's compact output.
std::vector<std::map<std::string, std::string>> probeEntries(const std::string& arguments) {
    std::vector<std::map<std::string, std::string>> entries;
    std::istringstream lines(shellOutput("ffprobe -v error " + arguments + " -of compact=p=0"));
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> entry;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            const std::size_t equals = field.find('=');
            if (equals != std::string::npos)
                entry[field.substr(0, equals)] = field.substr(equals + 1);
        }
        entries.push_back(entry);
    }
    return entries;
}

struct FilmProbe {
    std::map<std::string, std::string> video, audio;  // stream fields, empty when missing
    double audioSeconds = 0;  // from the first picture to the end of the last sound packet
};

FilmProbe probeFilm(const std::string& path) {
    FilmProbe film;
    for (auto& stream : probeEntries("-count_frames -show_entries stream=codec_type,codec_name,"
                                     "width,height,r_frame_rate,nb_read_frames '" +
                                     path + "'"))
        (stream["codec_type"] == "video" ? film.video : film.audio) = stream;
    double firstPicture = 1e9, soundEnd = 0;
    for (auto& packet :
         probeEntries("-show_entries packet=codec_type,pts_time,duration_time '" + path + "'")) {
        const double start = std::atof(packet["pts_time"].c_str());
        if (packet["codec_type"] == "video") firstPicture = std::min(firstPicture, start);
        if (packet["codec_type"] == "audio")
            soundEnd = std::max(soundEnd, start + std::atof(packet["duration_time"].c_str()));
    }
    film.audioSeconds = soundEnd - firstPicture;
    return film;
}

VideoSettings smallSettings(const std::string& path) {
    VideoSettings settings;
    settings.path = path;
    settings.width = 160;
    settings.height = 100;
    return settings;
}

TEST(VideoWriter, FilmHoldsEveryFrameAtTickRateWithSoundOfTheSameLength) {
    struct Case {
        const char* name;
        int sampleRate, channels;
        double lengthTolerance;  // seconds
    };
    // MP4 keeps the exact sample count; Matroska rounds the last AAC frame up to a whole one.
    // 192 kHz is beyond AAC and gets resampled; the length must survive that.
    for (Case c : {Case{"film.mp4", 44100, 2, 1e-3},
                   {"film.mkv", 48000, 1, 1024.0 / 48000},
                   {"high.mp4", 192000, 2, 1e-3}}) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        VideoSettings settings = smallSettings(directory.file(c.name));
        settings.sampleRate = c.sampleRate;
        settings.channels = c.channels;
        const int frames = 50;
        recordFilm(settings, frames);

        FilmProbe film = probeFilm(settings.path);
        EXPECT_EQ(film.video["codec_name"], "h264");
        EXPECT_EQ(film.video["width"], "160");
        EXPECT_EQ(film.video["height"], "100");
        EXPECT_EQ(film.video["r_frame_rate"], "125/2");
        EXPECT_EQ(film.video["nb_read_frames"], std::to_string(frames));
        EXPECT_EQ(film.audio["codec_name"], "aac");
        EXPECT_NEAR(film.audioSeconds, frames * kTickSeconds, c.lengthTolerance);
    }
}

TEST(VideoWriter, PngSequenceHasOneUprightFilePerFrame) {
    TemporaryDirectory directory;
    recordFilm(smallSettings(directory.file("frame-%05d.png")), 3);

    EXPECT_TRUE(exists(directory.file("frame-00000.png")));
    EXPECT_TRUE(exists(directory.file("frame-00002.png")));
    EXPECT_FALSE(exists(directory.file("frame-00003.png")));
    const std::string pixels = decodedPicture(directory.file("frame-00001.png"), 0);
    ASSERT_EQ(pixels.size(), 160u * 100u * 3u);
    // PNG is lossless: every value of the upright picture must match.
    EXPECT_EQ(uprightDifference(pixels, gradientFrame(160, 100, 1), 160, 100), 0.0);
}

TEST(VideoWriter, FilmPictureIsUprightInTheColoursSent) {
    TemporaryDirectory directory;
    VideoSettings settings = smallSettings(directory.file("colours.mp4"));
    recordFilm(settings, 3);
    const std::string pixels = decodedPicture(settings.path, 2);
    ASSERT_EQ(pixels.size(), 160u * 100u * 3u);
    const std::vector<std::uint8_t> sent = gradientFrame(160, 100, 2);
    std::vector<std::uint8_t> upsideDown(sent.size());
    for (int row = 0; row < 100; ++row)
        std::copy_n(&sent[row * 160 * 4], 160 * 4, &upsideDown[(99 - row) * 160 * 4]);
    const double difference = uprightDifference(pixels, sent, 160, 100);
    // Subsampled chroma and CRF 18 cost a little; a wrong colour matrix or range costs more.
    EXPECT_LT(difference, 3.0);
    EXPECT_GT(uprightDifference(pixels, upsideDown, 160, 100), 10 * difference);
}

TEST(VideoWriter, InterruptedRecordingStillPlays) {
    // Closed by hand (Ctrl+C path) or dropped while unwinding: both finish the file.
    for (bool closeByHand : {true, false}) {
        SCOPED_TRACE(closeByHand ? "closed" : "dropped");
        TemporaryDirectory directory;
        VideoSettings settings = smallSettings(directory.file("cut.mp4"));
        std::string error;
        VideoWriterPtr writer = openVideoWriter(settings, &error);
        ASSERT_TRUE(writer) << error;
        recordTicks(*writer, settings, 4);
        // Cut between a frame and its samples.
        ASSERT_TRUE(writeVideoFrame(*writer, gradientFrame(160, 100, 4).data()));
        if (closeByHand) {
            ASSERT_TRUE(closeVideoWriter(*writer, &error)) << error;
        }
        writer.reset();

        FilmProbe film = probeFilm(settings.path);
        EXPECT_EQ(film.video["codec_name"], "h264");
        EXPECT_EQ(film.video["nb_read_frames"], "5");
        EXPECT_EQ(film.audio["codec_name"], "aac");
    }
}

TEST(VideoWriter, RecordingWithoutFramesLeavesNoFile) {
    TemporaryDirectory directory;
    VideoSettings settings = smallSettings(directory.file("empty.mkv"));
    std::string error;
    VideoWriterPtr writer = openVideoWriter(settings, &error);
    ASSERT_TRUE(writer) << error;
    EXPECT_FALSE(closeVideoWriter(*writer, &error));
    EXPECT_NE(error.find("No frames"), std::string::npos) << error;
    EXPECT_FALSE(exists(settings.path));
}

TEST(VideoWriter, RefusesWhatItCannotWriteAndSaysWhy) {
    TemporaryDirectory directory;
    const std::string readOnly = directory.file("read-only");
    mkdir(readOnly.c_str(), 0555);
    struct Case {
        std::string path;
        int width, height, crf;
        std::vector<std::string> reasonHolds;
    };
    const std::vector<Case> cases = {
        {directory.file("film.avi"), 160, 100, 18, {"Unknown output format", "film.avi"}},
        {directory.file("film"), 160, 100, 18, {"Unknown output format"}},
        {directory.file("frames.png"), 160, 100, 18, {"frame-number field"}},
        {directory.file("missing/film.mp4"), 160, 100, 18, {"missing", "does not exist"}},
        {"/etc/hostname/film.mp4", 160, 100, 18, {"/etc/hostname", "not a directory"}},
        {readOnly + "/film.mp4", 160, 100, 18, {"read-only", "not writable"}},
        {directory.file("odd.mp4"), 161, 100, 18, {"161x100", "even"}},
        {directory.file("zero.mp4"), 0, 0, 18, {"0x0"}},
        {directory.file("crf.mp4"), 160, 100, 52, {"CRF 52"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Root writes anywhere; the read-only row only means something for other users.
        if (c.path.rfind(readOnly, 0) == 0 && access(readOnly.c_str(), W_OK) == 0) continue;
        VideoSettings settings = smallSettings(c.path);
        settings.width = c.width;
        settings.height = c.height;
        settings.crf = c.crf;
        std::string error;
        EXPECT_FALSE(openVideoWriter(settings, &error));
        for (const std::string& part : c.reasonHolds)
            EXPECT_NE(error.find(part), std::string::npos) << error;
        EXPECT_FALSE(exists(c.path));
    }
}

TEST(VideoWriter, FailedWriteSaysWhyAndRemovesThePartialFile) {
    TemporaryDirectory directory;
    VideoSettings settings = smallSettings(directory.file("full.mp4"));
    // A 64 KiB file size limit stands in for a full disk: writes beyond it fail with EFBIG.
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);

    std::string error;
    VideoWriterPtr writer = openVideoWriter(settings, &error);
    bool refused = false;
    std::mt19937 random(7);
    // Sound too: the muxer holds pictures back until it can interleave them with sound.
    const std::vector<float> tickOfSilence(706 * 2, 0.0f);
    for (int frame = 0; writer && frame < 200 && !refused; ++frame)
        refused = !writeVideoFrame(*writer, noiseFrame(160, 100, random).data()) ||
                  !writeVideoAudio(*writer, tickOfSilence.data(), 706);
    const bool closed = writer && closeVideoWriter(*writer, &error);
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(writer) << error;
    EXPECT_TRUE(refused);
    EXPECT_FALSE(videoWriterError(*writer).empty());
    EXPECT_FALSE(closed);
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_FALSE(exists(settings.path));
}

TEST(VideoWriter, SameFramesGiveIdenticalDecodedFrames) {
    TemporaryDirectory directory;
    std::string hashes[2];
    for (int run = 0; run < 2; ++run) {
        VideoSettings settings =
            smallSettings(directory.file("run" + std::to_string(run) + ".mp4"));
        recordFilm(settings, 30);
        hashes[run] = shellOutput("ffmpeg -v error -i '" + settings.path +
                                  "' -map 0 -f framemd5 - | grep -v '^#'");
    }
    EXPECT_GT(hashes[0].size(), 30u * 40u);  // a line per picture and per sound frame
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(VideoWriter, DiscardingWriterAcceptsEverything) {
    recordFilm(smallSettings(""), 3);
}

}  // namespace
