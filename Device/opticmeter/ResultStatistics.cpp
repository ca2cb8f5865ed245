#include "ResultStatistics.h"

#include <cmath>

float ResultValue(const PMResult& result)
{
  return std::fabs(result.reference) < 0.0001f ? result.power : result.power - result.reference;
}

ResultStatistics ComputeStatistics(const std::vector<PMResult>& results)
{
  ResultStatistics statistics;
  if (results.empty())
    return statistics;
  float sum = 0;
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
  statistics.deviation = std::sqrt(squares / count);
  return statistics;
}
