// Which key events of a trace are shown to the user, and the map between
// trace event numbers and shown positions.
#pragma once

#include <vector>

class TSorData;
class TSorBlockKeyEvents1E;

class TEventFilter {
public:
  struct TEventEntry {
    int Event;
    TSorBlockKeyEvents1E* Record;
  };

  explicit TEventFilter(TSorData* data) : data_(data) {}

  void Update();
  void Enable();
  void Disable();
  bool IsEnabled() const { return enabled_; }
  int GetCount() const { return static_cast<int>(shown_.size()); }
  int GetEventIndex(int position) const;
  TSorBlockKeyEvents1E* GetEvent(int position) const;
  int GetShownIndex(int event) const;
  bool IsBelowThresholds(const TSorBlockKeyEvents1E* event) const;

private:
  TSorData* data_;
  std::vector<TEventEntry> shown_;
  std::vector<int> map_;
  bool enabled_ = false;
};
