// A seam on operator new for the tests (the test binary is linked with
// --wrap=_Znwm): counts the game's allocations and can make them fail.
#pragma once

namespace failing_new {

// Allocations made through the seam since the last call of reset.
long count();
// The allocation with this index (0 = the next one) throws std::bad_alloc;
// the ones after it succeed again, so that the failure can be reported.
void failAt(long index);
void reset();

}  // namespace failing_new
