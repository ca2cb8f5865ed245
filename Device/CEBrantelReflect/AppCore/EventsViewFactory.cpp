/*
 * Owns two event views over the same data and lends out one by reference, chosen by the
 * hide-passed setting at the time of the call.
 */
#include "appcore/EventsViewFactory.h"

#include "appcore/CEMorvikReflectConfig.h"

CEventsViewFactory::CEventsViewFactory(TSorData& data, const CCEMorvikReflectConfig& config,
                                       const PassFailThresholdsContainer& container)
    : config_(config),
      originalView_(std::make_unique<COriginalEventsView>(data)),
      failedView_(std::make_unique<CFailedEventsView>(data, std::make_unique<ThresholdsFactory>(config, container)))
{}

CEventsView& CEventsViewFactory::GetEventsView()
{
  // Rebuilt on each request, so its index map follows changed events and thresholds.
  failedView_->Rebuild();
  if (config_.GetHidePassedEvents())
    return *failedView_;
  return *originalView_;
}
