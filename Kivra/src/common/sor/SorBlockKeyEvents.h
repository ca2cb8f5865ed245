// KeyEvents: the event table of the analysis and the link's totals.
#pragma once

#include <vector>

#include "common/sor/SorBlock.h"
#include "common/sor/SorBlockKeyEventsElement.h"

namespace Quendor::Sor {

class SorBlockKeyEvents : public SorBlock {
public:
  static constexpr const char* BlockID = "KeyEvents";

  uint16_t getMaxRevision() const override { return kStandardMaxRevision; }
  // Holds nothing and was not read from a file: a block that a file listed
  // is written back, so the fields beside its list are not lost.
  void setPresent(bool present) override { m_ReadFromFile = present; }
  bool isEmpty() const override { return events.empty() && !m_ReadFromFile; }
  std::string getID() const override { return BlockID; }
  void readBody(SorFile& file, uint16_t revision) override;
  void writeBody(SorFile& file, uint16_t revision) const override;
  void dump(std::ostream& out) const override;

  int32_t getTnke() const { return static_cast<int32_t>(events.size()); }
  // A copy; an index past the end gives a new event (and an assertion).
  SorBlockKeyEventsElement getKeyEvent(uint32_t index) const;

  std::vector<SorBlockKeyEventsElement> events;
  int32_t EEL = 0;
  uint16_t ORL = 0;
  // No file gave them a value in a new block: zero.
  int32_t ELMP1 = 0;
  int32_t ELMP2 = 0;
  int32_t RLMP1 = 0;
  int32_t RLMP2 = 0;
  bool m_ReadFromFile = false;
};

}  // namespace Quendor::Sor
