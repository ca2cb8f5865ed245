/*
 * Reads a whole trace file into memory and parses it only to decide whether a report can take it.
 * The parsed trace is dropped, and the caller gets the original bytes.
 */
#include "ReportTraceFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sor/SorBytes.h"
#include "sor/SorTraceValidity.h"
#include "sor/TSorData.h"

namespace {

// "links/a.sor" gives "a.sor"; a path without a slash is returned whole.
std::string BaseName(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<ReportTraceFile> ReadReportTraceFile(const std::string& path, std::string& why)
{
  ReportTraceFile file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (file.bytes.empty()) {
    why = "cannot read " + path + ": the file is empty";
    return std::nullopt;
  }
  std::string reason;
  const auto trace = ReadSorBytes(file.bytes.data(), file.bytes.size(), reason);
  if (!trace) {
    // The parser's own reason is preferred, with a general text when it gives none.
    why = path + (reason.empty() ? std::string(" is not a readable trace file") : ": " + reason);
    return std::nullopt;
  }
  if (const std::string unusable = WhyTraceIsUnusable(*trace); !unusable.empty()) {
    why = path + ": " + unusable;
    return std::nullopt;
  }
  // A checksum that differs does not refuse the file; the caller decides what to do with the
  // warning.
  if (trace->ReadChecksum.Differs())
    file.checksumWarning = trace->ReadChecksum.Warning();
  file.name = BaseName(path);
  return file;
}
