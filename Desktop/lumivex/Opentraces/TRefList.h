// The traces of one trace window, at most eight; index 0 is the base trace.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "vcl/TColor.h"
#include "vcl/UnicodeString.h"

class TRef;

// Colours handed to traces, shared by the lists of every window.
extern std::array<vcl::TColor, 8> TraceColorTable;
extern const std::array<vcl::TColor, 8> InitialTraceColors;

class TRefList {
public:
  static constexpr int MaxTraces = 8;

  TRefList() = default;
  TRefList(const TRefList&) = delete;
  TRefList& operator=(const TRefList&) = delete;
  ~TRefList();

  int Count() const { return static_cast<int>(items_.size()); }
  TRef* Items(int index) const;
  bool CanAdd() const { return Count() < MaxTraces; }
  // False when full: the caller keeps the trace.
  bool Add(TRef* trace);
  // False when full (the caller keeps the trace); the index is held to
  // 0..Count().
  bool Insert(TRef* trace, int index);
  // Nothing for the base trace or an index outside the list.
  void Delete(int index);
  void UpdateExtent(bool full);
  int OwnCount() const;
  TRef* GetOwn(int n) const;
  int IndexOfFileName(const char* name) const;

  int32_t CurrentIndex = 0;
  int32_t XMin = 0;
  int32_t XMax = 1;
  int32_t YMin = 0;
  int32_t YMax = 1;

private:
  std::vector<std::unique_ptr<TRef>> items_;
};
