// SPDX-License-Identifier: GPL-3.0-or-later
// The files an output path already names on disk: a movie's one file, or a PNG pattern's
// frames, found by listing their directory since an earlier sequence may have holes.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "video/video_target.h"

namespace {

struct PatternParts {
    std::string directory;  // as the frames' names spell it, with its slash; empty for none
    std::string before;     // the file name's text before the frame number
    std::string after;      // and after it
};

// Splits the file name around its one frame-number field (%d, %05d; %% is a percent sign).
// False when the field sits in a directory name, where no single listing finds the files.
bool splitPattern(const std::string& pattern, PatternParts* parts) {
    const std::size_t slash = pattern.find_last_of('/');
    const std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    const std::string first = pngFrameFile(pattern, 0);
    parts->directory = first.substr(0, first.find_last_of('/') + 1);
    std::string* text = &parts->before;
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name[at] != '%') {
            *text += name[at];
        } else if (at + 1 < name.size() && name[at + 1] == '%') {
            *text += '%';
            ++at;
        } else {
            while (at + 1 < name.size() && name[at + 1] != 'd') ++at;
            ++at;
            text = &parts->after;
        }
    }
    return text == &parts->after;
}

// The frame numbers of the pattern's files that exist, in no particular order.
std::vector<std::int64_t> existingFrames(const std::string& pattern) {
    std::vector<std::int64_t> frames;
    PatternParts parts;
    if (!splitPattern(pattern, &parts)) {
        // The field names directories: only the unbroken run from frame 0 is found.
        struct stat info {};
        for (std::int64_t frame = 0; stat(pngFrameFile(pattern, frame).c_str(), &info) == 0;
             ++frame)
            frames.push_back(frame);
        return frames;
    }
    DIR* listing = opendir(parts.directory.empty() ? "." : parts.directory.c_str());
    if (!listing) return frames;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() <= parts.before.size() + parts.after.size() ||
            name.compare(0, parts.before.size(), parts.before) != 0 ||
            name.compare(name.size() - parts.after.size(), parts.after.size(), parts.after) != 0)
            continue;
        const std::string digits = name.substr(
            parts.before.size(), name.size() - parts.before.size() - parts.after.size());
        if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::int64_t frame = std::strtoll(digits.c_str(), nullptr, 10);
        // The pattern's own spelling of that number only: frame_7.png is not frame_%05d.png's.
        if (pngFrameFile(pattern, frame) == parts.directory + name) frames.push_back(frame);
    }
    closedir(listing);
    return frames;
}

bool isPngPattern(const std::string& path) {
    return videoOutputKind(path) == VideoOutputKind::PngSequence && !pngFrameFile(path, 0).empty();
}

}  // namespace

std::string firstExistingVideoOutput(const std::string& path, long frames) {
    if (!isPngPattern(path)) {
        struct stat entry {};
        return lstat(path.c_str(), &entry) == 0 ? path : "";
    }
    std::int64_t lowest = frames;
    for (std::int64_t frame : existingFrames(path)) lowest = std::min(lowest, frame);
    return lowest < frames ? pngFrameFile(path, lowest) : "";
}

long removeVideoOutputFramesFrom(const std::string& path, long frame) {
    if (!isPngPattern(path)) return 0;
    long removed = 0;
    for (std::int64_t existing : existingFrames(path)) {
        if (existing >= frame && std::remove(pngFrameFile(path, existing).c_str()) == 0) ++removed;
    }
    return removed;
}
