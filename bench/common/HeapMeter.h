// Heap use of a benchmark program: every allocation is counted, C
// allocations included (malloc and its relatives are replaced in the
// program that links this, so what libraries and the C library allocate for
// themselves counts as well), with the bytes in use and their high-water
// mark, so benchmarks can report peak memory and allocations per operation.
// The allocator can be run cold or warm: see HeapMode.
#pragma once

#include <cstdint>

namespace benchmark {
class State;
}

namespace bench {

// Allocations made since the program started.
int64_t AllocationCount();
// Bytes in use now (as the allocator hands them out: usable size).
int64_t HeapInUse();

// Peak heap use above what was in use when the scope began.
class PeakScope {
public:
  PeakScope();
  int64_t Peak() const;
  // Bytes in use now above the start.
  int64_t Held() const;

private:
  int64_t base_;
};

// Cold: before every operation the allocator gives its free pages back to
// the system, so the arrays of the operation start on fresh pages (the
// first read in a process). Warm: a freed array's pages serve the next one.
enum class HeapMode { Cold, Warm };

// Fixes the allocator's thresholds so that the two modes differ only in
// whether free pages are given back: large blocks come from the heap (no
// mapping per block) and free() never gives pages back on its own. Called
// once, before the benchmarks run.
void SetUpHeapModes();
// Cold: gives every free page back to the system, outside the timing.
void PrepareOperation(benchmark::State& state, HeapMode mode);
// Minor page faults of the process so far.
int64_t MinorFaults();

}  // namespace bench
