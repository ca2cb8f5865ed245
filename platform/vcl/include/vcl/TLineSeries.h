// A line series: the points joined by a line, markers off unless switched on.
#pragma once

#include "vcl/TCustomSeries.h"

namespace vcl {

class TLineSeries : public TCustomSeries {
public:
  explicit TLineSeries(TComponent* AOwner) : TCustomSeries(AOwner) {}
};

}  // namespace vcl
