/*
 * Moves the event table to and from a SorFile: a 16-bit count, that many events, then six totals.
 * Each event reads and writes itself, with the block's revision passed on.
 */
#include "common/sor/SorBlockKeyEvents.h"

#include "common/util/KivraAssert.h"

namespace Quendor::Sor {

void SorBlockKeyEvents::readBody(SorFile& file, uint16_t revision)
{
  m_ReadFromFile = true;
  events.clear();
  uint16_t count = 0;
  file.read(count);
  for (uint16_t i = 0; i < count; ++i) {
    // The event is appended first and then filled in place, so a read that throws leaves it in the
    // list, partly filled.
    events.emplace_back();
    events.back().read(file, revision);
  }
  file.read(EEL);
  file.read(ELMP1);
  file.read(ELMP2);
  file.read(ORL);
  file.read(RLMP1);
  file.read(RLMP2);
}

void SorBlockKeyEvents::writeBody(SorFile& file, uint16_t revision) const
{
  const auto count = static_cast<uint16_t>(events.size());
  file.write(count);
  // Runs to the stored count, not to events.size(), so the count and the entries written agree.
  for (uint16_t i = 0; i < count; ++i)
    events[i].write(file, revision);
  file.write(EEL);
  file.write(ELMP1);
  file.write(ELMP2);
  file.write(ORL);
  file.write(RLMP1);
  file.write(RLMP2);
}

SorBlockKeyEventsElement SorBlockKeyEvents::getKeyEvent(uint32_t index) const
{
  // A negative int passed as index also ends here: -1 becomes 4294967295.
  if (index >= events.size()) {
    reportAssertion("index < getTnke()", "sorblockkeyevents");
    return {};
  }
  return events[index];
}

void SorBlockKeyEvents::dump(std::ostream& out) const
{
  out << "Key Events Block" << std::endl;
  for (const auto& event : events)
    event.dump(out);
  out << "EEL: " << EEL << std::endl;
  out << "ELMP1: " << ELMP1 << std::endl;
  out << "ELMP2: " << ELMP2 << std::endl;
  out << "ORL: " << ORL << std::endl;
  out << "RLMP1: " << RLMP1 << std::endl;
  out << "RLMP2: " << RLMP2 << std::endl;
}

}  // namespace Quendor::Sor
