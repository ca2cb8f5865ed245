#include "analysis/GetReceiverBandwidth.h"

#include "sor/TSorData.h"

namespace {
// Used when the record gives no positive bandwidth.
constexpr double DefaultReceiverBandwidth = 1000.0;
}  // namespace

double GetReceiverBandwidth(const TSorData& trace)
{
  const TSorBlockZRVParameters* z = trace.ZRVParameters.get();
  if (z == nullptr || z->Modes.empty())
    return DefaultReceiverBandwidth;
  const double b1 = z->Modes[0].BWU1;
  const double b2 = z->Modes[0].BWU2;
  // Two bandwidths in series; a missing second one leaves the first.
  const double bw = b2 == 0 ? b1 : (b1 + b2 != 0 ? b1 * b2 / (b1 + b2) : 0.0);
  return bw > 0 ? bw : DefaultReceiverBandwidth;
}
