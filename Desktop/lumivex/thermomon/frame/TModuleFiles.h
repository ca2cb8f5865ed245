// The trace file service: loading and saving trace documents. A failure is
// logged (AppLog) and answered false; what failed to load stays empty.
#pragma once

#include <string>
#include <vector>

#include "TRef.h"

namespace TModuleFiles {

bool LoadRef(TRef* ref, const std::string& path);
bool SaveRef(TRef* ref, const std::string& path);

}  // namespace TModuleFiles

// The program's log: each line kept in memory (the last ones) and written
// to standard error.
void AppLog(const std::string& line);
const std::vector<std::string>& AppLogLines();
void ClearAppLog();
