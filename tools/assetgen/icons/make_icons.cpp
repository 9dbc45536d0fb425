// quasarkin-icons: the desktop icons in every size a menu asks for, from the
// pixel-art designs of one picture source. Each size is the largest design whose
// side divides it, enlarged by whole pixels, so every size stays crisp.
//
// usage: quasarkin-icons SOURCE OUTPUT_DIR
//   writes OUTPUT_DIR/hicolor/NxN/apps/NAME, NAME the designs' path (all alike)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "picture_source.h"
#include "png_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};  // pixels

const Picture* largestDesignFor(const std::vector<Picture>& designs, int size) {
    const Picture* best = nullptr;
    for (const Picture& design : designs) {
        if (size % design.width == 0 && (best == nullptr || design.width > best->width)) {
            best = &design;
        }
    }
    return best;
}

// Empty when the designs can make every size; else what is wrong.
std::string checkDesigns(const std::vector<Picture>& designs) {
    for (const Picture& design : designs) {
        if (design.width != design.height) {
            return design.origin + ": an icon is square, not " + std::to_string(design.width) +
                   " x " + std::to_string(design.height);
        }
        if (design.path != designs.front().path) {
            return design.origin + ": every design is of one icon, " + designs.front().path;
        }
    }
    for (int size : kIconSizes) {
        if (largestDesignFor(designs, size) == nullptr) {
            return "no design's side divides " + std::to_string(size);
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quasarkin-icons SOURCE OUTPUT_DIR\n");
        return 2;
    }
    std::vector<Picture> designs;
    std::string fault = readPictureSource(argv[1], designs, ".png");
    if (fault.empty()) {
        fault = designs.empty() ? std::string(argv[1]) + ": no designs" : checkDesigns(designs);
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        return 1;
    }
    bool ok = true;
    for (int size : kIconSizes) {
        const Picture& design = *largestDesignFor(designs, size);
        std::string side = std::to_string(size);
        fs::path target =
            fs::path(argv[2]) / "hicolor" / (side + "x" + side) / "apps" / design.path;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (!writePng(target.string(), design, size / design.width)) {
            std::fprintf(stderr, "%s: cannot write %s\n", design.origin.c_str(),
                         target.string().c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
