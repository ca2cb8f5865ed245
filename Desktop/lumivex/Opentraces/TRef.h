// One open trace: its trace model, its event filter, its file name, colour
// and state flags.
#pragma once

#include <memory>

#include "vcl/TColor.h"
#include "vcl/UnicodeString.h"

class TSorData;
class TEventFilter;

class TRef {
public:
  TRef();
  explicit TRef(const vcl::UnicodeString& fileName);
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;
  ~TRef();

  // A new empty trace and filter; the file name stays.
  void Clear();
  // A deep copy of the source's trace, name, colour, copy mark and text.
  void Assign(const TRef* source);
  TEventFilter* GetEventFilter() const { return EventFilter.get(); }

  std::unique_ptr<TSorData> Data;
  std::unique_ptr<TEventFilter> EventFilter;
  int32_t Hidden = 0;
  int32_t IsCopy = 0;
  int32_t Empty = 0;
  int32_t Modified = 0;
  int32_t NotFromFile = 0;
  vcl::UnicodeString FileName;
  vcl::UnicodeString Description;
  vcl::TColor Color = 0;
  double VerticalShift = 0;
};
