// A growing byte buffer as the source or target of a block or a file.
#pragma once

#include <vector>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

class MemorySorFile : public SorFile {
public:
  MemorySorFile() = default;
  // A stream over a copy of the bytes, at position 0.
  explicit MemorySorFile(std::vector<uint8_t> bytes) : m_Buffer(std::move(bytes)) {}

  void seek(uint64_t position) override;
  uint64_t tell() override { return m_Position; }
  void writeBytes(const void* data, size_t length) override;
  void readBytes(void* buffer, size_t length) override;
  // Never grows the buffer: reading past its end cannot succeed anyway.
  void seekForRead(uint64_t position) override;
  uint64_t bytesLeft() override { return m_Position < m_Buffer.size() ? m_Buffer.size() - m_Position : 0; }

  const std::vector<uint8_t>& buffer() const { return m_Buffer; }

private:
  uint64_t m_Position = 0;
  std::vector<uint8_t> m_Buffer;
};

}  // namespace Quendor::Sor
