// data/manifest.tsv against the files in data/: every row's file is there at the
// size the row gives, and every file there has its row.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_manifest.h"
#include "fixture.h"

namespace fs = std::filesystem;

namespace {
namespace QUASARKIN_TEST_FILE {

// Files in data/ that the manifest leaves out on purpose.
const std::set<std::string> kUnlisted = {"manifest.tsv", "hi.dat"};

// Reads count bytes at `at`, highest first, so the byte at `at` ends up lowest: 54, 0, 0, 0 gives
// 54. The caller must keep at + count within the bytes.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// "WxH" from a BMP header, or "" when the file is too short to have one.
std::string pictureSize(const std::string& bytes) {
    // 26 bytes reach past the height field at bytes 22 to 25.
    if (bytes.size() < 26) {
        return "";
    }
    // The height is read signed, so a top-down file's negative height prints as its row count. The
    // width is printed unsigned.
    auto height = static_cast<std::int32_t>(littleEndian(bytes, 22, 4));
    return std::to_string(littleEndian(bytes, 18, 4)) + "x" +
           std::to_string(height < 0 ? -height : height);
}

// Seconds with 3 decimals from a RIFF WAV's fmt and data chunks, or "".
std::string soundLength(const std::string& bytes) {
    std::uint32_t bytesPerSecond = 0;
    // Walks the chunks after the 12-byte RIFF/WAVE header. The bytes-a-second field sits 8 bytes
    // into the format body, at + 16 counting the chunk header.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        std::uint32_t length = littleEndian(bytes, at + 4, 4);
        if (id == "fmt " && at + 16 <= bytes.size()) {
            bytesPerSecond = littleEndian(bytes, at + 16, 4);
        } else if (id == "data" && bytesPerSecond > 0) {
            char seconds[32];
            // For example, 11025 data bytes at 22050 bytes a second print as "0.500".
            std::snprintf(seconds, sizeof seconds, "%.3f", double(length) / bytesPerSecond);
            return seconds;
        }
        // Odd-length chunks are followed by a pad byte, which length & 1 steps over.
        at += 8 + length + (length & 1);
    }
    // The result is empty when no data chunk follows a format chunk within the bytes.
    return "";
}

// One line for each way the manifest in dataDir and the files beside it disagree.
std::vector<std::string> disagreements(const fs::path& dataDir) {
    std::vector<std::string> found;
    std::ifstream manifest(dataDir / "manifest.tsv");
    std::set<std::string> listed;
    std::string line;
    // Rows must be numbered 1, 2, 3 in order. expectedOrder advances for each row, so one wrong
    // number is reported only once.
    int expectedOrder = 1;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        int order = 0;
        std::string path, kind, size;
        // The fields are whitespace-separated: number, path, kind, size. Any field left unread
        // stays empty.
        fields >> order >> path >> kind >> size;
        if (order != expectedOrder++) {
            found.push_back(path + ": listed as number " + std::to_string(order));
        }
        listed.insert(path);
        std::ifstream file(dataDir / path, std::ios::binary);
        if (!file) {
            found.push_back(path + ": listed but missing");
            continue;
        }
        const std::string bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        // Any kind other than "sound" is read as a picture. Sizes are compared as text, so "0.50"
        // does not match "0.500".
        const std::string actual = kind == "sound" ? soundLength(bytes) : pictureSize(bytes);
        if (actual != size) {
            found.push_back(path + ": listed as " + size + ", is " + actual);
        }
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dataDir)) {
        // Paths are made relative with forward slashes to match rows such as "sound/spare.wav".
        // Folders themselves are never reported.
        std::string path = fs::relative(entry.path(), dataDir).generic_string();
        if (entry.is_regular_file() && listed.count(path) == 0 && kUnlisted.count(path) == 0) {
            found.push_back(path + ": in data/ but not listed");
        }
    }
    return found;
}

class AssetManifestTest : public GameTest {};

TEST_F(AssetManifestTest, ListsEveryFileInDataAtItsSize) {
    // Comparing with an empty vector lets the failure print every disagreement at once.
    EXPECT_EQ(disagreements(QUASARKIN_DATA_DIR), std::vector<std::string>{});
    // The game's table is the build's reading of the same file, in the same order.
    std::vector<std::string> built;
    for (const AssetEntry& entry : asset::kManifest) {
        built.push_back(entry.path);
    }
    std::vector<std::string> listed;
    std::ifstream manifest(fs::path(QUASARKIN_DATA_DIR) / "manifest.tsv");
    for (std::string line; std::getline(manifest, line);) {
        if (!line.empty() && line[0] != '#') {
            std::istringstream fields(line);
            std::string order, path;
            fields >> order >> path;
            listed.push_back(path);
        }
    }
    // The build's table must hold the manifest's paths in the manifest's row order.
    EXPECT_EQ(built, listed);
}

// A copy of data/ with one fault made: each fault is told, and only it.
TEST_F(AssetManifestTest, TellsEachWayTheFilesDisagree) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> fault;
        std::string told;
    };
    const std::string claw = asset::kClawPicture;
    const std::string clawSound = asset::kClawSound;
    auto put = [](const fs::path& path, const char* text) { std::ofstream(path) << text; };
    auto copyOver = [](const fs::path& from, const fs::path& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    const Case cases[] = {
        {"nothing wrong", [](const fs::path&) {}, ""},
        {"the hi-score file is no asset", [&](const fs::path& d) { put(d / "hi.dat", "250"); }, ""},
        {"a file gone", [&](const fs::path& d) { fs::remove(d / claw); },
         claw + ": listed but missing"},
        {"a picture of another size",
         [&](const fs::path& d) { copyOver(d / asset::kLittlestarshipPicture, d / claw); },
         claw + ": listed as 32x32, is 16x16"},
        {"a sound of another length",
         [&](const fs::path& d) { copyOver(d / asset::kLaserSound, d / clawSound); },
         clawSound + ": listed as 0.503, is 0.152"},
        {"a sound cut before its samples", [&](const fs::path& d) { put(d / clawSound, "RIFF"); },
         clawSound + ": listed as 0.503, is "},
        {"a file nobody listed", [&](const fs::path& d) { put(d / "sound" / "spare.wav", ""); },
         "sound/spare.wav: in data/ but not listed"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh copy under scratch, so faults never add up across cases.
        const fs::path copy = fs::path(scratch) / ("copy" + std::to_string(++number));
        fs::copy(QUASARKIN_DATA_DIR, copy, fs::copy_options::recursive);
        // hi.dat is gone from every copy. The second case puts it back to show that kUnlisted
        // keeps it from being reported.
        fs::remove(copy / "hi.dat");
        c.fault(copy);
        // Each fault must give exactly its one line, and "nothing wrong" none at all.
        EXPECT_EQ(disagreements(copy),
                  c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
    }
}

}  // namespace QUASARKIN_TEST_FILE
}  // namespace
