// Text built in fixed buffers, so that drawing numbers every frame never
// touches the heap.
#pragma once

#include <cstddef>
#include <string_view>

// An integer as decimal text, as a string stream writes it by default: no
// padding, no grouping, a leading "-" for a negative value.
struct NumberText {
    explicit NumberText(int value);
    std::string_view view() const { return {digits, length}; }

    char digits[12];  // "-2147483648" is the longest
    std::size_t length = 0;
};

// A line joined from pieces; what does not fit is cut off.
struct TextLine {
    TextLine& append(std::string_view piece);
    std::string_view view() const { return {text, length}; }

    char text[64];
    std::size_t length = 0;
};
