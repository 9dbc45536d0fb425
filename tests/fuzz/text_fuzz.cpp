// Text drawing on any bytes at any place: nothing is drawn outside the target,
// and a text without a single glyph draws nothing at all.
#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "assets/asset_check.h"
#include "assets/asset_manifest.h"
#include "assets/font_set.h"
#include "platform/display.h"

namespace {

constexpr int kTargetWidth = 64;
constexpr int kTargetHeight = 48;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "text drawing: %s\n", what);
        std::abort();
    }
}

// The target is the middle of a canvas three times its size: whatever lands
// on the canvas around it was drawn where it must not be.
struct Scene {
    FontSet fonts;
    BITMAP* canvas = nullptr;
    BITMAP* target = nullptr;
    int background = 0;
};

Scene& scene() {
    static Scene built = [] {
        Scene s;
        check(install_allegro(SYSTEM_NONE, &errno, std::atexit) == 0, "no library");
        set_color_depth(platform::kPictureDepth);
        set_color_conversion(COLORCONV_24_TO_16);
        s.fonts.plain =
            loadCheckedBitmap((std::string(QUASARKIN_DATA_DIR "/") + asset::kFontFont).c_str(),
                              kSheetWidth, kSheetHeight);
        check(s.fonts.plain != nullptr, "no font sheet");
        s.fonts.use(s.fonts.plain);
        s.canvas = create_bitmap(3 * kTargetWidth, 3 * kTargetHeight);
        s.target =
            create_sub_bitmap(s.canvas, kTargetWidth, kTargetHeight, kTargetWidth, kTargetHeight);
        check(s.canvas != nullptr && s.target != nullptr, "no canvas");
        s.background = makecol(1, 2, 3);  // a colour no sheet holds
        return s;
    }();
    return built;
}

bool inTarget(int x, int y) {
    return x >= kTargetWidth && x < 2 * kTargetWidth && y >= kTargetHeight && y < 2 * kTargetHeight;
}

std::int32_t int32At(const std::uint8_t* data) {
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return static_cast<std::int32_t>(value);
}

}  // namespace

// The input: the text's x and y, four bytes each, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    Scene& s = scene();
    const int x = int32At(data);
    const int y = int32At(data + 4);
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    bool anyGlyph = false;
    for (char c : text) {
        anyGlyph = anyGlyph || glyphCellX(static_cast<unsigned char>(c)) >= 0;
    }

    clear_to_color(s.canvas, s.background);
    s.fonts.drawText(s.target, text, x, y);

    // Straight from the rows: getpixel on every pixel made the run three times slower.
    for (int row = 0; row < s.canvas->h; ++row) {
        const auto* pixels = reinterpret_cast<const std::uint16_t*>(s.canvas->line[row]);
        for (int column = 0; column < s.canvas->w; ++column) {
            if (pixels[column] != s.background) {
                check(inTarget(column, row), "drawn outside the target");
                check(anyGlyph, "drawn for a text without a glyph");
            }
        }
    }
    return 0;
}
