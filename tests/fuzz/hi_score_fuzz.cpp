// The hi-score reader on any bytes: it must read what the C library reads as a
// decimal integer, from memory and from "hi.dat" alike, and never fail otherwise.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "store/hi_score.h"

namespace {

// strtoll skips the same white space, takes one sign and stops at the first
// non-digit, as the file's rules say; it stops at a NUL byte too, as our reader
// does, which takes NUL for a non-digit.
std::optional<int> referenceRead(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    if (end == copy.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "hi-score reader: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<int> expected = referenceRead(text);
    check(parseHiScore(text) == expected, "the text read otherwise than by strtoll");

    std::FILE* file = std::fopen("hi.dat", "wb");
    check(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
          "cannot write hi.dat");
    // 0: its value when start-up reads the file.
    check(readHiScore(0) == expected.value_or(0), "the file read otherwise than the text");
    return 0;
}
