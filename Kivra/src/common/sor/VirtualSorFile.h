// A counting stream: stores nothing, measures how many bytes were written.
#pragma once

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

class VirtualSorFile : public SorFile {
public:
  void seek(uint64_t position) override { m_Count = position; }
  uint64_t tell() override { return m_Count; }
  void writeBytes(const void* data, size_t length) override
  {
    m_Count += length;
    if (length != 0)
      updateCrc(data, length);
  }
  // Transfers nothing; the caller's buffer is folded in as it stands.
  void readBytes(void* buffer, size_t length) override
  {
    if (length != 0)
      updateCrc(buffer, length);
  }

private:
  uint64_t m_Count = 0;
};

}  // namespace Quendor::Sor
