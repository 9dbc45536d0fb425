// A test player that reads the field and plays as a person would: it steers to
// meet the lowest UFO a shot can still reach, fires whenever a shot would hit,
// and keeps a way open past every UFO and bullet it sees coming.
#pragma once

// Sets the keys for the next play frame from what is on the field now.
void aimAndFire();

// Lets go of every key.
void releaseKeys();
