// Replaces malloc and its relatives (and through them operator new) in the
// program that links it, forwarding to the C library's own allocator; kept
// in its own file so no caller sees the replacement inlined. Under the
// address sanitizer, whose run-time owns malloc, only operator new is
// counted.
#include "HeapMeter.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// The sanitizers' run-time owns malloc: only operator new is replaced there.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_METER_NEW_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_METER_NEW_ONLY 1
#endif
#endif

namespace {

std::atomic<int64_t> allocations{0};
std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};

void Track(int64_t delta)
{
  const int64_t now = heapInUse.fetch_add(delta, std::memory_order_relaxed) + delta;
  int64_t peak = heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {}
}

void Allocated(void* p)
{
  if (p == nullptr)
    return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  Track(static_cast<int64_t>(malloc_usable_size(p)));
}

void Freed(void* p)
{
  if (p != nullptr)
    Track(-static_cast<int64_t>(malloc_usable_size(p)));
}

}  // namespace

namespace bench {

int64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

int64_t HeapInUse() { return heapInUse.load(std::memory_order_relaxed); }

PeakScope::PeakScope() : base_(heapInUse.load()) { heapPeak.store(base_); }

int64_t PeakScope::Peak() const { return heapPeak.load() - base_; }

int64_t PeakScope::Held() const { return heapInUse.load() - base_; }

void SetUpHeapModes()
{
  // Blocks up to 1 GiB from the heap, and no trimming by free().
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void PrepareOperation(benchmark::State& state, HeapMode mode)
{
  if (mode != HeapMode::Cold)
    return;
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

int64_t MinorFaults()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

}  // namespace bench

#if defined(HEAP_METER_NEW_ONLY)

void* operator new(size_t size)
{
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    throw std::bad_alloc();
  Allocated(p);
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
  Freed(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

#else

// The C library's allocator under its own names.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size) noexcept
{
  void* p = __libc_malloc(size);
  Allocated(p);
  return p;
}

void free(void* p) noexcept
{
  Freed(p);
  __libc_free(p);
}

void* calloc(size_t count, size_t size) noexcept
{
  void* p = __libc_calloc(count, size);
  Allocated(p);
  return p;
}

void* realloc(void* p, size_t size) noexcept
{
  const int64_t before = p != nullptr ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, size);
  if (q != nullptr) {
    if (p == nullptr)
      allocations.fetch_add(1, std::memory_order_relaxed);
    Track(static_cast<int64_t>(malloc_usable_size(q)) - before);
  } else if (p != nullptr && size == 0) {
    Track(-before);  // realloc to 0 frees
  }
  return q;
}

void* memalign(size_t alignment, size_t size) noexcept
{
  void* p = __libc_memalign(alignment, size);
  Allocated(p);
  return p;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  void* p = memalign(alignment, size);
  if (p == nullptr && size != 0)
    return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t size) noexcept
{
  void* p = __libc_valloc(size);
  Allocated(p);
  return p;
}

void* pvalloc(size_t size) noexcept
{
  void* p = __libc_pvalloc(size);
  Allocated(p);
  return p;
}
}

#endif
