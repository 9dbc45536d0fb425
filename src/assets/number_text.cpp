/*
 * Fills NumberText and TextLine inside their fixed buffers without the heap: to_chars writes a
 * number, memcpy adds each appended piece.
 */
#include "assets/number_text.h"

#include <charconv>
#include <cstring>

NumberText::NumberText(int value) {
    std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    length = static_cast<std::size_t>(result.ptr - digits);
}

TextLine& TextLine::append(std::string_view piece) {
    std::size_t room = sizeof text - length;
    // The piece is cut to the room left, which is 0 once the line is full.
    std::size_t count = piece.size() < room ? piece.size() : room;
    std::memcpy(text + length, piece.data(), count);
    length += count;
    return *this;
}
