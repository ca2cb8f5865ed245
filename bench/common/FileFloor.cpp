/*
 * Times two kinds of file work, one purely in memory and one through stdio, each as a lambda
 * handed to MedianSeconds. The buffers they reuse are allocated outside the lambda, so that cost
 * stays out of the figures.
 */
#include "FileFloor.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FloorRatio.h"

namespace bench {

double FileFloorSeconds(const std::vector<uint8_t>& file)
{
  std::vector<uint8_t> copy(file.size());
  // mmap refuses a length of 0, so an empty file still maps one byte.
  const size_t size = std::max<size_t>(3 * file.size(), 1);
  return MedianSeconds([&] {
    std::memcpy(copy.data(), file.data(), file.size());
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
      return;
    // Anonymous pages are supplied on first write, so their faults fall inside the timing.
    std::memset(pages, 1, size);
    benchmark::DoNotOptimize(pages);
    benchmark::ClobberMemory();
    munmap(pages, size);
  });
}

double FilesFloorSeconds(const std::vector<std::filesystem::path>& reads, const std::vector<FileText>& writes)
{
  std::vector<char> block(65536);
  return MedianSeconds([&] {
    for (const std::filesystem::path& path : reads)
      if (FILE* in = std::fopen(path.c_str(), "rb")) {
        // A short read ends the file: one of exactly 65536 bytes takes a second read, which
        // returns 0.
        while (std::fread(block.data(), 1, block.size(), in) == block.size()) {}
        std::fclose(in);
      }
    for (const auto& [path, text] : writes)
      if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
      }
    benchmark::ClobberMemory();
  });
}

}  // namespace bench
