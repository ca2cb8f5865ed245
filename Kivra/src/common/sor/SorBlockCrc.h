// The checksum block, written last: the CRC-16 of every byte before it.
#pragma once

#include "common/sor/SorBlock.h"

namespace Quendor::Sor {

class SorBlockCrc : public SorBlock {
public:
  static constexpr const char* BlockID = "Cksum";

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  std::string getID() const override { return BlockID; }
  // The stored value is kept, never compared.
  void readBody(SorFile& file, uint16_t) override { file.read(crc); }
  // The stream's running CRC, not the member.
  void writeBody(SorFile& file, uint16_t) const override { file.write(file.getCrc()); }
  void dump(std::ostream& out) const override
  {
    out << "CRC Block" << std::endl;
    out << "CRC: " << crc << std::endl;
  }

  uint16_t crc = 0xFFFF;
};

}  // namespace Quendor::Sor
