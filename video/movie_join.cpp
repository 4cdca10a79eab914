// SPDX-License-Identifier: GPL-3.0-or-later
// Joining movies of pictures only: their H.264 packets copied in order into one file, time
// stamps carried on from one to the next, and the sound encoded once beside them.

extern "C" {
#include <libavutil/mathematics.h>
}

#include <cstdio>
#include <cstring>

#include "video/part_file.h"
#include "video/sound_stream.h"
#include "video/video_target.h"

namespace {

// State of one join, built by joinMovies and torn down by freeMovieJoin whatever the outcome. The
// output is opened only once the first segment has given its encoding, so until then
// muxer.container and picture stay null.
struct MovieJoin {
    const MovieJoinSettings& settings;
    Muxer muxer;
    AVStream* picture = nullptr;            // the copied pictures
    AVCodecParameters* encoding = nullptr;  // the first segment's, which every other must share
    SoundStream sound;
    AVPacket* picturePacket = nullptr;  // apart from the muxer's, which the sound encoder uses
    std::string partPath;               // while the movie is unfinished
    // Pictures written across every segment so far; each segment's first frame number and the
    // sound's extent are taken from it.
    long framesCopied = 0;
};

// One tick per frame, the inverse of the frame rate: 30000/1001 frames a second gives 1001/30000.
AVRational frameTimeBase(const MovieJoinSettings& settings) {
    return {settings.frameRateDenominator, settings.frameRateNumerator};
}

// The one picture stream of a segment, opened; nullptr with a reason.
AVFormatContext* openSegment(const std::string& path, AVStream** picture, std::string* error) {
    AVFormatContext* input = nullptr;
    const int opened = avformat_open_input(&input, path.c_str(), nullptr, nullptr);
    if (opened < 0) {
        *error = "cannot read '" + path + "': " + describeAvError(opened);
        return nullptr;
    }
    *picture = nullptr;
    for (unsigned s = 0; s < input->nb_streams; ++s) {
        if (input->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !*picture)
            *picture = input->streams[s];
    }
    // Rejects a file with no picture stream or with any other stream beside it.
    // avformat_close_input sets input to nullptr, so a rejected segment also returns nullptr.
    if (!*picture || input->nb_streams != 1) {
        *error = "'" + path + "' is not a segment: it should hold pictures and nothing else";
        avformat_close_input(&input);
    }
    return input;
}

// Pictures joined without decoding must come from encoders set up alike.
bool sameEncoding(const AVCodecParameters* a, const AVCodecParameters* b) {
    // Extradata carries the codec's global header (for H.264, its parameter sets). One output
    // holds only one such header, so every segment's must match byte for byte, as well as the
    // codec and the size.
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
           a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 ||
            std::memcmp(a->extradata, b->extradata, a->extradata_size) == 0);
}

bool openJoinedMovie(MovieJoin& join, std::string* error) {
    const MovieJoinSettings& settings = join.settings;
    // The joined movie is described as a render of the first segment's size, so its path goes
    // through the same checks a render's would.
    VideoSettings described;
    described.path = settings.path;
    described.width = join.encoding->width;
    described.height = join.encoding->height;
    described.sampleRate = settings.sampleRate;
    described.channels = settings.channels;
    VideoTarget target;
    if (!resolveVideoTarget(described, &target, error)) return false;
    if (target.kind != VideoOutputKind::Movie) {
        *error = "a joined video is a movie: .mp4 or .mkv";
        return false;
    }
    Muxer& muxer = join.muxer;
    muxer.path = settings.path;
    avformat_alloc_output_context2(&muxer.container, nullptr, target.muxer, settings.path.c_str());
    muxer.packet = av_packet_alloc();
    join.picturePacket = av_packet_alloc();
    if (!muxer.container || !muxer.packet || !join.picturePacket) {
        *error = "Cannot set up the " + std::string(target.muxer) + " output";
        return false;
    }
    join.picture = avformat_new_stream(muxer.container, nullptr);
    if (!join.picture || avcodec_parameters_copy(join.picture->codecpar, join.encoding) < 0) {
        *error = "Cannot set up the picture stream";
        return false;
    }
    join.picture->codecpar->codec_tag = 0;  // the segments' container may tag it otherwise
    // As a render's writer sets it, so the muxer chooses the same clock.
    join.picture->time_base = frameTimeBase(settings);
    join.picture->avg_frame_rate = {settings.frameRateNumerator, settings.frameRateDenominator};
    // Streams must all be added before the header is written; the sound encoder hands its packets
    // over through muxer.packet.
    if (!addSoundStream(muxer, join.sound, described, error)) return false;
    const std::string destination = movieDestination(settings.path);
    // From here the part file exists on disk. joinMovies removes it on any failure, and
    // partFileChanged reports its name, then an empty name once the join is over.
    if (!createPartFile(destination, settings.path, &join.partPath, error)) return false;
    settings.partFileChanged(join.partPath);
    const int opened = avio_open(&muxer.container->pb, join.partPath.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        *error = "Cannot create '" + settings.path + "': " + describeAvError(opened);
        return false;
    }
    // avformat_write_header may replace the time bases set above, so writePicture reads
    // join.picture->time_base afresh rather than assuming the frame rate's.
    const int written = avformat_write_header(muxer.container, nullptr);
    if (written < 0) {
        *error = "Cannot write the header of '" + settings.path + "': " + describeAvError(written);
        return false;
    }
    return true;
}

// The sound up to the end of the picture about to be written, then the picture itself, its
// time stamps moved on by the frames of the segments before it.
bool writePicture(MovieJoin& join, AVPacket* packet, AVStream* from, long firstFrame,
                  std::string* error) {
    const MovieJoinSettings& settings = join.settings;
    // The samples are interleaved, so dividing by the channel count gives sample frames.
    const std::vector<float>& samples = settings.soundUntil(join.framesCopied);
    if (!encodeSound(join.muxer, join.sound, samples.data(), samples.size() / settings.channels,
                     error))
        return false;
    const AVRational frames = frameTimeBase(settings);
    // Segment ticks become whole frames, are offset by firstFrame, then become output ticks. With
    // a segment time base of 1/12800 at 25 fps, pts 1024 is frame 2; after 100 earlier frames it
    // becomes frame 102. Missing stamps stay missing.
    const auto move = [&](std::int64_t stamp) {
        if (stamp == AV_NOPTS_VALUE) return stamp;
        return av_rescale_q(av_rescale_q(stamp, from->time_base, frames) + firstFrame, frames,
                            join.picture->time_base);
    };
    packet->pts = move(packet->pts);
    packet->dts = move(packet->dts);
    // A duration is a length, not a point in time, so it is only rescaled, with no offset.
    packet->duration = av_rescale_q(packet->duration, from->time_base, join.picture->time_base);
    packet->stream_index = join.picture->index;
    // Its byte position in the segment means nothing in the output; -1 marks it unknown.
    packet->pos = -1;
    // On success the muxer takes the packet's data and leaves it blank, so copySegment can read
    // into it again without unreffing.
    const int written = av_interleaved_write_frame(join.muxer.container, packet);
    if (written < 0) {
        *error = "Cannot write to '" + settings.path + "': " + describeAvError(written);
        return false;
    }
    ++join.framesCopied;
    return true;
}

// Every picture of one segment, which must hold exactly `expected` of them, the first a key
// frame.
bool copySegment(MovieJoin& join, AVFormatContext* input, AVStream* from, const std::string& path,
                 long expected, std::string* error) {
    const long firstFrame = join.framesCopied;
    // picturePacket, not muxer.packet: encodeSound inside writePicture drains the sound through
    // muxer.packet while this one still holds the picture.
    AVPacket* packet = join.picturePacket;
    long copied = 0;
    for (;;) {
        if (join.settings.stopRequested()) {
            *error = "stopped";
            return false;
        }
        const int read = av_read_frame(input, packet);
        if (read == AVERROR_EOF) break;
        if (read < 0) {
            *error = "cannot read '" + path + "': " + describeAvError(read) +
                     "; it is cut short or damaged";
            return false;
        }
        if (packet->stream_index != from->index) {
            av_packet_unref(packet);
            continue;
        }
        // Copied without decoding, a segment must open on a key frame, as nothing before it in the
        // output belongs to this segment.
        if (copied == 0 && !(packet->flags & AV_PKT_FLAG_KEY)) {
            av_packet_unref(packet);
            *error = "'" + path + "' does not begin with a key frame";
            return false;
        }
        // The count is checked before writing, so a segment with one picture too many fails
        // without the extra one written. A writePicture failure keeps the reason it set.
        if (copied == expected || !writePicture(join, packet, from, firstFrame, error)) {
            av_packet_unref(packet);
            if (copied == expected)
                *error =
                    "'" + path + "' holds more than its " + std::to_string(expected) + " pictures";
            return false;
        }
        ++copied;
    }
    // Reaching the end of the file with fewer pictures than expected means the segment was cut
    // short.
    if (copied == expected) return true;
    *error = "'" + path + "' holds " + std::to_string(copied) + " of its " +
             std::to_string(expected) + " pictures; it is cut short or damaged";
    return false;
}

bool copySegments(MovieJoin& join, std::string* error) {
    const MovieJoinSettings& settings = join.settings;
    // segmentFrames runs parallel to segments, with one expected picture count per path.
    for (std::size_t s = 0; s < settings.segments.size(); ++s) {
        const std::string& path = settings.segments[s];
        AVStream* from = nullptr;
        AVFormatContext* input = openSegment(path, &from, error);
        if (!input) return false;
        bool copied = false;
        // The first segment sets the encoding and opens the output at its size; each later one
        // must match it.
        if (!join.encoding) {
            join.encoding = avcodec_parameters_alloc();
            copied = join.encoding && avcodec_parameters_copy(join.encoding, from->codecpar) >= 0 &&
                     openJoinedMovie(join, error);
        } else if (!sameEncoding(join.encoding, from->codecpar)) {
            *error = "'" + path + "' was encoded differently from '" + settings.segments[0] + "'";
        } else {
            copied = true;
        }
        // The input is closed whatever happened, before any failure returns.
        copied = copied && copySegment(join, input, from, path, settings.segmentFrames[s], error);
        avformat_close_input(&input);
        if (!copied) return false;
    }
    return true;
}

// Sound is flushed before the trailer so its last packets are in the file. A failing trailer's
// code is reported in place of the close.
bool finishJoinedMovie(MovieJoin& join, std::string* error) {
    Muxer& muxer = join.muxer;
    if (!flushSound(muxer, join.sound, error)) return false;
    const int trailer = av_write_trailer(muxer.container);
    const int closed = trailer < 0 ? trailer : avio_closep(&muxer.container->pb);
    if (closed < 0) {
        *error = "Cannot finish '" + join.settings.path + "': " + describeAvError(closed);
        return false;
    }
    // claimDestination clears partPath on success, and also when another file took the name and
    // the part file is kept. joinMovies then removes only a part file that is neither.
    return claimDestination(&join.partPath, movieDestination(join.settings.path),
                            join.settings.replace, join.settings.path, error);
}

// Copes with the state left by any failure point: the free calls take null pointers, and pb is
// closed only if avio_open got that far.
void freeMovieJoin(MovieJoin& join) {
    freeSoundStream(join.sound);
    if (join.muxer.container) {
        if (join.muxer.container->pb) avio_closep(&join.muxer.container->pb);
        avformat_free_context(join.muxer.container);
    }
    av_packet_free(&join.muxer.packet);
    av_packet_free(&join.picturePacket);
    avcodec_parameters_free(&join.encoding);
}

}  // namespace

bool readMovieTags(const std::string& path, std::vector<std::pair<std::string, std::string>>* tags,
                   std::string* error) {
    // A damaged segment is the caller's to explain, in its own words.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* input = nullptr;
    const int opened = avformat_open_input(&input, path.c_str(), nullptr, nullptr);
    if (opened < 0) {
        *error = describeAvError(opened);
        return false;
    }
    // Cleared only once the file opens, so a failure leaves *tags as it was.
    tags->clear();
    const AVDictionaryEntry* tag = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous one
    // continues after it.
    while ((tag = av_dict_get(input->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        tags->emplace_back(tag->key, tag->value);
    avformat_close_input(&input);
    return true;
}

bool joinMovies(const MovieJoinSettings& settings, std::string* error) {
    av_log_set_level(AV_LOG_QUIET);
    // The initializers follow MovieJoin's field order.
    MovieJoin join{settings, {}, nullptr, nullptr, {}, nullptr, "", 0};
    // Finishing runs only once every segment has been copied.
    const bool joined = copySegments(join, error) && finishJoinedMovie(join, error);
    // Freed first, so the output is closed before its part file is removed.
    freeMovieJoin(join);
    if (!join.partPath.empty()) std::remove(join.partPath.c_str());
    settings.partFileChanged("");
    return joined;
}
