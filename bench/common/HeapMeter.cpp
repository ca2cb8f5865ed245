// Replaces the global operator new and delete of the program that links it;
// kept in its own file so no caller sees new and free inlined side by side.
#include "HeapMeter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> allocations{0};
std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};

void Track(int64_t delta)
{
  const int64_t now = heapInUse.fetch_add(delta, std::memory_order_relaxed) + delta;
  int64_t peak = heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

namespace bench {

int64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

int64_t HeapInUse() { return heapInUse.load(std::memory_order_relaxed); }

PeakScope::PeakScope() : base_(heapInUse.load()) { heapPeak.store(base_); }

int64_t PeakScope::Peak() const { return heapPeak.load() - base_; }

}  // namespace bench

void* operator new(size_t size)
{
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    throw std::bad_alloc();
  allocations.fetch_add(1, std::memory_order_relaxed);
  Track(static_cast<int64_t>(malloc_usable_size(p)));
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
  if (p == nullptr)
    return;
  Track(-static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
