// SupParams: the instrument that measured.
#pragma once

#include "common/sor/SorBlock.h"

namespace Quendor::Sor {

// Holds seven texts, each a single space until readBody replaces it. The member order matches the
// order in the file, but that order is set by the lists in readBody and writeBody, not by the
// declarations here.
class SorBlockSupplierParameters : public SorBlock {
public:
  static constexpr const char* BlockID = "SupParams";

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  std::string getID() const override { return BlockID; }
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  std::string SN = " ";
  std::string MFID = " ";
  std::string OTDR = " ";
  std::string OMID = " ";
  std::string OMSN = " ";
  std::string SR = " ";
  std::string OT = " ";
};

}  // namespace Quendor::Sor
