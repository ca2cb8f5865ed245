#include "CopyFloor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FloorRatio.h"

namespace bench {

double CopyFloorSeconds(size_t readBytes, size_t writtenBytes)
{
  const std::vector<uint8_t> in(readBytes, 0x5A);
  std::vector<uint8_t> out(writtenBytes);
  const size_t copied = std::min(readBytes, writtenBytes);
  return MedianSeconds([&] {
    std::memcpy(out.data(), in.data(), copied);
    // What is read but not copied is summed; what is written but not
    // copied is filled.
    uint64_t sum = 0;
    for (size_t i = copied; i < readBytes; ++i)
      sum += in[i];
    std::memset(out.data() + copied, static_cast<int>(sum & 0xFF), writtenBytes - copied);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  });
}

}  // namespace bench
