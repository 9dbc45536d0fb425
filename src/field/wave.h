// Waves and levels: 30 UFOs to destroy a wave, then a 400-frame wave-end phase,
// then the bonus is paid and the next, harder wave begins.
#pragma once

struct BITMAP;

// The wave slot of the play frame: the end check, then the UFO phase or the
// wave-end phase.
void updateWave(BITMAP* target);
// Called by the collision step when a shot has destroyed the wave's last UFO.
void endWave();
// The next wave event, at the end of the wave-end phase.
void startNextWave();
// What every event that resets the field does to it: each UFO parked with its
// bullets, and the claws gone.
void clearUfosAndClaws();
