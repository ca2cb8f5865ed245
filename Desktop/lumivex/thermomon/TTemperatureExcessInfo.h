// One section between two key events whose maximum exceeds a threshold.
#pragma once

#include <string>

struct TTemperatureExcessInfo {
  int beginIndex = 0;
  std::string beginName;     // comment of the begin event, ANSI
  double beginDistance = 0;  // x(maximum) - x(begin event), km
  int endIndex = 0;
  std::string endName;
  double endDistance = 0;
  double maxTemperature = 0;  // deg C
  int maxPoint = 0;
  double threshold = 0;  // deg C
};
