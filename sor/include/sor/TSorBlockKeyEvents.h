// KeyEvents: the event table of a trace and the link's end-to-end loss and
// return loss.
#pragma once

#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockKeyEvents1E.h"

class TSorBlockKeyEvents : public TSorBlock {
public:
  TSorBlockKeyEvents() : TSorBlock("KeyEvents", 200) {}

  // Written even without events.
  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeKeyEvents; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  // A negative event count aborts the read (exception carrying 0).
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy: revision, a new copy of every event, the loss fields.
  void Assign(const TSorBlockKeyEvents* source);
  // EN of the event at position i becomes i + 1.
  void Renumber();
  // The event editor's notifications.
  void EventInserted() { Renumber(); }
  void EventDeleted() { Renumber(); }
  void EventsCleared() {}

  int16_t TNKE = 0;  // number of key events, equal to Events.Count()
  TQdArray<TSorBlockKeyEvents1E> Events;
  int32_t EEL = 0;    // end-to-end loss
  int32_t ELMP1 = 0;  // end-to-end loss markers
  int32_t ELMP2 = 0;
  uint16_t ORL = 0;   // optical return loss
  int32_t RLMP1 = 0;  // return loss markers
  int32_t RLMP2 = 0;
};
