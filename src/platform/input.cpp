#include "platform/input.h"

#include <allegro.h>

#include "platform/system.h"

void pollInput() {
    platform::pickUpPendingInput();
    poll_keyboard();
    poll_joystick();
}
