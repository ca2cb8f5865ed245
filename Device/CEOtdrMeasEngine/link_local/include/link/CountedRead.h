// The read loop of the ports over a line driver (the serial line, the
// instrument's local port).
#pragma once

#include <cstdint>
#include <cstdlib>

// count bytes, or with count < 0 up to -count bytes: what one read brings. A
// read of more than two bytes takes its first byte alone, as the drivers
// answer. readOnce(buffer, size, got) is one driver read, false when it
// fails; failed() is called where the driver stops the read (a failed read,
// or a lone first byte that did not come). Returns the bytes read, 0 when a
// whole count did not come.
template <typename ReadOnce, typename Failed>
int CountedRead(char* buffer, int count, ReadOnce readOnce, Failed failed)
{
  const bool upTo = count < 0;
  const int wanted = std::abs(count);
  int got = 0;
  while (got < wanted) {
    int missing = wanted - got;
    uint32_t n = 0;
    if (!upTo && missing > 2) {
      if (!readOnce(buffer + got, 1u, n) || n == 0) {
        failed();
        return 0;
      }
      ++got;
      --missing;
    }
    n = 0;
    if (!readOnce(buffer + got, static_cast<uint32_t>(missing), n)) {
      failed();
      return 0;
    }
    // Never more than was asked, whatever the driver claims.
    if (n > static_cast<uint32_t>(missing))
      n = static_cast<uint32_t>(missing);
    got += static_cast<int>(n);
    if (upTo)
      return got;
    if (n == 0)
      return 0;
  }
  return wanted;
}
