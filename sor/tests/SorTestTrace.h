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
