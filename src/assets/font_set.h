// Bitmap text: square cells copied with transparency from one of six coloured sheets.
#pragma once

#include <string_view>

#include "assets/asset_manifest.h"

struct BITMAP;

// A sheet is one row of square cells, of the size the manifest gives every
// sheet; a smaller picture is refused at start-up, so no cell is ever copied
// from outside it.
constexpr int kSheetWidth = asset::kFontFontWidth;
constexpr int kSheetHeight = asset::kFontFontHeight;
constexpr int kCellSize = kSheetHeight;  // pixels
constexpr int kCellCount = kSheetWidth / kCellSize;

struct FontSet {
    BITMAP* current = nullptr;  // one of the six below, not owned
    BITMAP* plain = nullptr;
    BITMAP* red = nullptr;
    BITMAP* blue = nullptr;
    BITMAP* green = nullptr;
    BITMAP* yellow = nullptr;
    BITMAP* other = nullptr;

    // Loads the six sheets; throws error code 40 at the first that is missing,
    // damaged or smaller than a sheet.
    void startUp();
    void shutDown();

    void use(BITMAP* sheet);
    // Every byte but the line feed takes one 16-pixel column, drawn or not.
    void drawText(BITMAP* target, std::string_view text, int x, int y) const;
};

// The x of the byte's cell in a sheet, or -1 for a byte without a cell.
int glyphCellX(unsigned char byte);
