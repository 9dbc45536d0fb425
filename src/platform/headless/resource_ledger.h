// Every bitmap and sample made or loaded through the library, and how often
// each was destroyed: the headless build's wraps of the creating and destroying
// calls keep it, so that a test can show each one goes exactly once. Its
// entries of files also tell in which order the game loaded them.
#pragma once

#include <string>
#include <vector>

namespace headless {

struct LedgerEntry {
    const void* resource;
    bool sample;         // a SAMPLE; a BITMAP otherwise
    std::string origin;  // the file it came from, or the call and size that made it
    int destroys;
    bool fromFile;  // origin is the path the game gave the library's loader
};

struct Ledger {
    std::vector<LedgerEntry> entries;  // in the order they were made
    // Destroys of something this ledger never saw made, one line each.
    std::vector<std::string> strays;
};

extern Ledger ledger;

void recordMade(const void* resource, bool sample, std::string origin, bool fromFile = false);

// recordMade for a wrap that has just made `made`, naming it with origin().
// Should the record itself run out of memory (a test may fail any
// allocation), the resource goes back at once, so that nothing leaks.
template <typename Resource, typename Origin>
Resource* keepRecord(Resource* made, bool sample, Origin origin, void (*giveBack)(Resource*),
                     bool fromFile = false) {
    try {
        recordMade(made, sample, origin(), fromFile);
    } catch (...) {
        if (made != nullptr) {
            giveBack(made);
        }
        throw;
    }
    return made;
}

// Counts a destroy. Returns false when the resource was destroyed before, so
// that the caller leaves the library's memory alone the second time.
bool recordDestroyed(const void* resource, bool sample);

// Entries not destroyed exactly once, a line each; empty when all were.
std::string unbalancedEntries();

}  // namespace headless
