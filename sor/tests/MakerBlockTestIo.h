// Reading and writing single blocks through memory streams, for the tests
// of the maker blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sor/TSorBlock.h"
#include "sor/TSorFile.h"

namespace makertest {

inline std::vector<uint8_t> WriteBlock(TSorBlock& block, uint16_t revision)
{
  TSorFile f("mw");
  block.Write(f, revision);
  return std::vector<uint8_t>(f.GetBuffer(), f.GetBuffer() + f.GetBufferSize());
}

inline int32_t ReadBlock(TSorBlock& block, const std::vector<uint8_t>& bytes, uint16_t revision)
{
  TSorFile f("m");
  f.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  block.Read(f, revision);
  return f.GetStatus();
}

// Reads and reports where the reader stopped.
inline int64_t ReadBlockAt(TSorBlock& block, const std::vector<uint8_t>& bytes, uint16_t revision, int32_t& status)
{
  TSorFile f("m");
  f.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  block.Read(f, revision);
  status = f.GetStatus();
  return f.Tell();
}

}  // namespace makertest
