// The checksum block, written last: the CRC-16 of every byte before it.
#pragma once

#include "common/sor/SorBlock.h"

namespace Quendor::Sor {

class SorBlockCrc : public SorBlock {
public:
  static constexpr const char* BlockID = "Cksum";

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  std::string getID() const override { return BlockID; }
  // The stored value; the container compares it with the file's bytes.
  void readBody(SorFile& file, uint16_t) override { file.read(crc); }
  // The stream's running CRC, not the member; but the member when it did
  // not fit the file read and the trace is written as it was read (the
  // running CRC is then unchangedCrc), so that the damage is not hidden.
  void writeBody(SorFile& file, uint16_t) const override
  {
    file.write(keepStored && file.getCrc() == unchangedCrc ? crc : file.getCrc());
  }
  void dump(std::ostream& out) const override
  {
    out << "CRC Block" << std::endl;
    out << "CRC: " << crc << std::endl;
  }

  uint16_t crc = 0xFFFF;
  bool keepStored = false;
  uint16_t unchangedCrc = 0;
};

}  // namespace Quendor::Sor
