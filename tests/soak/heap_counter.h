// Counts the process's heap calls while a test has counting on: the malloc
// family is replaced for the whole executable, the game library included.
#pragma once

struct HeapCalls {
    long allocations = 0;  // malloc, calloc, realloc and the aligned forms
    long releases = 0;     // free of a non-null pointer
};

// Starts a fresh count; calls made by any thread from here on are counted.
void startCountingHeapCalls();
// Stops counting and returns what was counted since the start.
HeapCalls stopCountingHeapCalls();
