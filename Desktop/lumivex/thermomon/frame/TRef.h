// A trace document: the trace, its file name and whether the window holds
// it only as a copy of another window's trace.
#pragma once

#include <memory>
#include <string>

#include "sor/TSorData.h"

class TRef {
public:
  TRef();
  ~TRef();
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;

  // Deep copy of the other document (nothing for null).
  void Assign(const TRef* other);
  TSorData* Data() const { return data.get(); }
  // ZRVParams TYP of the trace ("RL", "AS", "TC").
  std::string Kind() const;

  std::string FileName;  // Windows path, ANSI
  bool Copy = false;

private:
  std::unique_ptr<TSorData> data;
};
