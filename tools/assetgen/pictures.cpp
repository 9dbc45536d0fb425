// Every picture of the game: each *.pic source in the folder, written as 24-bit
// BMP files so the colours stay exact until the game converts them on loading.
#include "pictures.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "picture_source.h"

namespace fs = std::filesystem;

namespace {

// Sorted, so the pictures and any faults come in the same order on every machine.
std::vector<fs::path> sourceFiles(const std::string& sourceDir) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(sourceDir, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".pic") {
            files.push_back(entry->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool writeBitmap(const Picture& picture, const std::string& outputDir) {
    fs::path target = fs::path(outputDir) / picture.path;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    BITMAP* bitmap = create_bitmap_ex(24, picture.width, picture.height);
    if (bitmap == nullptr) {
        return false;
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& colour = picture.pixels[y * picture.width + x];
            putpixel(bitmap, x, y, makecol_depth(24, colour.red, colour.green, colour.blue));
        }
    }
    bool saved = save_bmp(target.string().c_str(), bitmap, nullptr) == 0;
    destroy_bitmap(bitmap);
    return saved;
}

}  // namespace

bool writePictures(const std::string& sourceDir, const std::string& outputDir,
                   std::vector<ManifestRow>& made) {
    std::vector<fs::path> files = sourceFiles(sourceDir);
    if (files.empty()) {
        std::fprintf(stderr, "%s: no picture sources (*.pic)\n", sourceDir.c_str());
        return false;
    }
    // A fault anywhere writes nothing, so data/ never holds half of a change.
    bool ok = true;
    std::vector<Picture> pictures;
    for (const fs::path& file : files) {
        std::string fault = readPictureSource(file.string(), pictures);
        if (!fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            ok = false;
        }
    }
    std::map<std::string, std::string> writers;
    for (const Picture& picture : pictures) {
        auto [first, fresh] = writers.emplace(picture.path, picture.origin);
        if (!fresh) {
            std::fprintf(stderr, "%s: %s is written at %s already\n", picture.origin.c_str(),
                         picture.path.c_str(), first->second.c_str());
            ok = false;
        }
    }
    if (!ok) {
        return false;
    }
    for (const Picture& picture : pictures) {
        if (!writeBitmap(picture, outputDir)) {
            std::fprintf(stderr, "%s: cannot write %s in %s\n", picture.origin.c_str(),
                         picture.path.c_str(), outputDir.c_str());
            ok = false;
        }
        // The font sheets are cut into characters; every other picture is drawn whole.
        bool sheet = picture.path.rfind("font/", 0) == 0;
        made.push_back({picture.path, sheet ? "font" : "picture",
                        std::to_string(picture.width) + "x" + std::to_string(picture.height)});
    }
    return ok;
}
