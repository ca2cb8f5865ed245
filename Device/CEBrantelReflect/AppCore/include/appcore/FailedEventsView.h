// Read-only view of the first event, the last event and every event
// between them that fails the active pass/fail set.
#pragma once

#include <map>
#include <memory>

#include "appcore/EventsView.h"
#include "appcore/ThresholdsFactory.h"

// Maps a short run of view indices onto the data indices of the trace's events. The map is a
// snapshot that Rebuild renews, so a view index taken earlier may name another event afterwards.
class TSorData;

class CFailedEventsView : public CEventsView {
public:
  CFailedEventsView(TSorData& data, std::unique_ptr<ThresholdsFactory> thresholdsFactory);

  void Rebuild();
  int GetDataEventsNum() const;

  int GetEventsNum() const override { return static_cast<int>(viewToDataIndexesMap_.size()); }
  KeyEventRecord GetEvent(int viewIndex) const override;
  void DeleteEvent(int viewIndex) override;
  void ModifyEvent(int viewIndex, const KeyEventRecord& record) override;
  void ReplaceEvent(int viewIndex, const KeyEventRecord& record) override;
  int AddEvent(const KeyEventRecord& record) override;
  int AddCalculatedEvent(const KeyEventRecord& record, double leftLimit, double rightLimit) override;
  int ViewToDataIndex(int viewIndex) const override;
  bool IsDataIndexInView(int dataIndex) const override;
  int DataToViewIndex(int dataIndex) const override;
  bool IsTerminalEvent(int viewIndex) const override;

private:
  // Never returns, so an override with an int result needs no return statement after calling it.
  [[noreturn]] static void ReadOnly();

  TSorData& data_;
  std::unique_ptr<ThresholdsFactory> thresholdsFactory_;
  // With six events of which only data index 3 fails between the ends, it holds 0 to 0, 1 to 3 and
  // 2 to 5, and GetEventsNum gives 3.
  std::map<int, int> viewToDataIndexesMap_;
};
