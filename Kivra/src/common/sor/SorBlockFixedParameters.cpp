/*
 * Reads and writes the acquisition settings of a trace and converts between point numbers and
 * times. The points fall into groups, each with its own pulse width, spacing and point count, and
 * the conversions walk these groups in order. pointToTime() and timeToPoint() are counterparts,
 * and the pulse width lookup builds on the latter. Reading and writing must keep the same field
 * order and the same revision conditions, since the fields carry no tags.
 */
#include "common/sor/SorBlockFixedParameters.h"

#include <cmath>
#include <limits>

#include "common/sor/SorDateTimeText.h"

namespace Quendor::Sor {

SorBlockFixedParameters::SorBlockFixedParameters()
    : DS{10, 0, 0}, DTS(currentTimeStamp()), PWU{10, 0, 0}, NPPW{10, 0, 0}
{}

void SorBlockFixedParameters::readBody(SorFile& file, uint16_t revision)
{
  file.read(DTS);
  file.readString(UD, 2);
  file.read(AW);
  file.read(AO);
  // AOD, AT, ARD, TT and WC exist from revision 200 on; reading an older block leaves their
  // members as they were.
  if (revision >= 200)
    file.read(AOD);
  file.read(TPW);
  // A negative count is widened with its sign and taken as unsigned: the
  // reads then run out of data instead of allocating for it.
  const uint64_t count = static_cast<uint64_t>(static_cast<int64_t>(TPW));
  // The three arrays lie one after the other, all pulse widths first, then all spacings, then all
  // point counts, not interleaved by group.
  file.readArray(PWU, count);
  file.readArray(DS, count);
  file.readArray(NPPW, count);
  file.read(GI);
  file.read(BC);
  file.read(NAV);
  if (revision >= 200)
    file.read(AT);
  file.read(AR);
  if (revision >= 200)
    file.read(ARD);
  file.read(FPO);
  file.read(NF);
  file.read(NFSF);
  file.read(PO);
  file.read(LT);
  file.read(RT);
  file.read(ET);
  if (revision >= 200) {
    file.readString(TT, 2);
    for (int32_t& w : WC)
      file.read(w);
  }
}

void SorBlockFixedParameters::writeBody(SorFile& file, uint16_t revision) const
{
  file.write(DTS);
  file.writeString(UD, 2);
  file.write(AW);
  file.write(AO);
  if (revision >= 200)
    file.write(AOD);
  file.write(TPW);
  // The group values go out through the accessors, in the same array order that readBody()
  // expects.
  const int32_t groups = groupCount();
  for (int32_t i = 0; i < groups; ++i)
    file.write(pulseWidth(i));
  for (int32_t i = 0; i < groups; ++i)
    file.write(dataSpacing(i));
  for (int32_t i = 0; i < groups; ++i)
    file.write(pointCount(i));
  file.write(GI);
  file.write(BC);
  file.write(NAV);
  if (revision >= 200)
    file.write(AT);
  file.write(AR);
  if (revision >= 200)
    file.write(ARD);
  file.write(FPO);
  file.write(NF);
  file.write(NFSF);
  file.write(PO);
  file.write(LT);
  file.write(RT);
  file.write(ET);
  if (revision >= 200) {
    file.writeString(TT, 2);
    for (int32_t w : WC)
      file.write(w);
  }
}

int32_t SorBlockFixedParameters::getTotalPoints() const
{
  uint32_t total = 0;  // 32-bit arithmetic, wrapping as the stored counts do
  for (int32_t i = 0; i < groupCount(); ++i)
    total += static_cast<uint32_t>(pointCount(i));
  return static_cast<int32_t>(total);
}

double SorBlockFixedParameters::pointToTime(int32_t point) const
{
  // The first point lies at AO; a file without one places it by the front
  // panel offset, as the system's trace model does, so both readers put the
  // points at the same times.
  double t = AO != 0 ? AO : -static_cast<double>(FPO);
  int64_t n = point;
  for (int32_t i = 0; i < groupCount(); ++i) {
    const double s = dataSpacing(i) / 10000.0;  // 100 ps per point
    // With AO and FPO 0, spacings 10 and 20 and counts 100 and 50, point 120 leaves the first
    // group with n = 20 and t = 0.1, and then gives 0.1 + 0.002 x 20 = 0.14. A point past the last
    // group gets the end time of the trace.
    if (n < pointCount(i))
      return t + s * static_cast<double>(n);
    n -= pointCount(i);
    t += s * pointCount(i);
  }
  return t;
}

double SorBlockFixedParameters::timeToPoint(double time) const
{
  const double t0 = pointToTime(0);
  // Times before the first point give -1 and times after the end give the total, so callers must
  // expect both.
  if (time < t0)
    return -1;
  const int32_t total = getTotalPoints();
  if (time > pointToTime(total))
    return total;
  if (TPW < 1)
    return 0;
  double t = time - t0;
  double cumulative = 0;
  for (int32_t i = 0; i < groupCount(); ++i) {
    const double s = dataSpacing(i) / 10000.0;
    const double length = s * pointCount(i);
    // Reverses the example in pointToTime(): 0.14 exceeds the first group's length of 0.1, leaving
    // 0.04, and 0.04 / 0.002 + 100 = 120. A group with zero spacing has length 0 and t is not
    // negative, so the division is not reached with s = 0.
    if (t < length)
      return t / s + cumulative;
    t -= length;
    cumulative += pointCount(i);
  }
  // A time exactly at the end uses up the groups and yields the sum of their counts.
  return cumulative;
}

int32_t SorBlockFixedParameters::pointIndex(double point)
{
  // Converting a double outside the int32_t range is undefined in C++, so such values are pinned
  // to the limits and NaN goes to the maximum. Other values are cut towards zero: 120.9 becomes
  // 120.
  if (std::isnan(point) || point >= 2147483647.0)
    return std::numeric_limits<int32_t>::max();
  if (point <= -2147483648.0)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(point);
}

double SorBlockFixedParameters::getPulseWidthAtTime(double time) const
{
  if (groupCount() == 0)
    return 0;
  const int32_t p = pointIndex(timeToPoint(time));
  int64_t cumulative = 0;
  for (int32_t i = 0; i < groupCount(); ++i) {
    cumulative += pointCount(i);
    // In the same example p is 120, which is not below 100 but is below 150, so the second group's
    // width is returned. A time before the trace gives p = -1 and the first group.
    if (p < cumulative)
      return pulseWidth(i);
  }
  // Times at or past the end use the last group's width.
  return pulseWidth(groupCount() - 1);
}

std::string SorBlockFixedParameters::getDateTimeText() const { return formatDateTime(DTS); }

// Takes no revision, so the fields from revision 200 on are printed for older blocks too, with
// whatever their members hold.
void SorBlockFixedParameters::dump(std::ostream& out) const
{
  out << "Fixed Parameters" << std::endl;
  out << "DTS: " << DTS << std::endl;
  out << "UD: " << UD << std::endl;
  out << "AW: " << AW << std::endl;
  out << "AO: " << AO << std::endl;
  out << "AOD: " << AOD << std::endl;
  out << "TPW: " << TPW << std::endl;
  for (int32_t j = 0; j < groupCount(); ++j)
    out << "PWU[" << j << "]: " << pulseWidth(j) << std::endl;
  for (int32_t j = 0; j < groupCount(); ++j)
    out << "DS[" << j << "]: " << dataSpacing(j) << std::endl;
  for (int32_t j = 0; j < groupCount(); ++j)
    out << ": NPPW[" << j << "]" << pointCount(j) << std::endl;
  out << "GI: " << GI << std::endl;
  out << "BC: " << BC << std::endl;
  out << "NAV: " << NAV << std::endl;
  out << "AT: " << AT << std::endl;
  out << "AR: " << AR << std::endl;
  out << "ARD: " << ARD << std::endl;
  out << "FPO: " << FPO << std::endl;
  out << "NF: " << NF << std::endl;
  out << "NFSF: " << NFSF << std::endl;
  out << "PO: " << PO << std::endl;
  out << "LT: " << LT << std::endl;
  out << "RT: " << RT << std::endl;
  out << "ET: " << ET << std::endl;
  out << "TT: " << TT << std::endl;
  for (size_t j = 0; j < WC.size(); ++j)
    out << "WC[" << j << "]: " << WC[j] << std::endl;
}

}  // namespace Quendor::Sor
