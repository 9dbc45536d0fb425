// The keys and pad buttons of the player's choices, as the controls know them.
#pragma once

#include <string>

#include "platform/controls.h"
#include "store/choices.h"

// What each binding of `choices` names. A line with a name that no key or
// button has is reported on standard error, naming the file at `path` and
// the line, and that action keeps its own keys or buttons.
platform::ControlMap controlMapOf(const Choices& choices, const std::string& path);
