// Asset files looked at before the library reads them: its loaders trust what a
// file's header says, so a damaged file counts as missing instead.
#pragma once

#include <cstdint>
#include <string_view>

struct BITMAP;
struct SAMPLE;

// Whether a BMP file beginning with `head`, fileSize bytes long in all, holds a
// picture of at least minWidth x minHeight that loads safely at the game's depth.
bool bitmapFileIsUsable(std::string_view head, std::uint64_t fileSize, int minWidth, int minHeight);
// Whether a WAV file beginning with `head`, fileSize bytes long in all, holds
// at least one frame of sound that loads and plays safely.
bool sampleFileIsUsable(std::string_view head, std::uint64_t fileSize);

// load_bitmap for a file that passes the check above; NULL like a missing file
// otherwise. Pictures drawn whole and scaled may have any size; one drawn in
// parts names the least size its parts need.
BITMAP* loadCheckedBitmap(const char* path, int minWidth = 1, int minHeight = 1);
// load_sample for a file that passes the check above; NULL otherwise.
SAMPLE* loadCheckedSample(const char* path);
