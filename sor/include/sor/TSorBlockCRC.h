// The checksum block: the CRC-16 of every byte written before its value.
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockCRC : public TSorBlock {
public:
  TSorBlockCRC() : TSorBlock("Cksum", 209) {}

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeCRC; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  // Takes the stream's CRC, reached just before the value, as Value; but
  // keeps the value read when KeepReadValue is set and the CRC reached is
  // UnchangedCrc (the trace is written as it was read). Counting streams
  // write Value and change nothing.
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Revision, the stored value and what keeps it.
  void Assign(const TSorBlockCRC* source);

  uint16_t Value = 0;
  // Set by the reader when the value read differs from the file's CRC: a
  // rewrite of the unchanged trace then carries the damage on rather than
  // a fresh value that would hide it.
  bool KeepReadValue = false;
  uint16_t UnchangedCrc = 0;
  // Set by a writer that changes a trace read with a value that differs:
  // the changed trace keeps a value that differs from its CRC too (the read
  // one, or its complement should that happen to fit), so that the damage
  // is never certified by a fresh value.
  bool KeepDifference = false;
};
