// SPDX-License-Identifier: GPL-3.0-or-later
// Decides what kind of output a path asks for and whether it can be written, before any encoder
// or file is touched, so every refusal comes with a reason the user can act on.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "video/video_target.h"

#include "common/sample_rates.h"

extern "C" {
#include <libavformat/avformat.h>
}

// The extension counts only when its dot comes after the last slash. "dir.v/name" gives "",
// "a/B.MP4" gives ".mp4", and "frames/%05d.png" gives ".png".
static std::string lowerCaseExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

static bool checkNumbers(const VideoSettings& settings, std::string* error) {
    // yuv420p halves the chroma in both directions, which is why H.264 needs even sizes. The check
    // applies to every output kind, the discarding one included.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2) {
        *error = "Video size " + std::to_string(settings.width) + "x" +
                 std::to_string(settings.height) + " is not allowed: width and height must be " +
                 "positive and even";
        return false;
    }
    if (settings.crf < 0 || settings.crf > kMaxCrf) {
        *error = "CRF " + std::to_string(settings.crf) + " is out of range 0.." +
                 std::to_string(kMaxCrf);
        return false;
    }
    if (settings.sampleRate < kLowestSampleRate || settings.sampleRate > kHighestSampleRate) {
        *error = "Sample rate " + std::to_string(settings.sampleRate) + " Hz is out of range " +
                 std::to_string(kLowestSampleRate) + ".." + std::to_string(kHighestSampleRate);
        return false;
    }
    if (settings.channels < 1 || settings.channels > kMaxChannels) {
        *error = "Channel count " + std::to_string(settings.channels) + " is out of range 1.." +
                 std::to_string(kMaxChannels);
        return false;
    }
    if (settings.frameRateNumerator <= 0 || settings.frameRateDenominator <= 0) {
        *error = "Frame rate " + std::to_string(settings.frameRateNumerator) + "/" +
                 std::to_string(settings.frameRateDenominator) + " is not positive";
        return false;
    }
    return true;
}

// The directory is everything before the last slash: "movie.mp4" gives ".", "/movie.mp4" gives
// "/", and "out/a.mp4" gives "out". New files are created there, so it needs both write and search
// permission.
static bool checkDirectory(const std::string& path, std::string* error) {
    const std::size_t slash = path.find_last_of('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) {
        *error = "Output directory '" + directory + "' does not exist";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *error = "Cannot write into '" + directory + "': it is not a directory";
        return false;
    }
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        *error = "Output directory '" + directory + "' is not writable";
        return false;
    }
    return true;
}

// Anything else, including an empty path or a path with no extension, counts as Discard.
VideoOutputKind videoOutputKind(const std::string& path) {
    const std::string extension = lowerCaseExtension(path);
    if (extension == ".mp4" || extension == ".mkv") return VideoOutputKind::Movie;
    if (extension == ".png") return VideoOutputKind::PngSequence;
    return VideoOutputKind::Discard;
}

bool isMoviePath(const std::string& path) {
    return videoOutputKind(path) == VideoOutputKind::Movie;
}

// Only a symbolic link is resolved, and realpath follows the whole chain of links. If resolution
// fails, as it does for a dangling link, the path itself is returned.
std::string movieDestination(const std::string& path) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
    char* target = realpath(path.c_str(), nullptr);
    if (!target) return path;
    const std::string destination = target;
    std::free(target);
    return destination;
}

// A movie is written beside the file it ends up in, which must be able to become one.
static bool checkMovieDestination(const std::string& path, std::string* error) {
    // Nothing at the path yet: only its directory has to take a new file.
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0) return checkDirectory(path, error);
    const std::string destination = movieDestination(path);
    struct stat info {};
    // stat follows the link, so it fails when the link leads nowhere.
    if (stat(destination.c_str(), &info) != 0) {
        *error = "'" + path + "' is a symbolic link to nothing; remove it or point it at a file";
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = "'" + path + "' is a directory; give a file name such as '" + path + "/demo.mp4'";
        return false;
    }
    // The part file is created beside the resolved file, so that file's directory is the one that
    // must be writable, not the link's.
    return checkDirectory(destination, error);
}

static bool resolveVideoPath(const std::string& path, VideoTarget* target, std::string* error) {
    const VideoOutputKind kind = videoOutputKind(path);
    if (kind == VideoOutputKind::Discard) {
        *error = "Unknown output format '" + path +
                 "': use .mp4, .mkv or a PNG pattern such as frames/%05d.png";
        return false;
    }
    if (kind == VideoOutputKind::Movie) {
        *target = {kind, lowerCaseExtension(path) == ".mp4" ? "mp4" : "matroska"};
        return checkMovieDestination(path, error);
    }
    // Exactly one frame-number field such as %05d; without it every frame would land in the
    // same file.
    if (pngFrameFile(path, 0).empty()) {
        *error = "PNG output '" + path + "' needs one frame-number field, as in frames/%05d.png";
        return false;
    }
    *target = {kind, "image2"};
    return checkDirectory(path, error);
}

bool resolveVideoTarget(const VideoSettings& settings, VideoTarget* target, std::string* error) {
    // The numbers are checked first, even when the path is empty. An empty path then gives a
    // discarding target with no muxer name and no file checks.
    if (!checkNumbers(settings, error)) return false;
    if (settings.path.empty()) {
        *target = {VideoOutputKind::Discard, nullptr};
        return true;
    }
    return resolveVideoPath(settings.path, target, error);
}

bool checkVideoOutputPath(const std::string& path, std::string* error) {
    // Only the path is judged here. The settings' numbers are not involved, and the resolved
    // target is thrown away.
    VideoTarget target;
    return resolveVideoPath(path, &target, error);
}

std::string pngFrameFile(const std::string& pattern, std::int64_t frame) {
    char name[4096];
    // Given "frames/%05d.png" and frame 7, this fills in "frames/00007.png". When the pattern
    // gives no frame-number field, av_get_frame_filename2 returns a negative value and the result
    // is "".
    if (av_get_frame_filename2(name, sizeof name, pattern.c_str(), frame, 0) < 0) return "";
    return name;
}
