// GenParams: what was measured and by whom.
#pragma once

#include "common/sor/SorBlock.h"

namespace Quendor::Sor {

// Keeps the block's fields as public members that readBody fills and writeBody stores. The initial
// values are what a new block writes: a single space for most texts, and two-character codes for
// LC and CDF, which are stored with a length of 2.
class SorBlockGeneralParameters : public SorBlock {
public:
  static constexpr const char* BlockID = "GenParams";

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  std::string getID() const override { return BlockID; }
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  std::string LC = "EN";
  std::string CID = " ";
  std::string FID = " ";
  uint16_t FT = 652;  // from revision 200
  int16_t NW = 1310;
  std::string OL = " ";
  std::string TL = " ";
  std::string CCD = " ";
  std::string CDF = "BC";
  int32_t UO = 0;
  int32_t UOD = 0;  // from revision 200
  std::string OP = " ";
  std::string CMT = " ";
};

}  // namespace Quendor::Sor
