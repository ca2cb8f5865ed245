// What a file's checksum block says about the bytes before it. The reader
// never refuses a file for its checksum: many makers store values this
// reader cannot reproduce, so a mismatch is only reported.
#pragma once

#include <cstdint>
#include <string>

class TSorBlockMap;
class TSorFile;

enum class SorChecksumVerdict : uint8_t {
  Absent,           // the Map lists no checksum value inside the file
  Matches,          // CRC-16/CCITT-FALSE (start 0xFFFF) of the bytes before it
  MatchesFromZero,  // the same CRC started from 0, as some makers store it
  Differs,
};

struct SorChecksumCheck {
  bool present = false;
  uint16_t stored = 0;
  uint16_t computed = 0;          // started from 0xFFFF
  uint16_t computedFromZero = 0;  // started from 0; only when computed does not fit
  int64_t coveredBytes = 0;       // from the Map's first byte up to the value

  SorChecksumVerdict Verdict() const;
  bool Differs() const { return Verdict() == SorChecksumVerdict::Differs; }
  // One line for logs and tools' messages; empty unless the value differs.
  std::string Warning() const;
};

// Reads the bytes the checksum covers again from the stream (the Map at
// mapStart, as map was read from it); the stream's position, status and CRC
// are left as they were.
SorChecksumCheck CheckStreamChecksum(TSorFile& stream, int64_t mapStart, const TSorBlockMap& map);
