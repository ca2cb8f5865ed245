// The PDF report of trace files through the report library, as the tools
// that write reports make it.
#pragma once

#include <string>
#include <vector>

struct TReportTrace {
  std::vector<unsigned char> bytes;  // the .sor file
  std::string name;                  // the name it is embedded under
};

// Makes the brief or full report of the traces with each trace embedded and
// writes it to pdfPath. captions is a path for the library's loader (host
// paths go through drive Z:). Returns an empty text on success, else what
// failed.
std::string WritePdfReport(const std::vector<TReportTrace>& traces, bool brief, const std::string& captions,
                           const std::string& font, const std::string& pdfPath);
