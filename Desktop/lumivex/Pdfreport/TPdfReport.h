// A PDF report of traces through the report library: the traces of a trace
// window or of a report list, embedded in the PDF as trace files, laid out
// as a full or brief report with the logo in the page header.
#pragma once

#include <cstdint>
#include <vector>

#include "cloud/TRwTraceData.h"
#include "reportgen/reportgen.h"
#include "vcl/AnsiString.h"

namespace treport {
class ImageData;
}
class TRefList;
class TSorData;

class TPdfReport {
public:
  // Loads the report library's caption library (one per process); throws
  // "Could not load report resource library" when it cannot.
  TPdfReport(const vcl::AnsiString& resourceDll, const vcl::AnsiString& fontsFile);
  TPdfReport(const TPdfReport&) = delete;
  TPdfReport& operator=(const TPdfReport&) = delete;
  // Frees the report and unloads the process-wide caption library.
  ~TPdfReport();

  // Builds the report in memory, replacing an earlier one; failures are
  // vcl::Exception with the report's fixed English texts.
  void Generate(TRefList* refs, const treport::ImageData* logo, int landscape, bool full);
  void Generate(const TRwTraceDataList& traces, const treport::ImageData* logo, int landscape, bool full);
  // Writes the built report (nothing before a report was built). The file is
  // replaced only once the whole PDF is written; "Report write error" when
  // it cannot be.
  void SaveToFile(const vcl::AnsiString& fileName);

private:
  void FreeReport();
  template <class AddAll>
  void Build(const treport::ImageData* logo, int landscape, bool full, AddAll addTraces);
  void AddTraces(TRefList* refs);
  void AddTraces(const TRwTraceDataList& traces);
  void AddTrace(TSorData* trace, const vcl::AnsiString& name);
  static std::vector<uint8_t> GetSorBytes(TSorData* trace);

  vcl::AnsiString resourceDll_;
  vcl::AnsiString fontsFile_;
  TraceReporterHandle reporter_ = nullptr;
  TracesListHandle list_ = nullptr;
};
