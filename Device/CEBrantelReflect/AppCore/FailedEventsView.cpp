/*
 * Presents a filtered, read-only list of key events: the first, the last and those between them
 * that exceed a threshold. Rebuild fills a map from view index to data index, and the readers go
 * through it to the live data. The map is a snapshot, so Rebuild must run again after events or
 * thresholds change.
 */
#include "appcore/FailedEventsView.h"

#include "devui/FatalAssertion.h"
#include "sor/TSorData.h"

namespace {

constexpr const char* kAssertSource = "FailedEventsView";

}  // namespace

CFailedEventsView::CFailedEventsView(TSorData& data, std::unique_ptr<ThresholdsFactory> thresholdsFactory)
    : data_(data), thresholdsFactory_(std::move(thresholdsFactory))
{
  FATAL_ASSERT_TEXT(thresholdsFactory_.get(), "this->thresholdsFactory.get()");
  Rebuild();
}

int CFailedEventsView::GetDataEventsNum() const
{
  FATAL_ASSERT_TEXT(data_.KeyEvents, "data.KeyEvents");
  return data_.KeyEvents->TNKE;
}

void CFailedEventsView::Rebuild()
{
  const int n = GetDataEventsNum();
  const EventThresholds thresholds = thresholdsFactory_->MakeThresholds(data_);
  viewToDataIndexesMap_.clear();
  if (n > 0)
    viewToDataIndexesMap_[0] = 0;
  // The two ends are kept without a test, so only the inner events are checked: 1, 2 and 3 when n
  // is 5.
  for (int i = 1; i <= n - 2; ++i) {
    const TSorBlockKeyEvents1E& event = *data_.KeyEvents->Events.At(i);
    // Stored values are scaled by 0.001 first, so an ACI of 250 is compared as 0.25. One value
    // above its limit is enough; a value equal to its limit passes.
    const bool fails = event.ACI * 0.001 > thresholds.attenuation || event.ReadLoss * 0.001 > thresholds.loss ||
                       event.ER * 0.001 > thresholds.reflectance;
    if (fails)
      viewToDataIndexesMap_[GetEventsNum()] = i;
  }
  // With a single event, index 0 is already in the map and must not be entered twice.
  if (n > 1)
    viewToDataIndexesMap_[GetEventsNum()] = n - 1;
}

KeyEventRecord CFailedEventsView::GetEvent(int viewIndex) const
{
  return ReadKeyEventRecord(data_, *data_.KeyEvents->Events.At(ViewToDataIndex(viewIndex)));
}

void CFailedEventsView::ReadOnly()
{
  // AddEvent and AddCalculatedEvent have no return statement, so they depend on this call not
  // coming back.
  ReportFatalAssertion("Trying to modify events through read-only view", kAssertSource, __LINE__);
}

void CFailedEventsView::DeleteEvent(int) { ReadOnly(); }
void CFailedEventsView::ModifyEvent(int, const KeyEventRecord&) { ReadOnly(); }
void CFailedEventsView::ReplaceEvent(int, const KeyEventRecord&) { ReadOnly(); }
int CFailedEventsView::AddEvent(const KeyEventRecord&) { ReadOnly(); }
int CFailedEventsView::AddCalculatedEvent(const KeyEventRecord&, double, double) { ReadOnly(); }

int CFailedEventsView::ViewToDataIndex(int viewIndex) const
{
  FATAL_ASSERT_TEXT(IsValidEventIndex(viewIndex), "IsValidEventIndex( viewIndex )");
  auto it = viewToDataIndexesMap_.find(viewIndex);
  FATAL_ASSERT_TEXT(it != viewToDataIndexesMap_.end(), "it != viewToDataIndexesMap.end()");
  FATAL_ASSERT_TEXT(it->second >= 0, "it->second >= 0");
  return it->second;
}

bool CFailedEventsView::IsDataIndexInView(int dataIndex) const
{
  FATAL_ASSERT_TEXT(dataIndex >= 0, "sorBlockIndex >= 0");
  FATAL_ASSERT_TEXT(dataIndex < GetDataEventsNum(), "sorBlockIndex < GetDataEventsNum()");
  // The map is keyed by view index, so finding a data index takes a walk through the entries.
  for (const auto& entry : viewToDataIndexesMap_)
    if (entry.second == dataIndex)
      return true;
  return false;
}

// The event must be in the view: a filtered-out one ends in the assertion, so callers ask
// IsDataIndexInView first when unsure.
int CFailedEventsView::DataToViewIndex(int dataIndex) const
{
  FATAL_ASSERT_TEXT(dataIndex >= 0, "sorBlockIndex >= 0");
  FATAL_ASSERT_TEXT(dataIndex < GetDataEventsNum(), "sorBlockIndex < GetDataEventsNum()");
  auto it = viewToDataIndexesMap_.begin();
  while (it != viewToDataIndexesMap_.end() && it->second != dataIndex)
    ++it;
  FATAL_ASSERT_TEXT(it != viewToDataIndexesMap_.end(), "it != viewToDataIndexesMap.end()");
  FATAL_ASSERT_TEXT(it->first >= 0, "it->first >= 0");
  return it->first;
}

bool CFailedEventsView::IsTerminalEvent(int viewIndex) const
{
  return IsTerminalEventCode(data_.KeyEvents->Events.At(ViewToDataIndex(viewIndex))->EC.c_str());
}
