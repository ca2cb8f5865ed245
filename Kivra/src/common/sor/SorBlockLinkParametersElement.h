// One landmark along the route.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

// Holds one landmark's fields with the values a new one starts from, LMN and REN at 1 and the
// other numbers at 0. SorBlockLinkParameters keeps these in a vector and calls read and write.
class SorBlockLinkParametersElement final {
public:
  virtual void read(SorFile& file, uint16_t revision);
  virtual void write(SorFile& file, uint16_t revision) const;
  virtual void dump(std::ostream& out) const;

  int16_t LMN = 1;
  std::string LMC = "?";
  int32_t LML = 0;
  int16_t REN = 1;
  int32_t Longitude = 0;
  int32_t Latitude = 0;
  int16_t FCI = 0;
  int32_t SMI = 0;
  int32_t SML = 0;
  std::string USML = "FT";
  int16_t MFDL = 0;
  std::string CMT = " ";
};

}  // namespace Quendor::Sor
