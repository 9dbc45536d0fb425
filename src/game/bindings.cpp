/*
 * Builds the controls' key and pad-button map from the player's choices, starting from the default
 * map and replacing one list for each table row. Each binding's names are looked up in turn. The
 * first name that matches nothing prints a line to standard error and leaves that action's default
 * list, while the other actions still take their choices.
 */
#include "game/bindings.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Which binding goes to which list of the controls; a row each.
struct KeyBinding {
    // The two member pointers pair a Choices binding with the ControlMap list it fills.
    Binding Choices::*binding;
    std::vector<int> platform::ControlMap::*keys;
};
struct ButtonBinding {
    Binding Choices::*binding;
    std::vector<std::uint16_t> platform::PadButtons::*buttons;
};

constexpr KeyBinding kKeyBindings[] = {
    {&Choices::fireKeys, &platform::ControlMap::fireKeys},
    {&Choices::leftKeys, &platform::ControlMap::leftKeys},
    {&Choices::rightKeys, &platform::ControlMap::rightKeys},
    {&Choices::pauseKeys, &platform::ControlMap::pauseKeys},
};
constexpr ButtonBinding kButtonBindings[] = {
    {&Choices::fireButtons, &platform::PadButtons::fire},
    {&Choices::pauseButtons, &platform::PadButtons::pause},
};

// The file's name of the binding's line: "fire", "pause button", ...
const char* lineName(Binding Choices::*binding) {
    // kChoiceLines gives each binding's name in the choices file; a binding missing from it is
    // reported as "?".
    for (const ChoiceLine& line : kChoiceLines) {
        if (line.binding == binding) {
            return line.name;
        }
    }
    return "?";
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // A space goes before every name but the first, so {"a", "b"} gives "a b".
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// The codes of every name on the binding's line, or none where one names
// nothing (reported).
template <typename Code, typename Lookup>
std::optional<std::vector<Code>> resolve(const Choices& choices, Binding Choices::*field,
                                         Lookup lookup, const char* namesOf,
                                         const std::string& path) {
    const Binding& binding = choices.*field;
    std::vector<Code> codes;
    for (const std::string& name : binding.names) {
        const auto code = lookup(name);
        if (!code) {
            // A default-built Choices supplies the names that the message says the action keeps.
            const Choices defaults;
            std::fprintf(stderr, "quasarkin: %s line %d: no %s is called \"%s\"; %s keeps %s\n",
                         path.c_str(), binding.line, namesOf, name.c_str(), lineName(field),
                         joined((defaults.*field).names).c_str());
            // One bad name drops the whole line, so a line with one good and one bad key keeps
            // neither.
            return std::nullopt;
        }
        // The looked-up value is cast to the list's element type, int for keys and std::uint16_t
        // for buttons.
        codes.push_back(static_cast<Code>(*code));
    }
    return codes;
}

}  // namespace

platform::ControlMap controlMapOf(const Choices& choices, const std::string& path) {
    platform::ControlMap map = platform::defaultControlMap();
    for (const KeyBinding& row : kKeyBindings) {
        // Only a resolved list is assigned; nullopt leaves the default in place. A binding with no
        // names resolves to an empty vector and so empties that action's keys.
        if (auto keys = resolve<int>(choices, row.binding, platform::keyNamed, "key", path)) {
            map.*row.keys = *keys;
        }
    }
    for (const ButtonBinding& row : kButtonBindings) {
        if (auto buttons = resolve<std::uint16_t>(choices, row.binding, platform::padButtonNamed,
                                                  "pad button", path)) {
            // Pad buttons sit one level deeper, in map.buttons.
            map.buttons.*row.buttons = *buttons;
        }
    }
    return map;
}
