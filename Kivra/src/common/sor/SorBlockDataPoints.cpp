/*
 * Stores the trace as a total, a group count and then the groups, and answers level queries across
 * them. Point indexes run on from one group to the next, so the lookups keep the index at which
 * the current group starts. Levels are computed from the raw value and the group's scale factor
 * when asked for, not stored.
 */
#include "common/sor/SorBlockDataPoints.h"

#include "common/util/KivraAssert.h"

namespace Quendor::Sor {

void SorBlockDataPoints::readBody(SorFile& file, uint16_t revision)
{
  // Set before the first read, so a block whose reading fails midway still counts as present.
  m_ReadFromFile = true;
  uint32_t storedTotal = 0;  // the groups' own counts are what counts
  file.read(storedTotal);
  uint16_t count = 0;
  file.read(count);
  groups.clear();
  for (uint16_t i = 0; i < count; ++i) {
    groups.emplace_back();
    groups.back().read(file, revision);
  }
}

void SorBlockDataPoints::writeBody(SorFile& file, uint16_t revision) const
{
  file.write(static_cast<uint32_t>(getTndp()));
  const auto count = static_cast<uint16_t>(groups.size());
  file.write(count);
  for (uint16_t i = 0; i < count; ++i)
    groups[i].write(file, revision);
}

int32_t SorBlockDataPoints::getTndp() const
{
  uint32_t total = 0;
  for (const auto& group : groups)
    total += static_cast<uint32_t>(group.points.size());
  return static_cast<int32_t>(total);
}

double SorBlockDataPoints::getLevel(uint32_t index) const
{
  // An index equal to the total passes this check, matches no group below and ends at the final
  // return of 0.
  if (index > static_cast<uint32_t>(getTndp()))
    return -65.5;
  uint64_t start = 0;
  for (const auto& group : groups) {
    const uint64_t n = group.points.size();
    // A raw value of 5000 with SF 1000 gives -5000 x 0.001 x 1000 x 0.001 = -5 dB.
    if (index < start + n)
      return -static_cast<double>(group.points[index - start]) * 0.001 * group.SF * 0.001;
    start += n;
  }
  return 0;
}

void SorBlockDataPoints::getMinMax(uint32_t numFrom, uint32_t numTo, double* minLevel, double* maxLevel,
                                   int32_t* minIndex, int32_t* maxIndex) const
{
  const uint32_t total = static_cast<uint32_t>(getTndp());
  if (total == 0)
    return;
  // On a bad range the outputs keep whatever the caller had in them.
  if (numFrom > numTo || numTo > total) {
    reportAssertion("(numFrom <= numTo) && (numTo <= getTndp())", "sorblockdatapoints");
    return;
  }
  double low = getLevel(numFrom);
  double high = low;
  uint32_t lowIndex = numFrom;
  uint32_t highIndex = numFrom;
  // Walk the groups once instead of searching each point's group.
  uint32_t i = numFrom + 1;
  uint64_t start = 0;
  for (const auto& group : groups) {
    const uint64_t n = group.points.size();
    // Groups that end before i fall through at once. With groups of 100 and 50 points and numFrom
    // 119, i starts at 120, passes the first group and reads entry 20 of the second.
    for (; i < numTo && i < start + n; ++i) {
      const double v = -static_cast<double>(group.points[i - start]) * 0.001 * group.SF * 0.001;
      // Strict comparisons keep the earliest index when several points share an extreme.
      if (v < low) {
        low = v;
        lowIndex = i;
      } else if (v > high) {
        high = v;
        highIndex = i;
      }
    }
    start += n;
  }
  if (minLevel != nullptr)
    *minLevel = low;
  if (maxLevel != nullptr)
    *maxLevel = high;
  if (minIndex != nullptr)
    *minIndex = static_cast<int32_t>(lowIndex);
  if (maxIndex != nullptr)
    *maxIndex = static_cast<int32_t>(highIndex);
}

void SorBlockDataPoints::dump(std::ostream& out) const
{
  out << "Data Points Block" << std::endl;
  out << "TNDP: " << getTndp() << std::endl;
  out << "TSF: " << static_cast<uint16_t>(groups.size()) << std::endl;
  for (const auto& group : groups)
    group.dump(out);
}

}  // namespace Quendor::Sor
