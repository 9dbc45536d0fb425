// A small reader for the replay tool's log: one JSON value, read whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Kind { null, boolean, number, text, array, object };

    Kind kind = Kind::null;
    bool flag = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;                            // an array's
    std::vector<std::pair<std::string, JsonValue>> members;  // an object's, in order

    // The member of that name, or a null value when there is none.
    const JsonValue& operator[](std::string_view name) const;
    // The array's item, or a null value past its end.
    const JsonValue& operator[](std::size_t index) const;
    int asInt() const { return static_cast<int>(number); }
};

// Reads one JSON value; throws std::runtime_error when the text is not one.
JsonValue parseJson(std::string_view text);
