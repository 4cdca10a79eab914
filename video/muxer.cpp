// SPDX-License-Identifier: GPL-3.0-or-later
// The streams' way into the container: adding a stream, opening its encoder, and handing its
// packets over in order.

#include "video/muxer.h"

std::string describeAvError(int code) {
    // Zeroed, so the text is terminated whatever av_strerror writes.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// On failure whatever was made stays in *stream and *codec. The stream belongs to the container
// and is freed with it; the codec is left for the caller.
bool addEncodedStream(Muxer& muxer, const AVCodec* encoder, AVStream** stream,
                      AVCodecContext** codec, std::string* error) {
    *stream = avformat_new_stream(muxer.container, nullptr);
    *codec = avcodec_alloc_context3(encoder);
    if (!*stream || !*codec) {
        *error = "Cannot set up the " + std::string(encoder->name) + " encoder";
        return false;
    }
    return true;
}

bool openStreamEncoder(Muxer& muxer, AVStream* stream, AVCodecContext* codec,
                       const std::string& what, std::string* error) {
    // Set before avcodec_open2, because the encoder decides when opened whether its headers go
    // into extradata. Containers that want a global header need them there.
    if (muxer.container->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(codec, codec->codec, nullptr);
    if (opened < 0) {
        *error = "Cannot open the " + std::string(codec->codec->name) + " encoder " + what + ": " +
                 describeAvError(opened);
        return false;
    }
    // Only a request: the muxer may choose another time base when it writes the header, so
    // drainEncodedPackets rescales every packet.
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    // Done after opening, so the encoder's extradata is included.
    avcodec_parameters_from_context(stream->codecpar, codec);
    return true;
}

bool drainEncodedPackets(Muxer& muxer, AVCodecContext* codec, AVStream* stream,
                         std::string* error) {
    for (;;) {
        const int received = avcodec_receive_packet(codec, muxer.packet);
        // EAGAIN means the encoder wants more input, and EOF means a flushed encoder has nothing
        // left; either ends this round successfully.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) {
            *error = "Encoding failed: " + describeAvError(received);
            return false;
        }
        av_packet_rescale_ts(muxer.packet, codec->time_base, stream->time_base);
        muxer.packet->stream_index = stream->index;
        // Takes the packet's contents, leaving it blank for the next round.
        const int written = av_interleaved_write_frame(muxer.container, muxer.packet);
        if (written < 0) {
            *error = "Cannot write to '" + muxer.path + "': " + describeAvError(written);
            return false;
        }
    }
}
