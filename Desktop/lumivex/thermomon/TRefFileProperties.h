// One saved temperature trace of the statistics: its maximum temperature,
// the distance of that maximum, a private copy of the trace and its
// measurement time (local time, days since 30 December 1899).
#pragma once

#include <memory>

#include "Opentraces/TRef.h"
#include "vcl/TObject.h"

class TRefFileProperties : public vcl::TObject {
public:
  TRefFileProperties();
  explicit TRefFileProperties(const TRef* source);
  ~TRefFileProperties() override;

  void Assign(const TRefFileProperties* other);

  double maxTemperature = 0;  // deg C
  double maxDistance = 0;     // km
  std::unique_ptr<TRef> trace;
  double time = 0;

  // DTS (seconds since 1970 UTC, unsigned) as a local date-time.
  static double DtsToDateTime(uint32_t dts);
};
