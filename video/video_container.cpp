// SPDX-License-Identifier: GPL-3.0-or-later
// The muxer around the picture and sound streams: opening the file, handing packets over in
// order, the trailer that makes an interrupted recording playable, and clean-up after a failure.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/encoding.h"

std::string describeAvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A fresh file beside `path` (".NAME.XXXXXX.part"), so that a movie appears under its own name
// only once it is whole; false with the reason.
static bool createPartFile(VideoEncoding& encoding, std::string* error) {
    const std::size_t slash = encoding.path.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name =
        encoding.path.substr(0, nameAt) + "." + encoding.path.substr(nameAt) + ".XXXXXX.part";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int file = mkstemps(buffer.data(), 5);
    if (file < 0) {
        *error = "Cannot create '" + encoding.path + "': " + std::strerror(errno);
        return false;
    }
    // mkstemps makes the file private; the movie gets what any new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file, 0666 & ~mask);
    close(file);
    encoding.partPath = buffer.data();
    return true;
}

static bool writeHeader(VideoEncoding& encoding, std::string* error) {
    AVFormatContext* container = encoding.container;
    if (!(container->oformat->flags & AVFMT_NOFILE)) {
        if (!createPartFile(encoding, error)) return false;
        const int opened = avio_open(&container->pb, encoding.partPath.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            *error = "Cannot create '" + encoding.path + "': " + describeAvError(opened);
            return false;
        }
    }
    encoding.fileOpened = true;
    AVDictionary* options = nullptr;
    // A PNG sequence numbers its files by frame, from 0; each appears once it is whole.
    if (encoding.target.kind == VideoOutputKind::PngSequence) {
        av_dict_set(&options, "start_number", "0", 0);
        av_dict_set(&options, "atomic_writing", "1", 0);
    }
    const int written = avformat_write_header(container, &options);
    av_dict_free(&options);
    if (written < 0) {
        *error = "Cannot write the header of '" + encoding.path + "': " + describeAvError(written);
        return false;
    }
    return true;
}

bool openVideoEncoding(const VideoSettings& settings, const VideoTarget& target,
                       VideoEncoding* encoding, std::string* error) {
    encoding->path = settings.path;
    encoding->target = target;
    const int allocated = avformat_alloc_output_context2(&encoding->container, nullptr,
                                                         target.muxer, settings.path.c_str());
    encoding->packet = av_packet_alloc();
    bool ready = allocated >= 0 && encoding->container && encoding->packet;
    if (!ready) *error = "Cannot set up the " + std::string(target.muxer) + " output";
    ready = ready && addPictureStream(*encoding, settings, error);
    if (ready && target.kind == VideoOutputKind::Movie)
        ready = addSoundStream(*encoding, settings, error);
    ready = ready && writeHeader(*encoding, error);
    if (!ready) {
        freeVideoEncoding(*encoding);
        removeVideoOutput(*encoding);
    }
    return ready;
}

bool addEncodedStream(VideoEncoding& encoding, const AVCodec* encoder, AVStream** stream,
                      AVCodecContext** codec, std::string* error) {
    *stream = avformat_new_stream(encoding.container, nullptr);
    *codec = avcodec_alloc_context3(encoder);
    if (!*stream || !*codec) {
        *error = "Cannot set up the " + std::string(encoder->name) + " encoder";
        return false;
    }
    return true;
}

bool openStreamEncoder(VideoEncoding& encoding, AVStream* stream, AVCodecContext* codec,
                       const std::string& what, std::string* error) {
    if (encoding.container->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(codec, codec->codec, nullptr);
    if (opened < 0) {
        *error = "Cannot open the " + std::string(codec->codec->name) + " encoder " + what + ": " +
                 describeAvError(opened);
        return false;
    }
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    avcodec_parameters_from_context(stream->codecpar, codec);
    return true;
}

bool drainEncodedPackets(VideoEncoding& encoding, AVCodecContext* codec, AVStream* stream,
                         std::string* error) {
    for (;;) {
        const int received = avcodec_receive_packet(codec, encoding.packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) {
            *error = "Encoding failed: " + describeAvError(received);
            return false;
        }
        av_packet_rescale_ts(encoding.packet, codec->time_base, stream->time_base);
        encoding.packet->stream_index = stream->index;
        // Takes the packet's contents, leaving it blank for the next round.
        const int written = av_interleaved_write_frame(encoding.container, encoding.packet);
        if (written < 0) {
            *error = "Cannot write to '" + encoding.path + "': " + describeAvError(written);
            return false;
        }
    }
}

bool finishVideoEncoding(VideoEncoding& encoding, std::string* error) {
    if (!flushPictures(encoding, error)) return false;
    if (encoding.sound.codec && !flushSound(encoding, error)) return false;
    const int trailer = av_write_trailer(encoding.container);
    encoding.trailerWritten = true;
    if (trailer < 0) {
        *error = "Cannot finish '" + encoding.path + "': " + describeAvError(trailer);
        return false;
    }
    if (encoding.container->pb) {
        const int closed = avio_closep(&encoding.container->pb);
        if (closed < 0) {
            *error = "Cannot finish '" + encoding.path + "': " + describeAvError(closed);
            return false;
        }
    }
    if (!encoding.partPath.empty()) {
        if (std::rename(encoding.partPath.c_str(), encoding.path.c_str()) != 0) {
            *error = "Cannot finish '" + encoding.path + "': " + std::strerror(errno);
            return false;
        }
        encoding.partPath.clear();
    }
    return true;
}

void freeVideoEncoding(VideoEncoding& encoding) {
    freePictureStream(encoding.picture);
    freeSoundStream(encoding.sound);
    if (encoding.container) {
        if (encoding.container->pb) avio_closep(&encoding.container->pb);
        avformat_free_context(encoding.container);
        encoding.container = nullptr;
    }
    av_packet_free(&encoding.packet);
}

void removeVideoOutput(const VideoEncoding& encoding) {
    if (!encoding.fileOpened) return;
    if (encoding.target.kind != VideoOutputKind::PngSequence) {
        if (!encoding.partPath.empty()) std::remove(encoding.partPath.c_str());
        return;
    }
    // The image muxer may have started the file after the last counted frame.
    char name[4096];
    for (std::int64_t frame = 0; frame <= encoding.picture.nextPts; ++frame) {
        if (av_get_frame_filename2(name, sizeof name, encoding.path.c_str(), frame, 0) == 0)
            std::remove(name);
    }
}
