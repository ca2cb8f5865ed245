/*
 * Assigns a zone and a size class to each listed defect, counts them per zone and derives one
 * conclusion for the frame. It relies on the defects, label plane and region of interest that
 * DefectDetector leaves in the context, and so has to run after it. A frame without a fibre,
 * blurred or unstable gets its conclusion at once, in that order of precedence, and its counts are
 * left as they were. Harmless defects are removed last, after they have been counted.
 */
#include "ofd/DefectClassifier.h"

#include <algorithm>
#include <cmath>

#include "ofd/Whole.h"

namespace Ofd {

namespace {

constexpr uint8_t labelExcluded = 2;

// Conclusion codes of a zone: {class 2 found, too many of class 1}, A to D.
constexpr int32_t zoneConclusions[4][2] = {
    {OfdZoneAClass2, OfdZoneAClass1},
    {OfdZoneBClass2, OfdZoneBClass1},
    {OfdZoneCClass2, OfdZoneCClass1},
    {OfdZoneDClass2, OfdZoneDClass1},
};

const ZoneCriteria& criteriaOf(const OfdOptions& o, size_t index)
{
  // This index runs from the centre outwards, against the zone numbers; indexOfZone converts
  // between them.
  const ZoneCriteria* zones[4] = {&o.zoneA, &o.zoneB, &o.zoneC, &o.zoneD};
  return *zones[index];
}

// Counter row of a zone number: zone 4 (A) is row 0 ... zone 1 (D) row 3.
size_t indexOfZone(int32_t zone) { return static_cast<size_t>(ZoneA - zone); }

double distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Smallest distance from the centre to a pixel of the defect.
double nearestPixel(const ImagePlane& labels, const OfdDefect& d, int32_t cx, int32_t cy)
{
  // Stays infinite when no pixel carries the label, which zoneOfDistance then places outside all
  // zones.
  double best = INFINITY;
  for (int32_t y = d.top; y < d.bottom; ++y) {
    const uint8_t* row = labels.row(static_cast<uint32_t>(y));
    for (int32_t x = d.left; x < d.right; ++x)
      if (row[x] == d.label)
        best = std::min(best, distance(x - cx, y - cy));
  }
  return best;
}

void clearPixels(const ImagePlane& labels, const OfdDefect& d)
{
  for (int32_t y = d.top; y < d.bottom; ++y) {
    uint8_t* row = labels.row(static_cast<uint32_t>(y));
    for (int32_t x = d.left; x < d.right; ++x)
      if (row[x] == d.label)
        row[x] = labelExcluded;
  }
}

}  // namespace

// The options hold diameters, hence the halving, and the tests have to go from the innermost zone
// out. A distance exactly on a border belongs to the outer side: with a zone B diameter of 120,
// 59.9 is still inside B's border and 60 is not.
int32_t DefectClassifier::zoneOfDistance(const OfdOptions& o, double microns)
{
  if (microns < o.zoneADiameter / 2)
    return ZoneA;
  if (microns < o.zoneBDiameter / 2)
    return ZoneB;
  if (microns < o.zoneCDiameter / 2)
    return ZoneC;
  if (microns < o.zoneDDiameter / 2)
    return ZoneD;
  return ZoneOutside;
}

void DefectClassifier::run(AnalysisContext& context) const
{
  if (!context.fiberFound) {
    context.conclusion = OfdNoFiber;
    return;
  }
  if (context.blurred) {
    context.conclusion = OfdBlurred;
    return;
  }
  if (!context.stable) {
    context.conclusion = OfdNotStable;
    return;
  }

  const OfdOptions& o = *context.options;
  const double m = context.micronsPerPixel;
  const int32_t cx = cutToInt(context.centerX);
  const int32_t cy = cutToInt(context.centerY);
  for (OfdDefect& d : context.defects) {
    // A box of 3 x 4 pixels at 2 microns per pixel has a size of 10.
    d.size = distance(d.right - d.left, d.bottom - d.top) * m;  // diagonal of the box
    // Gap between the centre and the box along x, 0 when the centre lies within its span. For a
    // box from 10 to 15, a centre at 4 gives 6, at 20 gives 5 and at 12 gives 0.
    const double nx = std::max({d.left - cx, 0, cx - d.right});
    const double ny = std::max({d.top - cy, 0, cy - d.bottom});
    const double near = distance(nx, ny) * m;
    const double far = std::max({distance(d.left - cx, d.top - cy), distance(d.right - cx, d.top - cy),
                                 distance(d.left - cx, d.bottom - cy), distance(d.right - cx, d.bottom - cy)}) *
                       m;
    const int32_t nearZone = zoneOfDistance(o, near);
    // If the nearest and the farthest point of the box share a zone, so does the whole defect.
    // Only a box across a border needs the pixel scan, and the defect then counts for the
    // innermost zone that its pixels reach.
    d.zone = nearZone == zoneOfDistance(o, far) ? nearZone
                                                : zoneOfDistance(o, nearestPixel(context.labelPlane, d, cx, cy) * m);
    d.sizeClass = 0;
    if (d.zone != ZoneOutside) {
      const ZoneCriteria& c = criteriaOf(o, indexOfZone(d.zone));
      // With a minSize of 2 and a maxSize of 5, a size of 1.9 is class 0, 2 is class 1 and 5 is
      // class 2.
      d.sizeClass = d.size >= c.maxSize ? 2 : d.size >= c.minSize ? 1 : 0;
    }
  }

  // Clears the four zones by three classes as one run of 12, which has to follow any change of the
  // array's shape.
  std::fill(&context.counts[0][0], &context.counts[0][0] + 12, 0u);
  for (const OfdDefect& d : context.defects)
    if (d.zone != ZoneOutside)
      ++context.counts[indexOfZone(d.zone)][d.sizeClass];

  const Rect& roi = context.roi;
  context.conclusion = OfdPassed;
  // DefectDetector cuts the region at the picture's edges, which moves its middle away from the
  // centre. A centre at 100 with a radius of 120 gives a region from 0 to 220 and a middle of 110,
  // so the fibre is reported as not centred.
  if ((roi.left + roi.right) / 2 != cx || (roi.top + roi.bottom) / 2 != cy) {
    context.conclusion = OfdNotCentred;
  } else {
    // The first failing zone from the centre outwards sets the conclusion, and within a zone a
    // class 2 defect goes before too many of class 1.
    for (size_t z = 0; z < 4; ++z) {
      if (context.counts[z][2] > 0) {
        context.conclusion = zoneConclusions[z][0];
        break;
      }
      // maxCount is still allowed; only a higher count fails.
      if (context.counts[z][1] > static_cast<uint32_t>(criteriaOf(o, z).maxCount)) {
        context.conclusion = zoneConclusions[z][1];
        break;
      }
    }
  }

  if (context.dropHarmless) {
    // The pixels have to be cleared while the list still holds the boxes and labels. Defects
    // outside all zones have class 0 too and are dropped with the rest.
    for (const OfdDefect& d : context.defects)
      if (d.sizeClass == 0)
        clearPixels(context.labelPlane, d);
    std::erase_if(context.defects, [](const OfdDefect& d) { return d.sizeClass == 0; });
  }
}

}  // namespace Ofd
