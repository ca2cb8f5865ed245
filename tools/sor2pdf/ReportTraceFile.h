// A trace file named on a report tool's command line, read and checked as a
// report takes it: the same refusals, in the same words, for every tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ReportTraceFile {
  std::string name;  // the base name, under which a report embeds the trace
  std::vector<unsigned char> bytes;
  std::string checksumWarning;  // set when the stored checksum does not fit the bytes
};

// The file, or nothing with `why` saying what stops it (unreadable, empty,
// not a trace, or a trace the model calls unusable).
std::optional<ReportTraceFile> ReadReportTraceFile(const std::string& path, std::string& why);
