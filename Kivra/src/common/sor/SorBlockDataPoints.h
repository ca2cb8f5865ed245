// DataPts: the measured trace, in groups that share a scale factor.
#pragma once

#include <vector>

#include "common/sor/SorBlock.h"
#include "common/sor/SorBlockDataPointsElement.h"

namespace Quendor::Sor {

class SorBlockDataPoints : public SorBlock {
public:
  static constexpr const char* BlockID = "DataPts";

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  // Holds nothing and was not read from a file: a block that a file listed
  // is written back, so the fields beside its list are not lost.
  void setPresent(bool present) override { m_ReadFromFile = present; }
  bool isEmpty() const override { return groups.empty() && !m_ReadFromFile; }
  std::string getID() const override { return BlockID; }
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  int32_t getTndp() const;
  // dB of point i over all groups; -65.5 beyond the trace, 0 at its end.
  double getLevel(uint32_t index) const;
  // Extremes of the points numFrom .. numTo - 1 (numFrom always counts);
  // absent outputs are skipped, nothing is written on a trace without points.
  void getMinMax(uint32_t numFrom, uint32_t numTo, double* minLevel = nullptr, double* maxLevel = nullptr,
                 int32_t* minIndex = nullptr, int32_t* maxIndex = nullptr) const;

  std::vector<SorBlockDataPointsElement> groups;
  bool m_ReadFromFile = false;
};

}  // namespace Quendor::Sor
