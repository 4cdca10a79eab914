// SPDX-License-Identifier: GPL-3.0-or-later
// The output file around the picture and sound streams: opening it, the trailer that makes an
// interrupted recording playable, and clean-up after a failure.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/video_container.h"

// A fresh file beside `path` (".NAME.XXXXXX.part"), so that a movie appears under its own name
// only once it is whole; false with the reason.
static bool createPartFile(VideoEncoding& encoding, std::string* error) {
    const std::string& path = encoding.muxer.path;
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(0, nameAt) + "." + path.substr(nameAt) + ".XXXXXX.part";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int file = mkstemps(buffer.data(), 5);
    if (file < 0) {
        *error = "Cannot create '" + path + "': " + std::strerror(errno);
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
    AVFormatContext* container = encoding.muxer.container;
    if (!(container->oformat->flags & AVFMT_NOFILE)) {
        if (!createPartFile(encoding, error)) return false;
        const int opened = avio_open(&container->pb, encoding.partPath.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            *error = "Cannot create '" + encoding.muxer.path + "': " + describeAvError(opened);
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
        *error =
            "Cannot write the header of '" + encoding.muxer.path + "': " + describeAvError(written);
        return false;
    }
    return true;
}

bool openVideoEncoding(const VideoSettings& settings, const VideoTarget& target,
                       VideoEncoding* encoding, std::string* error) {
    Muxer& muxer = encoding->muxer;
    muxer.path = settings.path;
    encoding->target = target;
    const int allocated = avformat_alloc_output_context2(&muxer.container, nullptr, target.muxer,
                                                         settings.path.c_str());
    muxer.packet = av_packet_alloc();
    bool ready = allocated >= 0 && muxer.container && muxer.packet;
    if (!ready) *error = "Cannot set up the " + std::string(target.muxer) + " output";
    const bool film = target.kind == VideoOutputKind::Movie;
    ready =
        ready && addPictureStream(muxer, encoding->picture,
                                  film ? PictureCodec::H264 : PictureCodec::Png, settings, error);
    if (ready && film) ready = addSoundStream(muxer, encoding->sound, settings, error);
    ready = ready && writeHeader(*encoding, error);
    if (!ready) {
        freeVideoEncoding(*encoding);
        removeVideoOutput(*encoding);
    }
    return ready;
}

bool encodeVideoPicture(VideoEncoding& encoding, const std::uint8_t* rgba, std::string* error) {
    return encodePicture(encoding.muxer, encoding.picture, rgba, error);
}

bool encodeVideoSound(VideoEncoding& encoding, const float* interleaved, std::size_t sampleFrames,
                      std::string* error) {
    if (!encoding.sound.codec) return true;
    return encodeSound(encoding.muxer, encoding.sound, interleaved, sampleFrames, error);
}

bool finishVideoEncoding(VideoEncoding& encoding, std::string* error) {
    Muxer& muxer = encoding.muxer;
    if (!flushPictures(muxer, encoding.picture, error)) return false;
    if (encoding.sound.codec && !flushSound(muxer, encoding.sound, error)) return false;
    const int trailer = av_write_trailer(muxer.container);
    if (trailer < 0) {
        *error = "Cannot finish '" + muxer.path + "': " + describeAvError(trailer);
        return false;
    }
    if (muxer.container->pb) {
        const int closed = avio_closep(&muxer.container->pb);
        if (closed < 0) {
            *error = "Cannot finish '" + muxer.path + "': " + describeAvError(closed);
            return false;
        }
    }
    if (!encoding.partPath.empty()) {
        if (std::rename(encoding.partPath.c_str(), muxer.path.c_str()) != 0) {
            *error = "Cannot finish '" + muxer.path + "': " + std::strerror(errno);
            return false;
        }
        encoding.partPath.clear();
    }
    return true;
}

void freeVideoEncoding(VideoEncoding& encoding) {
    freePictureStream(encoding.picture);
    freeSoundStream(encoding.sound);
    Muxer& muxer = encoding.muxer;
    if (muxer.container) {
        if (muxer.container->pb) avio_closep(&muxer.container->pb);
        avformat_free_context(muxer.container);
        muxer.container = nullptr;
    }
    av_packet_free(&muxer.packet);
}

void removeVideoOutput(const VideoEncoding& encoding) {
    if (!encoding.fileOpened) return;
    if (encoding.target.kind != VideoOutputKind::PngSequence) {
        if (!encoding.partPath.empty()) std::remove(encoding.partPath.c_str());
        return;
    }
    // The image muxer may have started the file after the last counted frame.
    for (std::int64_t frame = 0; frame <= encoding.picture.nextPts; ++frame) {
        const std::string name = pngFrameFile(encoding.muxer.path, frame);
        if (!name.empty()) std::remove(name.c_str());
    }
}
