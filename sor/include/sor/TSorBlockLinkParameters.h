// LnkParams: the landmarks of the measured link; written only when it
// holds at least one.
#pragma once

#include <vector>

#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockLinkParamLandmark.h"

class TSorBlockLinkParameters : public TSorBlock {
public:
  TSorBlockLinkParameters() : TSorBlock("LnkParams", 200) {}

  bool IsEmpty() const override { return TNL == 0; }
  int32_t GetTypeId() const override { return SorTypeLinkParameters; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  // A negative landmark count fails with the allocation-failure exception.
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy: revision and a new copy of every landmark.
  void Assign(const TSorBlockLinkParameters* source);
  // Landmarks follow the key events by number (REN, 1-based): after an
  // event was inserted at or deleted from position i, or all were cleared.
  void InsertEvent(int32_t i);
  void DeleteEvent(int32_t i);
  void ClearEvents();

  int16_t TNL = 0;  // number of landmarks, equal to Landmarks.Count()
  TQdArray<TSorBlockLinkParamLandmark> Landmarks;
  // LMN of every landmark as read, in file order (memory only).
  std::vector<int16_t> ReadLandmarkNumbers;
};
