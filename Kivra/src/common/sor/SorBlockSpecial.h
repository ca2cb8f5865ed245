// A block no registered class knows: kept as its raw bytes, id header
// included, so it is written back byte for byte.
#pragma once

#include <algorithm>
#include <vector>

#include "common/sor/SorBlock.h"
#include "common/sor/SorFileException.h"

namespace Quendor::Sor {

class SorBlockSpecial : public SorBlock {
public:
  SorBlockSpecial(const std::string& id, uint64_t size) : m_Size(size), m_ID(id) {}
  SorBlockSpecial(const SorBlockSpecial&) = default;

  uint16_t getMaxRevision() const override { return 0xFFFF; }
  std::string getID() const override { return m_ID; }
  bool isRaw() const override { return true; }
  // A block the map declares longer than the file keeps the bytes the file
  // holds, which become its size; the short read is still an error for the
  // whole read's policy to judge.
  void readBody(SorFile& file, uint16_t) override
  {
    const uint64_t held = std::min(m_Size, file.bytesLeft());
    file.readArray(m_Data, held);
    if (held < m_Size) {
      m_Size = held;
      throw SorFileException("File read error");
    }
  }
  void writeBody(SorFile& file, uint16_t) const override
  {
    if (!m_Data.empty())
      file.writeBytes(m_Data.data(), m_Data.size());
  }
  void dump(std::ostream& out) const override
  {
    out << "Special Block" << std::endl;
    out << "Size: " << static_cast<uint64_t>(m_Data.size()) << std::endl;
  }

  uint64_t m_Size;
  std::vector<uint8_t> m_Data;
  std::string m_ID;
};

}  // namespace Quendor::Sor
