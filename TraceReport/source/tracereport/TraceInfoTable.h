// The descriptive fields of a trace file, with the coded ones in words.
#pragma once

#include "tracereport/SimpleTable.h"

class TSorData;
class TLenUnit;

namespace treport {

class ResourcesLoader;

class TraceInfoTable : public SimpleReportTable {
public:
  TraceInfoTable(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions);
};

std::string FibreTypeText(int16_t code, const ResourcesLoader& captions);
std::string BuildConditionText(const char* cdf, const ResourcesLoader& captions);
std::string TraceTypeText(const char* tt);

}  // namespace treport
