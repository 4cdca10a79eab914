// SPDX-License-Identifier: GPL-3.0-or-later
// The output file around the picture and sound streams: opening it, the trailer that makes an
// interrupted recording playable, and clean-up after a failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/video_container.h"

// Longest file name the directory takes; 255 on every usual filesystem.
static std::size_t longestNameIn(const std::string& directory) {
    const long longest = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// A fresh file beside the destination (".NAME.XXXXXX.part", NAME cut short where the whole
// would be too long for the directory), so that a movie appears under its own name only once
// it is whole; false with the reason.
static bool createPartFile(VideoEncoding& encoding, std::string* error) {
    const std::string& path = encoding.destination;
    const std::size_t nameAt = path.find_last_of('/') + 1;  // 0 without a slash
    const std::string directory = path.substr(0, nameAt);
    const std::string suffix = ".XXXXXX.part";
    std::string name = path.substr(nameAt);
    const std::size_t room = longestNameIn(directory) - 1 - suffix.size();
    if (name.size() > room) {
        name.resize(room);
        // Cut before a whole UTF-8 character, not inside one.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    }
    const std::string part = directory + "." + name + suffix;
    std::vector<char> buffer(part.begin(), part.end());
    buffer.push_back('\0');
    const int file = mkstemps(buffer.data(), 5);
    if (file < 0) {
        *error = "Cannot create '" + encoding.muxer.path + "': " + std::strerror(errno);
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
    encoding->destination = movieDestination(settings.path);
    encoding->replace = settings.replace;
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

// The finished movie takes its name. Without leave to replace, a file that took the name
// meanwhile stays: renameat2 refuses to replace, and where a filesystem lacks that, a hard
// link does, or else an empty file claimed with O_EXCL before the rename.
static int renameWithoutReplacing(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    if (link(from, to) == 0) return unlink(from);
    if (errno != EPERM && errno != EOPNOTSUPP) return -1;
    const int placeholder = open(to, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (placeholder < 0) return -1;
    close(placeholder);
    if (std::rename(from, to) == 0) return 0;
    const int failure = errno;
    unlink(to);
    errno = failure;
    return -1;
}

// A file being replaced passes its permissions on.
static int renameReplacing(const char* from, const char* to) {
    struct stat replaced {};
    if (stat(to, &replaced) == 0) chmod(from, replaced.st_mode & 07777);
    return std::rename(from, to);
}

static bool claimDestination(VideoEncoding& encoding, std::string* error) {
    const char* part = encoding.partPath.c_str();
    const char* destination = encoding.destination.c_str();
    const int renamed = encoding.replace ? renameReplacing(part, destination)
                                         : renameWithoutReplacing(part, destination);
    if (renamed == 0) {
        encoding.partPath.clear();
        return true;
    }
    if (errno == EEXIST) {
        *error = "'" + encoding.muxer.path +
                 "' appeared while this render ran and is left as it is; this render is "
                 "kept as '" +
                 encoding.partPath + "'";
        encoding.partPath.clear();  // kept, not removed with a failure's leftovers
        return false;
    }
    *error = "Cannot finish '" + encoding.muxer.path + "': " + std::strerror(errno);
    return false;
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
    return encoding.partPath.empty() || claimDestination(encoding, error);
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
    // The image muxer may have started the file after the last counted frame; each is
    // written as NAME.tmp and renamed once whole.
    for (std::int64_t frame = 0; frame <= encoding.picture.nextPts; ++frame) {
        const std::string name = pngFrameFile(encoding.muxer.path, frame);
        if (name.empty()) continue;
        std::remove(name.c_str());
        std::remove((name + ".tmp").c_str());
    }
}
