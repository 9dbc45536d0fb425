// The look at an asset file before the library loads it: what a damaged header
// must never reach the library with, and that every layout let through loads as
// a 16-bit picture or a playable sample of the size its header gives.
#include <allegro.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "assets/asset_check.h"
#include "assets/asset_manifest.h"
#include "fixture.h"
#include "platform/display.h"

namespace {
namespace QUASARKIN_TEST_FILE {

// Writes the low `bytes` bytes of value, lowest first, as BMP and WAV headers store them. For
// example, littleEndian(54, 4) gives the bytes 54, 0, 0, 0. Any higher bytes of value are dropped.
std::string littleEndian(std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        text += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return text;
}

// The bytes with the little-endian field at `offset` replaced.
std::string patched(std::string bytes, std::size_t offset, std::uint32_t value, int size) {
    // The new field is exactly `size` bytes long, so the file keeps its length. offset must lie
    // inside bytes, or std::string::replace throws std::out_of_range.
    bytes.replace(offset, static_cast<std::size_t>(size), littleEndian(value, size));
    return bytes;
}

// Keeps all but the last `dropped` bytes. dropped must not exceed the size: the unsigned
// subtraction would wrap, and substr would then keep the whole string.
std::string cut(const std::string& bytes, std::size_t dropped) {
    return bytes.substr(0, bytes.size() - dropped);
}

// Values of the info header's compression field at byte 30. bmp() writes them there, and the cases
// below patch them in.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;

// A BMP with the usual 40-byte info header and blank pixels.
std::string bmp(int width, int height, int bits = 24, std::uint32_t compression = kRgb) {
    // Only the bit-fields layout carries three 4-byte colour masks after the 40-byte info header.
    // Those 12 bytes move the pixels, and the offset at byte 10, from 54 to 66.
    const std::string masks =
        compression == kBitFields
            ? littleEndian(0xF800, 4) + littleEndian(0x07E0, 4) + littleEndian(0x001F, 4)
            : "";
    // Each row is padded to a multiple of 4 bytes. Width 5 at 16 bits is 10 bytes, rounded up to
    // 12; width 4 at 24 bits is already 12. A width of 0 or less gives no pixel bytes at all.
    const int rowBytes = width > 0 ? (width * bits / 8 + 3) / 4 * 4 : 0;
    // A negative height still needs that many rows of pixels behind the headers.
    const int height0 = height < 0 ? -height : height;
    const std::string pixels(static_cast<std::size_t>(rowBytes * height0), '\0');
    // 54 is the 14-byte file header plus the 40-byte info header. Both the pixel offset and the
    // file size written below are reckoned from it.
    const auto pixelsAt = static_cast<std::uint32_t>(54 + masks.size());
    // Fields in order: the signature; the file size at byte 2; a zero reserved word; the pixel
    // offset at 10; the info-header size at 14; the width at 18 and the height at 22; one plane;
    // the bits at 28; the compression at 30; the pixel-byte count; then 16 zero bytes. The
    // patched() cases use these offsets.
    return "BM" + littleEndian(pixelsAt + static_cast<std::uint32_t>(pixels.size()), 4) +
           littleEndian(0, 4) + littleEndian(pixelsAt, 4) + littleEndian(40, 4) +
           littleEndian(static_cast<std::uint32_t>(width), 4) +
           littleEndian(static_cast<std::uint32_t>(height), 4) + littleEndian(1, 2) +
           littleEndian(static_cast<std::uint32_t>(bits), 2) + littleEndian(compression, 4) +
           littleEndian(static_cast<std::uint32_t>(pixels.size()), 4) + std::string(16, '\0') +
           masks + pixels;
}

// A 24-bit BMP with the older 12-byte core header.
std::string coreBmp(int width, int height) {
    // The core header holds both sides as 16-bit fields, so 14 + 12 = 26 bytes come before the
    // pixels. Rows are padded as in bmp(): width 3 gives 9 bytes, rounded to 12.
    const std::string pixels(static_cast<std::size_t>((width * 3 + 3) / 4 * 4 * height), '\0');
    return "BM" + littleEndian(26 + static_cast<std::uint32_t>(pixels.size()), 4) +
           littleEndian(0, 4) + littleEndian(26, 4) + littleEndian(12, 4) +
           littleEndian(static_cast<std::uint32_t>(width), 2) +
           littleEndian(static_cast<std::uint32_t>(height), 2) + littleEndian(1, 2) +
           littleEndian(24, 2) + pixels;
}

// The pixels of a 4 x 2 picture placed `gap` bytes after the headers, as the
// pixel offset says.
std::string bmpWithGap(std::uint32_t gap) {
    // bmp(4, 2) puts its pixels at byte 54. The zero bytes go in there, and byte 10's offset
    // becomes 54 + gap, so a gap of 10 gives 64.
    std::string bytes = bmp(4, 2);
    bytes.insert(54, std::string(gap, '\0'));
    return patched(bytes, 10, 54 + gap, 4);
}

// A RIFF chunk is its 4-byte tag, its body's length, then the body. No pad byte is added, so the
// odd-length case below appends its own.
std::string chunk(const std::string& tag, const std::string& body) {
    return tag + littleEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

std::string fmtChunk(std::uint32_t channels = 1, std::uint32_t rate = 22050,
                     std::uint32_t bits = 16, std::uint32_t format = 1) {
    // Bytes per frame, one sample for each channel. Mono 16-bit gives 2 and stereo 16-bit gives 4;
    // 12 bits in one channel gives 1 by integer division.
    const std::uint32_t frameBytes = channels * bits / 8;
    // The 16-byte format body holds the format tag, channels, rate, bytes a second, frame bytes
    // and bits. Bytes a second is rate times frame bytes, 22050 * 2 = 44100 by default.
    return chunk("fmt ", littleEndian(format, 2) + littleEndian(channels, 2) +
                             littleEndian(rate, 4) + littleEndian(rate * frameBytes, 4) +
                             littleEndian(frameBytes, 2) + littleEndian(bits, 2));
}

std::string dataChunk(std::size_t bytes) {
    // A sample's frame count is these bytes over the frame bytes, so 200 bytes of 16-bit mono are
    // 100 frames.
    return chunk("data", std::string(bytes, '\x40'));
}

std::string wav(const std::string& chunks) {
    // The RIFF length counts the "WAVE" tag and the chunks, but not the 8 bytes of "RIFF" and the
    // length itself.
    return "RIFF" + littleEndian(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" +
           chunks;
}

// 44 bytes of headers come before the 200 sound bytes: 12 for RIFF/WAVE, 24 for the format chunk
// and 8 for the data chunk's header. The data length thus sits at byte 40, which two cases patch.
const std::string kGoodWav = wav(fmtChunk() + dataChunk(200));  // 100 frames

void writeFile(const char* path, const std::string& bytes) {
    // Replaces the whole file for each case. The temporary stream closes at the end of the
    // statement, before the loader opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

class AssetCheckTest : public GameTest {
  protected:
    // The library is installed after the base fixture's own setup, before any test here calls a
    // loader.
    void SetUp() override {
        GameTest::SetUp();
        installLibrary();
    }
};

// Each case meets both the in-memory check and the loader reading the same bytes from disk. Both
// must agree on whether the file is usable, and a loaded picture must have the listed sides.
TEST_F(AssetCheckTest, BitmapLoadsOnlyWhenItsHeaderPromisesWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        int minWidth;
        int minHeight;
        int width;  // of the loaded picture; 0 when the file must count as missing
        int height;
    };
    // The good file is 4 x 2 at 24 bits: 54 header bytes and two 12-byte rows, 78 bytes in all.
    // The cut cases count from it, so substr(0, 54) keeps exactly the headers.
    const std::string good = bmp(4, 2);
    // minWidth and minHeight are the least sides the check demands. The size cases sit just on and
    // just off 768 x 16 and 109 x 51, one pixel short on either side. 0xFFFFFFFC read as a signed
    // 32-bit width is -4.
    const Case cases[] = {
        {"24 bits a pixel", good, 1, 1, 4, 2},
        {"16 bits a pixel", bmp(5, 3, 16), 1, 1, 5, 3},
        {"16 bits with colour masks", bmp(5, 3, 16, kBitFields), 1, 1, 5, 3},
        {"the older core header", coreBmp(3, 2), 1, 1, 3, 2},
        {"pixels after a gap", bmpWithGap(10), 1, 1, 4, 2},
        {"exactly the least size", bmp(768, 16), 768, 16, 768, 16},
        {"above the least size", bmp(110, 52), 109, 51, 110, 52},
        {"largest side", bmp(4096, 1), 1, 1, 4096, 1},

        {"empty", "", 1, 1, 0, 0},
        {"the signature alone", "BM", 1, 1, 0, 0},
        {"headers cut short", good.substr(0, 40), 1, 1, 0, 0},
        {"headers without pixels", good.substr(0, 54), 1, 1, 0, 0},
        {"last byte missing", cut(good, 1), 1, 1, 0, 0},
        {"core header without pixels", coreBmp(3, 2).substr(0, 26), 1, 1, 0, 0},
        {"masks cut off", bmp(1, 1, 16, kBitFields).substr(0, 60), 1, 1, 0, 0},
        {"pixels said to lie past the end", patched(good, 10, 0x7FFFFFFF, 4), 1, 1, 0, 0},
        {"a sound file", kGoodWav, 1, 1, 0, 0},
        {"another signature", "XY" + good.substr(2), 1, 1, 0, 0},
        {"garbage after the signature", "BM" + std::string(200, '\xA5'), 1, 1, 0, 0},
        {"a larger info header", patched(good, 14, 108, 4), 1, 1, 0, 0},
        {"an info header too small to hold the sides", patched(good, 14, 4, 4), 1, 1, 0, 0},
        {"palette, 8 bits", bmp(4, 2, 8), 1, 1, 0, 0},
        {"palette, 4 bits", bmp(4, 2, 4), 1, 1, 0, 0},
        {"one bit", bmp(32, 2, 1), 1, 1, 0, 0},
        {"32 bits", bmp(4, 2, 32), 1, 1, 0, 0},
        {"no bits", patched(good, 28, 0, 2), 1, 1, 0, 0},
        {"run-length, 8 bits", bmp(4, 2, 8, kRle8), 1, 1, 0, 0},
        {"run-length, 4 bits", bmp(4, 2, 4, kRle4), 1, 1, 0, 0},
        {"24 bits said to be compressed", patched(good, 30, kRle8, 4), 1, 1, 0, 0},
        {"masks on 24 bits", bmp(4, 2, 24, kBitFields), 1, 1, 0, 0},
        {"no width", patched(good, 18, 0, 4), 1, 1, 0, 0},
        {"no height", patched(good, 22, 0, 4), 1, 1, 0, 0},
        {"negative width", patched(good, 18, 0xFFFFFFFC, 4), 1, 1, 0, 0},
        {"rows top down", bmp(4, -2), 1, 1, 0, 0},
        {"one column too wide", bmp(4097, 1), 1, 1, 0, 0},
        {"a width that crashes the library", patched(good, 18, 1u << 30, 4), 1, 1, 0, 0},
        {"a height of two billion", patched(good, 22, 0x7FFFFFFF, 4), 1, 1, 0, 0},
        {"a column short of a font sheet", bmp(767, 16), 768, 16, 0, 0},
        {"a row short of a font sheet", bmp(768, 15), 768, 16, 0, 0},
        {"a column short of the logo", bmp(108, 51), 109, 51, 0, 0},
        {"a row short of the logo", bmp(109, 50), 109, 51, 0, 0},
    };
    // SCOPED_TRACE tags each failure with the case's name, so the table's row can be found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool usable = c.width > 0;
        EXPECT_EQ(bitmapFileIsUsable(c.bytes, c.bytes.size(), c.minWidth, c.minHeight), usable);

        writeFile("picture.bmp", c.bytes);
        BITMAP* loaded = loadCheckedBitmap("picture.bmp", c.minWidth, c.minHeight);
        // ASSERT ends the test on a mismatch, so a null picture is never read.
        ASSERT_EQ(loaded != nullptr, usable);
        if (loaded != nullptr) {
            EXPECT_EQ(loaded->w, c.width);
            EXPECT_EQ(loaded->h, c.height);
            // Every accepted layout must come out at the platform's picture depth, the 24-bit and
            // core-header ones included.
            EXPECT_EQ(bitmap_color_depth(loaded), platform::kPictureDepth);
            destroy_bitmap(loaded);
        }
    }
}

// The sound side runs the same two-way check. Frames are data bytes over frame bytes, so 40 stereo
// 16-bit bytes make 10 frames.
TEST_F(AssetCheckTest, SampleLoadsOnlyWhenItsChunksPromiseWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        int bits;  // of the loaded sample; 0 when the file must count as missing
        bool stereo;
        int frequency;
        unsigned long frames;
    };
    // format is the whole default chunk: an 8-byte header, then a 16-byte body. substr(8) is the
    // body alone, so the "longer" case has an 18-byte body, and substr(8, 14) gives the 14-byte
    // one that is cut short.
    const std::string format = fmtChunk();
    const Case cases[] = {
        {"16-bit mono", kGoodWav, 16, false, 22050, 100},
        {"8-bit mono", wav(fmtChunk(1, 22050, 8) + dataChunk(50)), 8, false, 22050, 50},
        {"16-bit stereo", wav(fmtChunk(2) + dataChunk(40)), 16, true, 22050, 10},
        {"lowest rate", wav(fmtChunk(1, 4000) + dataChunk(2)), 16, false, 4000, 1},
        {"highest rate", wav(fmtChunk(1, 192000) + dataChunk(2)), 16, false, 192000, 1},
        {"a longer format chunk", wav(chunk("fmt ", format.substr(8) + "\0\0") + dataChunk(8)), 16,
         false, 22050, 4},
        {"another chunk before the sound", wav(format + chunk("LIST", "INFO") + dataChunk(8)), 16,
         false, 22050, 4},

        {"empty", "", 0, false, 0, 0},
        {"the signature alone", "RIFF", 0, false, 0, 0},
        {"headers without sound", cut(kGoodWav, 200), 0, false, 0, 0},
        {"last byte missing", cut(kGoodWav, 1), 0, false, 0, 0},
        {"half the sound missing", cut(kGoodWav, 100), 0, false, 0, 0},
        {"a picture", bmp(4, 2), 0, false, 0, 0},
        {"not a wave", patched(kGoodWav, 8, 0x45564157 + 1, 4), 0, false, 0, 0},
        {"garbage after the signatures", "RIFF\x10\0\0\0WAVE" + std::string(64, '\xC3'), 0, false,
         0, 0},
        {"no format chunk", wav(dataChunk(8)), 0, false, 0, 0},
        {"format after the sound", wav(dataChunk(8) + format), 0, false, 0, 0},
        {"two format chunks", wav(format + fmtChunk(2, 22050, 8) + dataChunk(8)), 0, false, 0, 0},
        {"format chunk cut short", wav(chunk("fmt ", format.substr(8, 14)) + dataChunk(8)), 0,
         false, 0, 0},
        {"floating point", wav(fmtChunk(1, 22050, 32, 3) + dataChunk(8)), 0, false, 0, 0},
        {"extensible format", wav(fmtChunk(1, 22050, 16, 0xFFFE) + dataChunk(8)), 0, false, 0, 0},
        {"no channels", wav(fmtChunk(0) + dataChunk(8)), 0, false, 0, 0},
        {"three channels", wav(fmtChunk(3) + dataChunk(12)), 0, false, 0, 0},
        {"no bits", wav(fmtChunk(1, 22050, 0) + dataChunk(8)), 0, false, 0, 0},
        {"12 bits", wav(fmtChunk(1, 22050, 12) + dataChunk(8)), 0, false, 0, 0},
        {"24 bits", wav(fmtChunk(1, 22050, 24) + dataChunk(9)), 0, false, 0, 0},
        {"rate 0", wav(fmtChunk(1, 0) + dataChunk(8)), 0, false, 0, 0},
        {"rate below the lowest", wav(fmtChunk(1, 3999) + dataChunk(8)), 0, false, 0, 0},
        {"rate above the highest", wav(fmtChunk(1, 192001) + dataChunk(8)), 0, false, 0, 0},
        {"rate -1", wav(fmtChunk(1, 0xFFFFFFFF) + dataChunk(8)), 0, false, 0, 0},
        {"no sound", wav(format + dataChunk(0)), 0, false, 0, 0},
        {"less than a frame", wav(format + dataChunk(1)), 0, false, 0, 0},
        {"sound said to run past the end", patched(kGoodWav, 40, 400, 4), 0, false, 0, 0},
        {"sound of four gigabytes", patched(kGoodWav, 40, 0xFFFFFFFF, 4), 0, false, 0, 0},
        {"a chunk said to run past the end",
         wav(format + "LIST" + littleEndian(0xFFFFFFF0, 4) + dataChunk(8)), 0, false, 0, 0},
        {"a chunk of odd length with its pad byte",
         wav(format + chunk("junk", "abc") + '\0' + dataChunk(8)), 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool usable = c.bits > 0;
        EXPECT_EQ(sampleFileIsUsable(c.bytes, c.bytes.size()), usable);

        // The same bytes go through the loader from disk, so its answer can be held against the
        // in-memory check above.
        writeFile("sound.wav", c.bytes);
        SAMPLE* loaded = loadCheckedSample("sound.wav");
        ASSERT_EQ(loaded != nullptr, usable);
        if (loaded != nullptr) {
            EXPECT_EQ(loaded->bits, c.bits);
            EXPECT_EQ(loaded->stereo != 0, c.stereo);
            EXPECT_EQ(loaded->freq, c.frequency);
            // len is counted in frames, not bytes, so it equals the listed frame count.
            EXPECT_EQ(loaded->len, c.frames);
            destroy_sample(loaded);
        }
    }
}

// Every length a generated file can be cut to, the header alone included.
TEST_F(AssetCheckTest, NoCutOfAGeneratedFileIsUsable) {
    struct Case {
        const char* path;
        int minWidth;
        int minHeight;
    };
    const Case cases[] = {
        {asset::kFontFont, 768, 16},
        {asset::kQuasarkinlogoPicture, 109, 51},
        {asset::kUfobulletPicture, 1, 1},
        {asset::kLaserSound, 0, 0},
    };
    // A case with minWidth 0 is a sound; its sides are then unused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::ifstream file(c.path, std::ios::binary);
        // The whole file is read before any cut, and the ASSERT below first shows that the uncut
        // file passes.
        const std::string whole{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        const bool sound = c.minWidth == 0;
        // Each cut is checked on a prefix of the real bytes with the matching length, so the check
        // cannot see bytes past the cut.
        auto usable = [&](std::size_t length) {
            const std::string_view head = std::string_view(whole).substr(0, length);
            return sound ? sampleFileIsUsable(head, length)
                         : bitmapFileIsUsable(head, length, c.minWidth, c.minHeight);
        };
        ASSERT_TRUE(usable(whole.size()));
        // Tries every length from 0 up to one byte short. Only the first usable cut is reported,
        // and the loop stops there.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            if (usable(length)) {
                ADD_FAILURE() << "usable when cut to " << length << " bytes";
                break;
            }
        }
    }
}

// Nothing here may be opened: a pipe would wait for a writer for ever.
TEST_F(AssetCheckTest, WhatIsNotARegularFileCountsAsMissing) {
    // Files that do not exist at all must come back null too.
    EXPECT_EQ(loadCheckedBitmap("nothing.bmp"), nullptr);
    EXPECT_EQ(loadCheckedSample("nothing.wav"), nullptr);
    for (const char* name : {"folder.bmp", "folder.wav"}) {
        // create_directory leaves an existing folder as it is, so a folder left from an earlier
        // run does no harm.
        std::filesystem::create_directory(name);
    }
    EXPECT_EQ(loadCheckedBitmap("folder.bmp"), nullptr);
    EXPECT_EQ(loadCheckedSample("folder.wav"), nullptr);
    for (const char* name : {"pipe.bmp", "pipe.wav"}) {
        // mkfifo makes a named pipe. Opening it to read would block, so the test would hang rather
        // than fail if a loader did so.
        ASSERT_EQ(mkfifo(name, 0600), 0);
    }
    EXPECT_EQ(loadCheckedBitmap("pipe.bmp"), nullptr);
    EXPECT_EQ(loadCheckedSample("pipe.wav"), nullptr);
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
