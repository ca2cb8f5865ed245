// The key events of one trace as the rest of the application reads and
// edits them. View indices may differ from the indices of the KeyEvents
// block (data indices); each view translates between them.
#pragma once

#include <cstdint>

#include "appcore/KeyEventRecord.h"

class CEventsView {
public:
  CEventsView() = default;
  CEventsView(const CEventsView&) = delete;
  CEventsView& operator=(const CEventsView&) = delete;
  virtual ~CEventsView() = default;

  virtual int GetEventsNum() const = 0;
  virtual KeyEventRecord GetEvent(int viewIndex) const = 0;
  virtual void DeleteEvent(int viewIndex) = 0;
  // Takes the record's position and markers only.
  virtual void ModifyEvent(int viewIndex, const KeyEventRecord& record) = 0;
  virtual void ReplaceEvent(int viewIndex, const KeyEventRecord& record) = 0;
  // Data index of the new event, or -1 when it lies outside the trace.
  virtual int AddEvent(const KeyEventRecord& record) = 0;
  virtual int AddCalculatedEvent(const KeyEventRecord& record, double leftLimit, double rightLimit) = 0;
  virtual int ViewToDataIndex(int viewIndex) const = 0;
  virtual bool IsDataIndexInView(int dataIndex) const = 0;
  virtual int DataToViewIndex(int dataIndex) const = 0;
  virtual bool IsTerminalEvent(int viewIndex) const = 0;

protected:
  bool IsValidEventIndex(int index) const { return index >= 0 && index < GetEventsNum(); }
};

// 'E', 'D' or 'O' as the code's second character.
bool IsTerminalEventCode(const char* code);
