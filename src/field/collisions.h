// Every hit test of the play field and what it does: shots destroy UFOs,
// bullets and ramming UFOs destroy the ship, the ship catches claws. Also the
// hi-score and the extra lives.
#pragma once

// The collision step, last in the UFO phase: shots against UFOs with the
// bullets against the ship folded in, then the ram test, then the catch test.
void resolveHits();
// The ship catches the claws it touches, while it is not exploding.
void catchClaws();
// First step of the common tail of play and between-lives frames.
void updateHiScoreAndLives();
