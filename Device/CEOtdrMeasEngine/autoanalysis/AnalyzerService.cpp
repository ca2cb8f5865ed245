// The request dispatch of the analysis module, on an existing analyzer.
#include "analysis/EventTable.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoData.h"

// A result of 1 does not show that an analysis ran: missing arguments, a null trace and unknown
// codes return it too. Only the comparison passes on a result of its own, and null flags count as
// 0 there.
int32_t TAutoAnalyzer::Service(uint32_t code, const uint32_t* flags, TAutoData* args)
{
  if (args == nullptr)
    return 1;
  switch (code) {
  case 0:
    if (args->trace != nullptr)
      AnalyseTrace(args->trace, args->thresholds);
    return 1;
  case 1:
    if (args->trace != nullptr) {
      AnalyseTrace(args->trace, args->thresholds);
      ReduceToLinkEvents(*args->trace);
    }
    return 1;
  case 2:
    return CompareWithBase(args->base, args->trace, flags != nullptr && *flags != 0);
  default:
    return 1;
  }
}
