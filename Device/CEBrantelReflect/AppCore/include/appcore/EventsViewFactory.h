// The two events views of one trace; hands out the one that
// "HidePassedEvents" selects.
#pragma once

#include <memory>

#include "appcore/FailedEventsView.h"
#include "appcore/OriginalEventsView.h"

class CCEMorvikReflectConfig;
class PassFailThresholdsContainer;
class TSorData;

class CEventsViewFactory {
public:
  CEventsViewFactory(TSorData& data, const CCEMorvikReflectConfig& config,
                     const PassFailThresholdsContainer& container);
  CEventsViewFactory(const CEventsViewFactory&) = delete;
  CEventsViewFactory& operator=(const CEventsViewFactory&) = delete;

  // The failed view is rebuilt on every call; the view stays owned here.
  CEventsView& GetEventsView();

private:
  const CCEMorvikReflectConfig& config_;
  std::unique_ptr<COriginalEventsView> originalView_;
  std::unique_ptr<CFailedEventsView> failedView_;
};
