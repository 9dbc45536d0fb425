// The pads plugged into the machine, read through Linux's joystick interface
// (/dev/input/js*) by the frame itself, without a thread or a wait. The
// headless build scripts them instead.
#pragma once

#include <vector>

#include "platform/pad.h"

namespace platform {

// At start-up: opens the pads plugged in now into `pads` and watches for those
// plugged in later. Without the folder or the permission to read it: no pads,
// no message.
void watchPads(std::vector<Pad>& pads);
void stopWatchingPads();

// Brings `pads` up to date: those plugged in since are added, the events of
// each applied, those unplugged taken out. Whether one of those that went away
// played. Never waits; touches the heap only when a pad comes or goes.
bool updatePads(std::vector<Pad>& pads);

}  // namespace platform
