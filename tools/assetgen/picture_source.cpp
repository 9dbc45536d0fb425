// A picture source is a text file of lines, read top to bottom:
//
//   # a comment                 a '#' starts a comment to the end of a command line;
//                               blank lines and comments are skipped between commands
//   palette                     empties the palette
//   colour C R G B              character C stands for the colour R G B (each 0..255);
//                               a later line for C changes it for what follows
//   colour C mask               character C is transparent (the mask colour, magenta)
//   picture PATH W H            the next H lines are the rows of a W x H picture, each
//                               exactly W palette characters; it is written to PATH
//   cell NAME W H               the next H lines are one cell of a strip: cells line up
//                               from left to right and share one height
//   sheet PATH                  writes the strip in the current palette; a cell after a
//                               sheet starts a new strip, so one strip can be written in
//                               several palettes (the font sheets are made that way)
//
// Grid rows are taken as they are: no comments or blanks inside a grid.
#include "picture_source.h"

#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr int kLargestSide = 1024;  // pixels, for a picture and for a whole strip

struct Fault {
    int line;
    std::string message;
};

struct GridRow {
    std::string text;
    int line;
};

struct Cell {
    int width;
    int height;
    std::vector<GridRow> rows;
};

using Palette = std::array<std::optional<Rgb>, 128>;

struct SourceReader {
    std::string file;
    std::istream& in;
    std::vector<Picture>& pictures;
    std::string extension;
    int line = 0;
    Palette palette{};
    std::vector<Cell> strip{};
    int stripLine = 0;  // where the strip's first cell is
    bool stripWritten = false;
};

bool readLine(SourceReader& reader, std::string& text) {
    if (!std::getline(reader.in, text)) {
        return false;
    }
    ++reader.line;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    return true;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word && word[0] != '#';) {
        words.push_back(word);
    }
    return words;
}

void requireWords(const SourceReader& reader, const std::vector<std::string>& words,
                  std::size_t count, const char* usage) {
    if (words.size() != count) {
        throw Fault{reader.line, std::string("expected '") + usage + "'"};
    }
}

int readNumber(const SourceReader& reader, const std::string& word, int low, int high,
               const char* what) {
    int value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
        throw Fault{reader.line, std::string(what) + " must be a whole number from " +
                                     std::to_string(low) + " to " + std::to_string(high) +
                                     ", not '" + word + "'"};
    }
    return value;
}

std::string describe(char c) {
    if (c == ' ') {
        return "a space";
    }
    if (std::isgraph(static_cast<unsigned char>(c))) {
        return std::string("'") + c + "'";
    }
    return "byte " + std::to_string(static_cast<unsigned char>(c));
}

// The game draws at 16 bits, where 5 bits of red and blue and 6 of green are kept.
bool turnsIntoMask(const Rgb& colour) {
    return colour.red >> 3 == kMaskRgb.red >> 3 && colour.green >> 2 == kMaskRgb.green >> 2 &&
           colour.blue >> 3 == kMaskRgb.blue >> 3;
}

void readColour(SourceReader& reader, const std::vector<std::string>& words) {
    if (words.size() != 3) {
        requireWords(reader, words, 5, "colour C R G B' or 'colour C mask");
    }
    const std::string& name = words[1];
    if (name.size() != 1 || !std::isgraph(static_cast<unsigned char>(name[0]))) {
        throw Fault{reader.line,
                    "a palette character is one visible character, not '" + name + "'"};
    }
    Rgb colour = kMaskRgb;
    if (words.size() == 3) {
        if (words[2] != "mask") {
            throw Fault{reader.line, "expected 'colour C mask', not '" + words[2] + "'"};
        }
    } else {
        colour = {readNumber(reader, words[2], 0, 255, "red"),
                  readNumber(reader, words[3], 0, 255, "green"),
                  readNumber(reader, words[4], 0, 255, "blue")};
        if (turnsIntoMask(colour)) {
            throw Fault{reader.line, "this colour is the mask colour at 16 bits: write 'colour " +
                                         name + " mask' or move it off magenta"};
        }
    }
    reader.palette[static_cast<unsigned char>(name[0])] = colour;
}

std::string readPath(const SourceReader& reader, const std::string& path) {
    const std::string& extension = reader.extension;
    bool rightKind = path.size() > extension.size() &&
                     path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
    if (!rightKind || path.front() == '/' || path.find("..") != std::string::npos ||
        path.find('\\') != std::string::npos) {
        throw Fault{reader.line, "'" + path + "' must be a " + extension +
                                     " path inside the output directory, like sprites/ufo/ufo1" +
                                     extension};
    }
    return path;
}

Cell readGrid(SourceReader& reader, const std::vector<std::string>& words) {
    Cell cell{};
    cell.width = readNumber(reader, words[2], 1, kLargestSide, "width");
    cell.height = readNumber(reader, words[3], 1, kLargestSide, "height");
    int headerLine = reader.line;
    std::string text;
    for (int row = 0; row < cell.height; ++row) {
        if (!readLine(reader, text)) {
            throw Fault{headerLine, "expected " + std::to_string(cell.height) +
                                        " rows, the file ends after " + std::to_string(row)};
        }
        if (static_cast<int>(text.size()) != cell.width) {
            throw Fault{reader.line, "row is " + std::to_string(text.size()) + " wide, expected " +
                                         std::to_string(cell.width)};
        }
        cell.rows.push_back({text, reader.line});
    }
    return cell;
}

// Paints the cell into the picture with its left edge at column left.
void paintCell(const Palette& palette, const Cell& cell, int left, Picture& picture) {
    for (int y = 0; y < cell.height; ++y) {
        const GridRow& row = cell.rows[y];
        for (int x = 0; x < cell.width; ++x) {
            unsigned char c = static_cast<unsigned char>(row.text[x]);
            if (c >= palette.size() || !palette[c]) {
                throw Fault{row.line, describe(row.text[x]) + " at column " +
                                          std::to_string(x + 1) + " is not in the palette"};
            }
            picture.pixels[y * picture.width + left + x] = *palette[c];
        }
    }
}

Picture emptyPicture(const SourceReader& reader, int line, const std::string& path, int width,
                     int height) {
    Picture picture;
    picture.path = path;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    picture.origin = reader.file + ":" + std::to_string(line);
    return picture;
}

void readPicture(SourceReader& reader, const std::vector<std::string>& words) {
    requireWords(reader, words, 4, "picture PATH W H");
    std::string path = readPath(reader, words[1]);
    int line = reader.line;
    Cell cell = readGrid(reader, words);
    Picture picture = emptyPicture(reader, line, path, cell.width, cell.height);
    paintCell(reader.palette, cell, 0, picture);
    reader.pictures.push_back(picture);
}

void readCell(SourceReader& reader, const std::vector<std::string>& words) {
    requireWords(reader, words, 4, "cell NAME W H");
    if (reader.stripWritten) {
        reader.strip.clear();
        reader.stripWritten = false;
    }
    int line = reader.line;
    Cell cell = readGrid(reader, words);
    int width = cell.width;
    for (const Cell& before : reader.strip) {
        if (before.height != cell.height) {
            throw Fault{line, "cell is " + std::to_string(cell.height) +
                                  " tall, the cells before it are " +
                                  std::to_string(before.height)};
        }
        width += before.width;
    }
    if (width > kLargestSide) {
        throw Fault{line, "the strip grows wider than " + std::to_string(kLargestSide)};
    }
    if (reader.strip.empty()) {
        reader.stripLine = line;
    }
    reader.strip.push_back(cell);
}

void readSheet(SourceReader& reader, const std::vector<std::string>& words) {
    requireWords(reader, words, 2, "sheet PATH");
    std::string path = readPath(reader, words[1]);
    if (reader.strip.empty()) {
        throw Fault{reader.line, "a sheet needs cells before it"};
    }
    int width = 0;
    for (const Cell& cell : reader.strip) {
        width += cell.width;
    }
    Picture sheet = emptyPicture(reader, reader.line, path, width, reader.strip.front().height);
    int left = 0;
    for (const Cell& cell : reader.strip) {
        paintCell(reader.palette, cell, left, sheet);
        left += cell.width;
    }
    reader.pictures.push_back(sheet);
    reader.stripWritten = true;
}

void readSource(SourceReader& reader) {
    std::string text;
    while (readLine(reader, text)) {
        std::vector<std::string> words = splitWords(text);
        if (words.empty()) {
            continue;
        }
        const std::string& command = words[0];
        if (command == "palette") {
            requireWords(reader, words, 1, "palette");
            reader.palette = Palette{};
        } else if (command == "colour") {
            readColour(reader, words);
        } else if (command == "picture") {
            readPicture(reader, words);
        } else if (command == "cell") {
            readCell(reader, words);
        } else if (command == "sheet") {
            readSheet(reader, words);
        } else {
            throw Fault{reader.line, "unknown command '" + command +
                                         "' (palette, colour, picture, cell or sheet)"};
        }
    }
    if (!reader.strip.empty() && !reader.stripWritten) {
        throw Fault{reader.stripLine, "these cells are never written by a sheet"};
    }
}

}  // namespace

std::string readPictureSource(const std::string& file, std::vector<Picture>& pictures,
                              const std::string& extension) {
    std::ifstream in(file);
    if (!in) {
        return file + ": cannot be read";
    }
    std::vector<Picture> made;
    SourceReader reader{file, in, made, extension};
    try {
        readSource(reader);
    } catch (const Fault& fault) {
        return file + ":" + std::to_string(fault.line) + ": " + fault.message;
    }
    pictures.insert(pictures.end(), made.begin(), made.end());
    return {};
}
