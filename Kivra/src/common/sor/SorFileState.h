// A bookmark of a stream's position and CRC, to undo a tentative read.
#pragma once

#include <cstdint>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

class SorFileState {
public:
  explicit SorFileState(SorFile& file) : m_File(file) { save(); }
  SorFileState(const SorFileState&) = delete;
  SorFileState& operator=(const SorFileState&) = delete;
  // Puts the stream back unless committed; never throws.
  virtual ~SorFileState();

  virtual void save();
  virtual void restore();
  virtual void commit() { m_Committed = true; }

private:
  SorFile& m_File;
  uint16_t m_Crc = 0xFFFF;
  uint64_t m_Position = 0;
  bool m_Committed = false;
};

}  // namespace Quendor::Sor
