#include "assets/font_set.h"

#include <allegro.h>

#include <array>

#include "assets/asset_check.h"
#include "assets/asset_manifest.h"
#include "platform/failure.h"

namespace {

constexpr std::array<short, 256> buildGlyphTable() {
    std::array<short, 256> table{};
    for (short& cell : table) {
        cell = -1;
    }
    for (int letter = 0; letter < 26; ++letter) {
        table['A' + letter] = static_cast<short>(letter);
        table['a' + letter] = static_cast<short>(letter);
    }
    const char signs[] = " .?!+-$%";
    for (int i = 0; signs[i] != '\0'; ++i) {
        table[static_cast<unsigned char>(signs[i])] = static_cast<short>(26 + i);
    }
    for (int digit = 0; digit < 10; ++digit) {
        table['0' + digit] = static_cast<short>(34 + digit);
    }
    table['('] = 44;
    table[')'] = 45;
    table[0xA9] = 46;  // the copyright sign in Latin-1
    table['"'] = 47;
    return table;
}

// Cell index of each byte, -1 for none.
constexpr std::array<short, 256> kGlyphCells = buildGlyphTable();

struct SheetFile {
    BITMAP* FontSet::*field;
    const char* path;
};

constexpr bool everySheetIsOneRowOfCells() {
    for (const AssetEntry& entry : asset::kManifest) {
        if (entry.kind == AssetKind::fontSheet &&
            (entry.width != kSheetWidth || entry.height != kSheetHeight)) {
            return false;
        }
    }
    return kSheetWidth % kCellSize == 0;
}
static_assert(everySheetIsOneRowOfCells(), "the manifest's font sheets differ in size");

// The first missing sheet in this order is the one that stops start-up.
constexpr SheetFile kSheetFiles[] = {
    {&FontSet::plain, asset::kFontFont},     {&FontSet::red, asset::kFontredFont},
    {&FontSet::blue, asset::kFontblueFont},  {&FontSet::green, asset::kFontgrnFont},
    {&FontSet::yellow, asset::kFontyelFont}, {&FontSet::other, asset::kFontothFont},
};

}  // namespace

int glyphCellX(unsigned char byte) {
    int cell = kGlyphCells[byte];
    return cell < 0 ? -1 : cell * kCellSize;
}

void FontSet::startUp() {
    for (const SheetFile& sheet : kSheetFiles) {
        this->*sheet.field = loadCheckedBitmap(sheet.path, kSheetWidth, kSheetHeight);
        if (this->*sheet.field == nullptr) {
            throw platform::kGraphicMissing;
        }
    }
    current = plain;
}

void FontSet::shutDown() {
    for (const SheetFile& sheet : kSheetFiles) {
        destroy_bitmap(this->*sheet.field);
        this->*sheet.field = nullptr;
    }
    current = nullptr;
}

void FontSet::use(BITMAP* sheet) {
    current = sheet;
}

void FontSet::drawText(BITMAP* target, std::string_view text, int x, int y) const {
    // Places are kept in 64 bits, so that no text is too long or placed too far
    // to count its columns; a cell wholly off the target is not handed to the
    // library, whose clipping would draw nothing of it.
    long long column = 0;
    long long lineY = y;
    for (char c : text) {
        if (c == '\n') {
            lineY += kCellSize;
            column = 0;
            continue;
        }
        const int cellX = glyphCellX(static_cast<unsigned char>(c));
        const long long cellLeft = x + kCellSize * column;
        if (cellX >= 0 && cellLeft > -kCellSize && cellLeft < target->w && lineY > -kCellSize &&
            lineY < target->h) {
            masked_blit(current, target, cellX, 0, static_cast<int>(cellLeft),
                        static_cast<int>(lineY), kCellSize, kCellSize);
        }
        ++column;
    }
}
