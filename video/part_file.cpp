// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden file a movie is written to, and the rename that gives the finished movie its name
// without ever replacing a file that was not ours to replace.

#include "video/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Longest file name the directory takes; 255 on every usual filesystem.
static std::size_t longestNameIn(const std::string& directory) {
    const long longest = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

bool createPartFile(const std::string& destination, const std::string& shownPath,
                    std::string* partPath, std::string* error) {
    const std::size_t nameAt = destination.find_last_of('/') + 1;  // 0 without a slash
    const std::string directory = destination.substr(0, nameAt);
    const std::string suffix = ".XXXXXX.part";
    std::string name = destination.substr(nameAt);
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
        *error = "Cannot create '" + shownPath + "': " + std::strerror(errno);
        return false;
    }
    // mkstemps makes the file private; the movie gets what any new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(file, 0666 & ~mask);
    close(file);
    *partPath = buffer.data();
    return true;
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

bool claimDestination(std::string* partPath, const std::string& destination, bool replace,
                      const std::string& shownPath, std::string* error) {
    const char* part = partPath->c_str();
    const int renamed = replace ? renameReplacing(part, destination.c_str())
                                : renameWithoutReplacing(part, destination.c_str());
    if (renamed == 0) {
        partPath->clear();
        return true;
    }
    if (errno == EEXIST) {
        *error = "'" + shownPath +
                 "' appeared while this render ran and is left as it is; this render is "
                 "kept as '" +
                 *partPath + "'";
        partPath->clear();  // kept, not removed with a failure's leftovers
        return false;
    }
    *error = "Cannot finish '" + shownPath + "': " + std::strerror(errno);
    return false;
}
