// Reading and writing whole traces through memory streams, for the tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

// Reads bytes into trace; returns the stream status.
inline int32_t SorTestRead(TSorData& trace, const std::vector<uint8_t>& bytes)
{
  TSorFile stream("m");
  stream.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  trace.Read(stream);
  return stream.GetStatus();
}

inline std::vector<uint8_t> SorTestWrite(TSorData& trace, int32_t* status = nullptr)
{
  TSorFile stream("mw");
  trace.Write(stream);
  if (status != nullptr)
    *status = stream.GetStatus();
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}

// Bytes of one block of a file, found through its Map (none when absent).
inline std::vector<uint8_t> SorTestBlockBytes(const std::vector<uint8_t>& file, const std::string& id)
{
  TSorData trace;
  SorTestRead(trace, file);
  int64_t offset = trace.Map->MapSize;
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i) {
    const auto* e = trace.Map->Entries.At(i);
    if (e->Size < 1)
      continue;
    if (id == e->BlockId.c_str())
      return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + e->Size);
    offset += e->Size;
  }
  return {};
}

// A fresh folder under the system's temporary folder, removed at the end.
class SorTestFolder {
public:
  SorTestFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "sor-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~SorTestFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

// A trace file holding every raw value once, a point each, on the level
// scale setScale gives the maker parameters and the data points.
template <class SetScale>
std::vector<uint8_t> SorTestEveryRawValue(SetScale setScale)
{
  TSorData trace;
  trace.FixedParameters->SetPulseWidthsCount(1);
  trace.FixedParameters->PWU[0] = 100;
  trace.FixedParameters->DS[0] = 20000;
  trace.FixedParameters->NPPW[0] = 65536;
  trace.FixedParameters->GI = 146800;
  auto& points = trace.DataPoints->FirstGroup()->Points;
  points.resize(65536);
  for (uint32_t v = 0; v < 65536; ++v)
    points[v] = static_cast<uint16_t>(v);
  setScale(*trace.ZRVParameters, *trace.DataPoints->FirstGroup());
  return SorTestWrite(trace);
}
