/*
 * Keeps the ledger that the headless wraps fill. Each bitmap or sample made is appended, and each
 * destroy is counted against the latest entry with that address and kind. Destroys of addresses
 * never recorded go to strays. unbalancedEntries lists every entry not destroyed exactly once.
 */
#include "platform/headless/resource_ledger.h"

#include <sstream>
#include <utility>

namespace headless {

Ledger ledger;

void recordMade(const void* resource, bool sample, std::string origin, bool fromFile) {
    // A null result means the creation failed, so nothing is recorded.
    if (resource != nullptr) {
        ledger.entries.push_back({resource, sample, std::move(origin), 0, fromFile});
    }
}

bool recordDestroyed(const void* resource, bool sample) {
    if (resource == nullptr) {
        return true;
    }
    // The latest entry counts: the library may hand a freed address out again.
    for (auto entry = ledger.entries.rbegin(); entry != ledger.entries.rend(); ++entry) {
        if (entry->resource == resource && entry->sample == sample) {
            // True only on the first destroy; a repeat returns false so that the caller does not
            // free the memory again.
            return ++entry->destroys == 1;
        }
    }
    std::ostringstream line;
    line << (sample ? "sample " : "bitmap ") << resource << " was never made here";
    ledger.strays.push_back(line.str());
    // Unknown resources still count as a first destroy, so the caller frees them.
    return true;
}

std::string unbalancedEntries() {
    std::ostringstream lines;
    for (const LedgerEntry& entry : ledger.entries) {
        if (entry.destroys != 1) {
            lines << entry.origin << ": destroyed " << entry.destroys << " times\n";
        }
    }
    return lines.str();
}

}  // namespace headless
