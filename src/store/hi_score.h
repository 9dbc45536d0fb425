// The best score, kept between runs as decimal text in "hi.dat".
#pragma once

#include <optional>
#include <string_view>

// Parses the file's text as the reader accepts it: leading white space, an
// optional sign, digits up to the first non-digit; empty when there is no
// number or it lies outside the signed 32-bit range.
std::optional<int> parseHiScore(std::string_view text);

// The best score the file holds: 10000 when it cannot be opened or read or is
// no regular file, `current` when it holds no usable number in its first 16 MiB.
int readHiScore(int current);
// Replaces the file with `hiScore`, whole or not at all: on any failure the
// old file stays.
void writeHiScore(int hiScore);
