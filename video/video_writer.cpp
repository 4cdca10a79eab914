// SPDX-License-Identifier: GPL-3.0-or-later
// The writer the render loop talks to: it copies each frame into a small ring of buffers and
// returns, while its own thread converts and encodes, so rendering and encoding overlap.

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "video/video_container.h"

// Frames that may wait for the encoder; at 1280 x 720 each holds 3.7 MB.
constexpr int kQueuedFrames = 3;

struct VideoWriter {
    VideoSettings settings;
    VideoTarget target;
    VideoEncoding encoding;  // the encoding thread's alone until it is joined
    std::size_t frameBytes = 0;
    std::vector<std::vector<std::uint8_t>> ring;  // slot = frame number % kQueuedFrames
    std::thread encoder;

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    std::int64_t framesSubmitted = 0;  // frames copied into the ring
    std::int64_t framesEncoded = 0;    // frames the thread is done with; their slots are free
    std::vector<float> pendingAudio;   // interleaved samples not yet taken by the thread
    bool closing = false;
    bool failed = false;
    std::string error;

    bool closed = false;  // caller side only
    bool closeResult = true;
    std::string closeError;
};

static void recordFailure(VideoWriter& writer, const std::string& reason) {
    std::lock_guard<std::mutex> lock(writer.mutex);
    if (!writer.failed) writer.error = reason;
    writer.failed = true;
    writer.changed.notify_all();
}

static void runEncoder(VideoWriter* writer) {
    std::vector<float> audio;  // swapped with pendingAudio, so both keep their capacity
    std::string reason;
    for (;;) {
        bool haveFrame = false;
        std::int64_t frame = 0;
        {
            std::unique_lock<std::mutex> lock(writer->mutex);
            writer->changed.wait(lock, [&] {
                return writer->framesEncoded < writer->framesSubmitted ||
                       !writer->pendingAudio.empty() || writer->closing;
            });
            audio.swap(writer->pendingAudio);
            haveFrame = writer->framesEncoded < writer->framesSubmitted;
            frame = writer->framesEncoded;
            if (!haveFrame && audio.empty()) return;  // closing and nothing left
        }
        const std::size_t channels = writer->settings.channels;
        if (!audio.empty() &&
            !encodeVideoSound(writer->encoding, audio.data(), audio.size() / channels, &reason))
            return recordFailure(*writer, reason);
        audio.clear();
        if (haveFrame && !encodeVideoPicture(writer->encoding,
                                             writer->ring[frame % kQueuedFrames].data(), &reason))
            return recordFailure(*writer, reason);
        if (haveFrame) {
            std::lock_guard<std::mutex> lock(writer->mutex);
            ++writer->framesEncoded;
            writer->changed.notify_all();
        }
    }
}

static void destroyVideoWriter(VideoWriter* writer) {
    if (!writer) return;
    std::string ignored;
    closeVideoWriter(*writer, &ignored);
    delete writer;
}

VideoWriterPtr openVideoWriter(const VideoSettings& settings, std::string* error) {
    std::string reason;
    VideoTarget target;
    if (!resolveVideoTarget(settings, &target, &reason)) {
        if (error) *error = reason;
        return VideoWriterPtr(nullptr, destroyVideoWriter);
    }
    // Only errors: the encoders' progress chatter would garble the caller's progress line.
    av_log_set_level(AV_LOG_ERROR);
    VideoWriterPtr writer(new VideoWriter, destroyVideoWriter);
    writer->settings = settings;
    writer->target = target;
    if (target.kind == VideoOutputKind::Discard) return writer;
    if (!openVideoEncoding(settings, target, &writer->encoding, &reason)) {
        writer->closed = true;  // nothing left to finish
        if (error) *error = reason;
        return VideoWriterPtr(nullptr, destroyVideoWriter);
    }
    writer->frameBytes = static_cast<std::size_t>(settings.width) * settings.height * 4;
    writer->ring.assign(kQueuedFrames, std::vector<std::uint8_t>(writer->frameBytes));
    writer->encoder = std::thread(runEncoder, writer.get());
    return writer;
}

bool writeVideoFrame(VideoWriter& writer, const std::uint8_t* rgba) {
    if (writer.target.kind == VideoOutputKind::Discard) return true;
    std::int64_t frame = 0;
    {
        std::unique_lock<std::mutex> lock(writer.mutex);
        writer.changed.wait(lock, [&] {
            return writer.failed || writer.framesSubmitted - writer.framesEncoded < kQueuedFrames;
        });
        if (writer.failed || writer.closing) return false;
        frame = writer.framesSubmitted;
    }
    // This slot is free until framesSubmitted moves past it, so it is filled without the lock.
    std::memcpy(writer.ring[frame % kQueuedFrames].data(), rgba, writer.frameBytes);
    std::lock_guard<std::mutex> lock(writer.mutex);
    ++writer.framesSubmitted;
    writer.changed.notify_all();
    return true;
}

bool writeVideoAudio(VideoWriter& writer, const float* interleaved, std::size_t sampleFrames) {
    if (writer.target.kind != VideoOutputKind::Movie) return true;
    std::lock_guard<std::mutex> lock(writer.mutex);
    if (writer.failed || writer.closing) return false;
    writer.pendingAudio.insert(writer.pendingAudio.end(), interleaved,
                               interleaved + sampleFrames * writer.settings.channels);
    writer.changed.notify_all();
    return true;
}

// Joins the thread, then finishes the file or, after a failure or when it is not to be kept,
// removes it.
static bool finishWriter(VideoWriter& writer, bool keep, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.closing = true;
        writer.changed.notify_all();
    }
    writer.encoder.join();
    std::string reason;
    bool finished = false;
    if (writer.failed)
        reason = writer.error;
    else if (!keep)
        reason = "'" + writer.settings.path + "' was given up; nothing was kept";
    else if (writer.framesSubmitted == 0)  // an output without pictures plays nowhere
        reason = "No frames were written to '" + writer.settings.path + "'; nothing was kept";
    else
        finished = finishVideoEncoding(writer.encoding, &reason);
    if (!finished) {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.failed = true;
        writer.error = reason;
    }
    freeVideoEncoding(writer.encoding);
    if (!finished) removeVideoOutput(writer.encoding);
    *error = reason;
    return finished;
}

static bool endWriter(VideoWriter& writer, bool keep, std::string* error) {
    if (!writer.closed) {
        writer.closed = true;
        if (writer.target.kind != VideoOutputKind::Discard)
            writer.closeResult = finishWriter(writer, keep, &writer.closeError);
    }
    if (error) *error = writer.closeError;
    return writer.closeResult;
}

bool closeVideoWriter(VideoWriter& writer, std::string* error) {
    return endWriter(writer, true, error);
}

void discardVideoWriter(VideoWriter& writer) {
    endWriter(writer, false, nullptr);
}

std::string videoWriterPartFile(const VideoWriter& writer) {
    return writer.encoding.partPath;  // set and cleared on the caller's side of the thread
}

std::string videoWriterError(const VideoWriter& writer) {
    std::lock_guard<std::mutex> lock(writer.mutex);
    return writer.error;
}
