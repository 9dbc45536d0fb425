// Kept choices written off the frame: the frame hands its latest choices over
// and goes on; a thread of the store's own writes them, with the wait for the
// disk, and of several handed over while it wrote only the latest.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "store/choices.h"

// The file and the choices to keep in it.
struct ChoicesToKeep {
    std::string path;
    Choices choices;
};

// Between the threads that keep choices and the one that writes them.
struct ChoicesHandOff {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<ChoicesToKeep> latest;  // handed over, not yet taken
    bool writing = false;                 // taken, not yet written
    bool closing = false;                 // the writer ends once nothing is left
};

// Gives the writer `kept`, in the place of any it has not taken yet.
void handOver(ChoicesHandOff& handOff, ChoicesToKeep kept);
// The writer's wait for the latest choices handed over; empty once it is
// closing with nothing left. The writer calls doneWriting after each.
std::optional<ChoicesToKeep> takeLatest(ChoicesHandOff& handOff);
void doneWriting(ChoicesHandOff& handOff);
// Returns once the writer has written everything handed over.
void waitUntilWritten(ChoicesHandOff& handOff);
