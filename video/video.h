// SPDX-License-Identifier: GPL-3.0-or-later
// video/video.h — writes rendered frames and the played samples to a video file or a PNG sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/tick.h"

// libx264's constant rate factor: 0 is lossless, kMaxCrf the worst it takes.
constexpr int kMaxCrf = 51;
constexpr int kDefaultCrf = 18;
constexpr int kMaxChannels = 8;  // of the audio written

struct VideoSettings {
    std::string path;        // .mp4 / .mkv (H.264 + AAC), a printf pattern like frames/%05d.png
                             // (PNG sequence numbered from 0, no audio), or empty for a null
                             // writer (accepts and discards everything; for benchmarks)
    int width = 1280;        // even, positive
    int height = 720;        // even, positive
    int crf = kDefaultCrf;   // libx264 constant rate factor, 0..kMaxCrf
    int sampleRate = 44100;  // of the audio that will be written; within common/sample_rates.h
    int channels = 2;        // 1..kMaxChannels, interleaved
    // Frames per second as a fraction, numerator / denominator: frame k is at k x denominator /
    // numerator seconds. By default one frame per tick.
    int frameRateNumerator = TICKS_PER_SECOND_NUMERATOR;
    int frameRateDenominator = TICKS_PER_SECOND_DENOMINATOR;
    // A finished movie replaces a file of its name only when true (through a symbolic link:
    // the file the link points to, keeping its permissions); otherwise, should one have
    // appeared meanwhile, the movie stays under its temporary name, which the close's error
    // gives.
    bool replace = false;
    bool sound = true;  // a movie without it holds pictures only (writeVideoAudio is ignored)
    // Text tags in the movie's header, key and value; read back with readMovieTags.
    std::vector<std::pair<std::string, std::string>> tags;
};

struct VideoWriter;  // opaque; owns an encoding thread

// Destroying a writer that was never closed closes it first (keeping what was written).
using VideoWriterPtr = std::unique_ptr<VideoWriter, void (*)(VideoWriter*)>;

// Opens the output and starts the encoding thread. nullptr with a user-facing reason in *error
// (unknown extension, missing/unwritable directory, encoder unavailable, bad size).
VideoWriterPtr openVideoWriter(const VideoSettings& settings, std::string* error);
// One frame per call, time base the inverse of the frame rate (frame k at k / rate seconds). `rgba`
// is width*height*4 bytes, rows bottom-up as glReadPixels returns them. The pixels are copied into
// a pool of reusable buffers and encoded on the writer's thread; blocks only while the queue is
// full (a few frames). Returns false once the writer has failed (see videoWriterError).
bool writeVideoFrame(VideoWriter& writer, const std::uint8_t* rgba);
// Interleaved float samples in -1..1, appended in order; encoded as AAC alongside the frames
// (ignored for PNG sequences and the null writer). Returns false once the writer has failed.
bool writeVideoAudio(VideoWriter& writer, const float* interleaved, std::size_t sampleFrames);
// Flushes the encoders, writes the trailer, joins the thread. Safe to call after any number of
// frames: what was written so far becomes a playable file. A movie is written beside its path
// under a temporary name and takes its own name only here, so an earlier file of that name
// stays as it was until then. After a failure, or when no frame was written, returns false
// with the reason in *error and removes what was written. A second call returns the first
// result.
bool closeVideoWriter(VideoWriter& writer, std::string* error);
// Joins the thread and removes what was written, keeping nothing (a later close returns false).
void discardVideoWriter(VideoWriter& writer);
// The hidden file a movie is written to until it is finished; empty for other outputs and
// once the movie has its name.
std::string videoWriterPartFile(const VideoWriter& writer);

// What openVideoWriter would refuse about the path itself, asked before any work: the kind of
// output, a directory or a dangling symbolic link where the movie goes, a directory that
// cannot be written. False with a user-facing reason.
bool checkVideoOutputPath(const std::string& path, std::string* error);
// True when the path names a movie (.mp4, .mkv) rather than a PNG pattern or nothing known.
bool isMoviePath(const std::string& path);
// The first file among those an output of `frames` frames writes that exists already: the
// path itself, or the lowest-numbered file of a PNG pattern below `frames`; empty when none.
std::string firstExistingVideoOutput(const std::string& path, long frames);
// Removes a PNG pattern's files numbered `frame` and above (an earlier, longer sequence's);
// returns how many. Nothing for a movie.
long removeVideoOutputFramesFrom(const std::string& path, long frame);
// The reason the writer failed; empty while it is healthy.
std::string videoWriterError(const VideoWriter& writer);

// ---- Joining movies made of pictures only ---------------------------------------

// The text tags in a movie's header; false with a user-facing reason when it cannot be read
// as a movie.
bool readMovieTags(const std::string& path, std::vector<std::pair<std::string, std::string>>* tags,
                   std::string* error);

struct MovieJoinSettings {
    std::string path;                   // OUT: .mp4 or .mkv
    bool replace = false;               // as VideoSettings::replace
    std::vector<std::string> segments;  // pictures-only movies of the same encoding, in order
    std::vector<long> segmentFrames;    // the pictures each must hold
    int frameRateNumerator = 60;        // of the segments
    int frameRateDenominator = 1;
    int sampleRate = 44100;  // of the samples `soundUntil` hands over
    int channels = 2;
    // Interleaved samples from where the last call ended up to the end of picture `frame`
    // (counted over the whole join); the music is encoded as a render's writer encodes it.
    std::function<const std::vector<float>&(long frame)> soundUntil;
    std::function<bool()> stopRequested;                      // looked at between pictures
    std::function<void(const std::string&)> partFileChanged;  // "" once none is left
};

// Copies the segments' pictures, packet for packet, into one movie with continuous time
// stamps, and encodes the sound beside them. Written under a temporary name and renamed at
// the end; on any failure or a stop nothing is left. False with the reason.
bool joinMovies(const MovieJoinSettings& settings, std::string* error);
