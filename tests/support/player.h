// A test player that reads the field and plays as a person would: it steers
// under the nearest UFO and fires when it is lined up.
#pragma once

// Sets the keys for the next play frame from what is on the field now.
void aimAndFire();

// Lets go of every key.
void releaseKeys();
