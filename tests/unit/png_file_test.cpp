// The desktop icons' PNG writer, its files read back by an independent reader
// (ImageMagick), which checks every chunk's CRC and the stream's Adler-32.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "png_file.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

using Bytes = std::vector<unsigned char>;

// The file's pixels as 8-bit RGBA rows; empty when the reader rejects the file.
Bytes readBack(const fs::path& file) {
    std::string command = "convert '" + file.string() + "' -depth 8 rgba:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    Bytes pixels;
    if (pipe == nullptr) {
        return pixels;
    }
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
        pixels.push_back(static_cast<unsigned char>(c));
    }
    return pclose(pipe) == 0 ? pixels : Bytes{};
}

Picture pattern(int width, int height) {
    Picture picture;
    picture.path = "test.png";
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.pixels.push_back((x + y) % 5 == 0 ? kMaskRgb : Rgb{x % 256, y % 256, 77});
        }
    }
    return picture;
}

// What the file should hold: each pixel a scale x scale block, the mask clear.
Bytes expectedPixels(const Picture& picture, int scale) {
    Bytes pixels;
    for (int y = 0; y < picture.height * scale; ++y) {
        for (int x = 0; x < picture.width * scale; ++x) {
            const Rgb& c = picture.pixels[(y / scale) * picture.width + x / scale];
            bool mask =
                c.red == kMaskRgb.red && c.green == kMaskRgb.green && c.blue == kMaskRgb.blue;
            Bytes pixel =
                mask ? Bytes{0, 0, 0, 0}
                     : Bytes{static_cast<unsigned char>(c.red), static_cast<unsigned char>(c.green),
                             static_cast<unsigned char>(c.blue), 255};
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        }
    }
    return pixels;
}

TEST(PngFileTest, ReaderGetsBackEveryPixelAtEveryScale) {
    struct Case {
        const char* what;
        int width;
        int height;
        int scale;
    };
    const Case kCases[] = {
        {"one pixel", 1, 1, 1},
        {"small, mask pixels clear", 3, 2, 1},
        {"enlarged in whole blocks", 3, 2, 4},
        // 80,100 bytes of rows: more than one stored block holds
        {"several stored blocks", 200, 100, 1},
        {"the largest icon", 32, 32, 8},
    };
    fs::path scratch = fs::temp_directory_path() / ("png-file-test-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Picture picture = pattern(c.width, c.height);
        fs::path file = scratch / "test.png";
        ASSERT_TRUE(writePng(file.string(), picture, c.scale));
        Bytes read = readBack(file);
        Bytes expected = expectedPixels(picture, c.scale);
        ASSERT_EQ(read.size(), expected.size()) << "the reader rejected the file, or its size";
        auto [differs, _] = std::mismatch(read.begin(), read.end(), expected.begin());
        EXPECT_TRUE(differs == read.end())
            << "first wrong byte at " << (differs - read.begin()) << " of " << read.size();
    }
    fs::remove_all(scratch);
}

TEST(PngFileTest, AnUnwritablePathIsReported) {
    EXPECT_FALSE(writePng("/nonexistent-folder/test.png", pattern(2, 2), 1));
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
