// Counts heap allocations made through operator new in this program, so a
// benchmark can report how many a steady-state frame makes.
#pragma once

#include <cstdint>

namespace stilts::bench {

uint64_t AllocationCount();
// Traces allocations between on and off (see STILTS_BENCH_ALLOC_TRACE).
void TraceAllocations(bool on);

}  // namespace stilts::bench
