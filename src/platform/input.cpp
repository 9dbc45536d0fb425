#include "platform/input.h"

#include <allegro.h>

#include <atomic>

#include "platform/system.h"

namespace platform {

namespace {

// Raised from the library's X thread, read by the frame.
std::atomic<bool> closePressed{false};

void onCloseButton() {
    closePressed = true;
}

}  // namespace

void pollInput() {
    platform::pickUpPendingInput();
    poll_keyboard();
}

void listenForCloseButton() {
    set_close_button_callback(onCloseButton);
}

bool closeButtonPressed() {
    return closePressed;
}

}  // namespace platform
