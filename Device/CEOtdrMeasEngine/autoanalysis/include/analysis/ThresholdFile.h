// The read/write cycle that both threshold records run on their ini file.
#pragma once

#include "utility/TIni.h"

namespace analysis {

// Loads the file, finds or appends the section, then for 'r' reads it
// (0 when the file could not be opened) and for 'w' writes it and saves the
// whole file (0 when that fails); 1 otherwise.
template <class Record>
int ReadWriteThresholds(Record& record, const char* fileName, const char* sectionName, char mode)
{
  TIni ini(fileName);
  const bool loadFailed = ini.Load() != 0;
  TIniSection* section = ini.AddSection(sectionName);
  if (mode == 'r') {
    if (loadFailed)
      return 0;
    record.ReadKeys(*section);
  } else if (mode == 'w') {
    record.WriteKeys(*section);
    return ini.Save() == 0 ? 1 : 0;
  }
  return 1;
}

}  // namespace analysis
