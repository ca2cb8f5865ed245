/*
 * Starts and stops measurements for the document, numbers trace groups and tells observers of
 * changes. A measure key press must pass the room, stop and device checks, then goes straight to
 * StartMeasurement or, in auto mode, through auto setup first. StartMeasurement asks a running
 * measurement to stop, or else resets the measurer and starts its thread. Two atomic counters keep
 * the numbers of measured and opened groups in separate ranges.
 */
#include "appcore/CEMorvikReflectDoc.h"

#include <algorithm>
#include <atomic>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CoreResources.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDeviceManager.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/StringUtils.h"

namespace {

constexpr const char* kAssertSource = "CEMorvikReflectDoc";
constexpr uint64_t kNoRoomBytes = 409600;
constexpr uint64_t kLittleRoomBytes = 1024000;

TMeasure& Measurer()
{
  TMeasure* measure = GetAppDeviceManager().GetMeasurer();
  FATAL_ASSERT_TEXT(measure != nullptr, "measure");
  return *measure;
}
constexpr int32_t kFirstMeasuredGroup = 5001;
constexpr int32_t kFirstOpenedGroup = 10001;
// Opened files take 10001 up to here; measured groups continue above it.
constexpr int32_t kLastOpenedGroup = 1000000000;

std::atomic<int32_t> measuredGroups{kFirstMeasuredGroup - 1};
std::atomic<int32_t> openedGroups{kFirstOpenedGroup - 1};

}  // namespace

void CCEMorvikReflectDoc::AddObserver(CDocumentObserver* observer)
{
  FATAL_ASSERT_TEXT(observer, "observer && \"Observer shouldn't be null\"");
  observers_.push_back(observer);
}

void CCEMorvikReflectDoc::RemoveObserver(CDocumentObserver* observer)
{
  FATAL_ASSERT_TEXT(observer, "observer && \"Observer shouldn't be null\"");
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CCEMorvikReflectDoc::NotifyObservers(int32_t change)
{
  // The live list is walked, so an observer must not add or remove observers while it is being
  // notified.
  for (CDocumentObserver* it : observers_) {
    FATAL_ASSERT_TEXT(it, "*it");
    it->OnDocumentChanged(*this, change);
  }
}

int32_t CCEMorvikReflectDoc::TakeMeasuredGroupNumber()
{
  int32_t current = measuredGroups.load();
  int32_t next = 0;
  // A plain increment can't skip the opened range: after 10000 the next number, 10001, becomes
  // 1000000001. If another thread took a number meanwhile, the exchange reloads current and the
  // step is worked out again.
  do {
    next = current + 1;
    if (next >= kFirstOpenedGroup && next <= kLastOpenedGroup)
      next = kLastOpenedGroup + 1;
  } while (!measuredGroups.compare_exchange_weak(current, next));
  return next;
}

int32_t CCEMorvikReflectDoc::TakeOpenedGroupNumber()
{
  const int32_t next = ++openedGroups;
  FATAL_ASSERT(next <= kLastOpenedGroup);
  return next;
}

bool CCEMorvikReflectDoc::CheckStartConditions()
{
  const uint64_t freeBytes = GetAppFileSystem().GetFlashFreeSpace();
  if (freeBytes < kNoRoomBytes) {
    GetMeasurementPrompts().showMessage(IDS_MEMORY_FULL);
    return false;
  }
  // Between the two limits the user decides: 500000 free bytes ask, 400000 refuse outright.
  if (freeBytes < kLittleRoomBytes && !GetMeasurementPrompts().askYesNo(LoadResourceString(IDS_MEMORY_FULL)))
    return false;
  if (stopRequested)
    return false;
  OtdrDeviceManager& manager = GetAppDeviceManager();
  if (!manager.initialized)
    manager.Initialize();
  return manager.initialized;
}

void CCEMorvikReflectDoc::OnMeasureKey()
{
  if (GetAppConfiguration().GetAutoModeMeasEnabled()) {
    StartMeasurementAfterCheck();
    return;
  }
  if (CheckStartConditions())
    StartMeasurement();
}

void CCEMorvikReflectDoc::StartMeasurementAfterCheck()
{
  if (!CheckStartConditions())
    return;
  TMeasure& measure = Measurer();
  // With a run already going, StartMeasurement turns the key press into a stop request, so auto
  // setup is skipped.
  if (measure.IsRunning()) {
    StartMeasurement();
    return;
  }
  GetMeasurementPrompts().escapeOpenDialogs();
  startingRun = true;
  std::shared_ptr<void> waiting = GetMeasurementPrompts().showWaiting();
  // RunAutoSetup returns 0 on failure; startingRun is then taken back so no start appears to be
  // pending.
  if (measure.IsRunning() || measure.RunAutoSetup() == 0) {
    startingRun = false;
    GetMeasurementPrompts().showMessage(IDS_AUTO_MEASUREMENT_ERROR);
    return;
  }
  waiting.reset();
  autoMode = true;
  StartMeasurement();
}

void CCEMorvikReflectDoc::StartMeasurement()
{
  OtdrDeviceManager& manager = GetAppDeviceManager();
  if (ControlVFL* vfl = manager.GetLightSourceControl(); vfl != nullptr && vfl->IsVflOn())
    vfl->VflOff();
  GetMeasurementPrompts().escapeOpenDialogs();
  measuring = true;
  TMeasure& measure = Measurer();
  if (measure.IsRunning()) {
    measure.RequestStop();
    return;
  }
  GetAppMeasurementView().SaveView();
  if (!measure.IsRunning()) {
    measure.Reset();
    // Old stop flags are cleared before the thread starts, or the new run could see the previous
    // run's stop.
    measure.stopRequested = false;
    measure.stoppedByUser = false;
    startingRun = measure.StartThread();
  }
}

void CCEMorvikReflectDoc::StopMeasurement()
{
  if (stopRequested)
    return;
  Measurer().RequestStop();
  // Makes a repeated stop do nothing, and CheckStartConditions refuses new starts while it is set.
  stopRequested = true;
}
