// The pads plugged into the machine, read through Linux's joystick interface
// (/dev/input/js*) by the frame itself, without a thread or a wait. The
// headless build scripts them instead.
#pragma once

#include <vector>

#include "platform/pad.h"

namespace platform {

// Opens the pads plugged in now and watches for those plugged in later.
// Without the folder or the permission to read it: no pads, no message.
void watchPads();
void stopWatchingPads();

// Brings `pads` up to date: those plugged in since are added, the events of
// each applied, those unplugged taken out. Whether one of those that went away
// played. Never waits.
bool updatePads(std::vector<Pad>& pads);

}  // namespace platform
