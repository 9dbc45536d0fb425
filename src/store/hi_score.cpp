#include "store/hi_score.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "game/game_state.h"

namespace {

constexpr const char* kHiScorePath = "hi.dat";
constexpr const char* kTemporaryPath = "hi.dat.new";
constexpr int kMissingFileHiScore = 10000;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Reads one integer as the file format allows, one character at a time from
// next(), which gives EOF at the end. Stops at the first character past the number.
template <typename NextChar>
std::optional<int> parseNumber(NextChar next) {
    int c = next();
    while (c != EOF && isSpace(static_cast<char>(c))) {
        c = next();
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = next();
    }
    if (!isDigit(c)) {
        return std::nullopt;
    }
    // Accumulate towards the negative side, which has room for INT_MIN.
    long long value = 0;
    for (; isDigit(c); c = next()) {
        value = value * 10 - (c - '0');
        if (value < INT_MIN) {
            return std::nullopt;
        }
    }
    if (negative) {
        return static_cast<int>(value);
    }
    if (-value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(-value);
}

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

void writeInPlace(const char* text, std::size_t length) {
    int fd = ::open(kHiScorePath, O_WRONLY | O_TRUNC);
    if (fd >= 0) {
        writeAll(fd, text, length);
        ::close(fd);
    }
}

}  // namespace

std::optional<int> parseHiScore(std::string_view text) {
    std::size_t i = 0;
    return parseNumber(
        [&]() -> int { return i < text.size() ? static_cast<unsigned char>(text[i++]) : EOF; });
}

void readHiScore() {
    std::FILE* file = std::fopen(kHiScorePath, "rb");
    if (file == nullptr) {
        game.hiScore = kMissingFileHiScore;
        return;
    }
    std::optional<int> value = parseNumber([file] { return std::getc(file); });
    if (std::ferror(file)) {
        // Opened but not readable, a directory for one: as good as missing.
        game.hiScore = kMissingFileHiScore;
    } else if (value) {
        game.hiScore = *value;
    }
    std::fclose(file);
}

void writeHiScore() {
    struct stat old {};
    bool replacing = ::stat(kHiScorePath, &old) == 0;
    // A file we may read but not write keeps its content, as it would if we
    // wrote it in place.
    if (replacing && ::access(kHiScorePath, W_OK) != 0) {
        return;
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d", game.hiScore);
    // A leftover of an earlier run goes first; O_EXCL then makes sure the new
    // file is our own and no link planted under its name is followed.
    ::unlink(kTemporaryPath);
    int fd = ::open(kTemporaryPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        // A score file kept writable in a directory we may not write (shared
        // by the players of one machine, say) is still written, in place.
        if (replacing && errno == EACCES) {
            writeInPlace(text, static_cast<std::size_t>(length));
        }
        return;
    }
    if (replacing) {
        // Writing in place would have kept the old file's permissions.
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool written = writeAll(fd, text, static_cast<std::size_t>(length)) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // Renaming over the old file replaces it whole, so a failed write never
    // leaves the best score half written or empty.
    if (!written || std::rename(kTemporaryPath, kHiScorePath) != 0) {
        ::unlink(kTemporaryPath);
    }
}
