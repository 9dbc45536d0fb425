#include "store/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

FileReading readWholeFile(const char* path, std::size_t limitBytes, std::string& text) {
    text.clear();
    // Without waiting: a pipe under the name would otherwise hold start-up.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? FileReading::missing : FileReading::unreadable;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[4096];
    while (ok) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        ok = text.size() <= limitBytes;
    }
    ::close(fd);
    return ok ? FileReading::read : FileReading::unreadable;
}

bool replaceFileWhole(const char* path, std::string_view text) {
    struct stat old {};
    bool replacing = ::stat(path, &old) == 0;
    // A file we may read but not write keeps its content, as it would if we
    // wrote it in place.
    if (replacing && ::access(path, W_OK) != 0) {
        return false;
    }
    std::string temporary = std::string(path) + ".new";
    // A leftover of an earlier run goes first; O_EXCL then makes sure the new
    // file is our own and no link planted under its name is followed.
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Not even in a directory we may not write is the old file cut open
        // to be written in place: a write that failed there would lose it.
        return false;
    }
    if (replacing) {
        // Writing in place would have kept the old file's permissions.
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool written = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // Renaming over the old file replaces it whole, so a failed write never
    // leaves it half written or empty.
    if (!written || std::rename(temporary.c_str(), path) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
