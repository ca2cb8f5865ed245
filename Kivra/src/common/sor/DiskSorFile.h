// A trace file on disk, opened for reading or for writing.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

class DiskSorFile : public SorFile {
public:
  // A Windows path (mapped onto the host); throws "File open error".
  DiskSorFile(const std::u16string& path, bool forWriting);
  DiskSorFile(const std::filesystem::path& hostPath, bool forWriting);
  ~DiskSorFile() override;

  void seek(uint64_t position) override;
  uint64_t tell() override;
  void writeBytes(const void* data, size_t length) override;
  void readBytes(void* buffer, size_t length) override;
  // Refuses a position beyond the end, as the memory file does, so that a
  // block the map places past the data is not read.
  void seekForRead(uint64_t position) override;
  // From the length the file had when it was opened for reading.
  uint64_t bytesLeft() override;

  // Flushes and closes; false when the data did not all reach the file.
  bool close();

private:
  std::fstream m_Stream;
  bool m_Writing;
  uint64_t m_Length = kUnknownLength;
};

}  // namespace Quendor::Sor
