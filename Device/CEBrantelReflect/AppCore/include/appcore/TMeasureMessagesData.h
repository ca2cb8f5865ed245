// The heap record that hands a new trace (a CRef) or refreshed trace data
// (a TSorData) from the measurement worker to the window that receives it.
// The receiver owns the record and deletes it; taking the object out leaves
// the record empty.
#pragma once

#include <memory>

#include "appcore/Ref.h"
#include "sor/TSorData.h"

class TMeasureMessagesData {
public:
  explicit TMeasureMessagesData(std::unique_ptr<CRef> ref);
  // Fatal ("measData") for null.
  explicit TMeasureMessagesData(std::unique_ptr<TSorData> measData);
  TMeasureMessagesData(const TMeasureMessagesData&) = delete;
  TMeasureMessagesData& operator=(const TMeasureMessagesData&) = delete;

  CRef* GetRef() const { return ref_.get(); }
  TSorData* GetSorData() const { return sorData_.get(); }
  std::unique_ptr<CRef> TakeRef() { return std::move(ref_); }
  std::unique_ptr<TSorData> TakeSorData() { return std::move(sorData_); }

private:
  std::unique_ptr<CRef> ref_;
  std::unique_ptr<TSorData> sorData_;
};
