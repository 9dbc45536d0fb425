/*
 * Counts each bitmap and sample made through the wrapped load and create calls against its
 * destroys. The load wrappers hand each result to keepRecord, along with a label saying where it
 * came from. The destroy wrappers ask recordDestroyed, which counts the destroy on the latest
 * entry for that address and kind and lets the real destroy run only the first time. A second
 * destroy is therefore counted instead of freeing twice. unbalancedEntries then names each entry
 * that was destroyed zero times or several times.
 */
#include "resource_ledger.h"

#include <allegro.h>

#include <sstream>
#include <utility>

namespace headless {

Ledger ledger;

void recordMade(const void* resource, bool sample, std::string origin, bool fromFile) {
    // A failed load or create leaves no entry, so it can never show up as unbalanced.
    if (resource != nullptr) {
        ledger.entries.push_back({resource, sample, std::move(origin), 0, fromFile});
    }
}

bool recordDestroyed(const void* resource, bool sample) {
    if (resource == nullptr) {
        // A null pointer is neither counted nor logged, and the real destroy is still called with
        // it.
        return true;
    }
    // The latest entry counts: the library may hand a freed address out again.
    for (auto entry = ledger.entries.rbegin(); entry != ledger.entries.rend(); ++entry) {
        if (entry->resource == resource && entry->sample == sample) {
            // True only on the first destroy; a second one raises the count to 2 and skips the
            // real call.
            return ++entry->destroys == 1;
        }
    }
    std::ostringstream line;
    line << (sample ? "sample " : "bitmap ") << resource << " was never made here";
    // An address with no entry of its kind is logged as a stray and still destroyed for real.
    ledger.strays.push_back(line.str());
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

extern "C" {

BITMAP* __real_load_bitmap(const char*, RGB*);
void __real_destroy_bitmap(BITMAP*);
SAMPLE* __real_load_sample(const char*);
void __real_destroy_sample(SAMPLE*);

BITMAP* __wrap_load_bitmap(const char* path, RGB* palette) {
    return headless::keepRecord(
        __real_load_bitmap(path, palette), false, [path] { return std::string(path); },
        __real_destroy_bitmap, true);
}

void __wrap_destroy_bitmap(BITMAP* bitmap) {
    if (headless::recordDestroyed(bitmap, false)) {
        __real_destroy_bitmap(bitmap);
    }
}

SAMPLE* __wrap_load_sample(const char* path) {
    return headless::keepRecord(
        __real_load_sample(path), true, [path] { return std::string(path); }, __real_destroy_sample,
        true);
}

void __wrap_destroy_sample(SAMPLE* sample) {
    if (headless::recordDestroyed(sample, true)) {
        __real_destroy_sample(sample);
    }
}

}  // extern "C"
