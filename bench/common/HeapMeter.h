// Heap use of a benchmark program: every allocation through operator new is
// counted, with the bytes in use and their high-water mark, so benchmarks can
// report peak memory and allocations per operation.
#pragma once

#include <cstdint>

namespace bench {

// Allocations made since the program started.
int64_t AllocationCount();
// Bytes in use now.
int64_t HeapInUse();

// Peak heap use above what was in use when the scope began.
class PeakScope {
public:
  PeakScope();
  int64_t Peak() const;

private:
  int64_t base_;
};

}  // namespace bench
