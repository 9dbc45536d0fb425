#include "store/hi_score.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstddef>
#include <cstdio>

#include "store/whole_file.h"

namespace {

constexpr const char* kHiScorePath = "hi.dat";
constexpr int kMissingFileHiScore = 10000;
// The reader looks no further: a number not finished within this much of the
// file counts as none, so that a huge file costs a bounded time.
constexpr std::size_t kReadLimitBytes = 16 * 1024 * 1024;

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

}  // namespace

std::optional<int> parseHiScore(std::string_view text) {
    std::size_t i = 0;
    return parseNumber(
        [&]() -> int { return i < text.size() ? static_cast<unsigned char>(text[i++]) : EOF; });
}

int readHiScore(int current) {
    // Without waiting: a pipe under the name would otherwise hold start-up until
    // something writes to it. Only a regular file can hold the score.
    int fd = ::open(kHiScorePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return kMissingFileHiScore;
    }
    char buffer[16 * 1024];
    std::size_t filled = 0;
    std::size_t at = 0;
    std::size_t taken = 0;  // bytes handed to the parser
    bool failed = false;
    bool overLimit = false;
    std::optional<int> value = parseNumber([&]() -> int {
        if (at == filled) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            failed = got < 0;
            filled = got > 0 ? static_cast<std::size_t>(got) : 0;
            at = 0;
            if (filled == 0) {
                return EOF;
            }
        }
        if (++taken > kReadLimitBytes) {
            overLimit = true;
            return EOF;
        }
        return static_cast<unsigned char>(buffer[at++]);
    });
    ::close(fd);
    if (failed) {
        return kMissingFileHiScore;  // as good as missing
    }
    return value && !overLimit ? *value : current;
}

void writeHiScore(int hiScore) {
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d", hiScore);
    replaceFileWhole(kHiScorePath, std::string_view(text, static_cast<std::size_t>(length)));
}
