#include "FileFloor.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "FloorRatio.h"

namespace bench {

double FileFloorSeconds(const std::vector<uint8_t>& file)
{
  std::vector<uint8_t> copy(file.size());
  const size_t size = std::max<size_t>(3 * file.size(), 1);
  return MedianSeconds([&] {
    std::memcpy(copy.data(), file.data(), file.size());
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
      return;
    std::memset(pages, 1, size);
    benchmark::DoNotOptimize(pages);
    benchmark::ClobberMemory();
    munmap(pages, size);
  });
}

}  // namespace bench
