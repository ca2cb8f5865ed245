// Analyses a trace file as the desktop program does (thresholds from the
// trace itself), writes the analysed trace and prints its event table.
//   soranalyse IN.sor OUT.sor
#include <cstdio>
#include <exception>
#include <string>

#include "EventTablePrinter.h"
#include "analysis/TAutoAnalyzer.h"
#include "sor/SorTraceValidity.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: soranalyse IN.sor OUT.sor\n");
    return 2;
  }
  TSorFile stream("rb", argv[1]);
  if (stream.GetStatus() == SorStatusOpenFailed) {
    std::fprintf(stderr, "soranalyse: cannot open %s\n", argv[1]);
    return 1;
  }
  TSorData trace;
  try {
    trace.Read(stream);
  } catch (...) {
    std::fprintf(stderr, "soranalyse: %s: impossible count in the file, read aborted\n", argv[1]);
    return 1;
  }
  if (stream.GetStatus() != SorStatusOk) {
    std::fprintf(stderr, "soranalyse: %s: read ended with status %d\n", argv[1], stream.GetStatus());
    return 1;
  }
  // Read as it is; the analysed trace gets a fresh checksum of its own.
  if (const std::string warning = trace.ReadChecksum.Warning(); !warning.empty())
    std::fprintf(stderr, "soranalyse: %s: warning: %s\n", argv[1], warning.c_str());
  if (const std::string why = WhyTraceIsUnusable(trace); !why.empty()) {
    std::fprintf(stderr, "soranalyse: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  trace.ComputeLevelRange();
  {
    TAutoAnalyzer analyzer;
    analyzer.AnalyseTrace(&trace, nullptr);
  }
  std::string why;
  const int32_t status = trace.WriteToFile(argv[2], "wb", why);
  if (status != SorStatusOk) {
    if (why.empty())
      why = "status " + std::to_string(status);
    std::fprintf(stderr, "soranalyse: cannot write %s: %s\n", argv[2], why.c_str());
    return 1;
  }
  PrintEventTable(trace, stdout);
  return 0;
}
