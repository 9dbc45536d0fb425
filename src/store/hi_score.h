// The best score, kept between runs as decimal text in "hi.dat".
#pragma once

#include <optional>
#include <string_view>

// Parses the file's text as the reader accepts it: leading white space, an
// optional sign, digits up to the first non-digit; empty when there is no
// number or it lies outside the signed 32-bit range.
std::optional<int> parseHiScore(std::string_view text);

// Sets game.hiScore: 10000 when the file cannot be opened or read or is no
// regular file, unchanged when it holds no usable number in its first 16 MiB.
void readHiScore();
// Replaces the file whole or not at all: on any failure the old file stays.
void writeHiScore();
