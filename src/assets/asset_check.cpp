#include "assets/asset_check.h"

#include <allegro.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>

#include "platform/failure.h"

namespace {

// A WAV file's chunks before its samples must lie in this much of its start.
constexpr std::size_t kHeadBytes = 64 * 1024;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint64_t kInfoBytes = 40;      // the usual info header
constexpr std::uint64_t kCoreInfoBytes = 12;  // the older, smaller core header
constexpr std::uint64_t kRgb = 0;
constexpr std::uint64_t kBitFields = 3;

// The pixel layouts the library turns into a 16-bit bitmap with the colour
// conversion set at start-up. Palette pictures (1, 4 and 8 bits) and 32-bit ones
// come out at their own depth, which the game's drawing cannot take; run-length
// compressed ones are refused because the library's decoders write past their
// rows on bad data.
struct BitmapLayout {
    std::uint64_t infoBytes;
    std::uint64_t bitsPerPixel;
    std::uint64_t compression;
    std::uint64_t masksBytes;  // colour masks between the headers and the pixels
};
constexpr BitmapLayout kBitmapLayouts[] = {
    {kInfoBytes, 24, kRgb, 0},
    {kInfoBytes, 16, kRgb, 0},
    {kInfoBytes, 16, kBitFields, 12},
    {kCoreInfoBytes, 24, kRgb, 0},
};

// Far above any picture the game draws, and low enough that the library's int
// arithmetic on sizes cannot overflow (it crashes on a width of 2^30).
constexpr std::int64_t kMaxSide = 4096;

constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kFormatBytes = 16;
constexpr std::uint64_t kPcm = 1;
// The rates sound hardware plays; outside them the mixer's step is 0 or overflows.
constexpr std::uint64_t kMinRate = 4000;
constexpr std::uint64_t kMaxRate = 192000;
constexpr std::uint64_t kMaxSampleBytes = 64 * 1024 * 1024;  // minutes of sound

// The little-endian unsigned field of `size` bytes at `offset`, which the caller
// has made sure lies inside `bytes`.
std::uint64_t field(std::string_view bytes, std::size_t offset, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::int64_t signedField32(std::string_view bytes, std::size_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(field(bytes, offset, 4)));
}

// Bytes a frame takes for a format chunk the library loads and the mixer plays
// safely; 0 for any other.
std::uint64_t frameBytes(std::string_view format) {
    std::uint64_t channels = field(format, 2, 2);
    std::uint64_t rate = field(format, 4, 4);
    std::uint64_t bits = field(format, 14, 2);
    bool playable = field(format, 0, 2) == kPcm && (channels == 1 || channels == 2) &&
                    rate >= kMinRate && rate <= kMaxRate && (bits == 8 || bits == 16);
    return playable ? channels * bits / 8 : 0;
}

// The first kHeadBytes of a regular file and its size; false, with the reason
// noted, when there is no such file or it cannot be read. A pipe or a device is
// never read. Plain system calls, not streams: the stream library would add
// more to the game's resident memory than all of its own code.
bool readHead(const char* path, std::string& head, std::uint64_t& fileSize) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        platform::noteUnloadableFile(
            path, missing ? platform::FileProblem::missing : platform::FileProblem::unreadable,
            missing ? 0 : errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        platform::noteUnloadableFile(path, platform::FileProblem::notAFile);
        return false;
    }
    fileSize = static_cast<std::uint64_t>(info.st_size);
    head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeadBytes)));
    std::size_t filled = 0;
    while (filled < head.size()) {
        ssize_t got = ::read(fd, head.data() + filled, head.size() - filled);
        if (got <= 0) {
            platform::noteUnloadableFile(path, platform::FileProblem::unreadable,
                                         got < 0 ? errno : 0);
            ::close(fd);
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return true;
}

}  // namespace

bool bitmapFileIsUsable(std::string_view head, std::uint64_t fileSize, int minWidth,
                        int minHeight) {
    if (head.size() < kFileHeaderBytes + 4 || head.substr(0, 2) != "BM") {
        return false;
    }
    const std::uint64_t infoBytes = field(head, kFileHeaderBytes, 4);
    const bool core = infoBytes == kCoreInfoBytes;
    if ((!core && infoBytes != kInfoBytes) || head.size() < kFileHeaderBytes + infoBytes) {
        return false;
    }
    // The core header has 16-bit unsigned sides and no compression field. A
    // negative height (rows top down) the library refuses, and so do we.
    const std::int64_t width =
        core ? static_cast<std::int64_t>(field(head, 18, 2)) : signedField32(head, 18);
    const std::int64_t height =
        core ? static_cast<std::int64_t>(field(head, 20, 2)) : signedField32(head, 22);
    const std::uint64_t bits = field(head, core ? 24 : 28, 2);
    const std::uint64_t compression = core ? kRgb : field(head, 30, 4);
    const auto layout = std::find_if(
        std::begin(kBitmapLayouts), std::end(kBitmapLayouts), [&](const BitmapLayout& row) {
            return row.infoBytes == infoBytes && row.bitsPerPixel == bits &&
                   row.compression == compression;
        });
    if (layout == std::end(kBitmapLayouts) ||
        head.size() < kFileHeaderBytes + infoBytes + layout->masksBytes) {
        return false;
    }
    if (width < std::max(minWidth, 1) || height < std::max(minHeight, 1) || width > kMaxSide ||
        height > kMaxSide) {
        return false;
    }
    // A cut file would load with its missing rows made up.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits / 8 + 3) / 4 * 4;
    const std::uint64_t pixelsAt =
        std::max(kFileHeaderBytes + infoBytes + layout->masksBytes, field(head, 10, 4));
    return pixelsAt + rowBytes * static_cast<std::uint64_t>(height) <= fileSize;
}

bool sampleFileIsUsable(std::string_view head, std::uint64_t fileSize) {
    if (head.size() < kRiffHeaderBytes || head.substr(0, 4) != "RIFF" ||
        head.substr(8, 4) != "WAVE") {
        return false;
    }
    // The chunks are walked as the library walks them, without pad bytes, up to
    // the first "data" chunk, the one it loads.
    std::uint64_t bytesPerFrame = 0;  // 0 until a format chunk has been read
    std::uint64_t at = kRiffHeaderBytes;
    while (at + kChunkHeaderBytes <= head.size()) {
        std::string_view tag = head.substr(at, 4);
        std::uint64_t length = field(head, at + 4, 4);
        std::uint64_t body = at + kChunkHeaderBytes;
        if (tag == "data") {
            return bytesPerFrame > 0 && length >= bytesPerFrame && length <= kMaxSampleBytes &&
                   body + length <= fileSize;
        }
        if (tag == "fmt ") {
            // A second format chunk the library reads over the first, into a
            // sample it marks neither mono nor stereo.
            if (bytesPerFrame != 0 || length < kFormatBytes || body + kFormatBytes > head.size()) {
                return false;
            }
            bytesPerFrame = frameBytes(head.substr(body, kFormatBytes));
            if (bytesPerFrame == 0) {
                return false;
            }
        }
        at = body + length;
    }
    return false;
}

BITMAP* loadCheckedBitmap(const char* path, int minWidth, int minHeight) {
    std::string head;
    std::uint64_t fileSize = 0;
    if (!readHead(path, head, fileSize)) {
        return nullptr;
    }
    if (!bitmapFileIsUsable(head, fileSize, minWidth, minHeight)) {
        platform::noteUnloadableFile(path, platform::FileProblem::damagedPicture);
        return nullptr;
    }
    BITMAP* bitmap = load_bitmap(path, nullptr);
    if (bitmap == nullptr) {
        platform::noteUnloadableFile(path, platform::FileProblem::refusedByLibrary);
    }
    return bitmap;
}

SAMPLE* loadCheckedSample(const char* path) {
    std::string head;
    std::uint64_t fileSize = 0;
    if (!readHead(path, head, fileSize)) {
        return nullptr;
    }
    if (!sampleFileIsUsable(head, fileSize)) {
        platform::noteUnloadableFile(path, platform::FileProblem::damagedSound);
        return nullptr;
    }
    SAMPLE* sample = load_sample(path);
    if (sample == nullptr) {
        platform::noteUnloadableFile(path, platform::FileProblem::refusedByLibrary);
    }
    return sample;
}
