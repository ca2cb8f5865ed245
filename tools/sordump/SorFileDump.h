// The text dump of a trace file as the file holds it: the Map and only the
// blocks it lists (in the order of the model's dump), the user offset and
// every position as stored, each field that the block's revision in the
// file lacks marked as the model's default, what the reader changes on its
// way to the model, and the stored and computed checksum with the verdict.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class TSorData;

// trace: read from bytes (it is changed: its positions and values go back
// to the stored ones). bytes: the whole file.
void DumpFileAsHeld(TSorData& trace, const std::vector<uint8_t>& bytes, FILE* out);

// The checksum block of a file: the stored value and the CRC-16 of every
// byte of the file from the Map up to the value.
struct SorChecksumCheck {
  bool present = false;  // the Map lists a checksum block inside the file
  uint16_t stored = 0;
  uint16_t computed = 0;
  int64_t coveredBytes = 0;  // bytes the CRC runs over
  bool Matches() const { return present && stored == computed; }
};
SorChecksumCheck CheckFileChecksum(const TSorData& trace, const std::vector<uint8_t>& bytes);
