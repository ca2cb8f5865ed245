// Every key event of the trace, one to one, editable; edited events are
// computed again from the trace.
#pragma once

#include "appcore/EventsView.h"

class TSorData;

class COriginalEventsView : public CEventsView {
public:
  explicit COriginalEventsView(TSorData& data) : data_(data) {}

  int GetEventsNum() const override;
  KeyEventRecord GetEvent(int viewIndex) const override;
  // Nothing for the first event or an end event.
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
  int FindEventBefore(double position) const;

  TSorData& data_;
};
