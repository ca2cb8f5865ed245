// One trace handed to the upload screens: the trace itself (not owned), its
// file name without folder and an optional path, both in the system code page.
#pragma once

#include <string>
#include <vector>

class TSorData;

struct TRwTraceData {
  TSorData* SorData = nullptr;
  std::string FileName;
  std::string FilePath;
};

using TRwTraceDataList = std::vector<TRwTraceData>;
