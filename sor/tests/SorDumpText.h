// A model's dump as text, for comparisons in the tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sor/TSorData.h"

template <typename Dumpable>
std::string SorTestDump(Dumpable& item)
{
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  item.Dump(out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The dump without the Map and the checksum, which every write renews.
inline std::string SorTestModelText(TSorData& trace)
{
  std::string text = SorTestDump(trace);
  const size_t gen = text.find("// GeneralParameters");
  const size_t crc = text.rfind("// CRC");
  if (gen == std::string::npos || crc == std::string::npos)
    return text;
  return text.substr(gen, crc - gen);
}
