/*
 * Converts key events between the stored block, with times and whole thousandths, and a record
 * with distances and decimal values. TSorData does the time and distance conversion in both
 * directions, and writing clamps numbers to the range of their target.
 */
#include "appcore/KeyEventRecord.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "sor/TSorBlockKeyEvents1E.h"
#include "sor/TSorData.h"

namespace {

// A plain cast of NaN or an out-of-range double is undefined, so NaN becomes 0 and the rest stops
// at the limits: 40000 as int16_t gives 32767.
template <typename T>
T Saturated(double value)
{
  if (std::isnan(value))
    return 0;
  if (value >= static_cast<double>(std::numeric_limits<T>::max()))
    return std::numeric_limits<T>::max();
  if (value <= static_cast<double>(std::numeric_limits<T>::min()))
    return std::numeric_limits<T>::min();
  return static_cast<T>(value);  // toward zero
}

int32_t DistanceToTime(const TSorData& data, double km) { return Saturated<int32_t>(data.DistanceToTime(km)); }

}  // namespace

KeyEventRecord ReadKeyEventRecord(const TSorData& data, const TSorBlockKeyEvents1E& event)
{
  KeyEventRecord record;
  record.position = data.TimeToDistance(event.EPT);
  const int32_t markers[5] = {event.ML0, event.ML1, event.ML2, event.ML3, event.ML4};
  for (int i = 0; i < 5; ++i)
    record.ML[i] = data.TimeToDistance(markers[i]);
  record.attenuation = event.ACI * 0.001;
  record.loss = event.ReadLoss * 0.001;
  record.reflectance = event.ER * 0.001;
  record.code = event.EC.c_str();
  record.technique = event.LMT.c_str();
  record.comment = event.CMT.c_str();
  return record;
}

void WriteKeyEventRecord(const TSorData& data, const KeyEventRecord& record, TSorBlockKeyEvents1E& event)
{
  event.EPT = DistanceToTime(data, record.position);
  event.ML0 = DistanceToTime(data, record.ML[0]);
  event.ML1 = DistanceToTime(data, record.ML[1]);
  event.ML2 = DistanceToTime(data, record.ML[2]);
  event.ML3 = DistanceToTime(data, record.ML[3]);
  event.ML4 = DistanceToTime(data, record.ML[4]);
  event.EC = record.code.c_str();
  event.LMT = record.technique.c_str();
  event.CMT = record.comment.c_str();
  event.ACI = Saturated<int16_t>(record.attenuation * 1000);
  const int32_t loss = Saturated<int32_t>(record.loss * 1000);
  event.ReadLoss = loss;
  // The loss is stored twice: 40.0 gives 40000 in ReadLoss but 32767 in the 16-bit EL.
  // ReadKeyEventRecord takes ReadLoss, so the full value survives a round trip.
  event.EL =
      static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(loss, std::numeric_limits<int16_t>::min()), 32767));
  event.ER = Saturated<int32_t>(record.reflectance * 1000);
}
