// Lives and the between-lives sequence: "READY!" or "GAME OVER." for 126
// frames, then the re-entry takes a ship away and clears the field.
#pragma once

struct BITMAP;

// Slot 3 of the between-lives frame: the message, or the re-entry event.
void showMessageOrReenter(BITMAP* target);
void reenterShip();
