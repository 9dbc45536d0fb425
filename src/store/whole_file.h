// Files the game keeps for the player, read and replaced whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class FileReading { read, missing, unreadable };

// Reads the regular file at `path` into `text`, up to `limitBytes`: missing
// when there is nothing under the name, unreadable when it cannot be opened or
// read, is no regular file or holds more than the limit.
FileReading readWholeFile(const char* path, std::size_t limitBytes, std::string& text);

// Replaces the file at `path` with `text`, whole or not at all: on any failure
// the old file stays, and so does one we may read but not write. Keeps the old
// file's permissions. False when the file was not replaced.
bool replaceFileWhole(const char* path, std::string_view text);
