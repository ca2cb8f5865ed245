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
  // Small buffers take less than the thread clock resolves: a batch of
  // copies moving some MiB is timed and divided.
  const size_t repeats = std::max<size_t>(1, (size_t{8} << 20) / std::max<size_t>(readBytes + writtenBytes, 1));
  return MedianSeconds([&] {
           for (size_t r = 0; r < repeats; ++r) {
             std::memcpy(out.data(), in.data(), copied);
             // What is read but not copied is summed; what is written but not
             // copied is filled.
             uint64_t sum = 0;
             for (size_t i = copied; i < readBytes; ++i)
               sum += in[i];
             std::memset(out.data() + copied, static_cast<int>(sum & 0xFF), writtenBytes - copied);
             benchmark::DoNotOptimize(out.data());
             benchmark::ClobberMemory();
           }
         }) /
         static_cast<double>(repeats);
}

}  // namespace bench
