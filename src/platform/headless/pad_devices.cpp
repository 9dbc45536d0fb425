// The pads of the headless build: those the script holds, as the joystick
// interface would show them to the game.
#include <linux/input-event-codes.h>

#include <algorithm>

#include "platform/headless/headless.h"
#include "platform/pad_devices.h"

namespace headless {

// Returns the scripted pad with id 0, or adds one with axes X and Y and buttons south, D-pad left
// and D-pad right, all at rest. The reference can go stale when script.pads grows later.
ScriptedPad& firstJoystick() {
    for (ScriptedPad& pad : script.pads) {
        if (pad.id == 0) {
            return pad;
        }
    }
    ScriptedPad pad;
    pad.axisCodes = {ABS_X, ABS_Y};
    pad.buttonCodes = {BTN_SOUTH, BTN_DPAD_LEFT, BTN_DPAD_RIGHT};
    pad.axes.assign(pad.axisCodes.size(), 0);
    pad.buttons.assign(pad.buttonCodes.size(), false);
    script.pads.push_back(pad);
    return script.pads.back();
}

void holdFirstJoystick(int stickPosition, bool left, bool right, bool button) {
    ScriptedPad& pad = firstJoystick();
    // Only axis 0 is set; the Y axis keeps its value.
    pad.axes[0] = platform::stickValue(stickPosition);
    // The order must match buttonCodes in firstJoystick: south, then left, then right.
    pad.buttons = {button, left, right};
}

}  // namespace headless

namespace platform {

void watchPads(std::vector<Pad>& pads) {
    // The flag is set before the update, so that this first call opens every scripted pad at once.
    headless::script.watchingPads = true;
    updatePads(pads);
}

void stopWatchingPads() {
    headless::script.watchingPads = false;
}

bool updatePads(std::vector<Pad>& pads) {
    const std::vector<headless::ScriptedPad>& scripted = headless::script.pads;
    auto find = [&](int id) {
        return std::find_if(scripted.begin(), scripted.end(),
                            [id](const headless::ScriptedPad& pad) { return pad.id == id; });
    };
    // This drops every pad while not watching, and otherwise drops the pads whose id has left the
    // script; remove_if keeps the survivors in order.
    const auto gone = std::remove_if(pads.begin(), pads.end(), [&](const Pad& pad) {
        return !headless::script.watchingPads || find(pad.id) == scripted.end();
    });
    // The result reports only removals, not pads newly plugged.
    const bool lost = gone != pads.end();
    pads.erase(gone, pads.end());
    if (!headless::script.watchingPads) {
        return lost;
    }
    for (const headless::ScriptedPad& source : scripted) {
        auto pad = std::find_if(pads.begin(), pads.end(),
                                [&source](const Pad& open) { return open.id == source.id; });
        const bool plugged = pad == pads.end();
        if (plugged) {
            Pad fresh = padWithMaps(source.id, source.axisCodes, source.buttonCodes);
            // A pad that plays rejects never joins pads, so it is tried again on every update.
            if (!plays(fresh)) {
                continue;
            }
            pads.push_back(std::move(fresh));
            // push_back may move the vector's storage, so the iterator is taken again, pointing at
            // the new last pad.
            pad = pads.end() - 1;
        }
        // The events of what changed, or on plugging in the state it starts in.
        for (std::size_t number = 0; number < source.axes.size(); ++number) {
            // A pad just plugged in gets an event for every axis and button, even for those at 0
            // or released, flagged with plugged.
            if (plugged || pad->axes[number] != source.axes[number]) {
                applyPadEvent(*pad, true, static_cast<int>(number), source.axes[number], plugged);
            }
        }
        for (std::size_t number = 0; number < source.buttons.size(); ++number) {
            if (plugged || pad->buttons[number] != source.buttons[number]) {
                applyPadEvent(*pad, false, static_cast<int>(number), source.buttons[number],
                              plugged);
            }
        }
    }
    return lost;
}

}  // namespace platform
