// The lazily parsed trace of one source (a path or a stream): parsed on the
// first request that needs it, at most once until reset.
#pragma once

#include "common/sor/ZrvSorData.h"

class SorDataProvider {
public:
  SorDataProvider() = default;
  SorDataProvider(const SorDataProvider&) = delete;
  SorDataProvider& operator=(const SorDataProvider&) = delete;
  virtual ~SorDataProvider() = default;

  void setSource() { m_HasSource = true; }
  bool hasSource() const { return m_HasSource; }
  void reset();
  bool isValid();
  Quendor::Sor::ZrvSorData& getData();

protected:
  // Fills the trace from the source; whether the file was read.
  virtual bool loadData(Quendor::Sor::ZrvSorData& data) = 0;
  virtual void releaseSource() {}

private:
  void load();

  bool m_Loaded = false;
  bool m_Valid = false;
  Quendor::Sor::ZrvSorData m_Data;
  bool m_HasSource = false;
};
