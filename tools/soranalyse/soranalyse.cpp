// Analyses a trace file as the desktop program does (thresholds from the
// trace itself), writes the analysed trace and prints its event table.
//   soranalyse IN.sor OUT.sor
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "EventTablePrinter.h"
#include "analysis/TAutoAnalyzer.h"
#include "sor/SorTraceValidity.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "toolcli/InputFile.h"
#include "toolcli/ToolCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{"soranalyse",
                              "IN.sor OUT.sor",
                              "Analyses a trace file as the desktop program does (thresholds from the trace),\n"
                              "writes the analysed trace and prints its event table.",
                              {},
                              "soranalyse link.sor link.analysed.sor",
                              2,
                              2,
                              "IN.sor and OUT.sor"};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const char* const input = args.Operands()[0].c_str();
  const char* const output = args.Operands()[1].c_str();
  // The file in one read; the trace is read from memory.
  std::vector<uint8_t> bytes;
  if (int error = 0; !toolcli::ReadInputFile(input, bytes, error, INT32_MAX)) {
    std::fprintf(stderr, "soranalyse: cannot open %s: %s\n", input, std::strerror(error));
    return 1;
  }
  TSorFile stream("m");
  stream.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
  TSorData trace;
  try {
    trace.Read(stream);
  } catch (...) {
    const std::string why = stream.GetFailureText();
    std::fprintf(stderr, "soranalyse: %s: %s, read aborted\n", input,
                 why.empty() ? "impossible count in the file" : why.c_str());
    return 1;
  }
  if (stream.GetStatus() != SorStatusOk) {
    std::fprintf(stderr, "soranalyse: %s: read ended with status %d\n", input, stream.GetStatus());
    return 1;
  }
  // Read as it is; a damaged file's analysed trace keeps a checksum that
  // differs, so that no reader takes it for sound.
  if (const std::string warning = trace.ReadChecksum.Warning(); !warning.empty()) {
    std::fprintf(stderr, "soranalyse: %s: warning: %s; the written trace keeps a checksum that differs\n", input,
                 warning.c_str());
    trace.Checksum->KeepDifference = true;
  }
  if (const std::string why = WhyTraceIsUnusable(trace); !why.empty()) {
    std::fprintf(stderr, "soranalyse: %s: %s\n", input, why.c_str());
    return 1;
  }
  trace.ComputeLevelRange();
  {
    TAutoAnalyzer analyzer;
    analyzer.AnalyseTrace(&trace, nullptr);
  }
  std::string why;
  const int32_t status = trace.WriteToFile(output, "wb", why);
  if (status != SorStatusOk) {
    if (why.empty())
      why = "status " + std::to_string(status);
    std::fprintf(stderr, "soranalyse: cannot write %s: %s\n", output, why.c_str());
    return 1;
  }
  PrintEventTable(trace, stdout);
  return 0;
}
