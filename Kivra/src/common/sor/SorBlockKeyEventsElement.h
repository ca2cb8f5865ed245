// One key event of the event table.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

struct SorBlockKeyEventsElement final {
  int16_t ACI = 0;  // lead-in attenuation, thousandths of a dB/km
  int16_t EL = 0;   // loss, thousandths of a dB
  int32_t ER = 0;   // reflectance, thousandths of a dB
  int16_t EN = 1;
  int32_t EPT = 0;  // propagation time, 100 ps
  std::string EC = "0F9999";
  std::string LMT = "2P";
  std::array<int32_t, 5> ML{};  // from revision 200
  std::string CMT = " ";

  virtual void read(SorFile& file, uint16_t revision);
  virtual void write(SorFile& file, uint16_t revision) const;
  virtual void dump(std::ostream& out) const;
};

}  // namespace Quendor::Sor
