// A pad's buttons and axes known by their input codes: which devices play,
// what each layout's stick, D-pad, triggers and buttons ask, and presses.
// Compiled on its own: the kernel's key codes and the library's share names.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "platform/pad.h"

namespace {

// Full deflection of an axis, used with either sign: stickPosition reads kFull as 128 and -kFull
// as -128, and the triggers rest at -kFull.
constexpr int kFull = 32767;

// The layouts as the joystick interface reports them (buttons in code order).
platform::Pad startAtSeven() {
    // An event's number is its index in these lists, so axis 6 is the hat's X and button 7 is
    // Start on this layout.
    return platform::padWithMaps(
        1, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y},
        {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE,
         BTN_THUMBL, BTN_THUMBR});
}

platform::Pad startAtNine() {
    // With the two trigger buttons at 6 and 7, Select moves to 8 and Start to 9, while South is
    // still 0.
    return platform::padWithMaps(
        2, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y},
        {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_TL2, BTN_TR2, BTN_SELECT,
         BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR});
}

// The D-pad as four buttons instead of a hat.
platform::Pad dpadButtons() {
    // With no hat axes, buttons 13 and 14 are the D-pad's left and right, and 11 is up.
    return platform::padWithMaps(
        3, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ},
        {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE,
         BTN_THUMBL, BTN_THUMBR, BTN_DPAD_UP, BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_DPAD_RIGHT});
}

// A cheap pad without gamepad codes: its first stick and button are the game's.
platform::Pad generic() {
    // The hat's X is axis 2 here, and button 0 (BTN_TRIGGER) is the one that fires.
    return platform::padWithMaps(4, {ABS_X, ABS_Y, ABS_HAT0X, ABS_HAT0Y},
                                 {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP});
}

// One event to feed the pad: a button when axis is false, with number as the index into the
// layout's list.
struct Held {
    bool axis;
    int number;
    int value;
};

// Aggregate initialisation fills these in order, so {true} asks left only, {false, true} asks
// right, and five values reach pausePressed.
struct Asked {
    bool left = false;
    bool right = false;
    bool fire = false;
    bool select = false;
    bool pausePressed = false;
};

// The same number means different things on different layouts: button 7 pauses with startAtSeven
// but is a trigger with startAtNine and asks nothing.
TEST(PadTest, WhatEachLayoutAsksByCodeNotByNumber) {
    // Triggers rest at the far end of their axis on every pad.
    const std::vector<Held> triggersAtRest = {{true, 2, -kFull}, {true, 5, -kFull}};
    struct Case {
        const char* name;
        platform::Pad (*layout)();
        std::vector<Held> held;
        Asked asked;
    };
    // The threshold cases show steering needs a position strictly past 90: stickValue(-91) asks
    // left and stickValue(-90) asks nothing.
    const Case cases[] = {
        {"at rest, triggers at their far end", startAtSeven, triggersAtRest, {}},
        {"left stick past the threshold",
         startAtSeven,
         {{true, 0, platform::stickValue(-91)}},
         {true}},
        {"left stick at the threshold", startAtSeven, {{true, 0, platform::stickValue(-90)}}, {}},
        {"left stick right", startAtSeven, {{true, 0, platform::stickValue(91)}}, {false, true}},
        {"hat left", startAtSeven, {{true, 6, -kFull}}, {true}},
        {"hat right", startAtSeven, {{true, 6, kFull}}, {false, true}},
        {"hat up steers nothing", startAtSeven, {{true, 7, -kFull}}, {}},
        {"triggers pulled steer nothing", startAtSeven, {{true, 2, kFull}, {true, 5, kFull}}, {}},
        {"right stick steers nothing", startAtSeven, {{true, 3, -kFull}, {true, 4, kFull}}, {}},
        {"south fires", startAtSeven, {{false, 0, 1}}, {false, false, true}},
        {"east does not fire", startAtSeven, {{false, 1, 1}}, {}},
        {"start pauses (7 on this pad)",
         startAtSeven,
         {{false, 7, 1}},
         {false, false, false, false, true}},
        {"select held", startAtSeven, {{false, 6, 1}}, {false, false, false, true}},
        {"south fires", startAtNine, {{false, 0, 1}}, {false, false, true}},
        {"start pauses (9 on this pad)", startAtNine, {{false, 9, 1}}, {0, 0, 0, 0, true}},
        {"7 is a trigger here: nothing", startAtNine, {{false, 7, 1}}, {}},
        {"select (8 here) held", startAtNine, {{false, 8, 1}}, {false, false, false, true}},
        {"D-pad button left", dpadButtons, {{false, 13, 1}}, {true}},
        {"D-pad button right", dpadButtons, {{false, 14, 1}}, {false, true}},
        {"D-pad up button steers nothing", dpadButtons, {{false, 11, 1}}, {}},
        {"generic: first stick steers", generic, {{true, 0, -kFull}}, {true}},
        {"generic: hat steers", generic, {{true, 2, kFull}}, {false, true}},
        {"generic: second axis steers nothing", generic, {{true, 1, kFull}}, {}},
        {"generic: first button fires", generic, {{false, 0, 1}}, {false, false, true}},
        {"generic: other buttons do nothing", generic, {{false, 1, 1}, {false, 3, 1}}, {}},
    };
    // Each case builds a fresh pad from its layout, so nothing held or pressed in one case carries
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Pad pad = c.layout();
        EXPECT_TRUE(platform::plays(pad));
        for (const Held& held : c.held) {
            // The final false marks these as live events, which can count as presses, rather than
            // the state read when the pad was opened.
            platform::applyPadEvent(pad, held.axis, held.number, held.value, false);
        }
        const platform::PadIntents intents =
            platform::takePadIntents(pad, platform::defaultPadButtons());
        EXPECT_EQ(intents.left, c.asked.left);
        EXPECT_EQ(intents.right, c.asked.right);
        EXPECT_EQ(intents.fire, c.asked.fire);
        EXPECT_EQ(intents.select, c.asked.select);
        EXPECT_EQ(intents.pausePressed, c.asked.pausePressed);
    }
}

// From these cases, a device plays only with at least one button and a way to steer: the first
// stick, a hat, or D-pad buttons; a right stick or a volume axis is not enough.
TEST(PadTest, ADeviceWithoutAButtonOrAWayToSteerDoesNotPlay) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> axes;
        std::vector<std::uint16_t> buttons;
        bool plays;
    };
    const Case cases[] = {
        {"motion sensors", {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}, {}, false},
        {"buttons, no axis", {}, {BTN_SOUTH, BTN_START}, false},
        {"a keyboard's volume knob", {ABS_VOLUME}, {BTN_TRIGGER}, false},
        {"gamepad buttons, only a right stick", {ABS_RX, ABS_RY}, {BTN_SOUTH}, false},
        {"gamepad buttons and a D-pad as buttons", {}, {BTN_SOUTH, BTN_DPAD_LEFT}, true},
        {"one stick, one button", {ABS_X, ABS_Y}, {BTN_TRIGGER}, true},
        {"a hat and gamepad buttons", {ABS_HAT0X, ABS_HAT0Y}, {BTN_SOUTH}, true},
    };
    for (const Case& c : cases) {
        // The first argument to padWithMaps is 0 here, since nothing in this test reads it.
        EXPECT_EQ(platform::plays(platform::padWithMaps(0, c.axes, c.buttons)), c.plays) << c.name;
    }
}

// A press is latched until takePadIntents takes it, then cleared; a release before the take does
// not lose it, and a repeated down value is not a new press.
TEST(PadTest, APressCountsOnceHoweverShortAndTheStateOnOpeningPressesNothing) {
    platform::Pad pad = startAtSeven();
    const platform::PadButtons buttons = platform::defaultPadButtons();
    // Start held when the pad was opened: no press.
    platform::applyPadEvent(pad, false, 7, 1, true);
    EXPECT_FALSE(platform::takePadIntents(pad, buttons).pausePressed);
    platform::applyPadEvent(pad, false, 7, 0, false);
    // Down and up before the game looks: one press, one shot's worth of fire.
    platform::applyPadEvent(pad, false, 7, 1, false);
    platform::applyPadEvent(pad, false, 7, 0, false);
    // Button 0 is South, so the quick tap yields fire in the same take as the pause.
    platform::applyPadEvent(pad, false, 0, 1, false);
    platform::applyPadEvent(pad, false, 0, 0, false);
    platform::PadIntents intents = platform::takePadIntents(pad, buttons);
    EXPECT_TRUE(intents.pausePressed);
    EXPECT_TRUE(intents.fire);
    intents = platform::takePadIntents(pad, buttons);
    EXPECT_FALSE(intents.pausePressed) << "a press counted twice";
    EXPECT_FALSE(intents.fire);
    // Held: one press, then nothing more.
    platform::applyPadEvent(pad, false, 7, 1, false);
    EXPECT_TRUE(platform::takePadIntents(pad, buttons).pausePressed);
    platform::applyPadEvent(pad, false, 7, 1, false);
    EXPECT_FALSE(platform::takePadIntents(pad, buttons).pausePressed);
    // Numbers past the device's own are ignored.
    platform::applyPadEvent(pad, false, 40, 1, false);
    platform::applyPadEvent(pad, true, 40, kFull, false);
    platform::applyPadEvent(pad, false, -1, 1, false);
}

TEST(PadTest, BoundButtonsReplaceTheDefaultsOnGamepadsOnly) {
    // The first list gives the buttons that fire and the second the ones that pause, as the west
    // and select presses below show.
    const platform::PadButtons bound = {{BTN_EAST, BTN_WEST}, {BTN_SELECT}};
    platform::Pad pad = startAtSeven();
    platform::applyPadEvent(pad, false, 0, 1, false);  // south: no longer fire
    EXPECT_FALSE(platform::takePadIntents(pad, bound).fire);
    platform::applyPadEvent(pad, false, 3, 1, false);  // west
    platform::applyPadEvent(pad, false, 6, 1, false);  // select
    const platform::PadIntents intents = platform::takePadIntents(pad, bound);
    EXPECT_TRUE(intents.fire);
    EXPECT_TRUE(intents.pausePressed);
    // A generic pad keeps its first button as fire even though BTN_TRIGGER is not in the bound
    // list.
    platform::Pad cheap = generic();
    platform::applyPadEvent(cheap, false, 0, 1, false);
    EXPECT_TRUE(platform::takePadIntents(cheap, bound).fire) << "a generic pad's first button";
}

// stickPosition maps an axis value onto -128..128, and stickValue gives, for each position, the
// smallest value in size that reads as that position.
TEST(PadTest, StickValuesAndPositionsConvertBothWays) {
    EXPECT_EQ(platform::stickPosition(kFull), 128);
    EXPECT_EQ(platform::stickPosition(-kFull), -128);
    EXPECT_EQ(platform::stickPosition(0), 0);
    for (int position = -128; position <= 128; ++position) {
        const int value = platform::stickValue(position);
        ASSERT_EQ(platform::stickPosition(value), position) << position;
        // The smallest such value: one less in size reads one less.
        if (position != 0) {
            // For position 1, value - 1 must read 0; for -1, value + 1 must read 0, so every
            // position begins exactly at its value.
            const int smaller = position > 0 ? value - 1 : value + 1;
            ASSERT_EQ(platform::stickPosition(smaller), position > 0 ? position - 1 : position + 1)
                << position;
        }
    }
}

// The names match exactly: case, spelling and spaces all count, so "south" and "Start " fail, and
// so does the empty string.
TEST(PadTest, ButtonNamesAreTheChoicesFilesAndExact) {
    const std::vector<std::string> names = {
        "South",        "East",   "North", "West", "LeftShoulder", "RightShoulder", "LeftTrigger",
        "RightTrigger", "Select", "Start", "Mode", "LeftStick",    "RightStick"};
    // Each name must give a code and that code must give the same name back.
    for (const std::string& name : names) {
        const auto code = platform::padButtonNamed(name);
        ASSERT_TRUE(code.has_value()) << name;
        EXPECT_EQ(platform::padButtonName(*code), name);
    }
    EXPECT_EQ(platform::padButtonNamed("South"), BTN_SOUTH);
    EXPECT_EQ(platform::padButtonNamed("Start"), BTN_START);
    for (const char* unknown : {"south", "A", "Cross", "", "Start "}) {
        EXPECT_FALSE(platform::padButtonNamed(unknown).has_value()) << '"' << unknown << '"';
    }
    // A code with no name among the thirteen, such as BTN_TRIGGER, gives "?".
    EXPECT_EQ(platform::padButtonName(BTN_TRIGGER), "?");
}

}  // namespace
