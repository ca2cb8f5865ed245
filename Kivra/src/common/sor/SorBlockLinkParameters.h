// LnkParams: the landmarks along the route.
#pragma once

#include <vector>

#include "common/sor/SorBlock.h"
#include "common/sor/SorBlockLinkParametersElement.h"

namespace Quendor::Sor {

class SorBlockLinkParameters : public SorBlock {
public:
  static constexpr const char* BlockID = "LnkParams";

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  // Holds nothing and was not read from a file: a block that a file listed
  // is written back, so the fields beside its list are not lost.
  void setPresent(bool present) override { m_ReadFromFile = present; }
  bool isEmpty() const override { return landmarks.empty() && !m_ReadFromFile; }
  std::string getID() const override { return BlockID; }
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  std::vector<SorBlockLinkParametersElement> landmarks;
  // LMN of each landmark, rebuilt by every read.
  std::vector<int16_t> m_LandmarkNumbers;
  bool m_ReadFromFile = false;
};

}  // namespace Quendor::Sor
