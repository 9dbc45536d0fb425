/*
 * Replaces operator new through the linker wrap: each call bumps the counter, and the call whose
 * index equals the failing mark throws std::bad_alloc instead of allocating.
 */
#include "failing_new.h"

#include <cstddef>
#include <new>

extern "C" void* __real__Znwm(std::size_t size);

namespace {

long allocations = 0;
long failing = -1;

}  // namespace

extern "C" void* __wrap__Znwm(std::size_t size) {
    if (allocations++ == failing) {
        throw std::bad_alloc();
    }
    return __real__Znwm(size);
}

namespace failing_new {

long count() {
    return allocations;
}

void failAt(long index) {
    failing = allocations + index;
}

void reset() {
    allocations = 0;
    failing = -1;
}

}  // namespace failing_new
