/*
 * A small JSON reader for tests. parseJson runs Reader::readValue over the text, which reads one
 * value recursively with one character of lookahead. It throws std::runtime_error naming the
 * offset of the first error. The resulting JsonValue tree is read with operator[], which hands
 * back a shared empty value for an absent name or index, so lookups chain without checks.
 */
#include "json_value.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace {

// Returned by both lookups when nothing matches, so a chain such as value["a"][0] stays valid.
const JsonValue kMissing;

struct Reader {
    std::string_view text;
    std::size_t at = 0;

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string(what) + " at offset " + std::to_string(at));
    }
    void skipSpace() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    }
    // Skips space first and gives '\0' at the end of the text, which parseJson takes as nothing
    // left.
    char peek() {
        skipSpace();
        return at < text.size() ? text[at] : '\0';
    }
    void expect(char c) {
        if (peek() != c) {
            fail("unexpected character");
        }
        ++at;
    }
    // No space is skipped here: readValue calls peek first, so `at` already stands on the word.
    bool takeWord(std::string_view word) {
        if (text.substr(at, word.size()) != word) {
            return false;
        }
        at += word.size();
        return true;
    }

    std::string readText() {
        expect('"');
        std::string result;
        while (at < text.size() && text[at] != '"') {
            // The character after a backslash is kept as it stands, so an escaped quote does not
            // end the text.
            if (text[at] == '\\') {
                ++at;
                if (at >= text.size()) {
                    fail("unfinished escape");
                }
            }
            result += text[at++];
        }
        expect('"');
        return result;
    }

    JsonValue readValue() {
        JsonValue value;
        char c = peek();
        if (c == '{') {
            value.kind = JsonValue::Kind::object;
            ++at;
            while (peek() != '}') {
                // A member's name must be a quoted text. Members keep their order, and repeated
                // names are all kept.
                std::string name = readText();
                expect(':');
                value.members.emplace_back(std::move(name), readValue());
                // A value not followed by a comma ends the list, and the expect below then demands
                // the closing brace.
                if (peek() != ',') {
                    break;
                }
                ++at;
            }
            expect('}');
        } else if (c == '[') {
            value.kind = JsonValue::Kind::array;
            ++at;
            while (peek() != ']') {
                value.items.push_back(readValue());
                if (peek() != ',') {
                    break;
                }
                ++at;
            }
            expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::Kind::text;
            value.text = readText();
        } else if (takeWord("true")) {
            value.kind = JsonValue::Kind::boolean;
            value.flag = true;
        } else if (takeWord("false")) {
            value.kind = JsonValue::Kind::boolean;
        } else if (takeWord("null")) {
            value.kind = JsonValue::Kind::null;
        } else {
            // The text is always held in a string, so strtod stops at its end.
            const char* start = text.data() + at;
            char* end = nullptr;
            value.kind = JsonValue::Kind::number;
            // strtod reads the longest number it can, and nothing read means no value starts here.
            value.number = std::strtod(start, &end);
            if (end == start) {
                fail("not a value");
            }
            at += static_cast<std::size_t>(end - start);
        }
        return value;
    }
};

}  // namespace

const JsonValue& JsonValue::operator[](std::string_view name) const {
    // Linear search in member order, so with repeated names the first one wins.
    for (const auto& [memberName, member] : members) {
        if (memberName == name) {
            return member;
        }
    }
    return kMissing;
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
    return index < items.size() ? items[index] : kMissing;
}

JsonValue parseJson(std::string_view text) {
    Reader reader{text};
    JsonValue value = reader.readValue();
    // Anything but space after the value makes the whole text fail.
    if (reader.peek() != '\0') {
        reader.fail("text after the value");
    }
    return value;
}
