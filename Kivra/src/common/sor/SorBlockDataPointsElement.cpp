/*
 * Reads, writes and prints one group: a 32-bit point count, the scale factor, then the 16-bit
 * points.
 */
#include "common/sor/SorBlockDataPointsElement.h"

#include "common/sor/SorFileException.h"

namespace Quendor::Sor {

namespace {

constexpr const char* kTooManyPoints = "The trace has more than the 1000000 points a group of a trace file holds";

}  // namespace

void SorBlockDataPointsElement::read(SorFile& file, uint16_t)
{
  uint32_t count = 0;
  file.read(count);
  file.read(SF);
  // The limit is checked before readArray(), so an oversized count is not used to fetch points. SF
  // has already been replaced by then, and old points are dropped.
  if (count > kMaxGroupPoints) {
    points.clear();
    throw SorFileException(kTooManyPoints);
  }
  file.readArray(points, count);
}

void SorBlockDataPointsElement::write(SorFile& file, uint16_t) const
{
  // Checked before the first write, so a refused group leaves no partial bytes behind.
  if (points.size() > kMaxGroupPoints)
    throw SorFileException(kTooManyPoints);
  file.write(static_cast<uint32_t>(points.size()));
  file.write(SF);
  if (!points.empty())
    file.writeBytes(points.data(), points.size() * sizeof(uint16_t));
}

void SorBlockDataPointsElement::dump(std::ostream& out) const
{
  out << "Data Points for scale factor" << std::endl;
  out << "Total: " << points.size() << std::endl;
  out << "Scale Factor: " << SF << std::endl;
  out << "Points (in hex): " << std::endl;
  out << std::hex;
  for (size_t i = 0; i < points.size(); ++i) {
    out << points[i];
    // Ten points go on a line: the break follows indexes 9, 19 and so on.
    if (i % 10 == 9)
      out << std::endl;
    else
      out << ' ';
  }
}

}  // namespace Quendor::Sor
