/*
 * Works out the value shown for a reading and the statistics over those values. Row text and
 * statistics share one test for a reference, so they agree on which readings are relative.
 */
#include "ResultStatistics.h"

#include <cmath>

#include "devui/StringUtils.h"

namespace {
// A reference within 0.0001 of zero counts as none. Power -20 with reference -15 shows -5 dB; with
// reference 0 it shows -20 dBm.
bool HasReference(const PMResult& result) { return std::fabs(result.reference) >= 0.0001f; }
}  // namespace

float ResultValue(const PMResult& result)
{
  return HasReference(result) ? result.power - result.reference : result.power;
}

CString ResultReadingText(const PMResult& result)
{
  return FormatString(HasReference(result) ? u" %d nm %.3f dB %.3f dBm" : u" %d nm %.3f dBm %.3f dBm",
                      result.wavelength, static_cast<double>(ResultValue(result)),
                      static_cast<double>(result.reference));
}

ResultStatistics ComputeStatistics(const std::vector<PMResult>& results)
{
  ResultStatistics statistics;
  if (results.empty())
    return statistics;
  float sum = 0;
  // Starting from the first value instead of 0 matters because readings in dBm are often all
  // negative.
  statistics.minimum = statistics.maximum = ResultValue(results.front());
  for (const PMResult& result : results) {
    const float value = ResultValue(result);
    statistics.minimum = std::fmin(statistics.minimum, value);
    statistics.maximum = std::fmax(statistics.maximum, value);
    sum += value;
  }
  const float count = static_cast<float>(results.size());
  statistics.mean = sum / count;
  float squares = 0;
  for (const PMResult& result : results) {
    const float difference = ResultValue(result) - statistics.mean;
    squares += difference * difference;
  }
  // Values -10 and -12 have mean -11 and squares summing to 2; divided by 2, the root is 1.
  statistics.deviation = std::sqrt(squares / count);
  return statistics;
}
