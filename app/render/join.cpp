// SPDX-License-Identifier: GPL-3.0-or-later
// --join: the segments' records checked against each other and the music, then their
// pictures copied without re-encoding and the music of the whole render encoded beside them.

#include "app/render/join.h"

#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/bridge/audio_bridge.h"
#include "app/options/command_line.h"
#include "app/render/frame_clock.h"
#include "app/render/music_fingerprint.h"
#include "app/render/offline_audio.h"
#include "app/render/render_output.h"
#include "app/render/render_progress.h"
#include "app/render/render_signals.h"
#include "app/render/segment_plan.h"
#include "common/log.h"
#include "video/video.h"

namespace {

// A segment file's path and the record parsed from its tag. checkSegmentsBelongTogether keeps
// pointers into the vector of these, so that vector must not grow or shrink afterwards.
struct Segment {
    std::string path;
    SegmentRecord record;
};

// The segment record in a file's tags; false after a message.
bool readSegment(const std::string& path, Segment* segment) {
    std::vector<std::pair<std::string, std::string>> tags;
    std::string error;
    if (!readMovieTags(path, &tags, &error)) {
        logError("Error: cannot read segment %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // The path is set even when no tag qualifies; the caller stops at false and does not look at
    // it.
    segment->path = path;
    // Matroska spells tag names in capitals.
    for (const auto& [key, value] : tags) {
        // A tag with the right name whose value does not parse is passed over, so a later tag may
        // still serve. Only when none parses does the loop fall through to the message.
        if (strcasecmp(key.c_str(), kSegmentTagKey) == 0 &&
            parseSegmentRecord(value, &segment->record))
            return true;
    }
    logError("Error: %s is not a segment of a render (made with --render OUT --segment K/N)\n",
             path.c_str());
    return false;
}

// The first word in which two whole renders differ, as "size 640x400, not 320x200".
std::string firstDifference(const SegmentRecord& record, const SegmentRecord& reference) {
    // The keys are tried in this order and the first that differs wins. For example, a record of
    // 640x400 against a reference of 320x200 with the same music gives "size 640x400, not
    // 320x200".
    for (const char* key : {"music", "size", "seed", "fps", "crf", "start", "first", "whole"}) {
        const std::string value = wholeRenderValue(record, key);
        const std::string expected = wholeRenderValue(reference, key);
        if (value != expected) return std::string(key) + " " + value + ", not " + expected;
    }
    // Reached when the two records agree on all eight keys.
    return "another render";
}

// Every segment from the same whole render as the first, each of the N once with the frames
// its number gives; the segments in order in *ordered. False after a message.
bool checkSegmentsBelongTogether(const std::vector<Segment>& segments,
                                 std::vector<const Segment*>* ordered) {
    // The reference is the first file given, not segment 1, and every other record is measured
    // against it; segments must not be empty, as front() is read.
    const SegmentRecord& reference = segments.front().record;
    const long wholeFrames = std::stol(wholeRenderValue(reference, "whole"));
    // There is one slot per segment number, null until filled; segment k goes into slot k - 1.
    ordered->assign(reference.count, nullptr);
    bool together = true;
    for (const Segment& segment : segments) {
        const SegmentRecord& record = segment.record;
        // A record from another render stops the check at once. Duplicates and gaps below are all
        // reported in one run instead.
        if (record.whole != reference.whole || record.count != reference.count) {
            const std::string why = record.count != reference.count
                                        ? "it is segment " + std::to_string(record.index) + " of " +
                                              std::to_string(record.count) + ", not of " +
                                              std::to_string(reference.count)
                                        : firstDifference(record, reference);
            logError("Error: %s belongs to another render than %s: %s\n", segment.path.c_str(),
                     segments.front().path.c_str(), why.c_str());
            return false;
        }
        // The frames a segment should hold are worked out again from its number and the whole
        // render's length. Ends are exclusive, so a range 0..250 is printed as "0 to 249".
        const FrameRange range = segmentFrames(wholeFrames, record.index, record.count);
        if (record.frames.first != range.first || record.frames.end != range.end) {
            logError(
                "Error: %s says it holds frames %ld to %ld, but segment %d of %d is %ld to %ld\n",
                segment.path.c_str(), record.frames.first, record.frames.end - 1, record.index,
                record.count, range.first, range.end - 1);
            return false;
        }
        // A reference to the slot, so that it can be tested and filled. On a duplicate the later
        // file takes the slot, but together stays false.
        const Segment*& slot = (*ordered)[record.index - 1];
        if (slot) {
            logError("Error: segment %d of %d is given twice: %s and %s\n", record.index,
                     record.count, slot->path.c_str(), segment.path.c_str());
            together = false;
        }
        slot = &segment;
    }
    // Each number whose slot is still empty is reported with the frames it should have held.
    for (int index = 1; index <= reference.count; ++index) {
        if ((*ordered)[index - 1]) continue;
        const FrameRange range = segmentFrames(wholeFrames, index, reference.count);
        logError("Error: segment %d of %d (frames %ld to %ld) is missing\n", index, reference.count,
                 range.first, range.end - 1);
        together = false;
    }
    return together;
}

// OUT may not take the place of a segment it is made of.
bool outputIsNoSegment(const CommandLine& commandLine) {
    // An OUT that cannot be stat'ed, for example one that does not exist yet, cannot be one of the
    // segments.
    struct stat output {};
    if (stat(commandLine.joinPath.c_str(), &output) != 0) return true;
    for (const std::string& segment : commandLine.joinSegments) {
        struct stat input {};
        // Device and inode are compared, not path text, so another name for the same file is
        // caught too. A segment that cannot be stat'ed here is skipped.
        if (stat(segment.c_str(), &input) == 0 && input.st_dev == output.st_dev &&
            input.st_ino == output.st_ino) {
            logError("Error: %s is one of the segments; choose another output\n",
                     commandLine.joinPath.c_str());
            return false;
        }
    }
    return true;
}

// The music file must be the one the segments were rendered from.
bool checkMusic(const CommandLine& commandLine, const Segment& first) {
    // An empty fingerprint means the file could not be opened or read.
    const std::string fingerprint = musicFingerprint(commandLine.musicPath);
    if (fingerprint.empty()) {
        logError("Error: cannot read the music file %s\n", commandLine.musicPath.c_str());
        return false;
    }
    // Only the first segment's record is consulted; the others already matched its whole-render
    // record.
    if (fingerprint == wholeRenderValue(first.record, "music")) return true;
    logError("Error: the segments were rendered from another music file than %s\n",
             commandLine.musicPath.c_str());
    return false;
}

// The decoded track, ready to hand out samples as a render does; no beat map is needed.
bool loadMusic(const CommandLine& commandLine, OfflineAudio& audio) {
    setBeatOptions(AudioAnalysis::BeatSource::ENERGY, 0.0);
    if (!initAudio(commandLine.musicPath)) return false;
    // Decoding is awaited in 50 ms steps so that a signal is noticed. On a stop this returns
    // false, and runJoin reports the signal rather than a load failure.
    while (!audio_player->decoding_finished()) {
        if (renderInterruptSignal() != 0) return false;
        audio_player->wait_until_decoded(SIZE_MAX, std::chrono::milliseconds(50));
    }
    // audio borrows the global player; it stays owned there until runJoin calls cleanupAudio.
    audio.player = audio_player.get();
    audio.sampleRate = audio_player->get_sample_rate();
    audio.channels = static_cast<int>(audio_player->get_channels());
    if (audio.sampleRate <= 0 || audio.channels <= 0) return false;
    // Interleaved samples divided by channels give sample frames: 882000 samples in 2 channels are
    // 441000 frames. A track with none is refused.
    audio.trackFrames = audio_player->get_sample_count() / audio.channels;
    return audio.trackFrames > 0;
}

// Parses "N/D" from the record's fps value, for example "30000/1001" into 30000 and 1001. Fields
// sscanf cannot fill keep FrameClock's defaults.
FrameClock frameClockOf(const SegmentRecord& record) {
    FrameClock clock;
    std::sscanf(wholeRenderValue(record, "fps").c_str(), "%d/%d", &clock.numerator,
                &clock.denominator);
    return clock;
}

int joinSegments(const CommandLine& commandLine, const std::vector<const Segment*>& ordered,
                 OfflineAudio& audio) {
    const SegmentRecord& record = ordered.front()->record;
    const FrameClock clock = frameClockOf(record);
    const long firstFrame = std::stol(wholeRenderValue(record, "first"));
    const long wholeFrames = std::stol(wholeRenderValue(record, "whole"));
    // The music starts at the sample frame of the whole render's first frame, so a render begun
    // with --start sounds the same once joined.
    audio.framesHandedOut = sampleFramesBefore(clock, firstFrame, audio.sampleRate);
    MovieJoinSettings settings;
    settings.path = commandLine.joinPath;
    settings.replace = commandLine.overwrite;
    for (const Segment* segment : ordered) {
        settings.segments.push_back(segment->path);
        // Each segment's frame count is its exclusive end minus its first frame.
        settings.segmentFrames.push_back(segment->record.frames.end - segment->record.frames.first);
    }
    settings.frameRateNumerator = clock.numerator;
    settings.frameRateDenominator = clock.denominator;
    settings.sampleRate = audio.sampleRate;
    settings.channels = audio.channels;
    RenderProgress progress = startRenderProgress(wholeFrames, stderr);
    progress.activity = "Joining";
    // frame counts from 0 across the whole joined movie. Each call hands out the music up to the
    // end of that frame's instant, as renderFrames does. The returned vector is audio.span, which
    // the next call overwrites.
    settings.soundUntil = [&](long frame) -> const std::vector<float>& {
        showRenderProgress(progress, frame + 1);
        return takeSampleFramesUntil(
            audio, sampleFramesBefore(clock, firstFrame + frame + 1, audio.sampleRate));
    };
    settings.stopRequested = [] { return renderInterruptSignal() != 0; };
    // The part file is registered as it changes, so a signal removes it instead of leaving half a
    // movie.
    settings.partFileChanged = setFileToRemoveOnAbort;
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const bool joined = joinMovies(settings, &error);
    endRenderProgress(progress, joined ? wholeFrames : 0);
    // Only a join that did not finish counts as stopped; one completed despite a signal is kept
    // and reported as done.
    if (renderInterruptSignal() != 0 && !joined) {
        logWarning("Join stopped by %s: %s was not written\n", renderInterruptName(),
                   commandLine.joinPath.c_str());
        return renderInterruptExitCode();
    }
    if (!joined) {
        logError("Error: cannot join into %s: %s\n", commandLine.joinPath.c_str(), error.c_str());
        return 1;
    }
    // The time covers joinMovies only, not the checks or the decoding.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    logInfo("Joined %zu segments into %s: %ld frames (%.3f s) at %s fps in %.2f s\n",
            ordered.size(), commandLine.joinPath.c_str(), wholeFrames,
            frameSeconds(clock, wholeFrames), frameRateText(clock).c_str(), took.count());
    return 0;
}

}  // namespace

// The cheap checks come first (tags, frame ranges, the music fingerprint, the output), and the
// music is decoded only when all of them pass.
int runJoin(const CommandLine& commandLine) {
    installRenderSignalHandlers();
    // Sized once, before ordered takes pointers into it.
    std::vector<Segment> segments(commandLine.joinSegments.size());
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (!readSegment(commandLine.joinSegments[s], &segments[s])) return 1;
    }
    std::vector<const Segment*> ordered;
    if (!checkSegmentsBelongTogether(segments, &ordered) ||
        !checkMusic(commandLine, segments.front()))
        return 1;
    // The output check is handed a copy whose render path is OUT, with one frame, as for a render.
    CommandLine output = commandLine;
    output.renderPath = commandLine.joinPath;
    if (!outputIsNoSegment(commandLine) || !outputMayBeWritten(output, 1)) return 1;
    OfflineAudio audio;
    const bool loaded = loadMusic(commandLine, audio);
    int exitCode = 1;
    // The signal is looked at before loaded, so a stop during decoding gives the interrupt's exit
    // code, not a load error.
    if (renderInterruptSignal() != 0) {
        logWarning("Join stopped by %s: %s was not written\n", renderInterruptName(),
                   commandLine.joinPath.c_str());
        exitCode = renderInterruptExitCode();
    } else if (!loaded) {
        logError("Error: the music file %s could not be loaded\n", commandLine.musicPath.c_str());
    } else {
        exitCode = joinSegments(commandLine, ordered, audio);
    }
    // Reached on every path after loadMusic, including a failed initAudio.
    cleanupAudio();
    return exitCode;
}
