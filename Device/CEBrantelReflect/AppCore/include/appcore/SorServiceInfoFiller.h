// The instrument's state at measurement time, written into the service
// record of a new trace's maker parameters: power, memory, back-light, free
// space of the data disk and the number of open traces.
#pragma once

class CFileSystem;
class TSorData;

class SorServiceInfoFiller {
public:
  // The trace must have its maker parameters block ("data.zrvParameters");
  // tracesInBuffer is the count of open traces; the free space is that of
  // the storage's data folder.
  static void Fill(TSorData& data, int tracesInBuffer, const CFileSystem& fileSystem);
};
